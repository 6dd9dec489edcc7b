// The database management window offscreen, over a private data root: the
// list and its marks, the commands as the operator gives them (name dialog
// and questions answered through the seams), the backup texts and the
// database chosen on closing.

#include "console/ManageDatabaseForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <deque>
#include <set>

#include "console/ManageDatabaseHost.h"
#include "console/SmallDialogs.h"
#include "controls/ScEditWidget.h"
#include "controls/ScToolbar.h"
#include "database/DatabaseFolders.h"
#include "database/ExportDatabaseDialogForm.h"
#include "database/FsFileOp.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Stands in for the application around the form, over real files in a temporary folder, so the
// tests can check what a command did on disk. The members are initialised in the order they are
// declared, so base has to stay above root and folders, which are built from it.
struct Host : ManageDatabaseHost {
  fs::path base = test::MakeTempFolder("manage");
  fs::path root = base / "QVDB3";
  DatabaseFolders folders{DatabaseLocations{base / "bin", base / "appdata", base / "documents"}};
  TFsFileOperation fileOperation;

  // Each Delegate.db gets its own text, so a later read tells which folder a file was copied from:
  // the template, DB_Standard or DB_1.
  Host() {
    test::WriteFileText(base / "bin" / "DBTemplates" / "Delegate.db", "empty delegates");
    test::WriteFileText(root / "DB_Standard" / "Delegate.db", "standard");
    test::WriteFileText(root / "DB_1" / "Delegate.db", "council");
    folders.ProgramFolder = base / "bin";
    folders.DataRoot = root;
    // The list is flat, a name followed by its folder, so entry i sits at 2*i and 2*i+1. Index 1
    // is therefore "Council" in DB_1, and DatabaseFolder is set to match it.
    folders.DatabaseList = {"Standard", "\\DB_Standard", "Council", "\\DB_1"};
    folders.SelectedDatabaseIndex = 1;
    folders.DatabaseFolder = root / "DB_1";
    fileOperation.SetOptions(kDatabaseCommandOptions);
    // Puts the starting list on disk before any command runs. EXPECT is used because an ASSERT
    // cannot return from a constructor.
    EXPECT_FALSE(folders.SaveDatabaseList());
  }
  DatabaseFolders& Folders() override { return folders; }
  TFsCustomFileOperation& FileOperation() override { return fileOperation; }
  // The dots matter to the export test, which expects them as underscores in the archive name.
  QString FileVersion() const override { return QStringLiteral("3.2.0.7"); }
  // Reads the bytes on disk and not folders.DatabaseList, so a command that changed only the
  // memory would be noticed.
  std::string ListFile() const { return test::ReadFileText(root / "qvdbconf2"); }
};

// Answers the name dialogs in turn with the names given (an empty optional
// cancels) and every message box with the result given, recording the texts.
struct Operator {
  // Taken from the front, one for each ask. Once it is empty further asks are cancelled, so a form
  // that keeps asking still comes to an end.
  std::deque<std::optional<QString>> names;
  // Looked up each time a box is asked, so a test can change it between two clicks.
  int boxAnswer = kModalOk;
  std::vector<QString> boxes;
  std::vector<QString> prompts;
  std::vector<QString> startTexts;  // the text each ask starts with
  // Declared below the containers it fills, so it is built after them and destroyed before them.
  // The callback holds this, so an Operator has to stay where it was created.
  dialogseam::ScopedFormAnswerer forms{[this](QWidget& widget) -> std::optional<int> {
    auto* input = dynamic_cast<TInputStringForm*>(&widget);
    // A form other than the name dialog is cancelled and leaves no record.
    if (!input) return kModalCancel;
    prompts.push_back(input->StringEditCaption->Caption());
    // Has to be read before SetText below, or it would record the answer and not what the form
    // offered.
    startTexts.push_back(input->GetText());
    if (names.empty()) return kModalCancel;
    std::optional<QString> name = names.front();
    names.pop_front();
    if (!name) return kModalCancel;
    input->SetText(*name);
    return kModalOk;
  }};
  dialogseam::ScopedAnswerer answers{[this](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return boxAnswer;
  }};
};

