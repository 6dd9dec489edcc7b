#pragma once

#include "database/FsFileOp.h"

namespace vandrel {

// The file operations' questions, progress and errors through the dialog
// service, with texts from the string table. Each question's default (its
// answer in headless runs) is Yes, what the component has always done when
// nobody watched it: a run without a window replaces, creates and deletes as
// its command says; foNoConfirmation is how a command avoids the questions.
class DialogFileOperationObserver : public FileOperationObserver {
 public:
  // The one a component without an observer of its own uses.
  static DialogFileOperationObserver& Shared();

  void ProgressBegin(const std::string& title, std::size_t total) override;
  bool ProgressStep(std::size_t done, std::size_t total, const std::filesystem::path& item) override;
  void ProgressEnd() override;
  Answer Ask(FileOperationObserver::Question question, const std::filesystem::path& item) override;
  void ShowError(const std::string& text, const std::filesystem::path& item) override;
};

}  // namespace vandrel
