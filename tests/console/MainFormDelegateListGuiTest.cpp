// The main window's delegate list tab over a real first database: its
// components, the password, the presence layout, copy and paste by column
// kind, the presence toggle, find, filters, export, and the fee cache the
// reports read.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>

#include "console/DelegateListPreDefForm.h"
#include "console/DelegateListTab.h"
#include "console/MainForm.h"
#include "console/ManageDatabaseForm.h"
#include "controls/ScCheckBox.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScFindDialog.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "engine/logging.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "programreports/ReportHost.h"
#include "tests/console/WindowRig.h"
#include "tests/support/ComponentKind.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Fixture for the tab's tests. Open() has to run before the other helpers, because they reach the
// window through form_ or the tables through DM1. The helpers drive the same handlers and tables
// as the operator does, and Db() then checks the database file itself.
class DelegateListTabTest : public test::WindowTest {
 protected:
  DelegateListTabTest() : WindowTest("delegatelist") {}

  // The main window alone: the tab needs none of the windows made after it.
  TMainForm& Open() {
    TMainForm& form = OpenWindow(false);
    // A non-fatal check, because the fatal ASSERT macros return without a value and cannot stand
    // in a method that returns a reference.
    EXPECT_NE(DM1, nullptr);
    return form;
  }
  Table& Delegates() { return DM1->DelegateTable; }
  // Posts a complete row and returns its DelegateID, read back after the Post. The table stays on
  // the new row, so a test can call Edit() straight afterwards to change it; after a second Add()
  // the earlier row has to be found again with Locate().
  std::int32_t Add(const QString& last, const QString& first = QStringLiteral("Ann")) {
    Table& t = Delegates();
    t.Append();
    t.SetFieldValue("LastName", last);
    t.SetFieldValue("FirstName", first);
    t.SetFieldValue("VoteWeight", 1.0);
    t.Post();
    return t.FieldByName("DelegateID").toInt();
  }
  void ShowTab() { form_->MainScPageControl->State().SetActivePage(&form_->DelegateListTabSheet->State()); }
  // Moves the grid to the column and then calls the column-enter handler itself, because the
  // column kind and the Copy and Paste buttons are checked right after it. The ASSERT leaves this
  // helper but not the calling test, which goes on with the column it had.
  void SelectColumn(const char* field) {
    const int column = form_->DelegateList().FindDelegateGridColumn(field);
    ASSERT_GE(column, 0) << field;
    form_->DelegateList().DelegateDBGrid->State().SetSelectedIndex(column);
    form_->DelegateList().DelegateDBGridColEnter(nullptr);
  }
  void Locate(const QString& last) { ASSERT_TRUE(Delegates().Locate("LastName", last)) << last.toStdString(); }
  // Reads a database file through test::Sqlite instead of through the open table, so a value still
  // being edited does not pass for a stored one. Fields come back parted by '|' and a row ends in
  // a newline; no rows give an empty string.
  std::string Db(const char* file, const std::string& sql) {
    return test::Sqlite(form_->Folders()->DatabaseFolder / file, sql);
  }
  std::vector<std::string> Fields() {
    std::vector<std::string> out;
    for (const TScGridColumn& c : form_->DelegateList().DelegateDBGrid->State().Columns()) out.push_back(c.fieldName);
    return out;
  }

  std::vector<QString> boxes_;
  // Answers for the coming message boxes, used from the front. Once the queue is empty a box gets
  // its own default result, so a test that queues one No gets the default at the next question.
  std::deque<int> answers_;
  // Declared after boxes_ and answers_, which its lambda uses: members are built in this order and
  // destroyed in reverse, so the answerer is gone before the two containers are.
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    if (answers_.empty()) return q.DefaultResult();
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }};
};

