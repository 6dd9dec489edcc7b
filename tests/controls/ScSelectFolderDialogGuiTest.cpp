/*
 * Runs TScSelectFolderDialog from Execute to its result with no user present, and checks the path
 * shortening of CompactPathToWidth separately. A dialog test sets properties on the dialog, puts a
 * ScopedFormAnswerer in scope and then calls Execute. The answerer's callback receives the form,
 * inspects or changes it, and returns the modal result that ends the run. What outlasts the form,
 * such as the chosen path and the stored size, is read back from the dialog afterwards. Callbacks
 * capture locals by reference, so those locals are declared before the answerer.
 */
#include "controls/ScSelectFolderDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "controls/ScDialogButtons.h"
#include "controls/ScShellTreeWidget.h"
#include "controls/ScStatusBar.h"
#include "controls/ScToolButton.h"
#include "platform/forms/FormSeams.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(CompactPathToWidthTest, DropsFoldersStepByStep) {
  // One pixel per character: each limit lets exactly one step through.
  const auto width = [](const QString& t) { return static_cast<int>(t.size()); };
  // The full path is 20 characters. Replacing "/home" by "/..." gives 19, dropping "/u" gives 17,
  // dropping "/App" 13, dropping the leading slash 12, and the bare name is 8. The name is the
  // last step, so a limit of 1 still returns all 8 characters.
  const QString path = "/home/u/App/data.txt";
  struct Step {
    int limit;
    const char* text;
  } steps[] = {
      {100, "/home/u/App/data.txt"},
      {19, "/.../u/App/data.txt"},
      {17, "/.../App/data.txt"},
      {13, "/.../data.txt"},
      {12, ".../data.txt"},
      {8, "data.txt"},
      {1, "data.txt"},
  };
  for (const Step& s : steps) EXPECT_EQ(CompactPathToWidth(path, width, s.limit), s.text) << s.limit;
  // With no folder to drop, the root comes back unchanged, and an empty path stays empty even at
  // width 0.
  EXPECT_EQ(CompactPathToWidth("/", width, 10), "/");
  EXPECT_EQ(CompactPathToWidth("", width, 0), "");
}

class SelectFolderDialogTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test and initialises this member before SetUp runs,
  // so SetUp can already build on it.
  fs::path root = test::MakeTempFolder("export");
  void SetUp() override {
    // create_directories also makes the missing parent, so "data" needs no call of its own.
    fs::create_directories(root / "data" / "exports");
    fs::create_directories(root / "other");
  }
};

TEST_F(SelectFolderDialogTest, OkGivesTheChosenFolder) {
  TScSelectFolderDialog dialog;
  dialog.FormPosition = Form::Position::OwnerFormCenter;
  dialog.SetSelectedPathName(Q(root / "data"));
  std::vector<QString> statuses;
  dialog.OnSelChange = [&](QObject*, const IdList& list) { statuses.push_back(IdListToPath(list)); };
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& widget) -> std::optional<int> {
    // The cast is unchecked: it holds because the widget handed over is the dialog's own form.
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    // Title was left unset, so this is the default caption.
    EXPECT_EQ(form.Caption(), "Browse for Folder");
    EXPECT_EQ(form.minimumSize(), QSize(366, 340));
    EXPECT_EQ(form.ShellTree->Shell().GetSelectedPathName(), Q(root / "data"));
    EXPECT_TRUE(form.ButtonPanel->ButtonEnabled(TScDialogButtons::kOk));
    // The export dialog's tree: no live refresh.
    EXPECT_FALSE(form.ShellTree->Shell().Options() & stoDynamicRefresh);
    // The selection moves from "data" to "exports" while the form is up, and no FlushPendingChange
    // follows. The path read after Execute must still be the new one.
    TScShellLocator exports;
    exports.SetPathName(Q(root / "data" / "exports"));
    form.ShellTree->Shell().SetSelectedFolder(exports);
    return kModalOk;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.GetSelectedPathName(), Q(root / "data" / "exports"));
  // How many notifications arrive is left open; at least one must.
  EXPECT_FALSE(statuses.empty());
}

