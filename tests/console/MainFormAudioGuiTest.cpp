// The main window's audio tab and its presets against the simulated central
// unit: the limits and the firmware's controls, the slider pairs, the
// compression and loose-talk entries, the frames the engine pushes after an
// apply (clamped into the unit's limits), and the preset commands with the
// rows read back by sqlite3.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/AudioPresetTable.h"
#include "console/MainForm.h"
#include "console/SmallDialogs.h"
#include "controls/ScCheckBox.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "controls/ScTrackBar.h"
#include "database/DataModule1.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/SimFrameLog.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// The program-wide block outlives each window: every test starts it clear.
void ClearBlock() {
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  for (CentralUnitLevel* l : {&p.eqLow, &p.eqHigh, &p.volume, &p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele}) {
    l->push = false;
    l->enabled = true;
  }
  p.eqPush = p.roomTypePush = p.compressionPush = false;
  for (DelegateUnitLevels* d : {&p.speaker, &p.headphone}) d->push = d->store = false;
  p.looseTalk.push = p.looseTalk.store = false;
  p.CentralUnitVersion = 0;
}

class MainFormAudioTest : public test::WindowTest {
 protected:
  MainFormAudioTest() : WindowTest("audio") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    setup_.centralUnitSession = true;
    ClearBlock();
  }
  void TearDown() override {
    CloseWindow();
    sim_.Stop();
    ::unsetenv("VANDREL_PORT_COM1");
    WindowTest::TearDown();
    ClearBlock();
  }
  // The window on the simulated central unit of that firmware (called in
  // ASSERT_NO_FATAL_FAILURE: a window that did not start is not driven).
  void Start(const std::string& firmware) {
    log_ = home_ / "sim.log";
    std::string error;
    ASSERT_TRUE(sim_.Start({"--log", log_.string(), "--firmware", firmware}, error)) << error;
    ::setenv("VANDREL_PORT_COM1", sim_.SlavePath().c_str(), 1);
    OpenWindow(false);
    ASSERT_EQ(form_->CentralUnitStatus, CU_QUERY_OK);
    ASSERT_NE(DM1, nullptr);
    ASSERT_TRUE(DM1->AudioSettingsTable.Active());
  }
  // The settings frames the central unit received from index from on, as
  // their payloads (polls and the vote and list frames left out).
  std::vector<std::vector<int>> SettingFrames(std::size_t from) const {
    static const std::vector<int> settings = {0x0B, 0x0C, 0x0E, 0x17, 0x19, 0x1D, 0x1F, 0x21, 0x23, 0x33, 0x4B, 0x4E};
    std::vector<std::vector<int>> out;
    const std::vector<test::LoggedFrame> frames = test::FramesReceived(log_);
    for (std::size_t i = from; i < frames.size(); ++i)
      if (std::find(settings.begin(), settings.end(), frames[i].Code()) != settings.end())
        out.push_back(frames[i].Payload());
    return out;
  }
  std::size_t FrameCount() const { return test::FramesReceived(log_).size(); }
  // Waits until both pushes (the audio one and the delegate units' one)
  // have run since from, then one more round, and returns what they sent.
  std::vector<std::vector<int>> PushedSince(std::size_t from) {
    CentralUnitParameters& p = ProgramCentralUnitParameters();
    auto flagged = [&p] {
      bool any =
          p.eqPush || p.roomTypePush || p.compressionPush || p.looseTalk.push || p.speaker.push || p.headphone.push;
      for (CentralUnitLevel* l : {&p.volume, &p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele}) any = any || l->push;
      return any;
    };
    WaitProcessingEvents([&] { return !flagged(); }, nullptr, 5s);
    EXPECT_FALSE(flagged()) << "the engine took every flag";
    WaitProcessingEvents([] { return false; }, nullptr, 700ms);
    return SettingFrames(from);
  }
  static std::vector<int> Levels(int code, std::initializer_list<int> data) {
    std::vector<int> v{code};
    v.insert(v.end(), data);
    return v;
  }
  std::string Rows() const {
    return test::Sqlite(form_->Folders()->DatabaseFolder / "AudioSettings.db",
                        "SELECT AudioPresetName, CUMaster, DUSpeakerHighLevel, DULooseTalkTime FROM AudioSettings "
                        "ORDER BY AudioPresetID;");
  }
  static std::string Selected() { return OpenedSettingsRegistry().ReadString("SelectedAudioSetting"); }
  void ChooseInBox(const QString& name) {
    form_->Audio().AudioSettingsSelectScComboBoxDropDown(nullptr);
    TScCustomComboBox& box = form_->Audio().AudioSettingsSelectScComboBox->ComboState();
    box.SetItemIndex(box.IndexOf(name.toStdString()));
    form_->Audio().AudioSettingsSelectScComboBoxChange(nullptr);
  }
  void TypeInBox(const QString& text, char32_t key) {
    form_->Audio().AudioSettingsSelectScComboBox->ComboState().SetText(text.toStdString());
    form_->Audio().AudioSettingsSelectScComboBoxKeyPress(nullptr, key);
  }
  static bool Enabled(QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

  std::filesystem::path log_;
  test::CuSimProcess sim_;
  std::vector<QString> boxes_;
  int boxAnswer_ = kModalOk;
  dialogseam::ScopedAnswerer answers_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    return boxAnswer_;
  }};
  // The name dialog's answers in turn; none left cancels.
  std::deque<std::optional<QString>> names_;
  int namesAsked_ = 0;
  dialogseam::ScopedFormAnswerer forms_{[this](QWidget& widget) -> std::optional<int> {
    auto* input = dynamic_cast<TInputStringForm*>(&widget);
    if (!input) return kModalCancel;
    ++namesAsked_;
    EXPECT_EQ(input->StringEditCaption->Caption(), "Enter a name for the new setting:");
    EXPECT_TRUE(input->GetText().isEmpty()) << "every ask starts empty";
    if (names_.empty() || !names_.front()) {
      if (!names_.empty()) names_.pop_front();
      return kModalCancel;
    }
    input->SetText(*names_.front());
    names_.pop_front();
    return kModalOk;
  }};
};

