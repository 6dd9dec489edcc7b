/*
 * Keeps audio presets as rows of a table and carries their numbers between a row and the parameter
 * block. The index of a number is the only link between the two sides: kFields, CurrentValues,
 * ReadBackValues and PutValues must keep the same order, so that index 3 is the line-in level in
 * each. Towards a row the values go through Add or SaveCurrent; back they go through
 * CurrentRowValues and PutValues. Rename, save and delete act on the table's current row, so the
 * caller makes the right row current first.
 */
#include "console/AudioPresetTable.h"

#include <algorithm>

#include "engine/CentralUnitParameters.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/Table.h"

namespace vandrel {

namespace {

constexpr const char* kNameField = "AudioPresetName";

// The two CULineOut fields hold the block's lineToLine level and state, at indexes 7 and 8.
constexpr const char* kFields[AudioPresetTable::kValueCount] = {"CUEQLow",
                                                                "CUEQHigh",
                                                                "CUMaster",
                                                                "CULineInLevel",
                                                                "CULineInEnabled",
                                                                "CUTeleInLevel",
                                                                "CUTeleInEnabled",
                                                                "CULineOutLevel",
                                                                "CULineOutEnabled",
                                                                "CULineToTeleLevel",
                                                                "CULineToTeleEnabled",
                                                                "CUMicComp2Level",
                                                                "CUMicComp3Level",
                                                                "CURoomType",
                                                                "DUSpeakerLowLevel",
                                                                "DUSpeakerHighLevel",
                                                                "DUHeadphonesLowLevel",
                                                                "DUHeadphonesHighLevel",
                                                                "DULooseTalkTime"};

// Holds a table number at the ends of a byte instead of letting it wrap: 300 becomes 255 and not
// 44, -5 becomes 0 and not 251.
std::uint8_t Byte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255)); }

}  // namespace

// The index is not checked: it must lie within 0 .. 18.
const char* AudioPresetTable::FieldName(int index) { return kFields[index]; }

AudioPresetTable::Values AudioPresetTable::CurrentValues(const CentralUnitParameters& p) {
  return {p.eqLow.value,        p.eqHigh.value,   p.volume.value,     p.lineIn.value,       p.lineIn.enabled,
          p.teleIn.value,       p.teleIn.enabled, p.lineToLine.value, p.lineToLine.enabled, p.lineToTele.value,
          p.lineToTele.enabled, p.compression2,   p.compression3,     p.roomType,           p.speaker.base,
          p.speaker.top,        p.headphone.base, p.headphone.top,    p.looseTalk.value};
}

AudioPresetTable::Values AudioPresetTable::ReadBackValues(const CentralUnitParameters& p) {
  return {p.eqLow.read,
          p.eqHigh.read,
          p.volume.read,
          p.lineIn.read,
          1,
          p.teleIn.read,
          1,
          p.lineToLine.read,
          1,
          p.lineToTele.read,
          1,
          p.compression2Read,
          p.compression3Read,
          p.roomTypeRead,
          p.speaker.baseRead,
          p.speaker.topRead,
          p.headphone.baseRead,
          p.headphone.topRead,
          p.looseTalk.read};
}

void AudioPresetTable::PutValues(const Values& v, CentralUnitParameters& p) {
  p.eqLow.value = Byte(v[0]);
  p.eqHigh.value = Byte(v[1]);
  p.volume.value = Byte(v[2]);
  p.lineIn.value = Byte(v[3]);
  p.lineIn.enabled = v[4] != 0;
  p.teleIn.value = Byte(v[5]);
  p.teleIn.enabled = v[6] != 0;
  p.lineToLine.value = Byte(v[7]);
  p.lineToLine.enabled = v[8] != 0;
  p.lineToTele.value = Byte(v[9]);
  p.lineToTele.enabled = v[10] != 0;
  // A row carries all three compensation numbers, but only those this firmware uses are taken. The
  // ones left alone in the block are written back with the next save.
  if (p.NewerFirmware()) {
    p.compression2 = Byte(v[11]);
    p.compression3 = Byte(v[12]);
  } else {
    p.roomType = Byte(v[13]);
  }
  p.speaker.base = Byte(v[14]);
  p.speaker.top = Byte(v[15]);
  p.headphone.base = Byte(v[16]);
  p.headphone.top = Byte(v[17]);
  p.looseTalk.value = Byte(v[18]);
}

