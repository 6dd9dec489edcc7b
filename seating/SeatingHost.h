#pragma once

// What the audience display, the delegate unit test window, the roll call and
// the seating editor read of the main window, behind an interface the main
// window implements (tests use a double), so seating/ never links the console.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace vandrel {

class Clock;
class ConferenceVerbs;
class DataSource;
class TDisplayForm;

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
  // Called once at the end of the display's creation (the display is
  // already this host's ProgramDisplay): the main window resets the
  // conference state, which shows the welcome picture.
  virtual void ResetConferenceState() = 0;
  // The sources of the run-time speaker and reply lists the display's list
  // grids show, taken at its creation (null while there are none).
  virtual DataSource* SpeakerListSource() { return nullptr; }
  virtual DataSource* ReplyListSource() { return nullptr; }

  // The console's one-line input dialog: prompt above an edit that starts
  // with text and takes at most maxLength characters. True and the typed
  // text in text when the operator pressed OK; false (text unchanged) for
  // Cancel. The seating-picture editor asks seat numbers, view names and
  // stretch percentages with it.
  virtual bool InputString(QWidget* owner, const QString& prompt, int maxLength, QString& text) = 0;

  // The layout editor sets the seating picture chosen for the display and
  // the most speakers its footer shows (the main window keeps both; the
  // editor writes their settings values itself).
  virtual void SetSelectedView(std::int32_t viewID) = 0;
  virtual void SetMaxShownFooterSpeakers(std::int32_t count) = 0;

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
  virtual ConferenceVerbs* ConferenceEngine() = 0;
  // The program's clock: the test's start, answer and tick times are its
  // tick counts.
  virtual Clock& ProgramClock() = 0;

  // What the roll call needs of the main window. Pure: the main window
  // answers each of them.

  // The setting ShowNamesAtFreeArrival: in a free-arrival roll call each
  // arriving delegate is greeted on the display's welcome line.
  virtual bool ShowNamesAtFreeArrival() const = 0;
  // The operator password's scope covers the connect-unit-ID roll call.
  virtual bool ConnectRollCallNeedsPassword() const = 0;
  // True when no operator password is set, it was given before, or the
  // operator types it now; false when the operator gives up.
  virtual bool AskOperatorPassword() = 0;
  // A connect-unit-ID roll call ended: the battery status grid, which shows
  // the units by seat, is repainted.
  virtual void RepaintBatteryStatus() = 0;

  // What the seating editor needs of the main window, pure as well.

  // The unit shown on speaking channel 1, 2 or 3; 0 when the channel is free.
  virtual std::uint32_t UnitOnChannel(int channel) const = 0;
  // The editor was shown (true) or hidden: the main window checks or
  // unchecks its EditSeatingListMenu.
  virtual void SeatingEditorShown(bool shown) = 0;
  // The editor exists: the main window enables its unit test item when no
  // conference runs and SeatInformation has rows.
  virtual void UpdateTestDelegateUnitsMenu() = 0;
  // The editor's commands that wait for the central unit (a microphone
  // switched on, a unit placed in a list, with the question before a key on
  // a unit that holds a channel) come in through here. The editor is not
  // modal, so the main window's commands (Stop, vote mode, Exit) could
  // otherwise run inside that wait: the main window runs command as one of
  // its operator steps, or not at all while a step runs.
  virtual void RunAsStep(const std::function<void()>& command) = 0;

  // The audience display made first on this host, while it lives: the one
  // the main window drives (null while there is none). A display claims the
  // place as it is made (true: it is now the host's) and gives it up as it goes.
  TDisplayForm* ProgramDisplay() const { return programDisplay_; }
  bool ClaimProgramDisplay(TDisplayForm* display) {
    if (!programDisplay_) programDisplay_ = display;
    return programDisplay_ == display;
  }
  void ReleaseProgramDisplay(TDisplayForm* display) {
    if (programDisplay_ == display) programDisplay_ = nullptr;
  }

 private:
  TDisplayForm* programDisplay_ = nullptr;
};

}  // namespace vandrel
