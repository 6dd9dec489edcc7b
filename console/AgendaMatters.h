#pragma once

// The agenda's current matter as the main window shows it: the text of a
// matter row and the walk to the next matter, read by position without
// moving the agenda's cursor.

#include <QString>
#include <cstdint>
#include <optional>

namespace vandrel {

class Dataset;

// One agenda row as the window, the display and the vote read it.
struct AgendaMatter {
  // 0 when the row carries no usable MatterID (no row, a damaged row).
  std::int32_t MatterID = 0;
  // The matter as shown: "3. Budget" with numbering, else "Budget".
  QString Text;
  QString YesText;
  QString NoText;
};

// The matter as shown: with showOrder and a non-empty order number, the
// number, ". " and the matter; otherwise the matter alone. Line breaks and
// other control characters (a damaged row) become blanks, so the text stays
// on the one line of the status bar and the display's headers.
QString AgendaMatterText(const QString& orderNumber, const QString& matter, bool showOrder);

// The matter in a row of the agenda (position as Dataset::ValueAt counts);
// an empty matter with ID 0 for a row that does not exist.
AgendaMatter ReadAgendaMatter(const Dataset& agenda, int row, bool showOrder);

// The row of the matter after the one whose MatterID is given, in the
// agenda's order; the same row when it is the last. Nothing when the ID is
// 0 or no row carries it (the matter was erased).
std::optional<int> NextAgendaMatterRow(const Dataset& agenda, std::int32_t currentMatterID);

}  // namespace vandrel