AudioPresetTable::NameCheck AudioPresetTable::CheckNewName(const QString& name) const {
  // The length is tested first, so an empty or too long name never starts the walk through the
  // rows.
  if (!ValidName(name)) return NameCheck::Invalid;
  return Exists(name) ? NameCheck::Used : NameCheck::Ok;
}

bool AudioPresetTable::Exists(const QString& name) const {
  const int count = table_.RecordCount();
  const int field = table_.FieldIndex(kNameField);
  // Reads the rows by number, which leaves the current row where it is.
  for (int row = 0; row < count; ++row)
    if (table_.ValueAt(row, field).toString() == name) return true;
  return false;
}

bool AudioPresetTable::Select(const QString& name) {
  // The exact comparison comes first: "Hall" for a preset called "hall" ends here, before the
  // current row can move.
  if (!Exists(name)) return false;
  return table_.Locate(kNameField, name);
}

int AudioPresetTable::Count() const { return table_.RecordCount(); }

QStringList AudioPresetTable::Names() const {
  QStringList names;
  const int count = table_.RecordCount();
  const int field = table_.FieldIndex(kNameField);
  for (int row = 0; row < count; ++row) names << table_.ValueAt(row, field).toString();
  return names;
}

QString AudioPresetTable::CurrentName() const {
  if (table_.RecordCount() == 0) return {};
  return table_.Value(table_.FieldIndex(kNameField)).toString();
}

AudioPresetTable::Values AudioPresetTable::CurrentRowValues() const {
  Values v{};
  // Each field is looked up by name, so the table's columns need not stand in the order of
  // kFields.
  for (int i = 0; i < kValueCount; ++i)
    v[static_cast<std::size_t>(i)] = table_.Value(table_.FieldIndex(kFields[i])).toInt();
  return v;
}

void AudioPresetTable::WriteValues(const Values& values) {
  for (int i = 0; i < kValueCount; ++i) table_.SetFieldValue(kFields[i], values[static_cast<std::size_t>(i)]);
}

AudioPresetTable::NameCheck AudioPresetTable::Add(const QString& name, const Values& values) {
  const NameCheck check = CheckNewName(name);
  if (check != NameCheck::Ok) return check;
  // Made before Insert, which moves to the new row, so that the place to return to is still the
  // old one.
  PositionKeeper keep(table_);
  table_.Insert();
  table_.SetFieldValue(kNameField, name);
  WriteValues(values);
  table_.Post();
  return NameCheck::Ok;
}

AudioPresetTable::NameCheck AudioPresetTable::RenameCurrent(const QString& name) {
  // A change of case alone passes, since names are compared exactly.
  const NameCheck check = CheckNewName(name);
  if (check != NameCheck::Ok) return check;
  PositionKeeper keep(table_);
  table_.Edit();
  table_.SetFieldValue(kNameField, name);
  table_.Post();
  return NameCheck::Ok;
}

void AudioPresetTable::SaveCurrent(const Values& values) {
  table_.Edit();
  try {
    WriteValues(values);
    table_.Post();
  } catch (...) {
    // Gives up the half-written edit, so the row is not left in edit state, and passes the failure
    // on for the caller to show.
    table_.Cancel();
    throw;
  }
  table_.FlushBuffers();
}

bool AudioPresetTable::DeleteCurrent() {
  // One row or none is refused, so deleting never empties the table.
  if (table_.RecordCount() < 2) return false;
  table_.Delete();
  return true;
}

}  // namespace vandrel
