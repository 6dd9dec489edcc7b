/*
 * Holds the delegate list's rules apart from its window, working on the current row of the dataset
 * passed in. A column's field name gives a kind, and the kind selects the field, the slot member
 * and the conversion that copy, paste and find use. Copying fills a slot and pasting turns that
 * slot back into a field value, so the two conversions have to stay each other's inverse. The
 * presence toggle writes the mark first and the log row second, and puts the mark back when the
 * log fails.
 */
#include "console/DelegateListRules.h"

#include <QLocale>
#include <QTime>
#include <cmath>

#include "database/DataModule1.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/Table.h"

namespace vandrel {

namespace {

// A double, so that dividing milliseconds by it keeps the fraction.
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;
constexpr int kSecondsPerDay = 24 * 60 * 60;

// The fields of kinds 0 to 10, as the grid shows them.
constexpr std::array<std::string_view, kPasteSlotCount> kShownFields = {
    "LastName",     "FirstName",  "Organisation",  "DelFunction",  "OrderNumber", "Region",
    "SocSecNumber", "VoteWeight", "FeeTypeLookup", "SpeakingTime", "ReplyTime"};

// Which member of the slot carries a kind's value. Time shares FloatValue with Float but is
// converted on the way in and out.
enum class SlotValue { Text, Integer, Float, Time };

// The fee type is an integer because its FeeID is copied, not the name shown. Kinds outside the
// slots would fall to Text, so callers test HasSlot first.
SlotValue ValueOf(int kind) {
  switch (kind) {
    case kOrderNumberColumn:
    case kFeeTypeColumn: return SlotValue::Integer;
    case kVoteWeightColumn: return SlotValue::Float;
    case kSpeakingTimeColumn:
    case kReplyTimeColumn: return SlotValue::Time;
    default: return SlotValue::Text;
  }
}

bool HasSlot(int kind) { return kind >= 0 && kind < kPasteSlotCount; }

}  // namespace

// The position in kShownFields is the kind, so that array must keep the order of the enum:
// "Region" gives 5. A field not listed, such as "IDNumber", gives kOtherColumn.
int DelegateColumnKindOf(std::string_view fieldName) {
  for (size_t i = 0; i < kShownFields.size(); ++i)
    if (kShownFields[i] == fieldName) return static_cast<int>(i);
  return kOtherColumn;
}

std::string DelegateKindField(int kind) {
  if (!HasSlot(kind)) return {};
  if (kind == kFeeTypeColumn) return "FeeID";
  return std::string(kShownFields[static_cast<size_t>(kind)]);
}

bool CopyDelegateField(const Dataset& delegates, int kind, GEpasterepository& slot) {
  if (!HasSlot(kind) || delegates.RecordCount() == 0) return false;
  const QVariant value = delegates.FieldByName(DelegateKindField(kind));
  switch (ValueOf(kind)) {
    case SlotValue::Text: slot.Text = value.toString(); break;
    case SlotValue::Integer: slot.IntValue = value.toInt(); break;
    case SlotValue::Float: slot.FloatValue = static_cast<float>(value.toDouble()); break;
    case SlotValue::Time: {
      const QTime time = value.toTime();
      // Noon is 43,200,000 of 86,400,000 milliseconds and is stored as 0.5. An empty or invalid
      // time is stored as 0, which pastes as midnight.
      slot.FloatValue = time.isValid() ? static_cast<float>(time.msecsSinceStartOfDay() / kMsPerDay) : 0.0f;
      break;
    }
  }
  slot.Filled = true;
  return true;
}

QVariant PastedDelegateValue(int kind, const GEpasterepository& slot) {
  if (!HasSlot(kind) || !slot.Filled) return {};
  switch (ValueOf(kind)) {
    case SlotValue::Text: return slot.Text;
    case SlotValue::Integer: return slot.IntValue;
    case SlotValue::Float: return static_cast<double>(slot.FloatValue);
    case SlotValue::Time: {
      // A fraction of a day at single precision misses late times by a few
      // milliseconds: to the nearest second, or 23:59:59 would come back as
      // 23:59:58.
      const double fraction = std::isfinite(slot.FloatValue) ? slot.FloatValue : 0.0;
      long long seconds = std::llround(fraction * kSecondsPerDay);
      // QTime takes times below 24 hours only, so a fraction of 1.0, which is 86400 seconds, is
      // held at 86399.
      seconds = std::clamp(seconds, 0LL, static_cast<long long>(kSecondsPerDay - 1));
      return QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds * 1000));
    }
  }
  return {};
}