TEST_F(SelectFolderDialogTest, RootIsSlashAndComputerCannotBeChosen) {
  TScSelectFolderDialog dialog;
  dialog.SetSelectedPathName("/");
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    TScCustomShellTree& tree = form.ShellTree->Shell();
    EXPECT_EQ(tree.GetSelectedPathName(), "/");
    EXPECT_TRUE(form.ButtonPanel->ButtonEnabled(TScDialogButtons::kOk));
    // Computer has no path: OK is disabled, both tool buttons too.
    tree.SetSelected(tree.Root(0));
    // Selecting a node can leave its change pending. Flushing it first means the button and status
    // checks below see the state for Computer, not for "/".
    tree.FlushPendingChange(false);
    EXPECT_FALSE(form.ButtonPanel->ButtonEnabled(TScDialogButtons::kOk));
    EXPECT_FALSE(form.btnNewFolder->Button().Enabled());
    EXPECT_TRUE(form.StatusText().isEmpty());
    // Goes back to a node that has a path, so that OK has something to return.
    tree.SelectIdList(*PathToIdList("/"));
    return kModalOk;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.GetSelectedPathName(), "/");

  // An answer of OK on Computer (as a stray Enter would) never gives "/" nor empties the choice.
  dialog.SetSelectedPathName(Q(root / "other"));
  // The first answerer is still in scope here, so the test relies on the newer one answering the
  // next run.
  dialogseam::ScopedFormAnswerer computer([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    form.ShellTree->Shell().SetSelected(form.ShellTree->Shell().Root(0));
    form.ShellTree->Shell().FlushPendingChange(false);
    return kModalOk;
  });
  dialog.Execute();
  EXPECT_EQ(dialog.GetSelectedPathName(), Q(root / "other"));
}

TEST_F(SelectFolderDialogTest, CancelKeepsTheChoiceAndStoresGeometry) {
  TScSelectFolderDialog dialog;
  dialog.Title = "Export to";
  dialog.FrameVisible = true;
  dialog.FrameColor = clRed;
  dialog.SetSelectedPathName(Q(root / "data"));
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    EXPECT_EQ(form.Caption(), "Export to");
    EXPECT_TRUE(form.ShellTree->Shell().Frame().FrameVisible);
    EXPECT_EQ(form.ShellTree->Shell().Frame().FrameColor, clRed);
    // Both sides are above the form's minimum of 366 by 340, so the minimum does not alter the
    // size expected below.
    form.resize(500, 420);
    TScShellLocator other;
    other.SetPathName(Q(root / "other"));
    form.ShellTree->Shell().SetSelectedFolder(other);
    return kModalCancel;
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.GetSelectedPathName(), Q(root / "data"));
  // Cancel discards the selection of "other" but not the resize: path and size follow different
  // rules.
  EXPECT_EQ(dialog.FormWidth, 500);
  EXPECT_EQ(dialog.FormHeight, 420);
  // The next run opens at that size.
  dialogseam::ScopedFormAnswerer again([&](QWidget& widget) -> std::optional<int> {
    EXPECT_EQ(widget.size(), QSize(500, 420));
    return kModalCancel;
  });
  dialog.Execute();
}

