#pragma once

// The delegate list's rules below its window: the kinds of the grid's
// columns, the copy and paste slots, the find's matcher and walk, the sort
// orders, and the presence toggle.

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel {

class Dataset;
class TDM1;

// The kind of a delegate grid column, by the field it shows. The first
// eleven have a paste slot each; every other field is kOtherColumn.
enum DelegateColumnKind : int {
  kLastNameColumn = 0,
  kFirstNameColumn = 1,
  kOrganisationColumn = 2,
  kFunctionColumn = 3,
  kOrderNumberColumn = 4,
  kRegionColumn = 5,
  kSocSecNumberColumn = 6,
  kVoteWeightColumn = 7,
  kFeeTypeColumn = 8,
  kSpeakingTimeColumn = 9,
  kReplyTimeColumn = 10,
  kOtherColumn = 11,
};
constexpr int kPasteSlotCount = 11;

int DelegateColumnKindOf(std::string_view fieldName);
// The stored field a kind copies from and pastes into (the fee type's
// FeeID for kind 8); empty for kOtherColumn.
std::string DelegateKindField(int kind);

// One copied value: text kinds use Text, OrderNumber and FeeID IntValue,
// vote weight and the two times FloatValue (times as fractions of a day).
struct GEpasterepository {
  QString Text;
  std::int32_t IntValue = 0;
  float FloatValue = 0;
  bool Filled = false;
};
using DelegatePasteSlots = std::array<GEpasterepository, kPasteSlotCount>;

// Reads the current delegate's field of the kind into the slot and marks it
// filled; false (slot untouched) for kOtherColumn or an empty table.
bool CopyDelegateField(const Dataset& delegates, int kind, GEpasterepository& slot);
// The value a paste writes into DelegateKindField(kind): the slot's value
// as that field holds it; null QVariant for kOtherColumn or an empty slot.
// A vote weight is the copied value at single precision; a time is taken to
// its whole second, as the field shows and edits it.
QVariant PastedDelegateValue(int kind, const GEpasterepository& slot);

// The current delegate's field of the kind as the grid shows it (the fee
// type's name for kind 8); empty for kOtherColumn.
QString DelegateFieldText(const Dataset& delegates, int kind);
// The find's test: fieldText contains searchText; without matchCase both
// compared in upper case (the locale's). An empty search text never matches.
bool DelegateTextMatches(const QString& fieldText, const QString& searchText, bool matchCase);
// Walks from the current row down (or up) to the first row for which
// matches holds, never testing the starting row. Found: that row is current
// and true. Not found: back on the starting row, false.
bool FindDelegateRow(Dataset& delegates, bool down, const std::function<bool()>& matches);

// The index of the sort box's item (0 the table's own order, "" then);
// nothing for an item outside the list.
std::optional<std::string> DelegateSortIndex(int item);

// The presence toggle on the data module's DelegateTable's current row:
// Present flips between the yes and no words; while logging (a conference
// runs) the change is logged for seat 0 at timeText ("Departed" when the
// delegate became absent, "Arrived" when present). Either both the mark and
// the log row are stored or neither: on failure the mark is put back and
// the error's text returned. Empty on success.
std::string ToggleDelegatePresence(TDM1& dm, bool logging, const QString& timeText);

}  // namespace vandrel
