#pragma once

// TExportDatabaseDialogForm: the operator picks a target folder and writes the
// whole data root into one zip archive named after the program and its version.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/forms/Form.h"

namespace vandrel {

class Button;
class TScButtonWidget;
class TScEdit;
class TScLabelWidget;
class TScSelectFolderDialog;

class TExportDatabaseDialogForm : public Form {
 public:
  static constexpr int kDesignedWidth = 402, kDesignedHeight = 178;

  // dataRoot is what the archive takes; fileVersion the program's file
  // version ("3.2.0.7") that names it.
  TExportDatabaseDialogForm(QWidget* owner, std::filesystem::path dataRoot, QString fileVersion);
  ~TExportDatabaseDialogForm() override;

  void ConfigLoggingSelDirButtonClick(QObject* sender);
  void OKScButtonClick(QObject* sender);
  void CancelScButtonClick(QObject* sender);

  // The archive the next export writes, from the edit's folder.
  std::filesystem::path ArchiveFileName() const;

  TScLabelWidget* MainTextScLabel;
  TScEdit* ExportStorageFolderScEdit;
  Button* ConfigLoggingSelDirButton;
  TScButtonWidget* OKScButton;
  TScButtonWidget* CancelScButton;
  std::unique_ptr<TScSelectFolderDialog> ScSelectFolderDialog;

 private:
  std::filesystem::path dataRoot_;
  QString fileVersion_;
};

// The dialog while the management window shows it; null otherwise.
extern TExportDatabaseDialogForm* ExportDatabaseDialogForm;

}  // namespace vandrel
