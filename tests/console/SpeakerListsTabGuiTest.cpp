#include "console/SpeakerListsTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <vector>

#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"  // completes the grid widget's editor
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolButton.h"
#include "engine/StringTable.h"
#include "platform/forms/ImageList.h"
#include "seating/AudienceDisplay.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

// The rest of the window as the list tab sees it: no engine unless a test
// gives a fake one, the run-time tables of a test data root, a display
// without a window.
class ListsFake final : public SpeakerListsTabHost {
 public:
  ConferenceVerbs* Engine() const override { return engine; }
  bool ReplyListShown() const override { return replyShown; }
  void ShowSpeakerCount(const QString& text) override { statusTexts.push_back(text); }
  AudienceDisplay* Display() const override { return display; }
  TDM3* DataModule3() const override { return dm3; }

  bool replyShown = true;
  std::vector<QString> statusTexts;
  AudienceDisplay* display = nullptr;
  TDM3* dm3 = nullptr;
  test::FakeConferenceEngine* engine = nullptr;
};

class SpeakerListsTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.StartRunTimeTables();
    host_.dm3 = db_.dm3.get();
    host_.display = &display_;
    sheet_ = new TScTabSheetWidget(&owner_, QStringLiteral("SpeakerListTabSheet"));
    images_ = new ImageList(&owner_, QStringLiteral("SpeakerListToolbarImageList"), 16, 16);
    for (int i = 0; i < 8; ++i) images_->Add(QPixmap(16, 16));
    tab_ = std::make_unique<SpeakerListsTab>(sheet_, images_, host_);
    tab_->ConnectListTables(db_.dm3.get());
  }
  void TearDown() override { tab_.reset(); }

  static void Fill(Table& list, const std::vector<int>& units) {
    int number = 0;
    for (int unit : units) {
      list.Append();
      list.SetFieldValue("EntryOrderNumber", ++number);
      list.SetFieldValue("DelegateUnitID", unit);
      list.SetFieldValue("DelegateName", QStringLiteral("D%1").arg(unit));
      list.Post();
    }
  }
  static std::vector<int> Units(Table& list) {
    list.Refresh();
    std::vector<int> units;
    for (list.First(); !list.Eof(); list.Next()) units.push_back(list.FieldByName("DelegateUnitID").toInt());
    return units;
  }

  QWidget owner_;
  test::DelegateDatabase db_;
  AudienceDisplay display_;
  ListsFake host_;
  TScTabSheetWidget* sheet_ = nullptr;
  ImageList* images_ = nullptr;
  std::unique_ptr<SpeakerListsTab> tab_;
};

// Each list's length goes to the audience display; the speaker list's also
// to the status bar.
TEST_F(SpeakerListsTabTest, TheListCountsReachTheDisplayAndTheStatusBar) {
  struct Case {
    std::vector<int> speakers, replies;
  };
  const Case cases[] = {{{}, {}}, {{1001, 1002, 1003}, {}}, {{1004}, {1005, 1006}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speakers.size());
    Fill(db_.dm3->SpeakerListTable, c.speakers);
    Fill(db_.dm3->ReplyListTable, c.replies);
    host_.statusTexts.clear();
    tab_->RefreshSpeakerList(0, 0);
    tab_->RefreshReplyList(0, 0);
    EXPECT_EQ(display_.Shown().speakersInQueue, static_cast<int>(Units(db_.dm3->SpeakerListTable).size()));
    EXPECT_EQ(display_.Shown().repliesInQueue, static_cast<int>(Units(db_.dm3->ReplyListTable).size()));
    ASSERT_EQ(host_.statusTexts.size(), 1u);
    EXPECT_EQ(host_.statusTexts[0],
              QString::number(Units(db_.dm3->SpeakerListTable).size()) + LoadStr(strInSpeakerList));
  }
}

// A withdrawn request takes the unit's entry out of its own list only, and
// the counts follow; unit 0 only reads the lists again.
TEST_F(SpeakerListsTabTest, AWithdrawnRequestLeavesItsListAndTheCountFollows) {
  Fill(db_.dm3->SpeakerListTable, {1001, 1002, 1003});
  Fill(db_.dm3->ReplyListTable, {1002});
  tab_->RemoveFromSpeakerList(1002, 0);
  EXPECT_EQ(Units(db_.dm3->SpeakerListTable), (std::vector<int>{1001, 1003}));
  EXPECT_EQ(Units(db_.dm3->ReplyListTable), (std::vector<int>{1002})) << "the reply list keeps its entry";
  EXPECT_EQ(display_.Shown().speakersInQueue, 2);
  tab_->RemoveFromSpeakerList(1009, 0);
  EXPECT_EQ(Units(db_.dm3->SpeakerListTable), (std::vector<int>{1001, 1003})) << "a unit not in the list";
  tab_->RemoveFromReplyList(0, 0);
  EXPECT_EQ(Units(db_.dm3->ReplyListTable), (std::vector<int>{1002}));
  EXPECT_EQ(display_.Shown().repliesInQueue, 1);
  tab_->RemoveFromReplyList(1002, 0);
  EXPECT_EQ(display_.Shown().repliesInQueue, 0);
}