// ---- The tab ----

TEST_F(MainFormAudioTest, TheFirmwareDecidesTheCompensationControlAndTheLineOutTexts) {
  struct Case {
    const char* firmware;
    bool compression;
    const char* lineCaption;
    const char* lineHint;
  } const cases[] = {{"2.05", false, "Line->\r\nLine", "Line In to Line Out level"},
                     {"2.06", true, "Line\r\nOut", "Line Out level"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware);
    ASSERT_NO_FATAL_FAILURE(Start(c.firmware));
    TMainForm& f = *form_;
    EXPECT_EQ(f.Audio().CUMicCompGroupBox->isVisibleTo(f.Audio().CentralUnitAudioScGroupBox), c.compression);
    EXPECT_EQ(f.Audio().CURoomTypeRadioGroup->isVisibleTo(f.Audio().CentralUnitAudioScGroupBox), !c.compression);
    EXPECT_EQ(f.Audio().CURoomTypeRadioGroup->geometry().topLeft(), f.Audio().CUMicCompGroupBox->geometry().topLeft());
    EXPECT_EQ(f.Audio().CULineToLineScLabel->Label().Caption(), c.lineCaption);
    EXPECT_EQ(f.Audio().CULineToLineLevelTrackBar->toolTip(), c.lineHint);
    EXPECT_EQ(f.Audio().CULineToLineEnabledCheckBox->toolTip(), "Output On/Off");
    // The ranges are the simulator's limits: EQ 0 to 14, the levels 0 to 31.
    EXPECT_EQ(f.Audio().CUEQLowTrackBar->TrackBar().Min(), 0);
    EXPECT_EQ(f.Audio().CUEQLowTrackBar->TrackBar().Max(), 14);
    EXPECT_EQ(f.Audio().CULineInLevelTrackBar->TrackBar().Max(), 31);
    EXPECT_EQ(AudioTab::TickInterval(f.Audio().CULineInLevelTrackBar->TrackBar()), -3);
    EXPECT_FLOAT_EQ(f.Audio().DelegateSpeakerStep(), 0.5f);
    // The first apply leaves Save and Restore off.
    EXPECT_FALSE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
    EXPECT_FALSE(Enabled(f.Audio().AudioSettingsRestoreScToolButton));
    EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Default");
    // The shown control is the one that edits the block.
    CentralUnitParameters& p = ProgramCentralUnitParameters();
    p.roomTypePush = p.compressionPush = false;
    if (c.compression) {
      f.Audio().CUMicComp3UpDown->State().SetValue(-6);
      EXPECT_EQ(p.compression3, 3);
      EXPECT_TRUE(p.compressionPush);
    } else {
      f.Audio().CURoomTypeRadioGroup->SetItemIndex(3);
      EXPECT_EQ(p.roomType, 3);
      EXPECT_TRUE(p.roomTypePush);
    }
    form_.reset();
    sim_.Stop();
    ClearBlock();
  }
}

