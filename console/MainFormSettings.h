#pragma once

// The values the main window reads from the program's settings key at start:
// each with its kind and default, a missing one written with its default.

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>

#include "engine/Regstri.h"

namespace vandrel {

class ConferenceController;
class Table;
struct CentralUnitParameters;

// Every value the main window keeps, named like its settings value (the
// password's scope flags under their own names), from the settings table.
struct MainFormSettings {
#define VANDREL_BOOL_MEMBER(value, def) bool value = def;
#define VANDREL_BOOL_AS_MEMBER(member, value, def) bool member = def;
#define VANDREL_INT_MEMBER(value, def, lo, hi) std::int32_t value = def;
#define VANDREL_TEXT_MEMBER(value) std::string value;
  VANDREL_MAIN_WINDOW_SETTINGS(VANDREL_BOOL_MEMBER, VANDREL_BOOL_AS_MEMBER, VANDREL_INT_MEMBER, VANDREL_TEXT_MEMBER)
#undef VANDREL_BOOL_MEMBER
#undef VANDREL_BOOL_AS_MEMBER
#undef VANDREL_INT_MEMBER
#undef VANDREL_TEXT_MEMBER
  bool WarningSoundRead = false;       // there is a sound device: the file was read and goes to the engine
  bool WarningSoundOpened = false;     // the sound player took the file
  std::string StoredOperatorPassword;  // the scrambled text as stored; empty: no password

  bool PasswordRequired() const { return !StoredOperatorPassword.empty(); }
};

// One row of the settings table with the member that keeps it: the member
// that fits the spec's type is set, the others are null.
struct MainFormSetting {
  const SettingSpec* spec;
  bool MainFormSettings::*flag = nullptr;
  std::int32_t MainFormSettings::*number = nullptr;
  std::string MainFormSettings::*text = nullptr;

  // A bool or integer member's value (a bool as 1 or 0).
  std::int32_t Number(const MainFormSettings& s) const { return flag ? (s.*flag ? 1 : 0) : s.*number; }
  void SetNumber(MainFormSettings& s, std::int64_t value) const;
};
// The main window's settings in the order of the table.
std::span<const MainFormSetting> MainFormSettingTable();
// The row of spec (every spec of the table has one).
const MainFormSetting& MainFormSettingOf(const SettingSpec& spec);

// What the read needs of its surroundings.
struct MainFormSettingsSources {
  // The window's designed position and size: the defaults of its four values.
  std::int32_t designedLeft = 0, designedTop = 0, designedWidth = 0, designedHeight = 0;
  // The sound devices there are; with none the warning sound is not read.
  int waveDeviceCount = 0;
  // Gives the warning sound's file to the window's player and opens it;
  // false when it cannot be opened (the warning is then off for this run).
  std::function<bool(const std::string& file)> openWarningSound;
};

// Reads the main window's values from the opened settings key, in their fixed
// order, writing each missing one with its default (one write of the file
// for all of them). A value stored with the wrong type is reported once per
// value through the dialog service ("Invalid data type for '<name>'"), its
// default is used for this run and the stored value is left as it is; so is
// an integer outside its range in the settings table ("Invalid value <n> for
// '<name>'"). A
// settings file that cannot be read is reported once; every value then takes
// its default and nothing is written.
MainFormSettings ReadMainFormSettings(const MainFormSettingsSources& sources);

// The port number an old text setting ("COM12") names: the digits right
// after "COM"; fallback when there are none or they name no usable number.
std::int32_t PortNumberFromComText(const std::string& text, std::int32_t fallback);

// The audio preset the central unit's values start from, by the state of the
// open AudioSettings table: an empty table gets a "Default" preset made of
// the stored audio values (their defaults written when missing), and
// SelectedAudioSetting names it; otherwise the preset SelectedAudioSetting
// names, or the first one (its name then stored) when there is no such
// preset. The preset's values become the parameter block's values to use;
// nothing is flagged for a push. Returns the preset's name.
std::string LoadAudioPreset(Table& audioSettings, CentralUnitParameters& parameters);

// Hands the engine's values to the engine (for real, results unchecked).
void ApplyMainFormSettings(const MainFormSettings& settings, ConferenceController& engine);

}  // namespace vandrel