TEST_F(DelegateListTabTest, ComponentsByNameAndTheirStartingState) {
  TMainForm& form = Open();
  // The strings are the object names that findChild looks up, so they have to match the form
  // letter for letter. The function pointer beside a name tests the found object's type, which
  // lets widgets, menus and the find dialog share one table.
  const struct {
    const char* name;
    bool (*kind)(QObject*);
  } cases[] = {
      {"DelegateDBGrid", test::IsKind<TScDBGridWidget>},
      {"DLSortOnLabel", test::IsKind<TScLabelWidget>},
      {"DLSortingComboBox", test::IsKind<TScComboBoxWidget>},
      {"DLUseFilterCheckBox", test::IsKind<TScGlyphButtonWidget>},
      {"DLFilterOrganisationComboBox", test::IsKind<TScComboBoxWidget>},
      {"DLFilterFunctionComboBox", test::IsKind<TScComboBoxWidget>},
      {"DLFilterRegionComboBox", test::IsKind<TScComboBoxWidget>},
      {"DLFilterAllRadioButton", test::IsKind<TScGlyphButtonWidget>},
      {"DLFilterPresentRadioButton", test::IsKind<TScGlyphButtonWidget>},
      {"PrintDelegateListScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"ExportDelegateListScToolButton", test::IsKind<TScToolButtonWidget>},
      {"DelegateListInserLineScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListDeleteLineScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListCopytScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListPasteScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListFindScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListPreDefScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"DelegateListPopupMenu", test::IsKind<PopupMenu>},
      {"DelegateListExportPopupMenu", test::IsKind<PopupMenu>},
      {"DLExportAsRTFMenuItem", test::IsKind<MenuItem>},
      {"DLExportAsExcelMenuItem", test::IsKind<MenuItem>},
      {"DelegateListCopyPopupMenu", test::IsKind<MenuItem>},
      {"DelegateListPastePopupMenu", test::IsKind<MenuItem>},
      {"DelegateListNewRecordPopupMenu", test::IsKind<MenuItem>},
      {"DelegateListEraseRecordPopupMenu", test::IsKind<MenuItem>},
      {"DelegateListFindDialog", test::IsKind<TScFindDialog>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up as a plain QObject so that a missing component and one of the wrong type give
    // different failures. The search is recursive, so it does not matter which panel holds the
    // component.
    QObject* found = form.findChild<QObject*>(c.name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(c.kind(found));
  }
  EXPECT_EQ(form.DelegateListTabSheet->State().Caption(), "Delegate list");
  EXPECT_EQ(form.DelegateList().DelegateListFindScToolbarButton->toolTip(), "Search in selected column...");
  EXPECT_EQ(form.DelegateList().DLExportAsExcelMenuItem->Caption(), "Delegate list as Excel...");
  EXPECT_EQ(form.DelegateList().DLSortOnLabel->Label().Caption(), "Sort according to:");
  EXPECT_EQ(form.DelegateList().DLSortOnLabel->geometry().right(),
            form.DelegateList().DLFilterFunctionComboBox->geometry().right());
  const TScComboBox& sort = form.DelegateList().DLSortingComboBox->State();
  // Entry 0 is empty and selected at the start, so no sort order is chosen yet. The find test
  // below picks entry 1 and expects the byLastName index.
  ASSERT_EQ(sort.Count(), 7);
  EXPECT_EQ(sort.Item(0), "");
  EXPECT_EQ(sort.Item(4), "Organ., function & order");
  EXPECT_EQ(sort.ItemIndex(), 0);
  EXPECT_FALSE(form.DelegateList().DLUseFilterCheckBox->GlyphButton().GetChecked());
  EXPECT_FALSE(form.DelegateList().DLFilterOrganisationComboBox->isEnabled());
  EXPECT_FALSE(form.DelegateList().DLFilterPresentRadioButton->isEnabled());
  EXPECT_TRUE(form.DelegateList().DLFilterAllRadioButton->GlyphButton().GetChecked());
  // 11 is also what the IDNumber column gives in the copy and paste test: the value for a column
  // with no copy slot. Here the test has not selected a column yet.
  EXPECT_EQ(form.DelegateList().DelegateColumnKind(), 11);
  // Empty list: only New and Predefined data.
  EXPECT_TRUE(form.DelegateList().DelegateListInserLineScToolbarButton->isEnabled());
  EXPECT_TRUE(form.DelegateList().DelegateListPreDefScToolbarButton->isEnabled());
  // The casts give the list one element type; without them the different button classes would not
  // form a braced list that the loop can run over.
  for (QWidget* w : {static_cast<QWidget*>(form.DelegateList().DelegateListFindScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListCopytScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().ExportDelegateListScToolButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListDeleteLineScToolbarButton)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // The grid's titles, and the fee type's name through its lookup.
  const std::vector<TScGridColumn> columns = form.DelegateList().DelegateDBGrid->State().Columns();
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns[0].title, "Last name");
  EXPECT_EQ(columns.back().title, "Reply time");
}

// The protection is set up in the settings before the window opens, and QVDB_3a is left alone
// until the second half. The other tests that need an editable list write 0 to it first, as that
// half does.
TEST_F(DelegateListTabTest, ARefusedPasswordMakesTheTabReadOnlyButLeavesPrintExportAndFind) {
  OpenedSettingsRegistry().WriteString("BasicSDAFData_22", "secret");
  setup_.printerCount = 1;
  TMainForm& form = Open();
  Add("Abbey");
  ShowTab();
  EXPECT_TRUE(form.DelegateList().DelegateListReadOnly());
  EXPECT_TRUE(form.DelegateList().DelegateDBGrid->State().ReadOnly);
  // The column is entered before the buttons are checked, since entering a column is what enables
  // Copy in the editable tests. The buttons must stay disabled after it too.
  SelectColumn("LastName");
  for (QWidget* w : {static_cast<QWidget*>(form.DelegateList().DelegateListInserLineScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListDeleteLineScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListCopytScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListPasteScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListPreDefScToolbarButton)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (QWidget* w : {static_cast<QWidget*>(form.DelegateList().PrintDelegateListScToolbarButton),
                     static_cast<QWidget*>(form.DelegateList().ExportDelegateListScToolButton),
                     static_cast<QWidget*>(form.DelegateList().DelegateListFindScToolbarButton)})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  // Nothing reaches the table by the keys either.
  int key = Qt::Key_Delete;
  // The key goes in by reference, as the handler sets it to 0 when it has dealt with it. In a
  // read-only list Ctrl+Delete must neither remove the row nor bring up the question about erasing
  // it.
  form.DelegateList().DelegateDBGridKeyDown(nullptr, key, Qt::ControlModifier);
  EXPECT_EQ(Delegates().RecordCount(), 1);
  EXPECT_TRUE(boxes_.empty());

  // With the protection off the same window is editable.
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  // The old window is destroyed before a new one opens, so the changed setting is tested on a
  // window that starts with it. The local reference form is dangling from here on, which is why
  // the lines below go through form_.
  form_.reset();
  Open();
  ShowTab();
  EXPECT_FALSE(form_->DelegateList().DelegateListReadOnly());
  EXPECT_TRUE(form_->DelegateList().DelegateListInserLineScToolbarButton->isEnabled());
}

// With audience 1 the grid has the Present and IDNumber columns and the tab shows the All and
// Present only buttons; with audience 0 all four are gone.
TEST_F(DelegateListTabTest, FeeAudienceDecidesThePresenceColumnsAndFilter) {
  for (const int audience : {1, 0}) {
    SCOPED_TRACE(audience);
    OpenedSettingsRegistry().WriteInteger("FeeAudience", audience);
    OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
    TMainForm& form = Open();
    // Present only is chosen before the tab is shown. With audience 1 the choice stays, so All is
    // unchecked; with audience 0 the buttons are hidden and the choice must fall back to All, or
    // the list would be filtered by a button nobody can see.
    form.DelegateList().DLFilterPresentRadioButton->GlyphButton().SetChecked(true);
    ShowTab();
    const std::vector<std::string> fields = Fields();
    const bool present = std::find(fields.begin(), fields.end(), "Present") != fields.end();
    const bool idNumber = std::find(fields.begin(), fields.end(), "IDNumber") != fields.end();
    EXPECT_EQ(present, audience == 1);
    EXPECT_EQ(idNumber, audience == 1);
    EXPECT_EQ(form.DelegateList().DLFilterAllRadioButton->isVisibleTo(&form), audience == 1);
    EXPECT_EQ(form.DelegateList().DLFilterPresentRadioButton->isVisibleTo(&form), audience == 1);
    EXPECT_EQ(form.DelegateList().DLFilterAllRadioButton->GlyphButton().GetChecked(), audience == 0);
    // LastName stays at index 0 in both layouts, so the extra columns come in after it.
    EXPECT_EQ(form.DelegateList().FindDelegateGridColumn("LastName"), 0);
    form_.reset();
  }
}

TEST_F(DelegateListTabTest, ColumnWidthsAreStoredByFieldWhenTheTabIsLeft) {
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  ShowTab();
  const int weight = form.DelegateList().FindDelegateGridColumn("VoteWeight");
  ASSERT_GE(weight, 0);
  form.DelegateList().DelegateDBGrid->State().SetColumnWidth(weight, 123);
  // Leaving the tab is what writes the widths. The value's name is a fixed beginning plus the
  // field name, and the read falls back to 0, so getting 123 shows that the write took place.
  form.MainScPageControl->State().SetActivePage(&form.SpeakerListTabSheet->State());
  EXPECT_EQ(ReadRegistryInteger("EditDatabaseFieldWidthBaseVoteWeight", 0), 123);

  // The next window shows two more columns before it: the width follows the
  // field, not the position.
  form_.reset();
  OpenedSettingsRegistry().WriteInteger("FeeAudience", 1);
  Open();
  const int moved = form_->DelegateList().FindDelegateGridColumn("VoteWeight");
  EXPECT_EQ(moved, weight + 2);
  EXPECT_EQ(form_->DelegateList().DelegateDBGrid->State().Columns()[static_cast<size_t>(moved)].width, 123);
}

// Two rounds over the two layouts. A round checks the fitted widths, then that a width of 77
// survives a change of tab and a new window, and ends by storing the default width for the
// columns, so that the second round must fit them although stored values exist.
TEST_F(DelegateListTabTest, ColumnsFitTheirCaptionsAndTextsAndTheNameColumnsTakeTheRestOfTheGrid) {
  const QString longName = QStringLiteral("Vandermeulen-Oosterhuis");
  for (const int audience : {0, 1}) {
    SCOPED_TRACE(audience);
    OpenedSettingsRegistry().WriteInteger("FeeAudience", audience);
    TMainForm& form = Open();
    Add(longName, QStringLiteral("Maximiliaan"));
    Add(QStringLiteral("Li"), QStringLiteral("Bo"));
    form.show();
    ShowTab();
    // The window is shown and its events are run before anything is measured, because the grid's
    // client width, which the name columns are stretched to, depends on the finished layout.
    QApplication::processEvents();
    const TScDBGrid& grid = form.DelegateList().DelegateDBGrid->State();
    // Measured with the grid's own two fonts, so the expected widths follow whatever fonts the
    // machine gives instead of being fixed numbers.
    const QFontMetrics titles(QtFontFor(grid.TitleFont)), cells(QtFontFor(grid.GridFont));
    // Kept as a copy, because the loop at the end of the round still reads the field names after
    // form_.reset() has destroyed the grid.
    const std::vector<TScGridColumn> columns = grid.Columns();
    std::set<int> widths;
    for (const TScGridColumn& c : columns) {
      SCOPED_TRACE(c.fieldName);
      // The title is drawn 2 pixels inside each side of its cell.
      EXPECT_GE(c.width, titles.horizontalAdvance(c.title) + 4) << "the caption is whole";
      widths.insert(c.width);
    }
    // Four or more different widths rule out a grid whose columns were all left at one common
    // width.
    EXPECT_GT(widths.size(), 3u) << "each column its own width";
    const TScGridColumn& last = columns[static_cast<size_t>(form.DelegateList().FindDelegateGridColumn("LastName"))];
    EXPECT_GE(last.width, cells.horizontalAdvance(longName) + 4);
    // No empty part right of the columns: they fill the grid (or scroll).
    EXPECT_GE(grid.ColumnsWidth(), grid.ClientWidth());
    // Equality is asked for in the narrower layout alone. With audience 1 two more columns are
    // present, and the columns may then be wider than the grid and scroll.
    if (audience == 0) {
      EXPECT_EQ(grid.ColumnsWidth(), grid.ClientWidth());
      const TScGridColumn& first =
          columns[static_cast<size_t>(form.DelegateList().FindDelegateGridColumn("FirstName"))];
      // A column fitted to its text needs the text's width plus 4 pixels. More than 40 above the
      // text therefore means that FirstName was also given spare room.
      EXPECT_GT(first.width, cells.horizontalAdvance(QStringLiteral("Maximiliaan")) + 40) << "it took the rest";
      const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
      std::filesystem::create_directories(folder);
      // A picture of the window for a person to look at; no check depends on it or on the save
      // succeeding.
      form.grab().save(QString::fromStdString((folder / "MainFormDelegateList.png").string()));
    }

    // Widths the operator left are kept: the next window shows them as stored.
    form.MainScPageControl->State().SetActivePage(&form.SpeakerListTabSheet->State());
    // The width is set while another tab is shown, so coming back must not fit the column again.
    // Leaving once more stores the 77, which the next window then has to show.
    form.DelegateList().DelegateDBGrid->State().SetColumnWidth(0, 77);
    form.MainScPageControl->State().SetActivePage(&form.DelegateListTabSheet->State());
    EXPECT_EQ(grid.Columns()[0].width, 77) << "stored widths are not fitted again";
    form.MainScPageControl->State().SetActivePage(&form.SpeakerListTabSheet->State());
    form_.reset();
    Open().show();
    ShowTab();
    QApplication::processEvents();
    EXPECT_EQ(form_->DelegateList().DelegateDBGrid->State().Columns()[0].width, 77);
    form_.reset();
    // The next round starts with the widths an earlier version stored
    // without the operator: every column at the grid's first width.
    for (const TScGridColumn& c : columns)
      OpenedSettingsRegistry().WriteInteger("EditDatabaseFieldWidthBase" + c.fieldName, TScGridColumn{}.width);
  }
}

// The database manager (a backup, a restore) closes the tables and opens
// them again under the shown tab: columns the operator never sized keep
// the widths fitted to their texts.
TEST_F(DelegateListTabTest, FittedColumnsStayFittedAfterTheDatabaseManager) {
  TMainForm& form = OpenWindow();
  Add(QStringLiteral("Vandermeulen-Oosterhuis"), QStringLiteral("Maximiliaan"));
  form.show();
  ShowTab();
  QApplication::processEvents();
  const TScDBGrid& grid = form.DelegateList().DelegateDBGrid->State();
  std::vector<int> fitted;
  for (const TScGridColumn& c : grid.Columns()) fitted.push_back(c.width);
  // Guards the comparison at the end: if all columns still had the default width here, an unfitted
  // grid after the manager would compare equal and the test would show nothing.
  ASSERT_NE(std::count(fitted.begin(), fitted.end(), TScGridColumn{}.width), static_cast<long>(fitted.size()));
  // Shown modally with nobody to answer it, the manager is cancelled.
  form.ManageDatabaseMenu->trigger();
  QApplication::processEvents();
  std::vector<int> after;
  for (const TScGridColumn& c : grid.Columns()) after.push_back(c.width);
  EXPECT_EQ(after, fitted);
}

// The database manager driven by the operator's clicks: a listed database
// whose folder is gone is named as such, and back on a sound database the
// delegate list's toolbar is as its rows make it, with no other tab shown.
TEST_F(DelegateListTabTest, AMissingDatabaseFolderIsNamedAndTheToolbarFollowsEveryChange) {
  // Set before the window opens, as Print is among the buttons that must be enabled while the list
  // has a row.
  setup_.printerCount = 1;
  TMainForm& form = OpenWindow();
  Add(QStringLiteral("Berg"));
  form.show();
  ShowTab();
  QApplication::processEvents();
  DelegateListTab& list = form.DelegateList();
  QWidget* const buttons[] = {list.PrintDelegateListScToolbarButton,     list.ExportDelegateListScToolButton,
                              list.DelegateListInserLineScToolbarButton, list.DelegateListDeleteLineScToolbarButton,
                              list.DelegateListFindScToolbarButton,      list.DelegateListPreDefScToolbarButton};
  for (QWidget* b : buttons) ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();

  // A second database whose folder is not on disk.
  DatabaseFolders& folders = *form.Folders();
  // Added at the end, so the manager's list has the sound database at index 0 and the missing one
  // at index 1. The choose() calls below rely on these positions.
  folders.DatabaseList.insert(folders.DatabaseList.end(), {"Gone", "\\DB_9"});
  // The test takes false as a list that was saved; with any other result it stops here, since the
  // manager would not be tested with the second entry.
  ASSERT_FALSE(folders.SaveDatabaseList());
  const std::filesystem::path gone = folders.DataRoot / "DB_9";
  ASSERT_FALSE(std::filesystem::exists(gone));

  // In the manager, the operator picks an entry and clicks Close.
  auto choose = [&](int index) {
    // An empty answer lets the real manager run, so that it can be clicked; another form that
    // comes up meanwhile is cancelled instead of waiting for an operator.
    dialogseam::ScopedFormAnswerer show([](QWidget& w) -> std::optional<int> {
      if (w.objectName() == "ManageDatabaseForm") return std::nullopt;
      return kModalCancel;
    });
    bool driven = false;
    // Runs inside the manager's own event loop. If the manager is not yet the visible modal
    // window, it looks again 10 ms later; otherwise it clicks the middle of the wanted row and
    // then Close, so selection and closing take the operator's path.
    std::function<void()> drive = [&] {
      auto* manager = dynamic_cast<TManageDatabaseForm*>(QApplication::activeModalWidget());
      if (!manager || !manager->isVisible()) {
        QTimer::singleShot(10, drive);
        return;
      }
      driven = true;
      QListWidget* items = manager->AvailableDatabasesListBox;
      const QRect row = items->visualItemRect(items->item(index));
      QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
      QTest::mouseClick(manager->CloseButton, Qt::LeftButton);
    };
    QTimer::singleShot(0, drive);
    // If the clicks do not close the manager, it is ended after 5 seconds, so the test can fail
    // instead of hanging. The timer is a local object and stops when choose() returns.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (auto* manager = dynamic_cast<TManageDatabaseForm*>(QApplication::activeModalWidget())) manager->done(0);
    });
    watchdog.start(5000);
    form.ManageDatabaseMenu->trigger();
    EXPECT_TRUE(driven);
  };

  choose(1);
  ASSERT_FALSE(boxes_.empty());
  const std::string told = boxes_.back().toStdString();
  // The box must give the full path of the missing folder and not speak of the DBTemplates folder,
  // which would send the operator to the wrong place.
  EXPECT_NE(told.find(gone.string()), std::string::npos) << told;
  EXPECT_EQ(told.find("DBTemplates"), std::string::npos) << told;
  EXPECT_EQ(boxes_.size(), 1u) << "one box, not one per failing step: "
                               << QStringList(boxes_.begin(), boxes_.end()).join(u'|').toStdString();
  for (QWidget* b : buttons) EXPECT_FALSE(b->isEnabled()) << "no tables: " << b->objectName().toStdString();

  boxes_.clear();
  choose(0);
  // The text after << is evaluated when the check fails and not otherwise, so front() is not
  // called on an empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();
  ASSERT_TRUE(DM1->DelegateTable.Active());
  // Berg was added before the switch, so one record shows that the first database is open again
  // with its contents and not replaced by an empty one.
  EXPECT_EQ(DM1->DelegateTable.RecordCount(), 1);
  for (QWidget* b : buttons) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(DelegateListTabTest, CopyAndPasteGoByColumnKind) {
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  OpenedSettingsRegistry().WriteInteger("FeeAudience", 1);
  TMainForm& form = Open();
  DM1->FeeTypeTable.Append();
  DM1->FeeTypeTable.SetFieldValue("FeeName", "Members");
  DM1->FeeTypeTable.Post();
  const std::int32_t feeType = DM1->FeeTypeTable.FieldByName("FeeTypeID").toInt();
  Add("Abbey");
  // Add() left the table on Abbey, so this edits that row. The fee type had to be posted first,
  // because its generated id is what goes into FeeID.
  Delegates().Edit();
  Delegates().SetFieldValue("VoteWeight", 0.1);
  Delegates().SetFieldValue("FeeID", feeType);
  Delegates().Post();
  const std::int32_t other = Add("Zeller");
  ShowTab();

  // Copy the weight and the fee type of Abbey.
  Locate("Abbey");
  SelectColumn("VoteWeight");
  // The kind picks the copy slot: 7 for the weight here and 8 for the fee type below. Two slots
  // mean that the second copy does not overwrite the first, and both can be pasted into Zeller
  // later.
  EXPECT_EQ(form.DelegateList().DelegateColumnKind(), 7);
  EXPECT_TRUE(form.DelegateList().DelegateListCopytScToolbarButton->isEnabled());
  EXPECT_FALSE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled()) << "nothing copied yet";
  int key = 'C';
  form.DelegateList().DelegateDBGridKeyDown(nullptr, key, Qt::ControlModifier);
  // Setting the key to 0 marks it as dealt with. The same is expected of Ctrl+V further down even
  // when there is nothing to paste.
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
  SelectColumn("FeeTypeLookup");
  EXPECT_EQ(form.DelegateList().DelegateColumnKind(), 8);
  form.DelegateList().DelegateListCopyPopupMenu->trigger();

  // A column of another kind offers no paste: its own slot is empty.
  SelectColumn("Organisation");
  EXPECT_FALSE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
  Locate("Zeller");
  key = 'V';
  form.DelegateList().DelegateDBGridKeyDown(nullptr, key, Qt::ControlModifier);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Delegates().GetState(), Table::State::Browse) << "Ctrl+V on an empty slot does nothing";

  // Paste into Zeller; the grid posts on Enter.
  SelectColumn("VoteWeight");
  // Copy and paste are both tried by two routes: the weight is copied by key and pasted by button,
  // and the fee type goes through the popup menu both times.
  form.DelegateList().DelegateListPasteScToolbarButton->Button().Click();
  SelectColumn("FeeTypeLookup");
  form.DelegateList().DelegateListPastePopupMenu->trigger();
  EXPECT_EQ(Delegates().GetState(), Table::State::Edit) << "the paste does not post";
  key = Qt::Key_Return;
  form.DelegateList().DelegateDBGridKeyDown(nullptr, key, Qt::NoModifier);
  EXPECT_EQ(Delegates().GetState(), Table::State::Browse);
  // The copied weight passes through single precision. 0.1 has no exact binary form, and its
  // nearest float printed with 16 digits is 0.1000000014901161, so that is what the file holds for
  // Zeller. A weight such as 1.0 would not show the difference.
  EXPECT_EQ(Db("Delegate.DB",
               "SELECT printf('%.16g', VoteWeight), FeeID FROM Delegate WHERE DelegateID = " + std::to_string(other)),
            "0.1000000014901161|" + std::to_string(feeType) + "\n");
  // The paste wrote the id into FeeID; the name shown in the grid has to follow from it through
  // the lookup.
  EXPECT_EQ(Delegates().FieldByName("FeeTypeLookup").toString(), "Members");

  // A column outside the eleven kinds disables both.
  SelectColumn("IDNumber");
  EXPECT_EQ(form.DelegateList().DelegateColumnKind(), 11);
  EXPECT_FALSE(form.DelegateList().DelegateListCopytScToolbarButton->isEnabled());
  EXPECT_FALSE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
}

TEST_F(DelegateListTabTest, DoubleClickOnPresentTogglesAndLogsOnlyDuringAConference) {
  OpenedSettingsRegistry().WriteInteger("FeeAudience", 1);
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  const std::string id = std::to_string(Add("Abbey"));
  ShowTab();
  SelectColumn("LastName");
  form.DelegateList().DelegateDBGridDblClick(nullptr);
  // Add() gives Present no value, so the No in the file is what a new row starts with.
  EXPECT_EQ(Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n") << "only the Present column toggles";

  SelectColumn("Present");
  form.DelegateList().DelegateDBGridDblClick(nullptr);
  EXPECT_EQ(Db("Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
  EXPECT_EQ(Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n") << "no conference: no log";

  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  // Abbey is present from the toggle above, so the first double click logs Departed and the second
  // Arrived: the event names the state after the change. The seat number is 0 in both lines, as
  // the test gave the delegate no seat.
  form.DelegateList().DelegateDBGridDblClick(nullptr);
  form.DelegateList().DelegateDBGridDblClick(nullptr);
  EXPECT_EQ(Db("DelegateLog.DB", "SELECT DelegateID || '|' || SeatNumber || '|' || EventType FROM DelegateLog"),
            id + "|0|Departed\n" + id + "|0|Arrived\n");
  EXPECT_FALSE(Db("DelegateLog.DB", "SELECT EventTime FROM DelegateLog LIMIT 1").empty());
  // Put back before the window goes, so that it is not closed in the middle of a conference.
  form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DelegateListTabTest, FindSearchesTheSelectedColumnAndSaysWhenItIsDone) {
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  for (const char* name : {"Zeller", "Abbey", "Baker"}) Add(name);
  ShowTab();
  auto current = [this] { return Delegates().FieldByName("LastName").toString(); };
  // Gives the text to the dialog and calls its find handler directly, so no dialog has to be shown
  // or clicked.
  auto find = [&form](const QString& text) {
    form.DelegateList().DelegateListFindDialog->SetFindText(text);
    form.DelegateList().DelegateListFindDialogFind();
  };

  // The table's own order: Zeller, Abbey, Baker. "ab" finds Abbey.
  Delegates().First();
  SelectColumn("LastName");
  // The search starts from Zeller, ignores case and matches part of the text, so "ab" stops on
  // Abbey without a box.
  find("ab");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(current(), "Abbey");
  // From Abbey on, Baker holds no "ab": done, back on Abbey.
  find("ab");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_.back(), "Search done");
  EXPECT_EQ(current(), "Abbey");

  // Another column, another text: the first names hold no "ab"; a very
  // long text finds nothing and harms nothing.
  form.DelegateList().DLSortingComboBox->State().SetItemIndex(1);
  form.DelegateList().DLSortingComboBoxChange(nullptr);
  EXPECT_EQ(Delegates().IndexName(), "byLastName");
  // By last name the order is Abbey, Baker, Zeller, so First() stands on Abbey, and a search
  // without a hit must leave the table there.
  Delegates().First();
  SelectColumn("FirstName");
  find("ab");
  find(QString(10000, 'a'));
  // One box from the search above and one for each of the two here. The first names are all Ann,
  // which holds neither "ab" nor the long run of letters.
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(current(), "Abbey");
}

// "All" and "Present only" are read by the filter as its boxes are: a click
// on either shows the list it gives at once, in both directions, with no box
// changed after it.
TEST_F(DelegateListTabTest, ThePresenceButtonsFilterTheListAtTheirClick) {
  OpenedSettingsRegistry().WriteInteger("FeeAudience", 1);
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  for (const char* name : {"Abbey", "Baker", "Clark"}) Add(QString::fromLatin1(name));
  Locate("Baker");
  Delegates().Edit();
  // Written with the data module's own text for a present delegate, so the row agrees with what
  // the filter compares and does not depend on a literal here.
  Delegates().SetFieldValue("Present", DM1->PresentYesText);
  Delegates().Post();
  form.show();
  // The clicks below are real mouse events at positions inside the widgets, so the window has to
  // be on screen and laid out first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ShowTab();
  DelegateListTab& tab = form.DelegateList();
  auto click = [](QWidget* w) {
    // Aimed 8 pixels from the left edge at half the height, near the start of the widget, instead
    // of at its centre, which may lie well to the right when the widget is wide.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
    QApplication::processEvents();
  };
  // Walks the table from First() to Eof(), so it sees the rows the filter lets through, in the
  // table's order. It leaves the table at its end, not on the row it was on.
  auto listed = [&] {
    std::vector<std::string> names;
    for (Delegates().First(); !Delegates().Eof(); Delegates().Next())
      names.push_back(Delegates().FieldByName("LastName").toString().toStdString());
    return names;
  };
  // The filter has to be switched on first, because the two presence buttons are disabled without
  // it.
  click(tab.DLUseFilterCheckBox);
  ASSERT_TRUE(tab.DLUseFilterCheckBox->GlyphButton().GetChecked());
  ASSERT_TRUE(tab.DLFilterPresentRadioButton->isEnabled());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Abbey", "Baker", "Clark"}));
  const int rowsOfAll = tab.DelegateDBGrid->Rows();

  click(tab.DLFilterPresentRadioButton);
  ASSERT_TRUE(tab.DLFilterPresentRadioButton->GlyphButton().GetChecked());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Baker"})) << "present only";
  // Compared as a difference, so that any rows the grid counts besides the records cancel out:
  // three delegates against one present gives 2.
  EXPECT_EQ(rowsOfAll - tab.DelegateDBGrid->Rows(), 2) << "the grid shows what the filter gives";

  click(tab.DLFilterAllRadioButton);
  ASSERT_TRUE(tab.DLFilterAllRadioButton->GlyphButton().GetChecked());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Abbey", "Baker", "Clark"})) << "all";
}

TEST_F(DelegateListTabTest, TheFilterFollowsItsBoxesAndAFilteredListAsksBeforeExport) {
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  DM1->OrganisationTable.Append();
  DM1->OrganisationTable.SetFieldValue("OrganisationName", "Greens");
  DM1->OrganisationTable.Post();
  const std::int32_t abbey = Add("Abbey");
  Add("Baker");
  // Add("Baker") moved the table to Baker, so Abbey has to be found again before the edit.
  Locate("Abbey");
  Delegates().Edit();
  Delegates().SetFieldValue("Organisation", "Greens");
  Delegates().Post();
  (void)abbey;
  ShowTab();
  const TScComboBox& organisations = form.DelegateList().DLFilterOrganisationComboBox->State();
  ASSERT_EQ(organisations.Count(), 2) << "an empty first entry and the list";
  EXPECT_EQ(organisations.Item(1), "Greens");

  form.DelegateList().DLUseFilterCheckBox->GlyphButton().SetChecked(true);
  EXPECT_TRUE(form.DelegateList().DLFilterOrganisationComboBox->isEnabled());
  EXPECT_TRUE(Delegates().Filtered());
  // The filter is on but no box has a choice yet, so both delegates still pass. An empty box means
  // no condition, not an empty organisation.
  EXPECT_EQ(Delegates().RecordCount(), 2);
  form.DelegateList().DLFilterOrganisationComboBox->State().SetItemIndex(1);
  // The handler is called here because the item was set from code; the one record left, Abbey,
  // shows that the filter was worked out again.
  form.DelegateList().DLFilterOrganisationComboBoxChange(nullptr);
  EXPECT_EQ(Delegates().RecordCount(), 1);

  // Export of the filtered list: No stops before the save dialog.
  std::vector<dialogseam::StdDialogRequest> saves;
  const QString file = QString::fromStdString((home_ / "delegates.rtf").string());
  // Stands in for the save dialog: it records the request and accepts with a fixed file name. An
  // empty saves list thus proves that the dialog was not reached.
  dialogseam::ScopedStdDialogAnswerer save{[&](const dialogseam::StdDialogRequest& r) {
    saves.push_back(r);
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = file;
    return std::optional<dialogseam::StdDialogAnswer>(a);
  }};
  // One No for the first export. The queue is then empty, so the second export gets the question's
  // default, Yes, and goes on to the dialog.
  answers_ = {kModalNo};
  form.DelegateList().DLExportAsRTFMenuItem->trigger();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "The delegate list is filtered, export anyway?");
  EXPECT_TRUE(saves.empty());
  form.DelegateList().DLExportAsRTFMenuItem->trigger();  // Yes, the default
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].title, "Delegate list as RTF...");
  EXPECT_EQ(saves[0].filter, "Rich Text (*.RTF)|*.RTF");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray bytes = out.readAll();
  EXPECT_TRUE(bytes.startsWith("{\\rtf"));
  EXPECT_TRUE(bytes.contains("Abbey"));
  EXPECT_FALSE(bytes.contains("Baker")) << "the filtered list";
  // The folder of the export is remembered for the next time, with a slash at its end.
  EXPECT_EQ(ReadRegistryString(ReportExportDirValueName, ""), home_.string() + "/");

  form.DelegateList().DLUseFilterCheckBox->GlyphButton().SetChecked(false);
  EXPECT_FALSE(Delegates().Filtered());
  EXPECT_FALSE(form.DelegateList().DLFilterRegionComboBox->isEnabled());
  const QString sheet = QString::fromStdString((home_ / "delegates.xls").string());
  // Put in place while the first answerer still exists. The newer one has to take over, since the
  // exported sheet is looked for under its file name. It adds to the same saves list, hence the
  // back() below.
  dialogseam::ScopedStdDialogAnswerer saveSheet{[&](const dialogseam::StdDialogRequest& r) {
    saves.push_back(r);
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = sheet;
    return std::optional<dialogseam::StdDialogAnswer>(a);
  }};
  form.DelegateList().DLExportAsExcelMenuItem->trigger();
  // The two boxes are the No and the Yes of the RTF exports, so the count has not grown.
  EXPECT_EQ(boxes_.size(), 2u) << "no question without the filter";
  EXPECT_EQ(saves.back().filter, "Excel (*.XLS)|*.XLS");
  QFile xls(sheet);
  ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
  EXPECT_TRUE(xls.readAll().startsWith("\x09\x08"));
}

TEST_F(DelegateListTabTest, EraseAsksNewStartsARowAndTheButtonsFollowTheList) {
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  Add("Abbey");
  ShowTab();
  SelectColumn("LastName");
  form.DelegateList().DelegateListCopytScToolbarButton->Button().Click();
  EXPECT_TRUE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
  answers_ = {kModalNo};
  form.DelegateList().DelegateListEraseRecordPopupMenu->trigger();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Erase the record?");
  EXPECT_EQ(Delegates().RecordCount(), 1);
  // No answer is queued any more, so the question gets its default and the row is erased.
  form.DelegateList().DelegateListDeleteLineScToolbarButton->Button().Click();
  EXPECT_EQ(Delegates().RecordCount(), 0);
  // An empty list: no find, copy or paste, even on entering a column again.
  EXPECT_FALSE(form.DelegateList().DelegateListFindScToolbarButton->isEnabled());
  EXPECT_FALSE(form.DelegateList().DelegateListCopytScToolbarButton->isEnabled());
  EXPECT_FALSE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
  // Entering a column is what enables Copy and Paste in a list with rows, so it is repeated here
  // to show that an empty list keeps them off. Paste stays off although the earlier copy is still
  // in its slot.
  SelectColumn("LastName");
  EXPECT_FALSE(form.DelegateList().DelegateListCopytScToolbarButton->isEnabled());
  EXPECT_FALSE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled());
  form.DelegateList().DelegateListInserLineScToolbarButton->Button().Click();
  EXPECT_EQ(Delegates().GetState(), Table::State::Insert);
  Delegates().SetFieldValue("LastName", "Baker");
  Delegates().SetFieldValue("FirstName", "Bo");
  int key = Qt::Key_Return;
  // Return posts the inserted row. After that the list has a record again, and Find comes back
  // without the tab being left and shown anew.
  form.DelegateList().DelegateDBGridKeyDown(nullptr, key, Qt::NoModifier);
  EXPECT_EQ(Delegates().RecordCount(), 1);
  EXPECT_TRUE(form.DelegateList().DelegateListFindScToolbarButton->isEnabled());
  SelectColumn("LastName");
  EXPECT_TRUE(form.DelegateList().DelegateListCopytScToolbarButton->isEnabled());
  EXPECT_TRUE(form.DelegateList().DelegateListPasteScToolbarButton->isEnabled()) << "the slot kept what was copied";
}

// A new delegate whose last cell is still being typed when the operator goes:
// every way out writes the cell first, then stores the row; a row still
// refused keeps the window open on it, told once. The session's end cannot
// wait for the operator: it shows no box, drops a row still refused with a
// line in the event log naming it, and the program ends.
TEST_F(DelegateListTabTest, EveryWayOutStoresTheRowWhoseCellIsBeingTyped) {
  enum class Way { ToolbarExit, FileExit, CloseBox, SessionEnd, TabSwitch };
  // One row for a way out with a first name, or without one, which the table refuses. closes says
  // whether the window must be gone afterwards: a refused row keeps it open except at the
  // session's end, and a change of tab does not close it at all.
  const struct {
    const char* what;
    Way way;
    const char* first;  // typed last, in its cell; empty: left empty
    bool closes;
  } cases[] = {
      {"the toolbar's Exit", Way::ToolbarExit, "Ann", true},
      {"File > Exit", Way::FileExit, "Ann", true},
      {"the close box", Way::CloseBox, "Ann", true},
      {"the session's end", Way::SessionEnd, "Ann", true},
      {"another tab", Way::TabSwitch, "Ann", false},
      {"the toolbar's Exit, no first name", Way::ToolbarExit, "", false},
      {"the close box, no first name", Way::CloseBox, "", false},
      {"the session's end, no first name", Way::SessionEnd, "", true},
  };
  const std::filesystem::path logFolder = test::MakeTempFolder("eventlog");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's window goes first, and the two flags are cleared before the next one
    // opens: they live outside the form, so a value left by one case would change how the next one
    // closes.
    CloseWindow();
    CloseAllowed = CloseSilently = false;
    OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
    // Set to 1 for the session's end alone, and written as 0 otherwise so that the value does not
    // carry over between the cases.
    OpenedSettingsRegistry().WriteInteger("AllowWindowsToShutdownApplication", c.way == Way::SessionEnd ? 1 : 0);
    // Logging to a file is switched on before the window opens, because the refused row at the
    // session's end leaves its trace there and in no box.
    for (const char* on : {"LoggingEnabled", "SystemLoggingEnabled", "SystemLoggingToFile"})
      OpenedSettingsRegistry().WriteInteger(on, 1);
    OpenedSettingsRegistry().WriteString("LoggingToFilePath", logFolder.string());
    TMainForm& form = Open();
    // The cases share one database, and the check below reads the whole Delegate table, so a row
    // from an earlier case would end up in its result.
    Delegates().EmptyTable();  // the row each way stores is its own
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ShowTab();
    TScDBGridWidget& grid = *form.DelegateList().DelegateDBGrid;
    QTest::mouseClick(form.DelegateList().DelegateListInserLineScToolbarButton, Qt::LeftButton);
    ASSERT_EQ(Delegates().GetState(), Table::State::Insert);
    SelectColumn("LastName");
    // The first letter goes to the grid, which opens the cell's editor with it; the rest is typed
    // into the editor. Together they make Quist.
    QTest::keyClicks(&grid, QStringLiteral("Q"));
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("uist"));
    if (*c.first) {
      // Taking the focus back to the grid closes the editor and writes the last name. Ann is then
      // typed the same way, as A and nn, and its editor stays open. With no first name this step
      // is skipped, and it is the last name that is still in the editor on the way out.
      grid.setFocus();  // the last name goes into the row
      ASSERT_FALSE(grid.EditorMode());
      SelectColumn("FirstName");
      QTest::keyClicks(&grid, QString::fromLatin1(c.first).left(1));
      ASSERT_TRUE(grid.EditorMode());
      QTest::keyClicks(grid.InplaceEditor(), QString::fromLatin1(c.first).mid(1));
    }
    // Cleared after the typing, so that the boxes counted below come from the way out itself.
    boxes_.clear();
    answers_ = {kModalYes};  // the exit question
    switch (c.way) {
      case Way::ToolbarExit: QTest::mouseClick(form.CloseButton, Qt::LeftButton); break;
      case Way::FileExit: form.ExitMenu->trigger(); break;
      case Way::CloseBox: form.CloseBoxClicked(); break;
      case Way::SessionEnd: form.SessionEndRequested(); break;
      case Way::TabSwitch: form.MainScPageControl->State().SetActivePage(&form.AgendaTabSheet->State()); break;
    }
    QApplication::processEvents();
    EXPECT_EQ(form.isVisible(), !c.closes);
    const std::string stored = Db("Delegate.DB", "SELECT LastName || '|' || FirstName FROM Delegate");
    // With a first name the row must be whole in the file, Quist|Ann, and no box may complain of a
    // missing value: that would mean the row was posted before the open cell had been written.
    if (*c.first) {
      EXPECT_EQ(stored, "Quist|" + std::string(c.first) + "\n");
      for (const QString& box : boxes_) EXPECT_EQ(box.indexOf("must have a value"), -1) << box.toStdString();
    } else if (c.way == Way::SessionEnd) {
      EXPECT_EQ(stored, "");
      for (const QString& box : boxes_) ADD_FAILURE() << "a box in the silent close: " << box.toStdString();
      ASSERT_NE(EventLogger, nullptr);
      // The log is flushed before its file is read, or lines still waiting to be written would be
      // missed.
      ASSERT_TRUE(EventLogger->Flush());
      const std::string log = test::ReadFileText(EventLogger->CurrentLogFile());
      EXPECT_NE(log.find("Delegate list: the row \"Quist\" was refused and is dropped"), std::string::npos) << log;
      EXPECT_NE(log.find("'FirstName' must have a value"), std::string::npos) << log;
      EXPECT_EQ(Delegates().GetState(), Table::State::Browse);
    } else {
      EXPECT_EQ(stored, "");
      // Exactly one box with the reason: none would leave the operator without an explanation, and
      // two would mean that the refused post was tried and reported again on the same way out.
      EXPECT_EQ(std::count_if(boxes_.begin(), boxes_.end(),
                              [](const QString& box) { return box.contains("'FirstName' must have a value"); }),
                1);
      EXPECT_EQ(Delegates().GetState(), Table::State::Insert) << "the row stays to be completed";
      EXPECT_EQ(Delegates().FieldByName("LastName").toString(), "Quist");
      // Drops the unfinished row, which would otherwise still be refused when the next case closes
      // this window.
      Delegates().Cancel();
    }
  }
  // The flags are cleared once more after the last case, so that later tests do not start with a
  // window that is already allowed to close.
  CloseAllowed = CloseSilently = false;
}

// Another program holds the delegate table for writing (it may still be
// read): the toggle waits its time, says why it failed and changes nothing.
TEST_F(DelegateListTabTest, APresenceToggleOnALockedTableShowsTheErrorAndChangesNothing) {
  OpenedSettingsRegistry().WriteInteger("FeeAudience", 1);
  OpenedSettingsRegistry().WriteInteger("QVDB_3a", 0);
  TMainForm& form = Open();
  Add("Abbey");
  ShowTab();
  SelectColumn("Present");
  // A conference is running so that the toggle would also write to the log; the empty DelegateLog
  // at the end then shows that a failed toggle leaves no entry.
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((form.Folders()->DatabaseFolder / "Delegate.DB").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything. Other
    // connections can still read the file, but their writes are refused until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    form.DelegateList().DelegateDBGridDblClick(nullptr);
    // Ended and closed before the checks, so that they read the file with no lock on it. The
    // toggle has already given up by then and must not have left an edit open.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].contains("locked")) << boxes_[0].toStdString();
  EXPECT_EQ(Delegates().GetState(), Table::State::Browse);
  EXPECT_EQ(Delegates().FieldByName("Present").toString(), "No");
  EXPECT_EQ(Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
  EXPECT_EQ(Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
}

TEST_F(DelegateListTabTest, TheReportsReadTheFeeCacheBuiltAtStartAndAfterTheEditor) {
  // Steps stored while the window is open reach the reports at the next
  // rebuild (the predefined-lists editor's close asks for one).
  TMainForm& form = Open();
  // The cache is empty at the start because no fee steps are stored yet.
  EXPECT_TRUE(reports::CurrentReportHost().FeeCache().empty());
  DM1->FeeTypeTable.Append();
  DM1->FeeTypeTable.SetFieldValue("FeeName", "Day");
  DM1->FeeTypeTable.SetFieldValue("FeeMethod", "Period");
  DM1->FeeTypeTable.Post();
  // No fee type is given for the step; it is expected to belong to the Day row appended just
  // before, and the cache entry checked below has it among that type's steps.
  DM1->FeeTable.Append();
  DM1->FeeTable.SetFieldValue("FeeAmount", 12.35);
  DM1->FeeTable.SetFieldValue("FeeTime", QTime(1, 30));
  DM1->FeeTable.Post();
  EXPECT_TRUE(reports::CurrentReportHost().FeeCache().empty()) << "edits show only after a rebuild";
  // Called directly here in place of closing the editor.
  form.DelegateList().BuildFeeCache();
  const std::vector<reports::FeeCacheEntry> cache = reports::CurrentReportHost().FeeCache();
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache[0].FeeMethod, "Period");
  ASSERT_EQ(cache[0].Steps.size(), 1u);
  // The time of 1:30 is kept as minutes: 1 * 60 + 30 = 90.
  EXPECT_EQ(cache[0].Steps[0].Minutes, 90);
  // Compared with a float literal because the amount is held in single precision; the double 12.35
  // is a slightly different number and would not be equal.
  EXPECT_EQ(cache[0].Steps[0].Amount, 12.35f);

  // The predefined-data button opens the editor modally over the open
  // database and lets go of it afterwards.
  bool editorShown = false;
  // Answers the form in place of an operator. While it is up, the tab's pointer must lead to this
  // same form, and after the click it must be null again, so that nothing is left pointing to a
  // closed editor.
  dialogseam::ScopedFormAnswerer editor{[&](QWidget& shown) -> std::optional<int> {
    editorShown =
        shown.objectName() == "DelegateListPreDefForm" && form.DelegateList().DelegateListPreDefForm() == &shown;
    return 2;
  }};
  form.DelegateList().DelegateListPreDefScToolbarButton->Button().Click();
  EXPECT_TRUE(editorShown);
  EXPECT_EQ(form.DelegateList().DelegateListPreDefForm(), nullptr);
}

}  // namespace
}  // namespace vandrel