TEST_F(MainFormAudioTest, LevelsSwitchesAndCompressionGoIntoTheBlockWithTheirFlags) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  PushedSince(0);

  f.Audio().CULineInLevelTrackBar->TrackBar().SetPosition(11);
  EXPECT_EQ(p.lineIn.value, 31 - 11);
  EXPECT_EQ(f.Audio().CULineInLevelEdit->State().Text(), "11");
  EXPECT_TRUE(p.lineIn.push.exchange(false));
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsRestoreScToolButton));
  // Off keeps the level and takes the bar out of use; on brings both back.
  f.Audio().CULineInEnabledCheckBox->GlyphButton().SetChecked(false);
  EXPECT_FALSE(p.lineIn.enabled);
  EXPECT_EQ(p.lineIn.value, 20);
  EXPECT_EQ(p.lineIn.Sent(), 31);
  EXPECT_FALSE(f.Audio().CULineInLevelTrackBar->isEnabledTo(f.Audio().CentralUnitAudioScGroupBox));
  f.Audio().CULineInEnabledCheckBox->GlyphButton().SetChecked(true);
  EXPECT_EQ(p.lineIn.Sent(), 20);

  f.Audio().CUEQLowTrackBar->TrackBar().SetPosition(3);
  EXPECT_EQ(p.eqLow.value, 3);
  EXPECT_EQ(f.Audio().CUEQLowTrackBarEdit->State().Text(), "-6");
  EXPECT_TRUE(p.eqPush);

  // Compression: -16 is 8, and no spin value goes above 0.
  f.Audio().CUMicComp2UpDown->State().SetValue(-16);
  EXPECT_EQ(p.compression2, 8);
  EXPECT_TRUE(p.compressionPush);
  f.Audio().CUMicComp3UpDown->State().SetValue(0);
  f.Audio().CUMicComp3UpDown->State().IncValue(2);
  EXPECT_EQ(f.Audio().CUMicComp3UpDown->State().IntValue(), 0);
  bool allow = true;
  f.Audio().CUMicComp2UpDownChanging(nullptr, 2, allow);
  EXPECT_FALSE(allow);

  // While the controls are being updated nothing is stored.
  f.Audio().SetAudioControlsUpdating(true);
  f.Audio().CUGlobalVolumeTrackBar->TrackBar().SetPosition(1);
  EXPECT_NE(p.volume.value, 30);
  EXPECT_EQ(f.Audio().CUGlobalVolumeLevelEdit->State().Text(), "1");
  f.Audio().SetAudioControlsUpdating(false);
}

