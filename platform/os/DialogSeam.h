#pragma once

// The test seam every message box passes: in-process answerers, the dialog
// log of black-box runs, and the default answer where nobody can see a box.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/os/DialogService.h"

namespace vandrel {

// The seam every message box passes before it is shown.
namespace dialogseam {

// No display, or one nobody looks at (offscreen, minimal): a window shown there
// could never be answered.
bool NobodyCanSee();

struct BoxQuestion {
  QString caption;
  QString text;
  int iconKind = 0;
  QStringList buttonWords;        // the visible buttons, in their order
  std::vector<int> results;       // the modal result of each visible button
  int defaultIndex = -1;          // the button that has the focus, -1 none
  int escapeResult = kModalNone;  // the result Escape gives, 0 when Escape does nothing

  // The result of the default button (the first button's when none has the focus).
  int DefaultResult() const;
};

// An in-process answerer for tests: gets the question, returns a modal result,
// or kShowBox to let the box really be shown (a widget test then drives it).
constexpr int kShowBox = -1;
using Answerer = std::function<int(const BoxQuestion&)>;
void InstallAnswerer(Answerer answerer);
void RemoveAnswerer();

// Installs an answerer for one scope and restores the previous one after.
class ScopedAnswerer {
 public:
  explicit ScopedAnswerer(Answerer answerer);
  ~ScopedAnswerer();
  ScopedAnswerer(const ScopedAnswerer&) = delete;
  ScopedAnswerer& operator=(const ScopedAnswerer&) = delete;

 private:
  Answerer previous_;
};

// While it lives, no box is shown, to an answerer or on the screen: each
// takes its default answer and its question goes to sink. For work nobody is
// there to answer (a close the session's end asked for), where a box would
// wait unseen and hold the work up.
using UnseenSink = std::function<void(const BoxQuestion&)>;
class UnseenBoxes {
 public:
  explicit UnseenBoxes(UnseenSink sink);
  ~UnseenBoxes();
  UnseenBoxes(const UnseenBoxes&) = delete;
  UnseenBoxes& operator=(const UnseenBoxes&) = delete;

 private:
  UnseenSink previous_;
};

// The question a box of this button set asks: the buttons and results of the
// set (an unknown set falls back to a single OK button), the focus by the
// default button (one the set does not have puts it on the first button).
// words: OK, Cancel, Yes, No.
BoxQuestion MakeQuestion(const QString& text, int iconKind, int buttonSet, int defaultButton, const QString& caption,
                         const QStringList& words);

// The box a question shows: its buttons with their words (words in the order
// of QuestionButton) and modal results, the focus on its default button.
BoxQuestion MakeQuestion(const Question& question, const QString& caption, const QStringList& words);

// The button an answer of the box chose: the question's default when the
// answer is none of its buttons.
QuestionButton ChosenButton(const Question& question, int modalResult);

// One line of the dialog log, without its line end: caption, tab, text with
// line breaks as \n and tabs as \t, tab, the button words joined by '|'.
QString DialogLogLine(const BoxQuestion& question);

// What a box must do before it blocks: within UnseenBoxes the default is
// taken unseen, nothing logged; otherwise when VANDREL_DIALOG_LOG names a file
// the line is appended to it; an installed answerer answers; otherwise, with
// the log set or on a display nobody can see (the offscreen platform), the
// default button is taken. nullopt means the box is shown and waits for the
// operator (or for the widget test whose answerer said kShowBox).
std::optional<int> Intercept(const BoxQuestion& question);

}  // namespace dialogseam
}  // namespace vandrel