QString DelegateFieldText(const Dataset& delegates, int kind) {
  if (!HasSlot(kind) || delegates.RecordCount() == 0) return {};
  // A field the dataset does not have gives an empty text, which no search matches.
  const int field = delegates.FieldIndex(kShownFields[static_cast<size_t>(kind)]);
  return field < 0 ? QString() : delegates.DisplayText(field);
}

bool DelegateTextMatches(const QString& fieldText, const QString& searchText, bool matchCase) {
  if (searchText.isEmpty()) return false;
  if (matchCase) return fieldText.contains(searchText);
  const QLocale locale;
  return locale.toUpper(fieldText).contains(locale.toUpper(searchText));
}

// The predicate gets no row: it has to read the dataset's current one, which the walk moves.
// Reaching either end counts as not found, without wrapping round.
bool FindDelegateRow(Dataset& delegates, bool down, const std::function<bool()>& matches) {
  if (delegates.RecordCount() == 0) return false;
  ControlsOff quiet(delegates);
  const Bookmark start = delegates.GetBookmark();
  for (;;) {
    if (down) {
      delegates.Next();
      if (delegates.Eof()) break;
    } else {
      delegates.Prior();
      if (delegates.Bof()) break;
    }
    if (matches()) return true;
  }
  delegates.GotoBookmark(start);
  return false;
}

// The entries follow the order of the sort box. An empty string is a valid answer, the table's own
// order, so callers must tell it from no value.
std::optional<std::string> DelegateSortIndex(int item) {
  static const char* const kIndexes[] = {"",           "byLastName", "byFirstName", "byOrganisation", "byOrgFuncOrd",
                                         "byFunction", "byRegion"};
  if (item < 0 || item >= static_cast<int>(std::size(kIndexes))) return std::nullopt;
  return std::string(kIndexes[item]);
}

std::string ToggleDelegatePresence(TDM1& dm, bool logging, const QString& timeText) {
  Table& delegates = dm.DelegateTable;
  if (!delegates.Active() || delegates.RecordCount() == 0) return {};
  const QString was = delegates.FieldByName("Present").toString();
  // Anything but the yes word counts as absent, so an empty mark turns into yes.
  const bool arriving = was != dm.PresentYesText;
  const std::int32_t delegateID = delegates.FieldByName("DelegateID").toInt();

  auto store = [&delegates](const QString& present) {
    try {
      delegates.Edit();
      delegates.SetFieldValue("Present", present);
      delegates.Post();
    } catch (...) {
      // The table must be back in browse before the error leaves, or the next store would start on
      // a half-edited row.
      if (delegates.GetState() != Table::State::Browse) delegates.Cancel();
      throw;
    }
  };
  try {
    store(arriving ? dm.PresentYesText : dm.PresentNoText);
  } catch (const DatabaseError& error) {
    return error.what();
  }
  if (logging) {
    try {
      if (arriving)
        dm.LogDelegateArrived(delegateID, 0, timeText);
      else
        dm.LogDelegateDeparted(delegateID, 0, timeText);
    } catch (const DatabaseError& error) {
      // No log row: the mark goes back to what it was.
      try {
        // Writes back the old text itself, which may have been neither of the two words. If that
        // fails too, the rows are read again.
        store(was);
      } catch (const DatabaseError&) {
        delegates.Refresh();
      }
      return error.what();
    }
  }
  return {};
}

}  // namespace vandrel