QStringList Items(const TManageDatabaseForm& form) { return form.AvailableDatabasesListBox->Items(); }

void Click(TScToolbarButtonWidget* button) { button->Click(); }

TEST(TManageDatabaseForm, ComponentsTextsAndTheOpenMark) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  EXPECT_EQ(form.objectName(), "ManageDatabaseForm");
  EXPECT_EQ(form.Caption(), "Manage databases");
  for (const char* name :
       {"AvailableDatabasesCaption", "AvailableDatabasesListBox", "DatabaseDirectoryEdit", "ScToolbar1", "AddButton",
        "DeleteButton", "CopyButton", "BackupButton", "RestoreButton", "RenameButton", "ExportButton", "CloseButton"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.AvailableDatabasesCaption->Caption(), "Databases:");
  EXPECT_EQ(form.AddButton->toolTip(), "Create new");
  EXPECT_EQ(form.ExportButton->toolTip(), "Export databases");
  EXPECT_EQ(form.CloseButton->Button().GetCaption(), "&Close");
  // Each button shows its own picture, with a greyed cell for when it is disabled.
  std::set<QByteArray> glyphs;
  // The image bytes serve as the key in the set. insert() reports false for a picture already
  // there, so two buttons sharing one picture fail here under the second one's name.
  for (TScToolbarButtonWidget* b : {form.AddButton, form.DeleteButton, form.CopyButton, form.BackupButton,
                                    form.RestoreButton, form.RenameButton, form.ExportButton, form.CloseButton}) {
    const QImage& glyph = b->Button().Glyph().Image();
    ASSERT_FALSE(glyph.isNull()) << b->objectName().toStdString();
    EXPECT_EQ(b->Button().NumGlyphs(), 2);
    EXPECT_TRUE(glyphs.insert(QByteArray(reinterpret_cast<const char*>(glyph.constBits()), glyph.sizeInBytes())).second)
        << b->objectName().toStdString();
  }
  // The toolbar keeps the designed order.
  EXPECT_EQ(
      form.ScToolbar1->ToolbarControls().ControlNames(),
      (std::vector<std::string>{"AddButton", "DeleteButton", "CopyButton", "ScSpacer1", "BackupButton", "RestoreButton",
                                "ScSpacer2", "RenameButton", "ExportButton", "ScSpacer3", "CloseButton"}));
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);

  // Called directly, without showing the window. It takes the selected index, 1, as the open
  // database, and that entry gets the "(*)" mark.
  form.FormShow(&form);
  EXPECT_EQ(form.OpenIndex, 1);
  EXPECT_EQ(Items(form), (QStringList{"Standard", "Council (*)"}));
  EXPECT_EQ(form.AvailableDatabasesListBox->ItemIndex(), 1);
  // Host creates no backup, so the text says so and Restore is disabled.
  EXPECT_EQ(form.DatabaseDirectoryEdit->Text(), "No backup available");
  EXPECT_FALSE(form.RestoreButton->Button().Enabled());

  // A selected index past the end selects the first entry.
  host.folders.SelectedDatabaseIndex = 7;
  // Index 7 with two entries: the refresh corrects both the list box and the index kept in
  // folders.
  form.RefreshList();
  EXPECT_EQ(form.AvailableDatabasesListBox->ItemIndex(), 0);
  EXPECT_EQ(host.folders.SelectedDatabaseIndex, 0);
}

