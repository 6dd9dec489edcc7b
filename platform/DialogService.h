#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vandrel {

// Icon kinds of the program's message box. 0 draws as the warning, 3 as the
// information, 6 and 7 as the stop picture.
enum : int {
  MSGBOX_ICON_WARNING = 1,
  MSGBOX_ICON_INFORMATION = 2,
  MSGBOX_ICON_QUESTION = 4,
  MSGBOX_ICON_STOP = 5,
};

// Button sets of the message box.
enum : int {
  MSGBOX_BUTTONS_OK = 0,
  MSGBOX_BUTTONS_OK_CANCEL = 1,
  MSGBOX_BUTTONS_YES_NO = 2,
  MSGBOX_BUTTONS_YES_NO_CANCEL = 3,
};

// Modal results, the numbers every caller compares against.
enum : int {
  kModalNone = 0,
  kModalOk = 1,
  kModalCancel = 2,
  kModalYes = 6,
  kModalNo = 7,
};

// How lower layers (the engine, the data modules) ask the operator something
// or show progress without knowing any window. The console installs the real
// implementation at start-up; until then, and in tests, a headless one answers.
class DialogService {
 public:
  virtual ~DialogService() = default;

  // The program's modal message box: returns 1 OK, 2 Cancel, 6 Yes or 7 No.
  virtual int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                             const QString& caption) = 0;
  // The caption every message box carries (the application title).
  virtual QString MessageBoxCaption() const = 0;

  // The one plain progress window: open with a caption and a maximum, step it
  // once per item, close it. Opening while open restarts it.
  virtual void OpenProgress(const QString& caption, int maximum) = 0;
  virtual bool ProgressOpen() const = 0;
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void CloseProgress() = 0;
};

// A service with no window: message boxes go through the dialog seam below
// and take their default button; progress is only counted.
class HeadlessDialogService : public DialogService {
 public:
  // The button words OK, Cancel, Yes, No (the console passes its own table's).
  void SetButtonWords(const QStringList& words) { buttonWords_ = words; }
  void SetCaption(const QString& caption) { caption_ = caption; }

  int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                     const QString& caption) override;
  QString MessageBoxCaption() const override;
  void OpenProgress(const QString& caption, int maximum) override;
  bool ProgressOpen() const override { return progressOpen_; }
  void SetProgressMaximum(int maximum) override { progressMaximum_ = maximum; }
  void StepProgress() override;
  void CloseProgress() override { progressOpen_ = false; }

  QString ProgressCaption() const { return progressCaption_; }
  int ProgressMaximum() const { return progressMaximum_; }
  int ProgressPosition() const { return progressPosition_; }

 private:
  QStringList buttonWords_{"OK", "Cancel", "Yes", "No"};
  QString caption_;
  bool progressOpen_ = false;
  QString progressCaption_;
  int progressMaximum_ = 0;
  int progressPosition_ = 0;
};

// The installed service; a shared headless one while none is installed.
DialogService& Dialogs();
// Installs a service (null returns to the headless one); the caller keeps it
// alive while installed. Main thread only.
void InstallDialogService(DialogService* service);

// The seam every message box passes before it is shown.
namespace dialogseam {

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

// The question a box of this button set asks: the buttons and results of the
// set (an unknown set falls back to a single OK button), the focus by the
// default button (one the set does not have puts it on the first button).
// words: OK, Cancel, Yes, No.
BoxQuestion MakeQuestion(const QString& text, int iconKind, int buttonSet, int defaultButton, const QString& caption,
                         const QStringList& words);

// One line of the dialog log, without its line end: caption, tab, text with
// line breaks as \n and tabs as \t, tab, the button words joined by '|'.
QString DialogLogLine(const BoxQuestion& question);

// What a box must do before it blocks: when VANDREL_DIALOG_LOG names a file
// the line is appended to it; an installed answerer answers; otherwise, with
// the log set or on a display nobody can see (the offscreen platform), the
// default button is taken. nullopt means the box is shown and waits for the
// operator (or for the widget test whose answerer said kShowBox).
std::optional<int> Intercept(const BoxQuestion& question);

// Every window shown modally passes the seam too. A form answerer gets the
// window (a test may fill its fields) and returns its modal result, or
// nullopt to let it really be shown.
using FormAnswerer = std::function<std::optional<int>(QWidget& form)>;

class ScopedFormAnswerer {
 public:
  explicit ScopedFormAnswerer(FormAnswerer answerer);
  ~ScopedFormAnswerer();
  ScopedFormAnswerer(const ScopedFormAnswerer&) = delete;
  ScopedFormAnswerer& operator=(const ScopedFormAnswerer&) = delete;

 private:
  FormAnswerer previous_;
};

// An installed answerer answers; otherwise, with VANDREL_DIALOG_LOG set or on
// a display nobody can see, the window is cancelled (2) at once. nullopt: show it.
std::optional<int> InterceptForm(QWidget& form);

// The standard dialogs (open, save, print, colour) pass the same seam.
enum class StdDialogKind { Open, Save, Print, Colour };

struct StdDialogRequest {
  StdDialogKind kind = StdDialogKind::Open;
  QString title;
  QString fileName;
  QString filter;  // the window's own filter text ("Text|*.txt|All|*.*")
  int filterIndex = 1;
  QString initialDir;
  QColor color;
};

struct StdDialogAnswer {
  bool accepted = false;
  QString fileName;
  int filterIndex = 1;
  QColor color;
  int copies = 1;
};

// Answers a standard dialog in-process; nullopt lets it really be shown.
using StdDialogAnswerer = std::function<std::optional<StdDialogAnswer>(const StdDialogRequest&)>;

class ScopedStdDialogAnswerer {
 public:
  explicit ScopedStdDialogAnswerer(StdDialogAnswerer answerer);
  ~ScopedStdDialogAnswerer();
  ScopedStdDialogAnswerer(const ScopedStdDialogAnswerer&) = delete;
  ScopedStdDialogAnswerer& operator=(const ScopedStdDialogAnswerer&) = delete;

 private:
  StdDialogAnswerer previous_;
};

// An installed answerer answers; otherwise, with VANDREL_DIALOG_LOG set or on
// a display nobody can see, the dialog is cancelled at once. nullopt: show it.
std::optional<StdDialogAnswer> InterceptStdDialog(const StdDialogRequest& request);

}  // namespace dialogseam
}  // namespace vandrel
