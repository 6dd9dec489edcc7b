/*
 * Drives an AgendaTab through a real agenda table and checks what it shows and which commands it
 * enables. A small host object stands in for the main window: the tab reads its settings,
 * conference state, printer count, display and data module through it, and hands back the status
 * text. The tests change that host or the table, call one of the tab's methods, then compare the
 * tab's edit, the status text, the audience display and the buttons. Host changes come before the
 * call that should react to them.
 */
#include "console/AgendaTab.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "console/MainFormSettings.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "engine/ConferenceStatus.h"
#include "seating/AudienceDisplay.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

// The rest of the window as the agenda tab sees it.
class AgendaFake final : public AgendaTabHost {
 public:
  const MainFormSettings& Settings() const override { return settings; }
  ConferenceStatus& Status() override { return status; }
  int PrinterCount() const override { return printers; }
  void ShowMatterStatus(const QString& text) override { statusText = text; }
  AudienceDisplay* Display() const override { return display; }
  TDM1* DataModule1() const override { return dm1; }

  MainFormSettings settings;
  ConferenceStatus status;
  int printers = 1;
  // Starts as a word no test expects, so a status text never handed over can't pass for an empty
  // or correct one.
  QString statusText = "untouched";
  AudienceDisplay* display = nullptr;
  TDM1* dm1 = nullptr;
};

class AgendaTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host gets its data module and display before the tab is built, since both pointers are
    // null until then.
    host_.dm1 = db_.dm1.get();
    host_.display = &display_;
    sheet_ = new TScTabSheetWidget(&owner_, QStringLiteral("AgendaTabSheet"));
    tab_ = std::make_unique<AgendaTab>(&owner_, sheet_, host_);
  }
  // The tab goes first, while the sheet, display, host and tables it was built on still exist.
  void TearDown() override { tab_.reset(); }
  std::int32_t AddMatter(const QString& number, const QString& matter, const QString& yes, const QString& no) {
    Table& agenda = db_.dm1->AgendaTable;
    agenda.Append();
    agenda.SetFieldValue("MatterOrderNumber", number);
    agenda.SetFieldValue("Matter", matter);
    agenda.SetFieldValue("VotingYesDescription", yes);
    agenda.SetFieldValue("VotingNoDescription", no);
    agenda.Post();
    // Read after Post, with the cursor still on the new row, so the ID is that of the matter just
    // added.
    return agenda.FieldByName("MatterID").toInt();
  }

  QWidget owner_;
  test::DelegateDatabase db_;
  AudienceDisplay display_;
  AgendaFake host_;
  TScTabSheetWidget* sheet_ = nullptr;
  std::unique_ptr<AgendaTab> tab_;
};

// The conference start makes the first matter current: the tab, the status
// bar and the display (with the matter's words) show it, numbered or not.
TEST_F(AgendaTabTest, TheFirstMatterBecomesCurrentEverywhereItIsShown) {
  const std::int32_t opening = AddMatter("1", "Opening", "Yes", "No");
  AddMatter("2", "Budget", "For", "Against");
  // The unnumbered pass runs first, so text left over from it ("Opening") would fail the second
  // pass, which expects "1. Opening".
  for (const bool numbered : {false, true}) {
    SCOPED_TRACE(numbered);
    host_.settings.ShowMatterOrder = numbered;
    host_.status.SetConferenceState(ConferenceStatus::kRunning);
    // Puts the cursor on "Budget", so the call below has to find the first matter itself rather
    // than take the current row.
    db_.dm1->AgendaTable.Last();
    tab_->MakeFirstMatterCurrent();
    const QString text = numbered ? "1. Opening" : "Opening";
    const AgendaMatter matter = tab_->CurrentMatter();
    EXPECT_EQ(matter.MatterID, opening);
    EXPECT_EQ(matter.Text, text);
    EXPECT_EQ(matter.YesText, "Yes");
    EXPECT_EQ(matter.NoText, "No");
    EXPECT_EQ(tab_->AgendaTabCurrentMatterScEdit->text(), text);
    EXPECT_EQ(host_.statusText, text);
    EXPECT_EQ(display_.Shown().matter, text);
    EXPECT_EQ(display_.Shown().voteMatter, text);
    EXPECT_EQ(display_.Shown().yesText, "Yes");
    EXPECT_EQ(display_.Shown().noText, "No");
  }
}