TEST(TManageDatabaseForm, CreateRefusesUsedAndUnsafeNamesAndAsksAgain) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  form.FormShow(&form);
  Operator op;
  // "Standard" is taken, "../x" holds a slash, and "standard" is accepted, so names that differ
  // only in case count as different.
  op.names = {QStringLiteral("Standard"), QStringLiteral("../x"), QStringLiteral("standard")};
  Click(form.AddButton);
  EXPECT_EQ(op.prompts, (std::vector<QString>(3, "Enter a name for the new database:")));
  // ASSERT, because the next lines index into boxes.
  ASSERT_EQ(op.boxes.size(), 2u);
  EXPECT_EQ(op.boxes[0], "The database name is already used!");
  EXPECT_EQ(op.boxes[1].toStdString(), "A database name cannot hold the character \"/\".");
  // A used name is asked again from an empty text; a refused one is kept.
  EXPECT_EQ(QStringList(op.startTexts.begin(), op.startTexts.end()).join(u'|').toStdString(), "||../x");
  // The file holds a name line and a folder line for each database, ended by CR LF. The new entry
  // goes to the end with the folder DB_2, as DB_1 is in use.
  EXPECT_EQ(host.ListFile(), "Standard\r\n\\DB_Standard\r\nCouncil\r\n\\DB_1\r\nstandard\r\n\\DB_2\r\n");
  EXPECT_EQ(test::ReadFileText(host.root / "DB_2" / "Delegate.db"), "empty delegates");
  EXPECT_EQ(Items(form), (QStringList{"Standard", "Council (*)", "standard"}));

  // Cancel leaves everything as it was.
  op.names = {std::nullopt};
  Click(form.AddButton);
  EXPECT_EQ(Items(form).size(), 3);

  // Copy of the selected database, and rename.
  form.AvailableDatabasesListBox->SetItemIndex(0);
  // The selection was set in code, so the click handler is called by hand, as a click in the list
  // would do.
  form.AvailableDatabasesListBoxClick(&form);
  op.names = {QStringLiteral("Copy of standard")};
  Click(form.CopyButton);
  // The text "standard" shows that the selected database was copied; the open one would have given
  // "council".
  EXPECT_EQ(test::ReadFileText(host.root / "DB_3" / "Delegate.db"), "standard");
  // "Council" belongs to the other entry, so the rename asks again and takes "Main". It applies to
  // entry 0, which shows that the copy before it left the selection there.
  op.names = {QStringLiteral("Council"), QStringLiteral("Main")};
  Click(form.RenameButton);
  EXPECT_EQ(Items(form), (QStringList{"Main", "Council (*)", "standard", "Copy of standard"}));
  // A rename changes the name in the list only; the folder keeps its old name.
  EXPECT_TRUE(fs::is_directory(host.root / "DB_Standard"));
}

// A name the list file cannot hold, given by the operator's clicks: the box
// names the character the list refuses, and the prompt comes back with the
// name typed, for the operator to correct.
TEST(TManageDatabaseForm, ANameOutsideTheListsCharactersIsRefusedNamingItAndKeptToCorrect) {
  // Each name starts with the character the box is expected to name. The expected text includes
  // the quotes, so a box that merely repeats the whole name would not match.
  const struct {
    const char* name;
    const char* character;
  } cases[] = {{"Заседание 2026", "\"З\""}, {"会议 2026", "\"会\""}, {"Łódź ärzt", "\"Ł\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    TManageDatabaseForm form(nullptr, host);
    // The window has to be really shown here, since the test uses mouse clicks and not direct
    // calls.
    form.show();
    form.FormShow(&form);
    std::vector<QString> boxes, shownTexts;
    dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
      boxes.push_back(q.text);
      return kModalOk;
    });
    // The name dialog is really shown; the operator types the name and
    // clicks OK, then, asked again, clicks Cancel.
    dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
    int asks = 0;
    // Runs inside the dialog's own event loop while the click on AddButton is still waiting. It
    // tries again every 10 ms until the name dialog is visible, answers the first ask, queues
    // itself for the second, and then stops.
    std::function<void()> drive = [&] {
      auto* input = dynamic_cast<TInputStringForm*>(QApplication::activeModalWidget());
      if (!input || !input->isVisible()) {
        QTimer::singleShot(10, drive);
        return;
      }
      shownTexts.push_back(input->GetText());
      if (++asks == 1) {
        input->TextInput->setFocus();
        input->SetText(QString::fromUtf8(c.name));
        QTest::mouseClick(input->OKButton, Qt::LeftButton);
        QTimer::singleShot(10, drive);
      } else {
        QTest::mouseClick(input->CancelButton, Qt::LeftButton);
      }
    };
    // Must be queued before the click on AddButton, which does not return until the dialogs are
    // done.
    QTimer::singleShot(0, drive);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the dialog stays open for five seconds it is closed from here, so a failure shows up in
    // the count of asks and not as a hanging test.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    watchdog.start(5000);
    QTest::mouseClick(form.AddButton, Qt::LeftButton);
    ASSERT_EQ(asks, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].indexOf(QString::fromUtf8(c.character)), -1) << boxes[0].toStdString();
    EXPECT_EQ(boxes[0].indexOf("line breaks"), -1) << boxes[0].toStdString();
    // The first ask starts empty and the second with the refused name, so the joined text is "|"
    // followed by that name.
    EXPECT_EQ(QStringList(shownTexts.begin(), shownTexts.end()).join(u'|').toStdString(), std::string("|") + c.name);
    EXPECT_EQ(Items(form).size(), 2) << "nothing was created";
  }
}