TEST_F(MainFormAudioTest, SlidersOfAPairPullEachOtherAndBothAtZeroGiveTopOneBaseZero) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  TScTrackBar& low = f.Audio().DUDelSpeakLowLevelSlider->TrackBar();
  TScTrackBar& high = f.Audio().DUDelSpeakHighLevelSlider->TrackBar();
  high.SetPosition(20);
  EXPECT_EQ(p.speaker.top, 10);
  low.SetPosition(6);
  EXPECT_EQ(p.speaker.base, 3);

  // Low above high pulls high up: both at 25, top 12 and base 11.
  low.SetPosition(25);
  EXPECT_EQ(high.Position(), 25);
  EXPECT_EQ(f.Audio().DUDelSpeakHighLevelNumberEdit->State().Text(), "25");
  EXPECT_EQ(p.speaker.top, 12);
  EXPECT_EQ(p.speaker.base, 11);
  // High below low pulls low down.
  high.SetPosition(4);
  EXPECT_EQ(low.Position(), 4);
  EXPECT_EQ(p.speaker.top, 2);
  EXPECT_EQ(p.speaker.base, 1);
  high.SetPosition(0);
  EXPECT_EQ(low.Position(), 0);
  EXPECT_EQ(p.speaker.top, 1);
  EXPECT_EQ(p.speaker.base, 0);
  EXPECT_FALSE(p.speaker.store);
  EXPECT_TRUE(p.speaker.push);
  // The headphone pair is a pair of its own.
  f.Audio().DUDelHeadpLowLevelSlider->TrackBar().SetPosition(31);
  EXPECT_EQ(f.Audio().DUDelHeadpHighLevelSlider->TrackBar().Position(), 31);
  EXPECT_EQ(p.headphone.top, 15);
  EXPECT_EQ(p.headphone.base, 14);
  EXPECT_EQ(low.Position(), 0);
}

TEST_F(MainFormAudioTest, LooseTalkEntriesRoundToMinutesWithinTheUnitsLimits) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  struct Case {
    const char* text;
    bool accepted;
    int minutes;
    const char* shown;
    const char* message;
  } const cases[] = {
      {"45", true, 1, "00:01:00", nullptr},
      {"2:29", true, 2, "00:02:00", nullptr},
      {"2:30", true, 3, "00:03:00", nullptr},
      {"10:00", false, 3, "10:00", "Invalid time!"},  // the simulator's limit is 9 minutes
      {"1:75", false, 3, "1:75", "Invalid time. Use ESC key to abandon changes"},
      {"", false, 3, "", "Invalid time. Use ESC key to abandon changes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes_.clear();
    p.looseTalk.push = false;
    f.Audio().DUDelLooseTalkTimeEdit->State().SetText(c.text);
    EXPECT_EQ(f.Audio().DUDelLooseTalkTimeEditExit(), c.accepted);
    EXPECT_EQ(p.looseTalk.value, c.minutes);
    EXPECT_EQ(p.looseTalk.push, c.accepted);
    EXPECT_EQ(f.Audio().DUDelLooseTalkTimeEdit->State().Text(), c.shown);
    if (c.message)
      EXPECT_EQ(boxes_, std::vector<QString>{c.message});
    else
      EXPECT_TRUE(boxes_.empty());
  }
  // Escape puts the stored time back; letters are swallowed.
  char32_t key = U'x';
  f.Audio().DUDelLooseTalkTimeEditKeyPress(nullptr, key);
  EXPECT_EQ(key, 0u);
  key = 27;
  f.Audio().DUDelLooseTalkTimeEditKeyPress(nullptr, key);
  EXPECT_EQ(f.Audio().DUDelLooseTalkTimeEdit->State().Text(), "00:03:00");
}

TEST_F(MainFormAudioTest, ABadLooseTalkEntryKeepsTheFocusAGoodOneHandsItToThePresetBox) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  f.show();
  f.activateWindow();
  f.MainScPageControl->State().SetActivePage(&f.SystemAudioTabSheet->State());
  QApplication::processEvents();
  f.Audio().DUDelLooseTalkTimeEdit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(f.Audio().DUDelLooseTalkTimeEdit->hasFocus());
  f.Audio().DUDelLooseTalkTimeEdit->State().SetText("1:75");
  f.Audio().CUGlobalVolumeTrackBar->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(boxes_, std::vector<QString>{"Invalid time. Use ESC key to abandon changes"});
  EXPECT_TRUE(f.Audio().DUDelLooseTalkTimeEdit->hasFocus());
  EXPECT_EQ(ProgramCentralUnitParameters().looseTalk.value, 5);

  f.Audio().DUDelLooseTalkTimeEdit->State().SetText("2:30");
  f.Audio().CUGlobalVolumeTrackBar->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(ProgramCentralUnitParameters().looseTalk.value, 3);
  EXPECT_TRUE(f.Audio().AudioSettingsSelectScComboBox->hasFocus());
}