// At the stop the current matter goes from the tab, the status bar and the
// display, while its text and words stay for what the stop still reports.
TEST_F(AgendaTabTest, TheStopClearsWhatIsShownButKeepsTheMattersText) {
  AddMatter("1", "Opening", "Yes", "No");
  host_.status.SetConferenceState(ConferenceStatus::kRunning);
  tab_->MakeFirstMatterCurrent();
  host_.status.SetConferenceState(ConferenceStatus::kStopping);
  // The call comes after the state change: with the conference stopping, it drops the matter's ID
  // to 0 and blanks the displays instead of choosing a row.
  tab_->MakeCurrentMatter();
  EXPECT_EQ(tab_->CurrentMatter().MatterID, 0);
  EXPECT_EQ(tab_->CurrentMatter().Text, "Opening");
  EXPECT_EQ(tab_->CurrentMatter().YesText, "Yes");
  EXPECT_EQ(host_.statusText, "");
  EXPECT_EQ(tab_->AgendaTabCurrentMatterScEdit->text(), "");
  EXPECT_EQ(display_.Shown().matter, "");
  EXPECT_EQ(display_.Shown().voteMatter, "");
  EXPECT_EQ(display_.Shown().yesText, "Yes") << "the words wait for the next matter";
}

// The commands follow the table, the conference state and the printers.
TEST_F(AgendaTabTest, TheCommandsFollowTheAgendaTheStateAndThePrinters) {
  struct Case {
    bool matters;
    int state;
    int printers;
    bool print, erase, makeCurrent;
  };
  const Case cases[] = {
      {false, ConferenceStatus::kRunning, 1, false, false, false},
      {true, ConferenceStatus::kNotStarted, 1, true, true, false},
      {true, ConferenceStatus::kRunning, 1, true, true, true},
      {true, ConferenceStatus::kRunning, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.matters) + " " + std::to_string(c.state) + " " + std::to_string(c.printers));
    // Matters are never removed between cases, so the empty-agenda case must stay first; the row
    // added for the second case serves the rest.
    if (c.matters && db_.dm1->AgendaTable.RecordCount() == 0) AddMatter("1", "Opening", "", "");
    host_.status.SetConferenceState(c.state);
    host_.printers = c.printers;
    tab_->UpdateAgendaButtons();
    EXPECT_EQ(tab_->PrintAgendaScToolbarButton->isEnabled(), c.print);
    // Export depends on matters alone: with 0 printers it stays enabled while Print does not.
    EXPECT_EQ(tab_->ExportAgendaScToolbarButton->isEnabled(), c.matters);
    EXPECT_EQ(tab_->RemoveAgendaLineScToolbarButton->isEnabled(), c.erase);
    EXPECT_EQ(tab_->MakeAgendaLineCurrentMatterScToolbarButton->isEnabled(), c.makeCurrent);
    EXPECT_EQ(tab_->NextAgendaMatterScToolButton->isEnabled(), c.makeCurrent);
    EXPECT_TRUE(tab_->AddAgendaLineScToolbarButton->isEnabled());
  }
  // Without a database nothing can be added.
  host_.dm1 = nullptr;
  // The agenda still holds its matter and the conference is still running here, so the missing
  // data module alone accounts for the disabled buttons.
  tab_->UpdateAgendaButtons();
  EXPECT_FALSE(tab_->AddAgendaLineScToolbarButton->isEnabled());
  EXPECT_FALSE(tab_->ExportAgendaScToolbarButton->isEnabled());
}

}  // namespace
}  // namespace vandrel