TEST(TManageDatabaseForm, DeleteMovesTheMarkAndClosingOpensWhatTookItsPlace) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  form.FormShow(&form);
  Operator op;
  // The answer No must leave the list untouched.
  op.boxAnswer = kModalNo;
  Click(form.DeleteButton);
  EXPECT_EQ(op.boxes.back(), "Delete selected database?\r\nCan not be undone!");
  EXPECT_EQ(Items(form).size(), 2);

  op.boxAnswer = kModalYes;
  Click(form.DeleteButton);  // the open one, the last entry
  // With the open database gone no entry is open, so the remaining one carries no mark.
  EXPECT_EQ(form.OpenIndex, -1);
  EXPECT_EQ(Items(form), (QStringList{"Standard"}));
  // Index 1 no longer exists after the deletion, so the selection moves to the entry that is left.
  EXPECT_EQ(form.AvailableDatabasesListBox->ItemIndex(), 0);
  EXPECT_EQ(host.ListFile(), "Standard\r\n\\DB_Standard\r\n");
  EXPECT_FALSE(fs::exists(host.root / "DB_1"));

  // The only database is never deleted.
  Click(form.DeleteButton);
  EXPECT_EQ(op.boxes.back(), "At least one database must exist!");
  EXPECT_EQ(Items(form).size(), 1);

  // Closing makes the selected entry the current database, so DatabaseFolder no longer points into
  // the deleted DB_1.
  form.CloseButtonClick(&form);
  EXPECT_EQ(host.folders.DatabaseFolder, host.root / "DB_Standard");
}

// Deleting entry 0 moves "Council" from index 1 to 0. The open index has to move with it, or the
// mark would be lost.
TEST(TManageDatabaseForm, DeletingAnEntryAboveTheOpenOneKeepsTheMarkOnIt) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  form.FormShow(&form);
  Operator op;
  op.boxAnswer = kModalYes;
  form.AvailableDatabasesListBox->SetItemIndex(0);
  form.AvailableDatabasesListBoxClick(&form);
  Click(form.DeleteButton);
  EXPECT_EQ(Items(form), (QStringList{"Council (*)"}));
}