TEST_F(SelectFolderDialogTest, ReEntryIsRefused) {
  TScSelectFolderDialog dialog;
  std::string message;
  dialogseam::ScopedFormAnswerer answerer([&](QWidget&) -> std::optional<int> {
    // The nested call happens while the outer run is waiting for its answer. Catching here keeps
    // the exception from unwinding through that outer Execute, which then ends normally with
    // Cancel.
    try {
      dialog.Execute();
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    return kModalCancel;
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(message, "TScSelectFolderDialog already executing");
  // The flag is cleared afterwards: a new run works.
  EXPECT_FALSE(dialog.Execute());
}

// The dialog's appearance reaches the form: the tree's framing, OK and
// Cancel (their hot tracking off unless asked), the tool buttons and the
// status bar.
TEST_F(SelectFolderDialogTest, AppearanceReachesTheForm) {
  TScSelectFolderDialog dialog;
  dialog.FramingPreference = fpCustomFraming;
  dialog.ButtonColor = 0x00C0FFC0;
  dialog.ShowButtonGlyphs = true;
  dialog.HotTrackColor = 0x000000FF;
  dialog.HotTrackColorType = htctComplement;
  dialog.ToolBtnGradientColorStyle = gcsMSOffice;
  dialog.ToolBtnSelectionFrameColor = 0x00FF0000;
  dialog.ToolBtnVisualStyle = vsGradient;
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    EXPECT_EQ(form.ShellTree->Shell().Frame().FramingPreference, fpCustomFraming);
    EXPECT_EQ(form.ButtonPanel->ButtonColor(), TColor(0x00C0FFC0));
    // Hot tracking was not switched on, yet its colours are expected on both buttons below:
    // colours are passed on whether or not the feature is active.
    EXPECT_FALSE(form.ButtonPanel->HotTrack());
    EXPECT_TRUE(form.ButtonPanel->ShowGlyphs());
    for (auto index : {TScDialogButtons::kOk, TScDialogButtons::kCancel}) {
      EXPECT_EQ(form.ButtonPanel->Button(index).HotTrackColor(), TColor(0x000000FF));
      EXPECT_EQ(form.ButtonPanel->Button(index).HotTrackColorType(), htctComplement);
    }
    // These buttons are not requested in Options here, but they exist and get their styling even
    // while hidden.
    for (TScToolButtonWidget* tool : {form.btnNewFolder, form.btnDeleteFolder}) {
      EXPECT_EQ(tool->Button().GradientColorStyle(), gcsMSOffice);
      EXPECT_EQ(tool->Button().SelectionFrameColor, TColor(0x00FF0000));
      EXPECT_EQ(tool->Button().VisualStyle(), vsGradient);
    }
    EXPECT_EQ(form.ScStatusBar1->Bar().VisualStyle(), vsGradient);
    return kModalCancel;
  });
  dialog.Execute();
}

TEST_F(SelectFolderDialogTest, StatusLineAndToolButtons) {
  TScSelectFolderDialog dialog;
  dialog.Options = kScSelectFolderDefaultOptions | sfdoCreateDeleteButtons;
  dialog.SetSelectedPathName(Q(root / "data"));
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_TRUE(form.btnNewFolder->isVisibleTo(&form));
    // QRect::bottom() is top + height - 1, so the + 1 reaches the first row below the button and
    // the 4 is the gap. A button at y 8 with height 22 has bottom() 29, which puts the tree at 34.
    EXPECT_EQ(form.ShellTree->y(), form.btnNewFolder->geometry().bottom() + 1 + 4);
    // The status line may shorten the path with "...", so the part after the last "..." is
    // compared with the path's end. Without any "...", section returns the whole text.
    EXPECT_TRUE(Q(root / "data").endsWith(form.StatusText().section("...", -1))) << form.StatusText().toStdString();
    // The folder is made on disk at once inside the selected "data", so it is still there after
    // the Cancel below.
    form.CreateBtnClick();
    return kModalCancel;
  });
  dialog.Execute();
  EXPECT_TRUE(fs::is_directory(root / "data" / "New Folder"));
  // Without the option both buttons are hidden and the tree starts at 8.
  TScSelectFolderDialog plain;
  dialogseam::ScopedFormAnswerer hidden([&](QWidget& widget) -> std::optional<int> {
    auto& form = static_cast<TScSelectFolderForm&>(widget);
    EXPECT_FALSE(form.btnNewFolder->isVisibleTo(&form));
    EXPECT_EQ(form.ShellTree->y(), 8);
    return kModalCancel;
  });
  plain.Execute();
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// A dialog whose run can be started a second way, past the executing flag.
class TwiceStartedDialog : public TScSelectFolderDialog {
 public:
  // Calling DoExecute directly skips the check in Execute, leaving the refusal to the second
  // check, on the active form.
  bool StartAgain() { return DoExecute(); }
};

TEST(SelectFolderDialogReEntryTest, ASecondFormIsRefused) {
  TwiceStartedDialog dialog;
  std::string message;
  dialogseam::ScopedFormAnswerer answerer([&](QWidget&) -> std::optional<int> {
    try {
      dialog.StartAgain();
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    return kModalCancel;
  });
  dialog.Execute();
  // The wording differs from the "already executing" message of Execute, which shows which of the
  // two checks refused.
  EXPECT_EQ(message, "TScSelectFolderDialog form already active");
  // The refused second start must not leave a form registered once the outer run has ended.
  EXPECT_EQ(dialog.RunningForm(), nullptr);
}

}  // namespace
}  // namespace vandrel