// The rows of a bar's picture that carry a mark on its left side (the thumb
// may cover one on the right).
int MarkedRows(QWidget* bar) {
  const QImage image = bar->grab().toImage();
  const QRgb face = image.pixel(image.width() / 2 - 8, 2);
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(6, y) != face) ++rows;
  return rows;
}

TEST_F(MainFormAudioTest, LevelBarsMarkEveryIntervalAndTheSlidersEveryThirdPosition) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  f.show();
  f.MainScPageControl->State().SetActivePage(&f.SystemAudioTabSheet->State());
  QApplication::processEvents();
  // 0 to 31 at an interval of 3: 0, 3, ..., 30; the sliders likewise.
  EXPECT_EQ(MarkedRows(f.Audio().CULineInLevelTrackBar), 11);
  EXPECT_EQ(MarkedRows(f.Audio().DUDelSpeakHighLevelSlider), 11);
  // An interval of 0 (a range under ten steps) marks every position.
  f.Audio().CULineInLevelTrackBar->TrackBar().SetMin(24);
  EXPECT_EQ(AudioTab::TickInterval(f.Audio().CULineInLevelTrackBar->TrackBar()), 0);
  EXPECT_EQ(MarkedRows(f.Audio().CULineInLevelTrackBar), 8);
}

// ---- The pushes ----

TEST_F(MainFormAudioTest, AnApplyPushesOnlyChangedLevelsAndTheAlwaysFlaggedOnesClampedIntoTheUnitsLimits) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  // The first start's "Default" preset holds the stored defaults: delegate
  // levels 160 and 177, far above what this unit takes (0 to 15). They go
  // out held at its upper limit.
  const std::vector<std::vector<int>> first = PushedSince(0);
  EXPECT_NE(std::find(first.begin(), first.end(), Levels(0x0B, {15, 15, 0})), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), Levels(0x0E, {5, 0})), first.end());

  // A preset that differs from the one applied only in its volume, which is
  // out of the unit's range.
  AudioPresetTable presets(DM1->AudioSettingsTable);
  AudioPresetTable::Values values = AudioPresetTable::CurrentValues(ProgramCentralUnitParameters());
  values[2] = 200;
  ASSERT_EQ(presets.Add("Loud", values), AudioPresetTable::NameCheck::Ok);
  ChooseInBox("Loud");
  ASSERT_TRUE(Enabled(f.Audio().AudioSettingsExecuteScToolButton));
  const std::size_t before = FrameCount();
  f.Audio().AudioSettingsExecuteScToolButton->Click();
  const std::vector<std::vector<int>> pushed = PushedSince(before);
  // EQ, the delegate-unit pairs and the loose-talk time always go; of the
  // levels only the volume changed, held at 31.
  std::vector<std::vector<int>> sorted = pushed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::vector<int>>{Levels(0x0B, {15, 15, 0}), Levels(0x0C, {15, 15, 0}),
                                                   Levels(0x0E, {5, 0}), Levels(0x17, {0, 0}), Levels(0x19, {31})}));
  EXPECT_EQ(Selected(), "Loud");
  EXPECT_EQ(ProgramCentralUnitParameters().volume.value, 31);
}

// ---- The presets ----

