/*
 * Turns agenda rows into the texts the window shows, and finds the row that follows a given
 * matter. Fields are looked up by name and row position through one helper, and a field the table
 * lacks reads as an invalid QVariant, which ends as empty text or ID 0 instead of an error. Both
 * public readers test that the dataset is active before they touch a row.
 */
#include "console/AgendaMatters.h"

#include "platform/tables/Dataset.h"

namespace vandrel {

namespace {

QString OneLine(QString text) {
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  return text;
}

QVariant ValueOf(const Dataset& agenda, int row, const char* field) {
  const int index = agenda.FieldIndex(field);
  return index < 0 ? QVariant() : agenda.ValueAt(row, index);
}

// A MatterID is a positive whole number; anything else is no matter.
std::int32_t MatterIDOf(const QVariant& value) {
  bool ok = false;
  const qlonglong id = value.toLongLong(&ok);
  // The range is tested on the 64-bit value before the cast: 2147483648 gives 0, not a wrapped
  // negative ID.
  return ok && id > 0 && id <= INT32_MAX ? static_cast<std::int32_t>(id) : 0;
}

}  // namespace

QString AgendaMatterText(const QString& orderNumber, const QString& matter, bool showOrder) {
  if (showOrder && !orderNumber.isEmpty()) return OneLine(orderNumber + QStringLiteral(". ") + matter);
  return OneLine(matter);
}

AgendaMatter ReadAgendaMatter(const Dataset& agenda, int row, bool showOrder) {
  AgendaMatter matter;
  if (!agenda.Active() || row < 0 || row >= agenda.RecordCount()) return matter;
  matter.MatterID = MatterIDOf(ValueOf(agenda, row, "MatterID"));
  matter.Text = AgendaMatterText(ValueOf(agenda, row, "MatterOrderNumber").toString(),
                                 ValueOf(agenda, row, "Matter").toString(), showOrder);
  matter.YesText = OneLine(ValueOf(agenda, row, "VotingYesDescription").toString());
  matter.NoText = OneLine(ValueOf(agenda, row, "VotingNoDescription").toString());
  return matter;
}

std::optional<int> NextAgendaMatterRow(const Dataset& agenda, std::int32_t currentMatterID) {
  if (currentMatterID == 0 || !agenda.Active()) return std::nullopt;
  const int idField = agenda.FieldIndex("MatterID");
  if (idField < 0) return std::nullopt;
  const int count = agenda.RecordCount();
  // With IDs 7, 4, 9 in rows 0 to 2, a current ID of 4 gives row 2, and 9 gives row 2 again.
  for (int row = 0; row < count; ++row)
    if (MatterIDOf(agenda.ValueAt(row, idField)) == currentMatterID) return row + 1 < count ? row + 1 : row;
  return std::nullopt;
}

}  // namespace vandrel
