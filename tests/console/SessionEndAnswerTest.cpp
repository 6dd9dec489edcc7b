// The answer to the session manager's end request, against a stand-in
// request that records what the program asked of it.

#include "console/SessionEndAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/SessionEnd.h"

namespace vandrel {
namespace {

class StandInRequest final : public SessionEndRequest {
 public:
  StandInRequest(std::vector<std::string>& steps, bool leave) : steps_(steps), leave_(leave) {}
  bool AskToInteract() override {
    steps_.push_back("ask");
    return leave_;
  }
  void Refuse() override { steps_.push_back("refuse"); }

 private:
  std::vector<std::string>& steps_;
  bool leave_;
};

TEST(AnswerSessionEnd, LetsTheEndGoOnWhereAllowedAndOtherwiseRefusesItWithTheBoxOnlyWithLeave) {
  struct Case {
    const char* name;
    bool allowed;
    bool leave;
    std::vector<std::string> steps;
  } cases[] = {
      // Allowed: the close is made silent and waits for the manager's word.
      {"allowed", true, true, {"prepare"}},
      {"allowed, no leave", true, false, {"prepare"}},
      // Not allowed: leave first, then the window's refusal box, then the refusal.
      {"not allowed", false, true, {"prepare", "ask", "box", "refuse"}},
      // Not allowed and no leave (a checkpoint): refused without a box.
      {"not allowed, no leave", false, false, {"prepare", "ask", "refuse"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps;
    StandInRequest request(steps, c.leave);
    AnswerSessionEnd(request, SessionEndWindow{[&] {
                                                 steps.push_back("prepare");
                                                 return c.allowed;
                                               },
                                               [&] { steps.push_back("box"); }});
    EXPECT_EQ(steps, c.steps);
  }
}

}  // namespace
}  // namespace vandrel
