#pragma once

// TScSelDirDialog: the modal folder picker over the directory tree, with a
// prompt, an optional edit for a folder name (created on OK when asked), OK,
// Cancel and Help. The process's working folder is never changed.

#include <QString>

#include "controls/ScCommon.h"
#include "controls/ScFilSys.h"
#include "platform/forms/Form.h"

class QLabel;

namespace vandrel {

class TScDialogButtons;
class TScEdit;
class TScPanel;

class TScSelDirForm : public Form, public TScPositionedForm {
 public:
  explicit TScSelDirForm(QWidget* owner);

  TScPanel* PnlFolders = nullptr;
  QLabel* LblFolders = nullptr;
  TScPanel* PnlPrompt = nullptr;
  QLabel* LblPrompt = nullptr;
  QLabel* LblDir = nullptr;
  TScEdit* EdtDir = nullptr;
  TScPanel* PnlDrives = nullptr;
  QLabel* LblDrives = nullptr;
  TScDialogButtons* PnlButtons = nullptr;
  TScDirectoryTreeWidget* DirectoryTree = nullptr;
  bool AllowCreate = false;

  QString GetDirectory() const;
  // A folder the tree cannot select falls back to the empty path.
  void SetDirectory(const QString& path);
  void SetPosition(TPosition position) override;

  void DirectoryChanged();
  void EdtDirEnter();
  void EdtDirExit();
  // OK: with AllowCreate a missing folder is offered for creation; false keeps the form open.
  bool PnlButtonsClickOk();
};

class TScSelDirDialog : public TScDialogComponent {
 public:
  TScSelDirDialog();

  bool AllowCreate = false;
  bool ButtonGlyphs = false;
  // Kept for stored settings; the working folder is never changed.
  bool ChangeCurrentDir = true;
  QString Directory;
  TDriveTypes DriveTypes{TDriveType::dtFloppy, TDriveType::dtFixed, TDriveType::dtNetwork, TDriveType::dtCDROM,
                         TDriveType::dtRAM};
  bool OpenCurrentDir = false;
  bool AutoSelect = false;
  TNetworkVolumeFormat NetworkVolumeFormat = TNetworkVolumeFormat::nvfExplorer;
  QString Prompt = QStringLiteral("Folder Name");
  QString PromptFolders = QStringLiteral("Folders");
  QString PromptDrives = QStringLiteral("Drives");
  QWidget* Owner = nullptr;
  // Tests drive the form through this hook, called before it is shown.
  std::function<void(TScSelDirForm&)> OnFormReady;

  bool Execute();
};

}  // namespace vandrel