TEST_F(MainFormAudioTest, AddRefusesAUsedNameAndAnUnusableOneAndKeepsEveryPreset) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  const std::string start = Rows();
  names_ = {QStringLiteral("Hall")};
  f.Audio().AudioSettingsAddSettingScToolButton->Click();
  EXPECT_EQ(namesAsked_, 1);
  EXPECT_TRUE(boxes_.empty());
  // The second time the name is refused and the dialog comes back empty.
  names_ = {QStringLiteral("Hall"), std::nullopt};
  f.Audio().AudioSettingsAddSettingScToolButton->Click();
  EXPECT_EQ(namesAsked_, 3);
  EXPECT_EQ(boxes_, std::vector<QString>{"The name is already used, enter another name or cancel"});
  // Case counts: "hall" is a preset of its own; 1,000 characters are refused
  // with a message and nothing is written.
  boxes_.clear();
  names_ = {QString(1000, QChar('n')), QStringLiteral("hall")};
  f.Audio().AudioSettingCopyScToolButton->Click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("A preset name has 1 to 32 characters")) << boxes_[0].toStdString();
  EXPECT_EQ(Rows(), start + "Hall|24|10|2\nhall|0|15|5\n");
  // The new presets are stored, not current, not active.
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Default");
  EXPECT_EQ(AudioPresetTable(DM1->AudioSettingsTable).CurrentName(), "Default");
  EXPECT_EQ(Selected(), "Default");
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsDeleteSettingScToolButton));
}

TEST_F(MainFormAudioTest, RenamingTheActivePresetMovesTheSettingWithItAChosenOneDoesNot) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  AudioPresetTable presets(DM1->AudioSettingsTable);
  ASSERT_EQ(presets.Add("Hall", AudioPresetTable::CurrentValues(ProgramCentralUnitParameters())),
            AudioPresetTable::NameCheck::Ok);
  ChooseInBox("Hall");
  f.Audio().AudioSettingsExecuteScToolButton->Click();
  ASSERT_EQ(Selected(), "Hall");
  TypeInBox("Great hall", U'\r');
  EXPECT_EQ(Selected(), "Great hall");
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Great hall");

  // Chosen but not activated: the setting stays with the active one.
  ChooseInBox("Default");
  TypeInBox("Standard", U'\r');
  EXPECT_EQ(presets.Names(), (QStringList{"Great hall", "Standard"}));
  EXPECT_EQ(Selected(), "Great hall");
  // A used name is refused; Escape shows the current name again.
  TypeInBox("Great hall", U'\r');
  EXPECT_EQ(boxes_, std::vector<QString>{"The name is already used"});
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Standard");
  TypeInBox("Half typed", 27);
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Standard");
  // A name of 1,000 characters is reported and renames nothing.
  boxes_.clear();
  TypeInBox(QString(1000, QChar('r')), U'\r');
  EXPECT_EQ(boxes_, std::vector<QString>{"A preset name has 1 to 32 characters"});
  EXPECT_EQ(presets.Names(), (QStringList{"Great hall", "Standard"}));
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Standard");
}

// Typed by the operator's keys into the box: a name typed over the shown
// preset renames that preset, never another one whose name the typing
// begins; renaming the active preset moves the setting with it whether or
// not Activate is lit, and the next start activates it under its new name.
TEST_F(MainFormAudioTest, ATypedNameRenamesTheShownPresetAndTheActiveOneStaysTheHalls) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  AudioPresetTable presets(DM1->AudioSettingsTable);
  AudioPresetTable::Values night = AudioPresetTable::CurrentValues(p);
  night[2] = 18;  // CUMaster
  night[18] = 9;  // DULooseTalkTime
  ASSERT_EQ(presets.Add("Night", night), AudioPresetTable::NameCheck::Ok);
  ChooseInBox("Night");
  f.Audio().AudioSettingsExecuteScToolButton->Click();
  ASSERT_EQ(Selected(), "Night");
  auto names = [&presets] { return presets.Names().join(QChar(',')).toStdString(); };
  TScComboBoxWidget* box = f.Audio().AudioSettingsSelectScComboBox;
  auto type = [box](const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(20, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  };

  // "Dawn" begins as "Default" does: typed over "Night", it renames "Night".
  type(QStringLiteral("Dawn"));
  EXPECT_EQ(names(), "Dawn,Default");
  EXPECT_EQ(presets.CurrentName().toStdString(), "Dawn");
  EXPECT_EQ(box->ComboState().Text(), "Dawn");
  EXPECT_EQ(Selected(), "Dawn");
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsExecuteScToolButton));

  // The active preset chosen again in the box lights Activate; renamed, it
  // keeps the setting all the same, also after a refused first try.
  ChooseInBox("Dawn");
  ASSERT_TRUE(Enabled(f.Audio().AudioSettingsExecuteScToolButton));
  type(QStringLiteral("Default"));
  EXPECT_EQ(boxes_, std::vector<QString>{"The name is already used"});
  EXPECT_EQ(names(), "Dawn,Default");
  type(QStringLiteral("Evening"));
  EXPECT_EQ(names(), "Default,Evening");
  EXPECT_EQ(Selected(), "Evening");

  // Another preset renamed leaves the setting where it is.
  ChooseInBox("Default");
  type(QStringLiteral("Early"));
  EXPECT_EQ(names(), "Early,Evening");
  EXPECT_EQ(Selected(), "Evening");

  // The next start takes the hall's preset under its new name.
  CloseWindow();
  sim_.Stop();
  ClearBlock();
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  EXPECT_EQ(form_->Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Evening");
  EXPECT_EQ(p.volume.value, 18);
  EXPECT_EQ(p.looseTalk.value, 9);
}

