/*
 * Carries the questions, progress and errors of a file operation to the program's dialogs. The
 * window's state, the cancel flag included, stays with the dialog service, so the shared observer
 * has no fields and can serve several components. Ask builds a box from the string table and turns
 * the button pressed back into an answer.
 */
#include "database/DialogFileOperationObserver.h"

#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"

namespace vandrel {

namespace {

// A text without the "%s" mark comes out unchanged, without the path.
QString TextWithPath(int id, const std::filesystem::path& item) {
  return LoadStr(id).replace(QStringLiteral("%s"), QString::fromStdString(item.string()));
}

}  // namespace

DialogFileOperationObserver& DialogFileOperationObserver::Shared() {
  static DialogFileOperationObserver observer;
  return observer;
}

void DialogFileOperationObserver::ProgressBegin(const std::string& title, std::size_t total) {
  Dialogs().OpenProgress(QString::fromStdString(title), static_cast<int>(total));
}

// The counts and the path go unused, as the window moves on by one step for each call. A cancelled
// window gives false, which ends the run before the next item is touched.
bool DialogFileOperationObserver::ProgressStep(std::size_t, std::size_t, const std::filesystem::path&) {
  DialogService& dialogs = Dialogs();
  dialogs.StepProgress();
  return !dialogs.ProgressCancelled();
}

void DialogFileOperationObserver::ProgressEnd() { Dialogs().CloseProgress(); }

FileOperationObserver::Answer DialogFileOperationObserver::Ask(FileOperationObserver::Question question,
                                                               const std::filesystem::path& item) {
  // The box type needs its namespace, because Question alone means the base class's enum here.
  vandrel::Question box;
  box.defaultButton = QuestionButton::Yes;
  switch (question) {
    case Question::ReplaceFile:
      // Default Yes: the command copies over what is there, as it says.
      box.text = TextWithPath(strReplaceFileQuestion, item);
      box.buttons = {QuestionButton::Yes, QuestionButton::YesToAll, QuestionButton::No, QuestionButton::Cancel};
      box.escapeButton = QuestionButton::Cancel;
      break;
    case Question::CreateFolder:
      // Default Yes: the destination the command names is made.
      box.text = TextWithPath(strCreateFolderQuestion, item);
      box.buttons = {QuestionButton::Yes, QuestionButton::No};
      break;
    case Question::DeleteItems:
      // Default Yes: the command deletes what it names.
      box.text = TextWithPath(strDeleteItemsQuestion, item);
      box.buttons = {QuestionButton::Yes, QuestionButton::No};
      break;
  }
  switch (Dialogs().Ask(box)) {
    case QuestionButton::YesToAll: return Answer::YesToAll;
    case QuestionButton::No: return Answer::No;
    case QuestionButton::Cancel: return Answer::Cancel;
    // Any button not listed above, Yes included, counts as consent.
    default: return Answer::Yes;
  }
}

void DialogFileOperationObserver::ShowError(const std::string& text, const std::filesystem::path&) {
  formkit::MessageBox(QString::fromStdString(text), MSGBOX_ICON_STOP);
}

}  // namespace vandrel