TEST(TManageDatabaseForm, BackupTextsRestoreAndTheUnknownTime) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  form.FormShow(&form);
  Operator op;
  Click(form.BackupButton);
  EXPECT_TRUE(op.boxes.empty());
  EXPECT_TRUE(form.DatabaseDirectoryEdit->Text().startsWith("Last backup at "));
  // More than six characters must follow the fixed words, which proves a time is shown without
  // tying the test to its format.
  EXPECT_GT(form.DatabaseDirectoryEdit->Text().size(), QString("Last backup at ").size() + 6);
  EXPECT_TRUE(form.RestoreButton->Button().Enabled());

  // Spoils the live file after the backup, so that a restore has a visible effect: "council" can
  // only come back from the backup.
  test::WriteFileText(host.root / "DB_1" / "Delegate.db", "ruined");
  op.boxAnswer = kModalNo;
  Click(form.RestoreButton);
  EXPECT_EQ(op.boxes.back(), "Restore database from backup?");
  EXPECT_EQ(test::ReadFileText(host.root / "DB_1" / "Delegate.db"), "ruined");
  op.boxAnswer = kModalYes;
  Click(form.RestoreButton);
  EXPECT_EQ(test::ReadFileText(host.root / "DB_1" / "Delegate.db"), "council");

  // Without BT the time is unknown, but the backup still counts and Restore stays enabled.
  fs::remove(host.root / "DB_1" / "Backup" / "BT");
  form.RefreshList();
  EXPECT_EQ(form.DatabaseDirectoryEdit->Text(), "Last backup at unknown time");
  EXPECT_TRUE(form.RestoreButton->Button().Enabled());

  // The database folder removed by another process while the window is open.
  fs::remove_all(host.root / "DB_1");
  form.RefreshList();
  EXPECT_EQ(form.DatabaseDirectoryEdit->Text(), "No backup available");
  // Backing up a missing folder must end in a box that names the folder, and the entry must stay
  // in the list file.
  Click(form.BackupButton);
  ASSERT_FALSE(op.boxes.empty());
  EXPECT_NE(op.boxes.back().indexOf("DB_1"), -1);
  EXPECT_EQ(host.ListFile(), "Standard\r\n\\DB_Standard\r\nCouncil\r\n\\DB_1\r\n");
}

TEST(TManageDatabaseForm, DoubleClickOpensThatDatabase) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  // Queued before ShowModal, which blocks, so it runs inside the form's modal loop.
  QTimer::singleShot(0, &form, [&] {
    form.AvailableDatabasesListBox->SetItemIndex(0);
    QListWidgetItem* item = form.AvailableDatabasesListBox->item(0);
    emit form.AvailableDatabasesListBox->itemDoubleClicked(item);
    // Ends the loop if the double click did not, so the check on the result fails and the test
    // does not hang.
    if (form.isVisible()) form.SetModalResult(99);
  });
  EXPECT_EQ(form.ShowModal(), kModalOk);
  EXPECT_EQ(host.folders.SelectedDatabaseIndex, 0);
  EXPECT_EQ(host.folders.DatabaseFolder, host.root / "DB_Standard");
}

TEST(TManageDatabaseForm, ExportOpensTheDialogOverTheDataRoot) {
  Host host;
  TManageDatabaseForm form(nullptr, host);
  form.FormShow(&form);
  // Proves the callback ran; without it, a dialog that never opened would let the checks inside go
  // unnoticed.
  bool seen = false;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& widget) -> std::optional<int> {
    auto* dialog = dynamic_cast<TExportDatabaseDialogForm*>(&widget);
    EXPECT_NE(dialog, nullptr);
    // The global pointer refers to the dialog while it is open and has to be null again after the
    // click.
    EXPECT_EQ(ExportDatabaseDialogForm, dialog);
    if (dialog) {
      dialog->ExportStorageFolderScEdit->SetText(host.base.string() + "/");
      EXPECT_EQ(dialog->ArchiveFileName(), host.base / "Vandrel Control DB 3_2_0_7.zip");
    }
    seen = true;
    // Cancelled, so only the proposed archive name is checked and no export is started.
    return kModalCancel;
  });
  Click(form.ExportButton);
  EXPECT_TRUE(seen);
  EXPECT_EQ(ExportDatabaseDialogForm, nullptr);
}

}  // namespace
}  // namespace vandrel
