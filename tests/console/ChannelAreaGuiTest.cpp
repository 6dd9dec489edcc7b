#include "console/ChannelArea.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <map>

#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "engine/StringTable.h"
#include "platform/forms/StdControls.h"
#include "seating/AudienceDisplay.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

// The rest of the window as the channel area sees it: no engine (so no
// chairman or priority unit) unless a test gives a fake one, the run-time
// tables of a test data root, a display without a window.
class ChannelsFake final : public ChannelAreaHost {
 public:
  ConferenceVerbs* Engine() const override { return engine; }
  bool PriorityUnitIsPlatformMicrophone() const override { return prioAsPlatform; }
  void SpeakingTimesChanged() override { ++timesChanged; }
  void RepaintBatteryStatus() override { ++batteryRepaints; }
  AudienceDisplay* Display() const override { return display; }
  TDM3* DataModule3() const override { return dm3; }

  int timesChanged = 0, batteryRepaints = 0;
  AudienceDisplay* display = nullptr;
  TDM3* dm3 = nullptr;
  test::FakeConferenceEngine* engine = nullptr;
  bool prioAsPlatform = false;
};

class ChannelAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.StartRunTimeTables();
    host_.dm3 = db_.dm3.get();
    host_.display = &display_;
    panel_ = new TScPanel(&owner_, QStringLiteral("AudioChannelStatusAreaPanel"));
    area_ = std::make_unique<ChannelArea>(&owner_, panel_, host_);
    AddSeat(1, 1010, "Anna", "Berg", "Council");
    AddSeat(2, 1020, "", "Lund", "Board");
  }
  void AddSeat(int seat, int unit, const QString& first, const QString& last, const QString& organisation) {
    Table& t = db_.dm3->SeatInfoForBatteryStatusTable;
    t.Append();
    t.SetFieldValue("SeatInfoID", seat);
    t.SetFieldValue("SeatNumber", seat);
    t.SetFieldValue("FirstName", first);
    t.SetFieldValue("LastName", last);
    t.SetFieldValue("Organisation", organisation);
    t.SetFieldValue("DelegateUnitID", unit);
    t.SetFieldValue("AccumulatedSpeakingTime", 100);
    t.Post();
    db_.dm3->SeatInfoWorkTable.Refresh();
  }
  qlonglong SpokenSeconds(int unit) {
    Table& t = db_.dm3->SeatInfoForBatteryStatusTable;
    t.Refresh();
    return t.Locate("DelegateUnitID", QVariant(unit)) ? t.FieldByName("AccumulatedSpeakingTime").toLongLong() : -1;
  }

  QWidget owner_;
  test::DelegateDatabase db_;
  AudienceDisplay display_;
  ChannelsFake host_;
  TScPanel* panel_ = nullptr;
  std::unique_ptr<ChannelArea> area_;
};

// The engine's channel notices, one after another: the holder's row, the
// display's speaker and organisation per channel and its one line.
TEST_F(ChannelAreaTest, AHolderIsNamedByItsSeatOnTheRowAndTheDisplay) {
  struct Step {
    int channel;  // 1 to 3, 4 the platform
    int unit;
    const char* row;                   // the holder edit of that channel
    std::array<const char*, 4> shown;  // the display's speaker per channel
    const char* organisation;          // the display's organisation of that channel
    const char* line;
  };
  const Step steps[] = {
      {1, 1010, "Anna Berg", {"Anna Berg", "", "", ""}, "Council", "Anna Berg"},
      {3, 1020, "Lund", {"Anna Berg", "", "Lund", ""}, "Board", "Anna Berg, Lund"},
      {4, 1030, "00001030", {"Anna Berg", "", "Lund", "00001030"}, "", "Anna Berg, Lund, 00001030"},
      // A freed channel: the row says so, the display's name goes, the
      // organisation stays until the next holder.
      {1, 0, "Available", {"", "", "Lund", "00001030"}, "Council", "Lund, 00001030"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.channel) + " " + std::to_string(s.unit));
    area_->HandleMicrophoneChange(s.channel, s.unit);
    TScEdit* rows[4] = {area_->AudioChannelOneUserShow, area_->AudioChannelTwoUserShow,
                        area_->AudioChannelThreeUserShow, area_->PlatformUserShow};
    EXPECT_EQ(rows[s.channel - 1]->text(), QString::fromUtf8(s.row));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(display_.Shown().channels[c].speaker, QString::fromUtf8(s.shown[c])) << c;
    EXPECT_EQ(display_.Shown().channels[s.channel - 1].organisation, QString::fromUtf8(s.organisation));
    EXPECT_EQ(display_.Shown().speakers, QString::fromUtf8(s.line));
  }
  EXPECT_FALSE(area_->FreeAudioChannel1Button->isEnabled());
  EXPECT_TRUE(area_->FreeAudioChannel3Button->isEnabled());
  EXPECT_EQ(host_.timesChanged, 4);
  // A channel the central unit cannot have is left out.
  area_->HandleMicrophoneChange(5, 1010);
  area_->HandleMicrophoneChange(0, 1010);
  EXPECT_EQ(display_.Shown().speakers, "Lund, 00001030");
}

