/*
 * Lets the operator pick a database from a list and create, copy, rename, delete, back up, restore
 * or export databases. Two values stay apart: a click moves SelectedDatabaseIndex in the host's
 * shared DatabaseFolders at once, while DatabaseFolder changes when TakeSelectedFolder runs as the
 * window closes. The commands on a chosen database read its row first, ask for a name or a
 * confirmation where needed, hand the work to a short-lived DatabaseCommands, show the error on
 * failure and rebuild the list. RefreshList ends in the click handler, so the backup line and the
 * Restore button follow the row shown.
 */
#include "console/ManageDatabaseForm.h"

#include <QDateTime>
#include <chrono>
#include <memory>

#include "console/ManageDatabaseHost.h"
#include "console/SmallDialogs.h"
#include "controls/ScControlWidget.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "database/DatabaseCommands.h"
#include "database/DatabaseFolders.h"
#include "database/ExportDatabaseDialogForm.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/FormatText.h"

namespace vandrel {

TManageDatabaseForm* ManageDatabaseForm = nullptr;

namespace {

QString LocalDateTimeText(std::filesystem::file_time_type time) {
  // File times count from the file clock's own epoch, so they are converted to the system clock
  // before the milliseconds since 1970 are taken; QDateTime then gives them in local time.
  const auto system = std::chrono::file_clock::to_sys(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
  return LocaleShortDateText(local.date()) + QLatin1Char(' ') + LocaleLongTimeText(local.time());
}

}  // namespace

TManageDatabaseForm::TManageDatabaseForm(QWidget* owner, ManageDatabaseHost& host)
    : Form(owner, QStringLiteral("ManageDatabaseForm")), host_(host) {
  // Left only through Close or a double-click: no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kDesignedWidth, kDesignedHeight);

  ScFormLoading loading(*this);
  AvailableDatabasesCaption = new Label(this, QStringLiteral("AvailableDatabasesCaption"));
  AvailableDatabasesCaption->move(8, 8);
  AvailableDatabasesListBox = new ListBox(this, QStringLiteral("AvailableDatabasesListBox"));
  AvailableDatabasesListBox->setGeometry(8, 24, kDesignedWidth - 16, 176);
  DatabaseDirectoryEdit = new Edit(this, QStringLiteral("DatabaseDirectoryEdit"));
  DatabaseDirectoryEdit->SetReadOnly(true);
  DatabaseDirectoryEdit->setGeometry(8, 206, kDesignedWidth - 16, 21);

  ScToolbar1 = new TScToolbarWidget(this, QStringLiteral("ScToolbar1"));
  ScToolbar1->setGeometry(0, kDesignedHeight - 50, kDesignedWidth, 50);
  ScToolbar1->Toolbar().SetAlign(alBottom);
  ScToolbar1->Toolbar().SetVisualStyle(vsGradient);
  auto button = [this](const char* name) { return new TScToolbarButtonWidget(ScToolbar1, QString::fromLatin1(name)); };
  auto spacer = [this](const char* name) { new TScSpacerWidget(ScToolbar1, QString::fromLatin1(name)); };
  AddButton = button("AddButton");
  DeleteButton = button("DeleteButton");
  CopyButton = button("CopyButton");
  spacer("ScSpacer1");
  BackupButton = button("BackupButton");
  RestoreButton = button("RestoreButton");
  spacer("ScSpacer2");
  RenameButton = button("RenameButton");
  ExportButton = button("ExportButton");
  spacer("ScSpacer3");
  CloseButton = button("CloseButton");
  // Each button shows its picture (greyed while disabled) beside its words.
  ScToolbar1->Toolbar().SetTextOptions(ttoShowTextLabels);
  MDBImageList = MakeDatabaseImages(this);
  // Each number is the first of a pair in MDBImageList: ExportButton's 14 gives picture 14 and, as
  // index + 1, picture 15 for the disabled state. The numbers follow the image list and not the
  // order on the toolbar, where Export stands before Close.
  const std::pair<TScToolbarButtonWidget*, int> pictures[] = {{AddButton, 0},    {DeleteButton, 2},  {CopyButton, 4},
                                                              {BackupButton, 6}, {RestoreButton, 8}, {RenameButton, 10},
                                                              {CloseButton, 12}, {ExportButton, 14}};
  for (const auto& [b, index] : pictures) SetButtonPicture(b->Button(), *MDBImageList, index, index + 1);
  loading.Finish();

  // The captions must be in before PositionControls, which fits the toolbar to its buttons; the
  // move after it reads the resulting height to find the top edge.
  SetTexts();
  // The toolbar sizes itself to its buttons; it sits at the bottom.
  ScToolbar1->PositionControls();
  ScToolbar1->move(0, kDesignedHeight - ScToolbar1->height());
  AvailableDatabasesListBox->OnClick = [this](QObject* sender) { AvailableDatabasesListBoxClick(sender); };
  QObject::connect(AvailableDatabasesListBox, &QListWidget::itemDoubleClicked, this,
                   [this](QListWidgetItem*) { AvailableDatabasesListBoxDblClick(AvailableDatabasesListBox); });
  AddButton->Button().OnClick = [this](QObject* s) { AddButtonClick(s); };
  DeleteButton->Button().OnClick = [this](QObject* s) { DeleteButtonClick(s); };
  CopyButton->Button().OnClick = [this](QObject* s) { CopyButtonClick(s); };
  BackupButton->Button().OnClick = [this](QObject* s) { BackupButtonClick(s); };
  RestoreButton->Button().OnClick = [this](QObject* s) { RestoreButtonClick(s); };
  RenameButton->Button().OnClick = [this](QObject* s) { RenameButtonClick(s); };
  ExportButton->Button().OnClick = [this](QObject* s) { ExportButtonClick(s); };
  CloseButton->Button().OnClick = [this](QObject* s) { CloseButtonClick(s); };
  OnShow = [this](QObject* sender) { FormShow(sender); };
  // However the window goes (the window manager too), the folder to open
  // follows the selection.
  OnClose = [this](QObject*, CloseAction&) { TakeSelectedFolder(); };
  AdvanceStartupProgress();
}

// CloseButton is not in the table: it gets a caption but no hint.
void TManageDatabaseForm::SetTexts() {
  SetCaption(LoadStr(strManageDatabases));
  AvailableDatabasesCaption->SetCaption(LoadStr(strDatabasesCaption));
  const struct {
    TScToolbarButtonWidget* button;
    int text;
  } hints[] = {{AddButton, strCreateNewHint},         {DeleteButton, strDeleteHint}, {CopyButton, strCopyHint},
               {BackupButton, strBackupHint},         {RenameButton, strRenameHint}, {RestoreButton, strRestoreHint},
               {ExportButton, strExportDatabasesHint}};
  for (const auto& h : hints) {
    h.button->setToolTip(LoadStr(h.text));
    h.button->Button().SetCaption(LoadStr(h.text).toStdString());
  }
  // The export's own word fits the button; the hint keeps the long text.
  ExportButton->Button().SetCaption(LoadStr(strExportButton).toStdString());
  CloseButton->Button().SetCaption(LoadStr(strCloseCaption).toStdString());
}

std::int32_t TManageDatabaseForm::SelectedIndex() const { return AvailableDatabasesListBox->ItemIndex(); }

void TManageDatabaseForm::FormShow(QObject*) {
  // Taken once per showing, before a click can move the selection, so the (*) mark stays on the
  // database that was selected when the window appeared.
  OpenIndex = host_.Folders().SelectedDatabaseIndex;
  RefreshList();
}

// Rebuilds the rows from DatabaseFolders, in the same order, so a row number is also the database
// index the commands take.
void TManageDatabaseForm::RefreshList() {
  DatabaseFolders& folders = host_.Folders();
  QStringList items;
  for (std::int32_t i = 0; i < folders.DatabaseCount(); ++i) {
    QString name = QString::fromStdString(folders.DisplayName(i));
    if (i == OpenIndex) name += QStringLiteral(" (*)");
    items << name;
  }
  AvailableDatabasesListBox->SetItems(items);
  std::int32_t index = folders.SelectedDatabaseIndex;
  // The stored index may no longer fit the list. With two databases left, a stored 2 falls back to
  // row 0; an empty list selects nothing (-1).
  if (index < 0 || index >= items.size()) index = 0;
  AvailableDatabasesListBox->SetItemIndex(items.isEmpty() ? -1 : index);
  // Run by hand so that the stored selection, the backup line and the Restore button match the new
  // row, also when a backup has just been made for the same row.
  AvailableDatabasesListBoxClick(AvailableDatabasesListBox);
}

void TManageDatabaseForm::AvailableDatabasesListBoxClick(QObject*) {
  DatabaseFolders& folders = host_.Folders();
  const std::int32_t index = SelectedIndex();
  // With no row selected the stored selection keeps its old value; the backup lookup below still
  // runs, with -1.
  if (index >= 0) folders.SelectedDatabaseIndex = index;
  DatabaseCommands commands(folders, host_.FileOperation());
  const DatabaseBackupState backup = commands.BackupOf(index);
  RestoreButton->Button().SetEnabled(backup.exists);
  // Three outcomes: no backup, a backup with a known time, and a backup whose time could not be
  // had. Restore is enabled in the last two.
  if (!backup.exists)
    DatabaseDirectoryEdit->SetText(LoadStr(strNoBackupAvailable));
  else if (backup.time)
    DatabaseDirectoryEdit->SetText(LoadStr(strLastBackupAt) + LocalDateTimeText(*backup.time));
  else
    DatabaseDirectoryEdit->SetText(LoadStr(strLastBackupAt) + QStringLiteral("unknown time"));
}

// Stores the row first, since closing takes the folder from the stored selection and not from the
// list box.
void TManageDatabaseForm::AvailableDatabasesListBoxDblClick(QObject* sender) {
  AvailableDatabasesListBoxClick(sender);
  CloseButtonClick(sender);
}

void TManageDatabaseForm::TakeSelectedFolder() {
  DatabaseFolders& folders = host_.Folders();
  // The folder comes from the stored selection. An empty path, the answer for an index without a
  // folder, leaves the open folder as it was.
  const std::filesystem::path folder = folders.FolderOf(folders.SelectedDatabaseIndex);
  if (!folder.empty()) folders.DatabaseFolder = folder;
}

void TManageDatabaseForm::CloseButtonClick(QObject*) {
  // Taken here as well as in OnClose, so the folder is set before the modal result is given.
  // Taking it twice for the same selection gives the same folder.
  TakeSelectedFolder();
  if (InModal())
    SetModalResult(kModalOk);
  else
    close();
}

bool TManageDatabaseForm::IsNameFree(const QString& name) const {
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  return commands.IsNameFree(name.toStdString());
}

QString TManageDatabaseForm::NextFreeFolderName() const {
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  return QString::fromStdString(commands.NextFreeFolderName());
}

void TManageDatabaseForm::ShowFailure(const std::string& text) {
  formkit::MessageBox(QString::fromStdString(text), MSGBOX_ICON_STOP);
}

// Loops until the name passes CheckName or the operator cancels. One input form serves all rounds,
// and the name is returned as typed; creating or renaming is left to the caller.
std::optional<QString> TManageDatabaseForm::AskForName() {
  auto input = std::make_unique<TInputStringForm>(this);
  input->SetOKButtonCaption(LoadStr(strOk62));
  input->SetCancelButtonCaption(LoadStr(strCancel63));
  input->SetPrompt(LoadStr(strEnterDatabaseName));
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  QString kept;
  for (;;) {
    input->SetText(kept);
    if (input->ShowModal() != kModalOk) return std::nullopt;
    const QString name = input->GetText();
    // Cleared in each round, so a name already in use comes back as an empty field, while an
    // invalid one is put back below.
    kept.clear();
    switch (commands.CheckName(name.toStdString())) {
      case DatabaseCommands::NameCheck::Free: return name;
      case DatabaseCommands::NameCheck::Used:
        formkit::MessageBox(LoadStr(strDatabaseNameUsed), MSGBOX_ICON_STOP);
        break;
      case DatabaseCommands::NameCheck::Invalid:
        // The name comes back for the operator to mend the one character
        // the box names, rather than type it all again.
        formkit::MessageBox(QString::fromStdString(DatabaseCommands::NameFault(name.toStdString())), MSGBOX_ICON_STOP);
        kept = name;
        break;
    }
  }
}

void TManageDatabaseForm::AddButtonClick(QObject*) {
  std::optional<QString> name = AskForName();
  if (!name) return;
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  // The list is rebuilt after a failure too, so it shows whatever the command left behind.
  if (DatabaseCommandResult result = commands.Create(name->toStdString()); !result) ShowFailure(result.error);
  RefreshList();
}

void TManageDatabaseForm::CopyButtonClick(QObject*) {
  // The row is read before the name dialog opens, so the copy is made from the database selected
  // when the button was pressed.
  const std::int32_t source = SelectedIndex();
  if (source < 0) return;
  std::optional<QString> name = AskForName();
  if (!name) return;
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  // The same command as for a new database; the second argument names the database to copy from.
  if (DatabaseCommandResult result = commands.Create(name->toStdString(), source); !result) ShowFailure(result.error);
  RefreshList();
}

void TManageDatabaseForm::RenameButtonClick(QObject*) {
  const std::int32_t index = SelectedIndex();
  if (index < 0) return;
  std::optional<QString> name = AskForName();
  if (!name) return;
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  if (DatabaseCommandResult result = commands.Rename(index, name->toStdString()); !result) ShowFailure(result.error);
  RefreshList();
}

void TManageDatabaseForm::DeleteButtonClick(QObject*) {
  DatabaseFolders& folders = host_.Folders();
  const std::int32_t index = SelectedIndex();
  if (index < 0) return;
  // The last database cannot be deleted. This is checked before the question, so the operator is
  // not asked to confirm something that would then be refused.
  if (folders.DatabaseCount() == 1) {
    formkit::MessageBox(LoadStr(strOneDatabaseMustExist), MSGBOX_ICON_INFORMATION);
    return;
  }
  if (formkit::MessageBox(LoadStr(strDeleteDatabaseQuestion), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO) != kModalYes)
    return;
  DatabaseCommands commands(folders, host_.FileOperation());
  // The count before and after decides whether the entry left, not the result, so OpenIndex is
  // kept right even if an error is reported after the entry has gone. With OpenIndex 3, deleting
  // row 1 makes it 2, deleting row 3 makes it -1, and deleting row 4 leaves it at 3.
  const std::int32_t before = folders.DatabaseCount();
  DatabaseCommandResult result = commands.Delete(index);
  if (folders.DatabaseCount() < before) {
    // The entry left the list: the open mark goes with it, and stays on the
    // open database when an entry above it left.
    if (index == OpenIndex)
      OpenIndex = -1;
    else if (OpenIndex > index)
      --OpenIndex;
  }
  if (!result) ShowFailure(result.error);
  RefreshList();
}

void TManageDatabaseForm::BackupButtonClick(QObject*) {
  const std::int32_t index = SelectedIndex();
  if (index < 0) return;
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  if (DatabaseCommandResult result = commands.Backup(index); !result) ShowFailure(result.error);
  // Shows the new backup's time and enables Restore for this row.
  RefreshList();
}

void TManageDatabaseForm::RestoreButtonClick(QObject*) {
  const std::int32_t index = SelectedIndex();
  if (index < 0) return;
  // Asked first because restoring acts on the existing database; any answer but Yes leaves it
  // untouched.
  if (formkit::MessageBox(LoadStr(strRestoreDatabaseQuestion), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO) != kModalYes)
    return;
  DatabaseCommands commands(host_.Folders(), host_.FileOperation());
  if (DatabaseCommandResult result = commands.Restore(index); !result) ShowFailure(result.error);
  RefreshList();
}

// Needs no selected row: the dialog is given the data root and not one database.
void TManageDatabaseForm::ExportButtonClick(QObject*) {
  std::unique_ptr<TExportDatabaseDialogForm> dialog;
  try {
    dialog = std::make_unique<TExportDatabaseDialogForm>(this, host_.Folders().DataRoot, host_.FileVersion());
  } catch (const std::exception&) {
    return;
  }
  // The global points at this dialog while it is shown and is set back to null once the dialog has
  // been destroyed, so a later null check does not find a stale pointer.
  ExportDatabaseDialogForm = dialog.get();
  dialog->ShowModal();
  dialog.reset();
  ExportDatabaseDialogForm = nullptr;
  RefreshList();
}

}  // namespace vandrel
