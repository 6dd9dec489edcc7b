// The audio tab alone: a fake host, the delegate data module over a test
// database for the presets, the program's parameter block with the limits
// a central unit would report; no main window, no engine, no other part.
// What the tab decides through its host: the lock, whose presets it works
// on, when a change goes into the block and when the loose-talk entry is
// checked.

#include "console/AudioTab.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <optional>

#include "console/AudioPresetTable.h"
#include "console/OperatorStep.h"
#include "controls/ScCheckBox.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "controls/ScTrackBar.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "seating/UnitTestControls.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

// The rest of the main window as the tab sees it, every answer settable.
struct FakeAudioHost : AudioTabHost {
  TDM1* dm1 = nullptr;
  bool closing = false;
  bool protectedSettings = false;
  bool answer = true;
  int asks = 0;
  bool answered = true;

  TDM1* DataModule1() const override { return dm1; }
  bool ApplicationClosing() const override { return closing; }
  bool AudioSettingsProtected() const override { return protectedSettings; }
  bool AskOperatorPassword() override {
    ++asks;
    return answer;
  }
  bool CentralUnitAnswered() const override { return answered; }
};

// The block as a central unit of firmware 2.06 reports it: levels 0 to 31,
// the equaliser 0 to 14, the delegate units 0 to 15, loose talk up to 30
// minutes; no flag raised.
void ReportedBlock() {
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  for (CentralUnitLevel* l : {&p.volume, &p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele}) {
    l->lower = 0;
    l->upper = 31;
    l->value = 10;
    l->enabled = true;
    l->push = false;
  }
  for (CentralUnitLevel* l : {&p.eqLow, &p.eqHigh}) {
    l->lower = 0;
    l->upper = 14;
    l->value = 7;
    l->push = false;
  }
  for (DelegateUnitLevels* d : {&p.speaker, &p.headphone}) {
    d->lower = 0;
    d->upper = 15;
    d->base = 2;
    d->top = 12;
    d->push = d->store = false;
  }
  p.looseTalk.lower = 1;
  p.looseTalk.upper = 30;
  p.looseTalk.value = 5;
  p.looseTalk.push = p.looseTalk.store = false;
  p.eqPush = p.roomTypePush = p.compressionPush = false;
  p.compression2 = p.compression3 = 0;
  p.CentralUnitVersion = 206;
}

// The tab on a sheet of its own, the host giving a delegate database's data
// module, the block put into the controls.
struct AudioRig {
  AudioRig() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("audio") / "QVControl.reg", error)) << error;
    EXPECT_TRUE(db.dm1->AudioSettingsTable.Active());
    ReportedBlock();
    host.dm1 = db.dm1.get();
    tab = std::make_unique<AudioTab>(sheet, host);
    tab->AudioCentralUnitControlsEnabled();
  }
  ~AudioRig() {
    tab.reset();
    ProgramCentralUnitParameters().CentralUnitVersion = 0;
    CloseSettingsRegistry();
  }
  bool Enabled(QWidget* w) const { return w->isEnabledTo(&owner); }

  test::DelegateDatabase db;
  FakeAudioHost host;
  QWidget owner;
  TScTabSheetWidget* sheet = new TScTabSheetWidget(&owner, QStringLiteral("SystemAudioTabSheet"));
  std::unique_ptr<AudioTab> tab;
  test::BoxRecorder boxes;
};

