#include "console/SessionEndAnswer.h"

#include "engine/logging.h"
#include "platform/forms/SessionEnd.h"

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

}  // namespace vandrel
