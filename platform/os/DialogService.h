#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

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
  kModalAbort = 3,
  kModalRetry = 4,
  kModalIgnore = 5,
  kModalYes = 6,
  kModalNo = 7,
  kModalNoToAll = 9,
  kModalYesToAll = 10,
};

// The buttons a question can offer. The service's button words come in this order.
enum class QuestionButton { Ok, Cancel, Yes, No, YesToAll, NoToAll, Abort, Retry, Ignore };
inline constexpr int kQuestionButtonCount = 9;
// The modal result of a button, and the button of a modal result (nothing for
// a number no button gives).
int ModalResultOf(QuestionButton button);
std::optional<QuestionButton> QuestionButtonOf(int modalResult);

// A question with a button set of its own (a file to replace: Yes, Yes to
// all, No, Cancel). Every question names its default button: it has the
// focus, and it is the answer wherever nobody can answer (a headless run, a
// run with the dialog log, a display nobody sees). Write on each question
// why its default is the safe answer.
struct Question {
  QString text;
  QString caption;  // empty: the service's MessageBoxCaption()
  int iconKind = MSGBOX_ICON_QUESTION;
  std::vector<QuestionButton> buttons;                // in the order they stand; empty: OK alone
  QuestionButton defaultButton = QuestionButton::Ok;  // one of the buttons
  // What Escape and closing the box answer; nothing: they do nothing.
  std::optional<QuestionButton> escapeButton;
};

// How lower layers (the engine, the data modules, the file operations and the
// archiver) ask the operator something or show progress without knowing any
// window. The console installs the real implementation at start-up, with the
// button words of its string table; until then, and in tests, a headless one
// answers.
class DialogService {
 public:
  virtual ~DialogService() = default;

  // The program's modal message box: returns 1 OK, 2 Cancel, 6 Yes or 7 No.
  virtual int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                             const QString& caption) = 0;
  // The caption every message box carries (the application title).
  virtual QString MessageBoxCaption() const = 0;
  // Asks a question and returns the button chosen; an answer that is not one
  // of the question's buttons counts as its default button.
  virtual QuestionButton Ask(const Question& question) = 0;

  // The one plain progress window: open with a caption and a maximum, step it
  // once per item, close it. Opening while open restarts it.
  virtual void OpenProgress(const QString& caption, int maximum) = 0;
  virtual bool ProgressOpen() const = 0;
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void CloseProgress() = 0;
  // True when the operator asked to stop what the open progress shows.
  virtual bool ProgressCancelled() const { return false; }
};

// A service with no window: message boxes and questions go through the
// dialog seam and take their default button; progress is only counted.
class HeadlessDialogService : public DialogService {
 public:
  HeadlessDialogService();
  // The button words in the order of QuestionButton: OK, Cancel, Yes, No,
  // Yes to all, No to all, Abort, Retry, Ignore. The installer passes its
  // string table's; words it leaves out keep the built-in English ones.
  void SetButtonWords(const QStringList& words);
  const QStringList& ButtonWords() const { return buttonWords_; }
  void SetCaption(const QString& caption) { caption_ = caption; }

  int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                     const QString& caption) override;
  QString MessageBoxCaption() const override;
  QuestionButton Ask(const Question& question) override;
  void OpenProgress(const QString& caption, int maximum) override;
  bool ProgressOpen() const override { return progressOpen_; }
  void SetProgressMaximum(int maximum) override { progressMaximum_ = maximum; }
  void StepProgress() override;
  void CloseProgress() override { progressOpen_ = false; }

  QString ProgressCaption() const { return progressCaption_; }
  int ProgressMaximum() const { return progressMaximum_; }
  int ProgressPosition() const { return progressPosition_; }

 private:
  QStringList buttonWords_;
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

}  // namespace vandrel