TEST_F(MainFormAudioTest, SaveWritesIntoTheChosenPresetAndRestoreReturnsToTheActiveOne) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  AudioPresetTable presets(DM1->AudioSettingsTable);
  ASSERT_EQ(presets.Add("Hall", AudioPresetTable::CurrentValues(p)), AudioPresetTable::NameCheck::Ok);
  const std::string start = Rows();

  // Chosen, not activated; a change in the tab, then Save: into "Hall".
  ChooseInBox("Hall");
  f.Audio().CUGlobalVolumeTrackBar->TrackBar().SetPosition(10);
  ASSERT_EQ(p.volume.value, 21);
  PushedSince(FrameCount());
  f.Audio().AudioSettingsSaveScToolButton->Click();
  EXPECT_EQ(Rows(), "Default|0|177|5\nHall|21|15|5\n");
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsExecuteScToolButton));
  // The three delegate-unit settings go out with the store mark.
  const std::vector<std::vector<int>> stored = PushedSince(FrameCount());
  EXPECT_NE(std::find(stored.begin(), stored.end(), Levels(0x0E, {5, 1})), stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), Levels(0x0B, {15, 15, 1})), stored.end());
  EXPECT_EQ(Selected(), "Default");

  // Reading the central unit puts its own values in (the simulator's volume
  // is 24), enables Restore and Save and changes no preset.
  f.Audio().AudioSettingsGetCUScToolButton->Click();
  EXPECT_EQ(p.volume.value, 24);
  EXPECT_EQ(p.speaker.top, 10);
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsRestoreScToolButton));
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
  EXPECT_EQ(Rows(), "Default|0|177|5\nHall|21|15|5\n");
  // Restore activates the active preset again.
  f.Audio().AudioSettingsRestoreScToolButton->Click();
  EXPECT_EQ(AudioPresetTable(DM1->AudioSettingsTable).CurrentName(), "Default");
  EXPECT_EQ(p.volume.value, 0);
  EXPECT_EQ(p.speaker.top, 15);
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsRestoreScToolButton));
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
  EXPECT_EQ(f.Audio().AudioSettingsSelectScComboBox->ComboState().Text(), "Default");
  (void)start;
}

TEST_F(MainFormAudioTest, DeleteAsksAndTheLastPresetCannotBeDeleted) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsDeleteSettingScToolButton));
  AudioPresetTable presets(DM1->AudioSettingsTable);
  ASSERT_EQ(presets.Add("Hall", AudioPresetTable::CurrentValues(ProgramCentralUnitParameters())),
            AudioPresetTable::NameCheck::Ok);
  EXPECT_TRUE(Enabled(f.Audio().AudioSettingsDeleteSettingScToolButton));
  ChooseInBox("Hall");
  boxAnswer_ = kModalCancel;
  f.Audio().AudioSettingsDeleteSettingScToolButton->Click();
  EXPECT_EQ(boxes_, std::vector<QString>{"Delete audio setting 'Hall'?"});
  EXPECT_EQ(presets.Count(), 2);
  boxAnswer_ = kModalOk;
  f.Audio().AudioSettingsDeleteSettingScToolButton->Click();
  EXPECT_EQ(Rows(), "Default|0|177|5\n");
  // The preset current afterwards was activated; one is left, and stays.
  EXPECT_EQ(Selected(), "Default");
  EXPECT_FALSE(Enabled(f.Audio().AudioSettingsDeleteSettingScToolButton));
  f.Audio().AudioSettingsDeleteSettingScToolButtonClick(nullptr);
  EXPECT_EQ(Rows(), "Default|0|177|5\n");
}