// A leaving speaker's counted seconds are added to what SeatInformation
// holds; a holder reported again goes on counting, a seatless holder and
// the platform book nothing.
TEST_F(ChannelAreaTest, ALeavingSpeakersSecondsAreBookedOnItsSeat) {
  area_->HandleMicrophoneChange(2, 1010);
  for (int i = 0; i < 3; ++i) area_->CountChannelSpeakingSecond();
  area_->HandleMicrophoneChange(2, 1010);
  area_->CountChannelSpeakingSecond();
  EXPECT_EQ(area_->ChannelSpeakingSeconds(1), 4);
  area_->HandleMicrophoneChange(2, 1020);
  EXPECT_EQ(SpokenSeconds(1010), 104);
  EXPECT_EQ(host_.batteryRepaints, 1);
  area_->CountChannelSpeakingSecond();
  area_->HandleMicrophoneChange(2, 0);
  EXPECT_EQ(SpokenSeconds(1020), 101);
  area_->HandleMicrophoneChange(1, 1099);
  area_->CountChannelSpeakingSecond();
  area_->HandleMicrophoneChange(1, 0);
  EXPECT_EQ(host_.batteryRepaints, 2) << "the seatless holder books nothing";
  area_->HandleMicrophoneChange(4, 1010);
  area_->CountChannelSpeakingSecond();
  area_->HandleMicrophoneChange(4, 0);
  EXPECT_EQ(SpokenSeconds(1010), 104) << "the platform counts no seconds";
}

// Without the run-time tables a holder is named by its unit and nothing is
// booked.
TEST_F(ChannelAreaTest, WithoutTheRunTimeTablesAHolderIsItsUnit) {
  host_.dm3 = nullptr;
  area_->HandleMicrophoneChange(1, 1010);
  area_->CountChannelSpeakingSecond();
  area_->HandleMicrophoneChange(1, 0);
  EXPECT_EQ(display_.Shown().channels[0].speaker, "");
  EXPECT_EQ(host_.batteryRepaints, 0);
  area_->HandleMicrophoneChange(2, 1010);
  EXPECT_EQ(area_->AudioChannelTwoUserShow->text(), "00001010");
}

// A holder without a seat is named by what the engine says the unit is:
// the chairman, the priority unit, or the platform microphone when the
// priority unit serves as one (then it speaks on the platform's line).
TEST_F(ChannelAreaTest, TheEnginesChairmanAndPriorityUnitsAreNamed) {
  test::FakeConferenceEngine engine;
  engine.chairmanUnit = 1100;
  engine.priorityUnit = 1200;
  host_.engine = &engine;
  area_->HandleMicrophoneChange(1, 1100);
  EXPECT_EQ(area_->AudioChannelOneUserShow->text(), LoadStr(strChannelChairman));
  area_->HandleMicrophoneChange(2, 1200);
  EXPECT_EQ(area_->AudioChannelTwoUserShow->text(), LoadStr(strChannelPriorityUnit));
  EXPECT_EQ(display_.Shown().channels[1].speaker, LoadStr(strChannelPriorityUnit));

  host_.prioAsPlatform = true;
  area_->HandleMicrophoneChange(2, 1200);
  EXPECT_EQ(area_->AudioChannelTwoUserShow->text(), LoadStr(strChannelPlatform));
  // Nobody holds the platform: the live microphone is named as the platform,
  // not as the free platform row ("Available").
  EXPECT_EQ(display_.Shown().channels[1].speaker, LoadStr(strChannelPlatform));
  EXPECT_EQ(display_.Shown().speakers, LoadStr(strChannelChairman))
      << "the platform microphone is not a channel's speaker";
}

