/*
 * Answers the desktop session's end by whether the main window may close, and clears a row still
 * being edited so that it does not hold up a silent close.
 */
#include "console/SessionEndAnswer.h"

#include "engine/logging.h"
#include "platform/forms/SessionEnd.h"
#include "platform/tables/Table.h"

namespace vandrel {

void AnswerSessionEnd(SessionEndRequest& request, const SessionEndWindow& window) {
  if (window.prepareClose()) return;
  if (request.AskToInteract()) {
    window.showRefusal();
  } else if (EventLogger) {
    EventLogger->Log(kSessionEndLogCode, false, "Not allowed to let system shut down!");
  }
  request.Refuse();
}

void DropRowAtSilentClose(Table& table, const std::string& list, const std::string& row) {
  if (!table.Active() || table.GetState() == Table::State::Browse) return;
  // Logged before the Cancel, which discards the row; without a logger it is dropped all the same.
  if (EventLogger)
    EventLogger->Log(kSessionEndLogCode, true,
                     list + ": the row \"" + row + "\" was refused and is dropped at the silent close");
  table.Cancel();
}

}  // namespace vandrel
