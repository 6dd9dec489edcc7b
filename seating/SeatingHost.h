#pragma once

// What the audience display and the delegate unit test window read of the
// main window, behind an interface the main window implements (tests use a
// double), so seating/ never links the console.

#include <cstdint>
#include <vector>

namespace vandrel {

class Clock;
class ConferenceController;

class SeatingHost {
 public:
  virtual ~SeatingHost() = default;
  // The seating picture chosen for the display, 0 for none.
  virtual std::int32_t SelectedView() const = 0;
  // The engine's vote type: a closed vote shows only that a seat voted.
  virtual bool ClosedVote() const = 0;
  virtual std::int32_t NoCastedVoteTreatment() const = 0;

  // Where replies go (0: the reply list) and whether the reply list is shown:
  // the display shows the reply count and grid only for the reply list.
  virtual std::int32_t ReplyFunction() const = 0;
  virtual bool ShowReplyList() const = 0;
  // The speaking channels (0 one, 1 two, 2 three, 3 the platform) in the
  // order their microphones went on, and how many of them the footer shows
  // (MaxShownFooterSpeakers).
  virtual std::vector<int> SpeakingChannels() const = 0;
  virtual std::int32_t MaxShownFooterSpeakers() const = 0;
  // At creation the display shows itself when it was open at the last close
  // (DisplayFormShown) and is not kept for vote mode only
  // (OnlyShowMainDisplayDuringVote).
  virtual bool DisplayFormShown() const = 0;
  virtual bool OnlyShowMainDisplayDuringVote() const = 0;
  // Called once at the end of the display's creation (DisplayForm already
  // points at it): the main window resets the conference state, which shows
  // the welcome picture.
  virtual void ResetConferenceState() = 0;

  // The program is closing (the display then stays marked as shown for the
  // next start).
  virtual bool MainFormClosing() const { return false; }
  // The operator hid the display: the main window clears DisplayFormShown.
  virtual void DisplayFormHidden() {}
  // The display was closed: the main window unchecks its display menu item.
  virtual void DisplayFormClosed() {}

  // ---- What the delegate unit test window reads of the main window ----
  // The conference engine while it exists, null otherwise: the window sets
  // its unit-test flag and asks the units through it.
  virtual ConferenceController* ConferenceEngine() = 0;
  // The program's clock: the test's start, answer and tick times are its
  // tick counts.
  virtual Clock& ProgramClock() = 0;
};

}  // namespace vandrel