// The free buttons release a channel at the central unit; a privileged
// speaker only when the operator says yes. Freeing the platform also frees
// the channel on which the priority unit speaks as the platform microphone.
// Without an engine the buttons do nothing.
TEST_F(ChannelAreaTest, FreeReleasesTheChannelAtTheCentralUnit) {
  const struct {
    const char* name;
    int row;  // 0 to 2, 3 the platform
    std::int32_t kind;
    int answer;
    bool prioAsPlatform;
    std::vector<std::string> calls;
    std::array<bool, 4> freeAfter;  // each row's free button afterwards
    int boxes;
  } cases[] = {
      {"an ordinary speaker", 0, 0, kModalYes, false, {"ReleaseChannel 0"}, {false, true, true, true}, 0},
      {"a privileged speaker, yes", 1, 1, kModalYes, false, {"ReleaseChannel 1"}, {true, false, true, true}, 1},
      {"a privileged speaker, no", 1, 1, kModalNo, false, {}, {true, true, true, true}, 1},
      {"the platform", 3, 0, kModalYes, false, {"ClearPlatformSpeaker"}, {true, true, true, false}, 0},
      {"the platform with the priority unit as its microphone",
       3,
       0,
       kModalYes,
       true,
       {"ClearPlatformSpeaker", "ReleaseChannel 2"},
       {true, true, false, false},
       0},
      {"the priority unit's channel as the platform microphone",
       2,
       0,
       kModalYes,
       true,
       {"ReleaseChannel 2", "ClearPlatformSpeaker"},
       {true, true, false, false},
       0},
  };
  TScToolButtonWidget* buttons[4] = {area_->FreeAudioChannel1Button, area_->FreeAudioChannel2Button,
                                     area_->FreeAudioChannel3Button, area_->FreePlatformButton};
  int asked = 0, busy = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeConferenceEngine engine;
    engine.priorityUnit = 1203;
    engine.occupants = {{{1201, 0}, {1202, c.kind}, {1203, 0}}};
    host_.engine = &engine;
    host_.prioAsPlatform = c.prioAsPlatform;
    for (int channel = 1; channel <= 4; ++channel) area_->HandleMicrophoneChange(channel, 1200 + channel);
    test::BoxRecorder boxes;
    boxes.answers.push_back(c.answer);
    // Each occupant is asked of the central unit in a wait that processes
    // events: under the busy cursor, gone after.
    engine.whileAsking = [&](const std::string&) {
      ++asked;
      const QCursor* shown = QGuiApplication::overrideCursor();
      if (shown && shown->shape() == Qt::WaitCursor) ++busy;
    };
    area_->FreeAudioChannel1ButtonClick(buttons[c.row]);
    EXPECT_EQ(busy, asked);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(engine.calls, c.calls);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(buttons[row]->isEnabled(), c.freeAfter[row]) << row;
    EXPECT_EQ(static_cast<int>(boxes.boxes.size()), c.boxes);
    host_.engine = nullptr;
  }
  EXPECT_GE(asked, 5) << "every case but the platform's alone asks";
  area_->FreeAudioChannel1ButtonClick(area_->FreeAudioChannel1Button);
  EXPECT_TRUE(area_->FreeAudioChannel1Button->isEnabled()) << "no engine, nothing released";
}

// Where each control of the channel area lies, by name: "x y width height".
std::map<std::string, std::string> PlacesOn(const TScPanel& panel) {
  std::map<std::string, std::string> places;
  for (const QWidget* control : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QRect r = control->geometry();
    places[control->objectName().toStdString()] =
        QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  }
  return places;
}

void LayOutAt(TScPanel& panel, ChannelArea& area, const QSize& size) {
  // The panel is not shown: its resize reaches no watcher.
  panel.resize(size);
  area.AudioChannelStatusAreaPanelResize(nullptr);
}

// A first start lays the area out at the window's designed size and then at
// the size its screen leaves; a later start at the stored size alone. Both
// show the same rows, each within its half, its Free button clear of the
// next channel's label.
TEST_F(ChannelAreaTest, TheRowsLieAtTheSamePlacesWhateverSizeThePanelHadBefore) {
  for (const int width : {508, 640, 1016, 1264}) {
    SCOPED_TRACE(width);
    LayOutAt(*panel_, *area_, QSize(1264, 120));
    LayOutAt(*panel_, *area_, QSize(width, 120));
    QWidget owner;
    auto* panel = new TScPanel(&owner, QStringLiteral("AudioChannelStatusAreaPanel"));
    ChannelArea fresh(&owner, panel, host_);
    LayOutAt(*panel, fresh, QSize(width, 120));
    EXPECT_EQ(PlacesOn(*panel_), PlacesOn(*panel));
    const int half = width / 2;
    for (QWidget* rightmost : std::initializer_list<QWidget*>{area_->ChannelOneSpeakerTimedOutImage,
                                                              area_->ChannelThreeSpeakerTimedOutImage})
      EXPECT_LE(rightmost->geometry().right(), half - 1) << rightmost->objectName().toStdString();
    for (QWidget* rightmost :
         std::initializer_list<QWidget*>{area_->ChannelTwoSpeakerTimedOutImage, area_->PlatformSpeakerTimedOutImage})
      EXPECT_LE(rightmost->geometry().right(), width - 1) << rightmost->objectName().toStdString();
    EXPECT_LT(area_->FreeAudioChannel1Button->geometry().right(), area_->ChannelTwoLabel->x());
    EXPECT_LT(area_->FreeAudioChannel3Button->geometry().right(), area_->ChannelPlatformImage->x());
  }
}

// Vote mode sets the channel area's height and back: laid out again, its
// rows keep their places across.
TEST_F(ChannelAreaTest, ALayoutAtAnotherHeightMovesNoRowSideways) {
  for (const int width : {508, 1016, 1264}) {
    SCOPED_TRACE(width);
    QWidget owner;
    auto* panel = new TScPanel(&owner, QStringLiteral("AudioChannelStatusAreaPanel"));
    ChannelArea area(&owner, panel, host_);
    LayOutAt(*panel, area, QSize(width, 120));
    auto across = [&] {
      std::map<std::string, std::pair<int, int>> places;
      for (const QWidget* control : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        places[control->objectName().toStdString()] = {control->x(), control->width()};
      return places;
    };
    const std::map<std::string, std::pair<int, int>> first = across();
    for (const int height : {0, 120}) {
      LayOutAt(*panel, area, QSize(width, height));
      EXPECT_EQ(across(), first) << "at height " << height;
    }
  }
}

}  // namespace
}  // namespace vandrel
