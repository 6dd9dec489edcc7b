#pragma once

// AudioPresetTable: the named audio presets of AudioSettings.db as the audio
// tab works them: exact-name look-ups, add, rename, save, delete, and the
// nineteen values between a row and the parameter block.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vandrel {

class Table;
struct CentralUnitParameters;

class AudioPresetTable {
 public:
  static constexpr int kValueCount = 19;
  static constexpr int kMaxNameLength = 32;  // the name field's size
  // The values of a preset in the table's field order.
  using Values = std::array<std::int32_t, kValueCount>;

  explicit AudioPresetTable(Table& table) : table_(table) {}

  // The field of AudioSettings.db that holds value index.
  static const char* FieldName(int index);
  // The current values of the block (what the tab shows now).
  static Values CurrentValues(const CentralUnitParameters& parameters);
  // The values the central unit reported at start-up, the four inputs and
  // outputs on.
  static Values ReadBackValues(const CentralUnitParameters& parameters);
  // Puts a preset's values into the block's current values: the levels, the
  // four enabled states (non-zero is on), the delegate-unit levels and the
  // loose-talk time; the room type below firmware 2.06, the two compression
  // values from 2.06 on (the other of the two is left as it is). No flag.
  static void PutValues(const Values& values, CentralUnitParameters& parameters);

  // Why a name cannot be taken.
  enum class NameCheck { Ok, Used, Invalid };
  // A name must have 1 to kMaxNameLength characters (a longer one would be
  // cut short by the field, and could then meet another preset's name) and
  // no preset may have exactly that name; case counts.
  NameCheck CheckNewName(const QString& name) const;
  static bool ValidName(const QString& name) { return !name.isEmpty() && name.size() <= kMaxNameLength; }

  // Whether a preset has exactly that name (case counts); does not move.
  bool Exists(const QString& name) const;
  // Makes the preset of exactly that name current; false (no move) if none.
  bool Select(const QString& name);
  int Count() const;
  // The names in the table's order.
  QStringList Names() const;
  QString CurrentName() const;
  Values CurrentRowValues() const;

  // Adds a preset; the current row stays current. Refused (nothing written)
  // unless CheckNewName is Ok.
  NameCheck Add(const QString& name, const Values& values);
  // Renames the current preset; the current row stays current.
  NameCheck RenameCurrent(const QString& name);
  // Writes the values into the current preset and flushes the table.
  void SaveCurrent(const Values& values);
  // Deletes the current preset, unless it is the last one (false then).
  bool DeleteCurrent();

 private:
  void WriteValues(const Values& values);

  Table& table_;
};

}  // namespace vandrel