// Without the run-time tables (no database) the tab counts nothing and its
// floor and move buttons stay off.
TEST_F(SpeakerListsTabTest, WithoutTheRunTimeTablesTheButtonsStayOff) {
  host_.dm3 = nullptr;
  tab_->RefreshSpeakerList(0, 0);
  tab_->RemoveFromSpeakerList(1001, 0);
  EXPECT_EQ(display_.Shown().speakersInQueue, 0);
  for (TScToolButtonWidget* b : {tab_->SpeakerListTalkButton, tab_->SpeakerListDeleteRangeButton,
                                 tab_->ReplyListTalkButton, tab_->ReplyListRangeLastButton})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// Talk asks the engine to give the floor to the one selected entry, at the
// seat or on the platform; with no entry or more than one, nothing is asked.
TEST_F(SpeakerListsTabTest, TalkAsksTheEngineForTheSelectedEntrysTurn) {
  test::FakeConferenceEngine engine;
  host_.engine = &engine;
  Fill(db_.dm3->SpeakerListTable, {1001, 1002, 1003});
  Fill(db_.dm3->ReplyListTable, {1004, 1005});
  tab_->RefreshSpeakerList(0, 0);
  tab_->RefreshReplyList(0, 0);
  const struct {
    const char* name;
    bool speaker, platform;
    std::vector<int> rows;
    std::vector<std::string> calls;
  } cases[] = {
      {"speaker list, at the seat", true, false, {1}, {"RequestSpeakerListTurn 2"}},
      {"speaker list, on the platform", true, true, {2}, {"RequestSpeakerListTurn 3 platform"}},
      {"reply list, at the seat", false, false, {0}, {"RequestReplyListTurn 1"}},
      {"reply list, on the platform", false, true, {1}, {"RequestReplyListTurn 2 platform"}},
      {"nothing selected", true, false, {}, {}},
      {"two selected", true, false, {0, 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScDBGridWidget* grid = c.speaker ? tab_->SpeakerListDBTable : tab_->ReplyListDBTable;
    grid->State().ClearSelection();
    for (int row : c.rows) grid->State().ToggleRowSelected(row);
    engine.calls.clear();
    if (c.speaker)
      c.platform ? tab_->SpeakerListPlatformTalkButtonClick(nullptr) : tab_->SpeakerListTalkButtonClick(nullptr);
    else
      c.platform ? tab_->ReplyListPlatformTalkButtonClick(nullptr) : tab_->ReplyListTalkButtonClick(nullptr);
    EXPECT_EQ(engine.calls, c.calls);
    EXPECT_TRUE(grid->State().SelectedRows().empty()) << "the list changes when the engine's notices arrive";
  }
}

// Delete clears each selected unit's request at the central unit and takes
// its entry out of the list; the engine reads the list again.
TEST_F(SpeakerListsTabTest, DeleteClearsTheRequestsAtTheCentralUnit) {
  test::FakeConferenceEngine engine;
  host_.engine = &engine;
  Fill(db_.dm3->SpeakerListTable, {1001, 1002, 1003});
  tab_->RefreshSpeakerList(0, 0);
  tab_->SpeakerListDBTable->State().ToggleRowSelected(0);
  tab_->SpeakerListDBTable->State().ToggleRowSelected(2);
  // Each clear waits for the central unit processing events: under the busy
  // cursor, gone after.
  std::vector<bool> busy;
  engine.whileAsking = [&](const std::string&) {
    const QCursor* shown = QGuiApplication::overrideCursor();
    busy.push_back(shown && shown->shape() == Qt::WaitCursor);
  };
  tab_->SpeakerListDeleteRangeButtonClick(nullptr);
  EXPECT_EQ(busy, (std::vector<bool>{true, true}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Units(db_.dm3->SpeakerListTable), (std::vector<int>{1002}));
  EXPECT_EQ(engine.Count("ClearUnitRequestAsync 1001"), 1);
  EXPECT_EQ(engine.Count("ClearUnitRequestAsync 1003"), 1);
  EXPECT_EQ(engine.Count("MarkSpeakerListChanged"), 2);
  EXPECT_EQ(display_.Shown().speakersInQueue, 1);
}

}  // namespace
}  // namespace vandrel
