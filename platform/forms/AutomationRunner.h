#pragma once

// The program driven from outside: commands read line by line from a file
// (a FIFO or a growing regular file) run one at a time on the main thread as
// a user's actions on the components named, and each command appends exactly
// one reply line ("ok [values]" or "error <reason>") to the reply file.
//
// Grammar (one command a line; names are objectNames, searched in the
// topmost window first):
//   click NAME | dblclick NAME [ROW] | text NAME [TEXT...] | select NAME INDEX
//   value NAME NUMBER | row NAME N [add] | key NAME KEY
//   get NAME | enabled NAME | visible NAME | rows NAME | cell NAME ROW FIELD
//   rect NAME
//   windows | captions | answer BUTTON WORDS | boxes shown|answered | file PATH | print
//   wait MS | quit
//   post ACTION NAME [ARGS...]
//   hold POINT
//
// `post` answers "ok" at once and puts the action (click, text, ...) into
// the event queue, where it runs as a mouse click would: outside any
// command, so that the commands after it are served while its handlers
// wait (processing events). Its own outcome is not replied; a refused one is
// said on standard error.
//
// `hold` answers "ok"; from then on, the first pass through the kill point
// POINT (or POINT#n, its n-th pass) stops the program (SIGSTOP) where it
// stands, until a SIGCONT: a test holds the program at a moment too short for
// its own pace, and gives meanwhile what must land inside it.
//
// `rect` answers "ok X Y WIDTH HEIGHT": where the component lies on the
// desktop, in the screen's pixels, so that a test with real input (an X
// server's pointer) can reach it.
//
// `captions` lists the captions of the visible windows, topmost window
// first, separated by tabs: "WINDOW COMPONENT X Y WIDTH HEIGHT TX TY
// TWIDTH THEIGHT TEXT", the room the caption is given and the rectangle its
// text takes there (measured in its font), both in its window's coordinates
// (Qt's units); a component without a name is named after its parent and
// its kind, and one with several captions (a grid's titles) lists each. A
// wrapping text with line breaks of its own is measured in its own lines.
//
// While a runner drives the program, modal forms are really shown (nobody
// cancels them) and the next commands reach them; message boxes still write
// the dialog log and take the answer given by `answer`, else their default;
// after `boxes shown` they are really shown instead, for a person or real
// input to answer, and the next commands reach them (`boxes answered` goes
// back);
// the standard file and print dialogs return the path given by `file`, each
// as it takes a name: a save dialog's file type follows the path's extension
// where the dialog offers it (a path without one keeps the type shown), a
// print dialog prints into that PDF file; a print dialog is confirmed with
// the printer it shows after `print`; else they are cancelled, or after
// `boxes shown` really shown for real input to answer.

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forms/Automation.h"

class QTimer;
class QWidget;

namespace vandrel {

namespace dialogseam {
class ScopedAnswerer;
class ScopedStdDialogAnswerer;
// While a runner drives the program, modal forms are shown for its commands
// to reach instead of being cancelled by the form seam.
void SetFormsDriven(bool driven);
bool FormsDriven();
}  // namespace dialogseam

// What a component may offer the commands besides AutomationTarget: choosing
// an item by its index, a selection of several rows, a double click on its
// current row, fields named by name. What a component leaves out is answered
// by the runner: select falls back to the component's value, a double click
// goes to the middle of its widget, fields are numbers.
class AutomationRowTarget {
 public:
  virtual ~AutomationRowTarget() = default;
  virtual AutomationResult SelectIndex(int index);
  virtual AutomationResult ExtendSelection(int row);
  virtual AutomationResult DoubleClick();
  // The column of a field; -1 when there is none.
  virtual int FieldColumn(const QString& field);
};

// A double click of the left button at point of widget (press, release,
// double click, release), as the mouse sends it.
AutomationResult DoubleClickAt(QWidget* widget, QPoint point);

struct AutomationRunnerOptions {
  QString commandFile;  // read from; FIFO or regular file
  QString replyFile;    // appended to; empty: standard output
  // The close box of the program's main window (`quit`); without one the
  // topmost window is closed.
  std::function<void()> onQuit;
  int pollMs = 5;
};

class AutomationRunner : public QObject {
 public:
  explicit AutomationRunner(AutomationRunnerOptions options);
  ~AutomationRunner() override;
  AutomationRunner(const AutomationRunner&) = delete;
  AutomationRunner& operator=(const AutomationRunner&) = delete;

  // Opens both files, installs the dialog answerers and starts reading.
  // False (and the reason) when a file cannot be opened.
  bool Start(QString& error);
  void Stop();
  bool Running() const { return started_; }

  // One command, run at once; returns its reply line without the line end.
  // `wait` is answered only when its time is up: here it returns an empty
  // reply and the reply is written by the polling.
  QString RunLine(const QString& line);

  // The visible top-level windows, topmost first.
  static QList<QWidget*> WindowsTopmostFirst();

 private:
  void Poll();
  void ReadInput();
  void Reply(const QString& line);
  bool ModalOpenedSinceCommand() const;
  AutomationResult RunOnComponent(const QString& command, const QString& name, const QString& rest);
  void RunPosted(QString line);

  AutomationRunnerOptions options_;
  QTimer* timer_ = nullptr;
  int input_ = -1;
  int output_ = -1;
  bool started_ = false;
  QByteArray pending_;           // bytes read after the last whole line
  std::deque<QString> lines_;    // whole lines not yet run
  bool dispatched_ = false;      // a command is about to run
  bool inCommand_ = false;       // a command's handlers are running
  bool commandReplied_ = false;  // ... and its reply is already written
  QWidget* modalAtCommand_ = nullptr;
  qint64 waitUntil_ = -1;          // a `wait` under way (ms since epoch)
  std::optional<QString> answer_;  // for the next message box
  std::optional<QString> file_;    // for the next file or print dialog
  bool print_ = false;             // confirms the next print dialog
  bool boxesShown_ = false;        // message boxes really shown, not answered
  std::unique_ptr<dialogseam::ScopedAnswerer> boxAnswerer_;
  std::unique_ptr<dialogseam::ScopedStdDialogAnswerer> fileAnswerer_;
};

// The runner the environment asks for: VANDREL_AUTOMATION names the command
// file, VANDREL_AUTOMATION_OUT the reply file. Null when the first is unset
// (or a file cannot be opened: the reason goes to standard error).
std::unique_ptr<AutomationRunner> StartAutomationFromEnvironment(std::function<void()> onQuit);

}  // namespace vandrel