// Each time the tab is shown the host decides: a protected tab asks for the
// password, and without a central unit's answer the tab is locked anyway.
TEST(AudioTab, TheHostDecidesTheLockEachTimeTheTabIsShown) {
  AudioRig r;
  const struct {
    bool protectedSettings, answer, answered;
    int asks;
    bool locked;
  } cases[] = {{false, false, true, 0, false},
               {true, true, true, 1, false},
               {true, false, true, 1, true},
               {false, true, false, 0, true},
               {false, true, true, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protectedSettings << c.answer << c.answered);
    r.host.protectedSettings = c.protectedSettings;
    r.host.answer = c.answer;
    r.host.answered = c.answered;
    r.host.asks = 0;
    r.tab->SystemAudioTabSheetShow();
    EXPECT_EQ(r.host.asks, c.asks);
    EXPECT_EQ(r.tab->AudioControlsLocked(), c.locked);
    for (QWidget* w : std::initializer_list<QWidget*>{r.tab->AudioSettingTabScToolbar, r.tab->CUEQLowTrackBar,
                                                      r.tab->CULineInEnabledCheckBox, r.tab->DUDelSpeakLowLevelSlider,
                                                      r.tab->DUDelLooseTalkTimeEdit, r.tab->CUMicComp2UpDown})
      EXPECT_EQ(r.Enabled(w), !c.locked) << w->objectName().toStdString();
  }
}

// The presets are the AudioSettings table of the data module the host gives;
// without one the preset commands do nothing. An activated preset's values
// go into the block and its name into the settings.
TEST(AudioTab, ThePresetsAreTheHostsDataModulesAndAnActivatedOneIsNamedInTheSettings) {
  AudioRig r;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  r.host.dm1 = nullptr;
  r.tab->LoadStoredPreset();
  EXPECT_EQ(r.tab->AudioPresetName(), "");
  EXPECT_EQ(r.db.dm1->AudioSettingsTable.RecordCount(), 0);
  r.tab->AudioSettingsSelectScComboBoxDropDown(nullptr);
  EXPECT_EQ(r.tab->AudioSettingsSelectScComboBox->ComboState().Count(), 0);

  r.host.dm1 = r.db.dm1.get();
  r.tab->LoadStoredPreset();
  EXPECT_EQ(r.tab->AudioPresetName(), "Default");
  AudioPresetTable::Values quiet = AudioPresetTable::CurrentValues(p);
  quiet[2] = 25;  // the volume
  ASSERT_EQ(AudioPresetTable(r.db.dm1->AudioSettingsTable).Add("Quiet", quiet), AudioPresetTable::NameCheck::Ok);
  r.tab->UpdateAudioControls();
  EXPECT_TRUE(r.Enabled(r.tab->AudioSettingsDeleteSettingScToolButton));  // two presets

  TScCustomComboBox& box = r.tab->AudioSettingsSelectScComboBox->ComboState();
  r.tab->AudioSettingsSelectScComboBoxDropDown(nullptr);
  ASSERT_EQ(box.Count(), 2);
  box.SetItemIndex(1);
  r.tab->AudioSettingsSelectScComboBoxChange(nullptr);
  EXPECT_TRUE(r.Enabled(r.tab->AudioSettingsExecuteScToolButton));
  r.tab->AudioSettingsExecuteScToolButtonClick(nullptr);
  EXPECT_EQ(p.volume.value, 25);
  EXPECT_EQ(r.tab->CUGlobalVolumeTrackBar->TrackBar().Position(), 31 - 25);
  EXPECT_EQ(r.tab->AudioPresetName(), "Quiet");
  EXPECT_EQ(OpenedSettingsRegistry().ReadString(SelectedAudioSettingValueName), "Quiet");
  for (QWidget* w : {static_cast<QWidget*>(r.tab->AudioSettingsExecuteScToolButton),
                     static_cast<QWidget*>(r.tab->AudioSettingsSaveScToolButton),
                     static_cast<QWidget*>(r.tab->AudioSettingsRestoreScToolButton)})
    EXPECT_FALSE(r.Enabled(w)) << w->objectName().toStdString();
  EXPECT_TRUE(r.boxes.boxes.empty());
}

