#pragma once

// How the program answers the session manager's request to end the desktop
// session. Where AllowWindowsToShutdownApplication allows it, the end goes
// on and the main window closes silently once the manager says the session
// ends; where it does not, the close is refused with its box ("Not allowed
// to let system shut down!") and so is the session's end.

#include <cstdint>
#include <functional>
#include <string>

namespace vandrel {

class SessionEndRequest;
class Table;

// The system category's log entry of a close or refusal at the session's end.
inline constexpr std::int32_t kSessionEndLogCode = 3051;

// What the answer does to the main window.
struct SessionEndWindow {
  // Makes the next close silent, allowed as the settings say; whether allowed.
  std::function<bool()> prepareClose;
  // Tries the close, which the settings refuse with their box.
  std::function<void()> showRefusal;
};

// The refusal's box waits for the manager's leave to show it; without leave
// (a checkpoint, or a manager that gives none) the end is refused unseen,
// and the log says so.
void AnswerSessionEnd(SessionEndRequest& request, const SessionEndWindow& window);

// A silent close cannot wait for the operator to complete a row its table
// refuses: the row being edited or added in table is dropped, and the event
// log names it (list: where it was typed; row: its words).
void DropRowAtSilentClose(Table& table, const std::string& list, const std::string& row);

}  // namespace vandrel
