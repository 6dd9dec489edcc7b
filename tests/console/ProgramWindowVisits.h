#pragma once

// How each window of the program is opened and closed again from the main
// window through the automation seam: the tests that look at every window
// (its captions, its size on the screen) visit them by this one list.

#include <string>
#include <vector>

namespace vandrel::test {

struct WindowVisit {
  const char* window;
  std::vector<std::string> open;
  std::vector<std::string> close;
};

// (The telephone window opens only for a central unit with a telephone
// line, which the simulated one has not.)
inline const std::vector<WindowVisit>& ProgramWindowVisits() {
  static const std::vector<WindowVisit> visits{
      {"EditSeatingForm", {"click EditSeatingListMenu"}, {"click EditSeatingListMenu"}},
      {"FindDialog",
       {"click EditSeatingListMenu", "click SearchNameMenu"},
       {"key FindDialog Escape", "click EditSeatingListMenu"}},
      {"ManageDatabaseForm", {"click ManageDatabaseMenu"}, {"key ManageDatabaseForm Escape"}},
      {"InputStringForm",
       {"click ManageDatabaseMenu", "click AddButton"},
       {"key InputStringForm Escape", "key ManageDatabaseForm Escape"}},
      {"ExportDatabaseDialogForm",
       {"click ManageDatabaseMenu", "click ExportButton"},
       {"key ExportDatabaseDialogForm Escape", "key ManageDatabaseForm Escape"}},
      {"CameraSettingForm", {"click CameraSettingsMenu"}, {"key CameraSettingForm Escape"}},
      {"StatusBox", {"click SoftwareStatusMenu"}, {"click SoftwareStatusMenu"}},
      {"RollCallDashForm", {"click ControlRollCallMenu"}, {"key RollCallDashForm Escape"}},
      {"Configure", {"click ConfigureMenu"}, {"key Configure Escape"}},
      {"ConfigureMainDisplayForm", {"click ConfigureMainDisplayMenu"}, {"key ConfigureMainDisplayForm Escape"}},
      {"SplashForm", {"click AboutMenu"}, {"key SplashForm Escape"}},
      // A message box, really shown: the exit's question, answered No.
      {"MessageBoxForm", {"boxes shown", "click ExitMenu"}, {"click Button2", "boxes answered"}},
  };
  return visits;
}

// The first step that clicks a menu item or button: a window the program
// offers only with a central unit or an option that is not there is not
// visited while that item is disabled. Empty for none.
inline std::string FirstClicked(const WindowVisit& visit) {
  for (const std::string& step : visit.open)
    if (step.rfind("click ", 0) == 0) return step.substr(6);
  return {};
}

}  // namespace vandrel::test