// Enter in the preset box renames the current preset, or says why not in a
// box: inside a step it is not taken (no rename, no box), after the step it is.
TEST(AudioTab, EnterInThePresetBoxIsNotTakenInsideAStep) {
  AudioRig r;
  r.tab->LoadStoredPreset();
  TScCustomComboBox& box = r.tab->AudioSettingsSelectScComboBox->ComboState();
  const AudioPresetTable presets(r.db.dm1->AudioSettingsTable);
  const struct {
    const char* typed;
    const char* named;  // the current preset's name after Enter
    std::size_t boxes;
  } cases[] = {{"Loud", "Loud", 0}, {"", "Loud", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString before = presets.CurrentName();
    for (bool inStep : {true, false}) {
      std::optional<OperatorStep> step;
      if (inStep) step.emplace();
      r.boxes.boxes.clear();
      box.SetText(c.typed);
      char32_t key = U'\r';
      r.tab->AudioSettingsSelectScComboBoxKeyPress(nullptr, key);
      EXPECT_EQ(key, U'\0') << "Enter went on to the box";
      EXPECT_EQ(presets.CurrentName(), inStep ? before : QString::fromLatin1(c.named)) << inStep;
      EXPECT_EQ(r.boxes.boxes.size(), inStep ? 0u : c.boxes) << inStep;
    }
  }
}

// Every kind of control puts its change into the block with its push flag
// and offers Save and Restore, except while the tab sets its controls from
// the block.
TEST(AudioTab, AChangeGoesIntoTheBlockWithItsFlagExceptWhileTheControlsAreSet) {
  AudioRig r;
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  const struct {
    const char* control;
    std::function<void()> change;
    std::function<bool()> flagged;
  } cases[] = {
      {"level bar", [&] { r.tab->CULineInLevelTrackBar->TrackBar().SetPosition(4); },
       [&] { return p.lineIn.push && p.lineIn.value == 31 - 4; }},
      {"equaliser", [&] { r.tab->CUEQHighTrackBar->TrackBar().SetPosition(3); },
       [&] { return p.eqPush && p.eqHigh.value == 3; }},
      {"on/off", [&] { r.tab->CUTeleInEnabledCheckBox->GlyphButton().SetChecked(false); },
       [&] { return p.teleIn.push && !p.teleIn.enabled; }},
      {"compression", [&] { r.tab->CUMicComp2UpDown->State().SetValue(-6); },
       [&] { return p.compressionPush && p.compression2 == 3; }},
      {"delegate slider", [&] { r.tab->DUDelHeadpHighLevelSlider->TrackBar().SetPosition(20); },
       [&] { return p.headphone.push.load(); }},
  };
  for (const bool updating : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.control << (updating ? " while updating" : ""));
      ReportedBlock();
      r.tab->AudioCentralUnitControlsEnabled();
      ReportedBlock();  // the apply's own flags are not this change's
      r.tab->SetAudioControlsUpdating(updating);
      c.change();
      r.tab->SetAudioControlsUpdating(false);
      EXPECT_EQ(c.flagged(), !updating);
      EXPECT_EQ(r.Enabled(r.tab->AudioSettingsSaveScToolButton), !updating);
      EXPECT_EQ(r.Enabled(r.tab->AudioSettingsRestoreScToolButton), !updating);
    }
  }
}

// The loose-talk entry is checked when the focus leaves it, but not while
// the host closes the window: the focus could not come back.
TEST(AudioTab, TheLooseTalkEntryIsCheckedUnlessTheHostIsClosing) {
  AudioRig r;
  r.owner.show();
  r.sheet->show();
  auto* edit = dynamic_cast<CheckedExitEdit*>(r.tab->DUDelLooseTalkTimeEdit);
  ASSERT_NE(edit, nullptr);
  const struct {
    bool closing;
    const char* text;
    bool leaves;
    int looseTalk;
    std::size_t boxes;
  } cases[] = {{false, "abc", false, 5, 1},
               {true, "abc", true, 5, 0},
               {false, "99:00", false, 5, 1},
               {false, "2:30", true, 3, 0},
               {true, "4:00", true, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closing << c.text);
    r.boxes.boxes.clear();
    r.host.closing = c.closing;
    edit->State().SetText(c.text);
    EXPECT_EQ(edit->OnExitCheck(), c.leaves);
    EXPECT_EQ(ProgramCentralUnitParameters().looseTalk.value, c.looseTalk);
    EXPECT_EQ(r.boxes.boxes.size(), c.boxes);
  }
}

}  // namespace
}  // namespace vandrel
