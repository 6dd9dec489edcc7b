#pragma once

// What the audience display reads of the main window, behind an interface the
// main window implements (tests use a double), so seating/ never links the
// console.

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace vandrel {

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
};

}  // namespace vandrel
