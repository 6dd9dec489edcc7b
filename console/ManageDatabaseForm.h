#pragma once

// TManageDatabaseForm: the operator chooses which database is open and
// creates, copies, renames, deletes, backs up and restores databases; the
// export of all of them starts here too.

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/forms/Form.h"

namespace vandrel {

class Edit;
class ImageList;
class ListBox;
class Label;
class ManageDatabaseHost;
class TScToolbarButtonWidget;
class TScToolbarWidget;

class TManageDatabaseForm : public Form {
 public:
  static constexpr int kDesignedWidth = 530, kDesignedHeight = 290;

  TManageDatabaseForm(QWidget* owner, ManageDatabaseHost& host);

  void SetTexts();
  void RefreshList();
  // A name no database has (exactly).
  bool IsNameFree(const QString& name) const;
  QString NextFreeFolderName() const;

  void FormShow(QObject* sender);
  void AvailableDatabasesListBoxClick(QObject* sender);
  void AvailableDatabasesListBoxDblClick(QObject* sender);
  void CloseButtonClick(QObject* sender);
  void AddButtonClick(QObject* sender);
  void CopyButtonClick(QObject* sender);
  void RenameButtonClick(QObject* sender);
  void DeleteButtonClick(QObject* sender);
  void BackupButtonClick(QObject* sender);
  void RestoreButtonClick(QObject* sender);
  void ExportButtonClick(QObject* sender);

  // The database that was open when the window was shown; -1 once it was
  // deleted in this showing.
  std::int32_t OpenIndex = -1;

  Label* AvailableDatabasesCaption;
  ListBox* AvailableDatabasesListBox;
  Edit* DatabaseDirectoryEdit;
  TScToolbarWidget* ScToolbar1;
  TScToolbarButtonWidget* AddButton;
  TScToolbarButtonWidget* DeleteButton;
  TScToolbarButtonWidget* CopyButton;
  TScToolbarButtonWidget* BackupButton;
  TScToolbarButtonWidget* RestoreButton;
  TScToolbarButtonWidget* RenameButton;
  TScToolbarButtonWidget* ExportButton;
  TScToolbarButtonWidget* CloseButton;
  ImageList* MDBImageList = nullptr;

 private:
  // Asks for a name until a usable one is given; nothing on Cancel.
  std::optional<QString> AskForName();
  void ShowFailure(const std::string& text);
  void TakeSelectedFolder();
  std::int32_t SelectedIndex() const;

  ManageDatabaseHost& host_;
};

// The one instance the program entry makes.
extern TManageDatabaseForm* ManageDatabaseForm;

}  // namespace vandrel