TEST_F(MainFormAudioTest, TheWindowsCloseSavesUnsavedChangesIntoTheCurrentPreset) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  f.Audio().CUGlobalVolumeTrackBar->TrackBar().SetPosition(20);
  ASSERT_TRUE(Enabled(f.Audio().AudioSettingsSaveScToolButton));
  boxAnswer_ = kModalYes;  // the exit question
  f.CloseBoxClicked();
  // The tab's values as the central unit took them: the speaker's top
  // level held at its limit.
  EXPECT_EQ(Rows(), "Default|11|15|5\n");
}

TEST_F(MainFormAudioTest, TheTabIsLockedWithoutThePasswordAndWithoutACentralUnit) {
  ASSERT_NO_FATAL_FAILURE(Start("2.06"));
  TMainForm& f = *form_;
  f.Audio().SystemAudioTabSheetShow();
  EXPECT_FALSE(f.Audio().AudioControlsLocked());
  EXPECT_TRUE(f.Audio().AudioSettingTabScToolbar->isEnabled());
  f.CentralUnitStatus = CU_QUERY_NO_CONTACT;
  f.Audio().SystemAudioTabSheetShow();
  EXPECT_TRUE(f.Audio().AudioControlsLocked());
  for (QWidget* w : std::initializer_list<QWidget*>{
           f.Audio().AudioSettingTabScToolbar, f.Audio().CUEQLowTrackBar, f.Audio().CULineInEnabledCheckBox,
           f.Audio().DUDelSpeakLowLevelSlider, f.Audio().DUDelLooseTalkTimeEdit, f.Audio().CUMicComp2UpDown})
    EXPECT_FALSE(Enabled(w)) << w->objectName().toStdString();
  f.CentralUnitStatus = CU_QUERY_OK;
  f.Audio().SystemAudioTabSheetShow();
  EXPECT_TRUE(Enabled(f.Audio().CUEQLowTrackBar));
}

TEST_F(MainFormAudioTest, TheTabAtItsDesignedSize) {
  ASSERT_NO_FATAL_FAILURE(Start("2.05"));
  TMainForm& f = *form_;
  f.show();
  f.MainScPageControl->State().SetActivePage(&f.SystemAudioTabSheet->State());
  QApplication::processEvents();
  // The two boxes side by side, 4 pixels apart, centred in the page.
  const QRect cu = f.Audio().CentralUnitAudioScGroupBox->geometry(), du = f.Audio().DelegateAudioScGroupBox->geometry();
  EXPECT_EQ(du.left(), cu.right() + 1 + 4);
  EXPECT_EQ(cu.left(), (f.SystemAudioTabSheet->width() - (cu.width() + du.width() + 4)) / 2);
  EXPECT_LE(du.right(), f.SystemAudioTabSheet->width());
  EXPECT_GT(cu.top(), f.Audio().AudioSettingTabScToolbar->geometry().bottom());
  // Every control lies inside its box.
  for (QWidget* box : {static_cast<QWidget*>(f.Audio().CentralUnitAudioScGroupBox),
                       static_cast<QWidget*>(f.Audio().DelegateAudioScGroupBox)})
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisibleTo(box)) {
        EXPECT_TRUE(box->rect().contains(child->geometry())) << child->objectName().toStdString();
      }
  const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
  std::filesystem::create_directories(folder);
  f.grab().save(QString::fromStdString((folder / "MainFormAudio.png").string()));
}

}  // namespace
}  // namespace vandrel
