/*
 * Builds real display windows over a scripted host, feeds them vote rows, captions, settings
 * records and mouse events, and reads back geometry, captions, pixels and stored settings. Tests
 * set the host's fields before they build the form, because its constructor already asks the host
 * and calls it. Layout is settled either by showing the window and processing events or by calling
 * the layout methods directly. Tests on the settings fixture have a registry file of their own.
 * Two globals are shared between tests: DisplayForm, and ConfigureMainDisplayForm, which the drag
 * test must clear again.
 */
#include "seating/DisplayForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStackedWidget>

#include "database/DataModule2.h"
#include "database/TableDefinitions.h"
#include "seating/DisplayLayoutEditor.h"
#include "tests/support/tables/TableFixture.h"

#include "engine/Regstri.h"
#include "platform/os/Clock.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// Plain fields hold the answers, so a test scripts the host by assignment. The form takes the host
// by reference and still calls it when the window hides or closes, so a host must be declared
// before its form and outlive it.
class HostDouble : public test::DisplaySeatingHost {
 public:
  std::int32_t view = 1;
  bool closed = false;
  std::int32_t treatment = 0;
  std::int32_t SelectedView() const override { return view; }
  bool ClosedVote() const override { return closed; }
  std::int32_t NoCastedVoteTreatment() const override { return treatment; }
  std::int32_t ReplyFunction() const override { return replyFunction; }
  bool ShowReplyList() const override { return showReplyList; }
  std::vector<int> SpeakingChannels() const override { return speaking; }
  std::int32_t MaxShownFooterSpeakers() const override { return maxShown; }
  bool DisplayFormShown() const override { return shown; }
  bool OnlyShowMainDisplayDuringVote() const override { return onlyDuringVote; }
  // Runs inside the form's constructor. The check is evaluated here and its answer kept, because a
  // look at the same state after construction could not tell whether it already held at the moment
  // of the reset.
  void ResetConferenceState() override {
    ++resets;
    if (resetCheck) displayKnownAtReset = resetCheck();
  }
  bool InputString(QWidget*, const QString&, int, QString&) override { return false; }
  void SetSelectedView(std::int32_t) override {}
  void SetMaxShownFooterSpeakers(std::int32_t) override {}
  std::int32_t replyFunction = 0;
  bool showReplyList = true;
  std::vector<int> speaking;
  std::int32_t maxShown = 4;
  bool shown = false, onlyDuringVote = false;
  int resets = 0;
  // Empty in most tests, hence the guard in ResetConferenceState: calling an empty std::function
  // throws.
  std::function<bool()> resetCheck;
  bool displayKnownAtReset = false;
  // The display reads neither.
  ConferenceVerbs* ConferenceEngine() override { return nullptr; }
  Clock& ProgramClock() override { return SystemClock::Instance(); }
  bool MainFormClosing() const override { return closing; }
  void DisplayFormHidden() override { ++hidden; }
  void DisplayFormClosed() override { ++closedWindow; }
  // While closing is true the form must not report that it was hidden. The counters below are
  // numbers, not flags, so that a second, unwanted report shows.
  bool closing = false;
  int hidden = 0, closedWindow = 0;
};

// A present voter of weight 1. In the pictures tested, result 3 shows as yes in green and result 0
// leaves the off colour. The updated flag is what makes ShowVoteProgress redraw a row, so it
// defaults to false for rows meant for a full repaint.
VoteTableRow FormVoter(int seat, int result, bool updated = false) {
  VoteTableRow r;
  r.SeatNumber = seat;
  r.LastName = "Berg";
  r.IsPresent = true;
  r.DoesVote = true;
  r.VoteWeight = 1;
  r.VoteResult = result;
  r.VoteResultUpdated = updated;
  return r;
}

// Four objects, 10 pixels wide and 10 apart, so their left edges run from x to x + 30. The
// centring checks count these left edges and not the last object's width. Object 1 alone has green
// as its ON colour, which makes a lit yes recognisable by one pixel.
GEVrsSeat FormSymbol(std::uint32_t x) {
  GEVrsSeat seat;
  for (int o = 0; o < 4; ++o) {
    seat.SetShape(o, 1);
    seat.SetXSize(o, 10);
    seat.SetXPos(o, x + static_cast<std::uint32_t>(o) * 10);
    seat.SetONColor(o, o == 1 ? 0x00FF00 : 0xFFFFFF);
    seat.SetOFFColor(o, 0x808080);
  }
  seat.MarkLoaded();
  return seat;
}

TEST(TDisplayFormTest, VoteViewsSwitchPagesAndOthersChangeNothing) {
  HostDouble host;
  TDisplayForm form(host);
  EXPECT_TRUE(form.isWindow());
  EXPECT_EQ(form.parentWidget(), nullptr);
  EXPECT_EQ(form.CurrentPage(), kWelcomePage);
  EXPECT_EQ(DisplayForm, &form);
  {
    // A second window built while the first one lives must not take over the global pointer. The
    // block destroys it before the page checks go on with the first.
    TDisplayForm second(host);
    EXPECT_EQ(DisplayForm, &form);
  }
  form.SelectVoteResultView(4);
  EXPECT_EQ(form.CurrentPage(), kVoteResultPage);
  EXPECT_EQ(form.VoteNotebookPage(), 2);
  // View 3 leaves the vote result page for the summary page but does not touch the vote notebook,
  // which is why page 2 is still expected further down.
  form.SelectVoteResultView(3);
  EXPECT_EQ(form.CurrentPage(), kVoteResultSummaryPage);
  // Neither 5 nor -1 is a known view. Both must be ignored, not mapped to some default page.
  form.SelectVoteResultView(5);
  form.SelectVoteResultView(-1);
  EXPECT_EQ(form.CurrentPage(), kVoteResultSummaryPage);
  EXPECT_EQ(form.VoteNotebookPage(), 2);
  form.SelectVoteResultView(0);
  EXPECT_EQ(form.VoteNotebookPage(), 0);
}

// Hidden, the table may wait to be drawn, but not while the layout editor
// awaits its report of rows left out; once drawn it shows the rows and
// settings of its repaint, not changes made after it.
TEST(TDisplayFormTest, AHiddenTableReportsItsOverflowAtOnceAndDrawsWhatItsRepaintSaw) {
  HostDouble host;
  TDisplayForm form(host);
  ASSERT_FALSE(form.isVisible());
  // One row for two voters: the second does not fit. The report has to arrive from
  // RepaintVoteTable itself, so it is checked before anything asks for the picture and thereby
  // forces a paint.
  form.VoteTable.NumberOfRows = 1;
  const std::vector<VoteTableRow> rows = {FormVoter(1, 0), FormVoter(2, 3)};
  std::vector<bool> reports;
  form.OnVoteTableOverflow = [&](bool o) { reports.push_back(o); };
  form.RepaintVoteTable(rows);
  EXPECT_EQ(reports, (std::vector<bool>{true}));

  // With no listener left the hidden table is free to wait. Two rows now hold both voters.
  form.OnVoteTableOverflow = nullptr;
  form.VoteTable.NumberOfRows = 2;
  form.VoteTable.VoteResultIndicatorStyle = 2;
  form.VoteTable.VoteResultOffFillColor = 0x111111;
  form.RepaintVoteTable(rows);
  // Copies of what the repaint saw, taken before the colour changes. The expected picture is
  // painted from these, independently of the form.
  const votetableproperty atRepaint = form.VoteTable;
  const VoteColors colours = form.VoteResultColors();
  form.VoteTable.VoteResultOffFillColor = 0x222222;
  // Asking for the image makes a waiting paint run, now that the live setting is already 0x222222.
  // Both pictures are brought to one format because QImage equality also depends on the format.
  const QImage shown = form.VoteResultTablePaintBox().Image().convertToFormat(QImage::Format_RGB32);
  const QImage expected = test::PaintImage(
      shown.width(), shown.height(),
      [&](Canvas& canvas) {
        PaintVoteResultTable(canvas, shown.width(), shown.height(), atRepaint, rows,
                             VoteTablePaint{false, host.closed, colours});
      },
      0xFFFFFF);
  EXPECT_TRUE(shown == expected.convertToFormat(QImage::Format_RGB32));
  // Equal pictures could both be blank or both be wrong. This pixel lies in the indicator at the
  // right edge, a quarter down and so halfway through the first of two rows, and must have the
  // colour set before the repaint.
  EXPECT_EQ(test::PixelAt(shown, shown.width() - 5, shown.height() / 4), 0x111111u);
}

TEST(TDisplayFormTest, ProgressRedrawsChangedRowsIntoTheTableAndLightsTheSeats) {
  HostDouble host;
  TDisplayForm form(host);
  form.VoteTable.NumberOfRows = 2;
  form.VoteTable.VoteResultIndicatorStyle = 2;
  form.VoteTable.VoteResultOffFillColor = 0x111111;
  // Starts as true so that the later check for false also proves that the callback was called.
  bool overflow = true;
  form.OnVoteTableOverflow = [&](bool o) { overflow = o; };
  form.SelectVoteResultView(0);
  form.show();
  QApplication::processEvents();
  form.RepaintVoteTable({FormVoter(1, 0), FormVoter(2, 0)});
  EXPECT_FALSE(overflow);
  const QImage before = form.VoteResultTablePaintBox().Image().copy();
  // With two rows, h / 4 is the middle of the first and 3 * h / 4 the middle of the second; w - 5
  // falls inside the result indicator at the right edge.
  const int w = before.width(), h = before.height();
  EXPECT_EQ(test::PixelAt(before, w - 5, h / 4), 0x111111u);
  // Seat 2 voted yes: only its cell changes.
  const auto drawn = form.ShowVoteProgress({FormVoter(1, 0), FormVoter(2, 3, true)});
  // These are zero-based positions in the rows passed in, not seat numbers: seat 2 is at index 1.
  // Seat 1 is left out because its updated flag is false.
  EXPECT_EQ(drawn, (std::vector<std::size_t>{1}));
  const QImage after = form.VoteResultTablePaintBox().Image();
  EXPECT_EQ(test::PixelAt(after, w - 5, h / 4), 0x111111u);
  EXPECT_EQ(test::PixelAt(after, w - 5, 3 * h / 4), 0x00FF00u);

  // The seating picture: loaded, centred, lit by the same report.
  SeatMap map;
  // Seat 2 is the one symbol on the picture, while the report below also names seat 1. A voter
  // without a symbol must do no harm.
  map.emplace(2, FormSymbol(0));
  form.Seating().SetBackground(0xFFFFFF, {});
  form.Seating().SetSymbols(std::move(map));
  form.SelectVoteResultView(4);
  // The picture box needs its final size before the centring, which works from the box's width.
  QApplication::processEvents();
  form.CenterSeatingPicture();
  form.ShowVoteProgress({FormVoter(1, 0), FormVoter(2, 3, true)});
  const GEVrsSeat& seat = form.Seating().Symbols().at(2);
  EXPECT_TRUE(seat.IsObjectOn(1));
  const QImage picture = form.VoteResultSeatingPaintBox().Image();
  // Five pixels in from the corner is the inside of an object 10 pixels wide, clear of its edges.
  EXPECT_EQ(test::PixelAt(picture, static_cast<int>(seat.GetXPos(1)) + 5, static_cast<int>(seat.GetYPos(1)) + 5),
            0x00FF00u);
  // Anchors 0..30 centred in the box.
  EXPECT_EQ(static_cast<int>(seat.GetXPos(0)), (picture.width() - 30) / 2);
}

// Opens a settings registry on a file in a temporary folder and closes it afterwards. Forms are
// locals of the test bodies, so they are destroyed before TearDown runs and can still store their
// settings on the way out. A registry that fails to open ends the test in SetUp.
class TDisplayFormSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = test::MakeTempFolder("display-form") / "QVControl.reg";
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
  }
  void TearDown() override { CloseSettingsRegistry(); }
  std::filesystem::path file_;
};

// The first argument of the Apply methods chooses between preview (true), which changes the window
// alone, and apply (false), which stores as well. The Get methods read the state of the window, so
// they return the previewed record even though the file still holds the old one.
TEST_F(TDisplayFormSettingsTest, PreviewLeavesTheFileApplyStoresAndGetReturnsTheRecord) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(618, 410);
  form.show();
  QApplication::processEvents();
  form.LoadAndApplySettings();
  EXPECT_EQ(form.HeaderHeight(), 65);
  EXPECT_EQ(form.FooterHeight(), 32);
  EXPECT_EQ(form.GetVoteHeaderProperty(), voteheaderproperty{});

  // Read after LoadAndApplySettings, so that defaults written by the start are already in the file
  // and a later difference can come from the previews alone.
  const std::string before = test::ReadFileText(file_);
  conferenceproperty c = form.GetConferenceProperty();
  c.HeaderFontName = "Liberation Serif";
  c.HeaderBackgroundHeight = 80;
  c.FooterContentsFontSize = -17;
  c.HeaderFontIsBold = false;
  voteheaderproperty h;
  h.YesColor = 0x123456;
  h.Table.NumberOfColumns = 4;
  welcomeproperty w;
  w.GoodbuyImage = "/srv/bye.bmp";
  votetimeproperty t;
  t.FontColor = 0x00AA00;
  votesummaryproperty s;
  s.FontIsBold = false;
  form.ApplyConferenceProperty(true, c);
  form.ApplyVoteHeaderProperty(true, h);
  form.ApplyWelcomeProperty(true, w);
  form.ApplyVoteTimeProperty(true, t);
  form.ApplyVoteSummaryProperty(true, s);
  // Five previews have run by now. The whole text is compared, so a single stray value written by
  // one of them would show.
  EXPECT_EQ(test::ReadFileText(file_), before);
  EXPECT_EQ(form.GetConferenceProperty(), c);
  EXPECT_EQ(form.GetVoteHeaderProperty(), h);
  EXPECT_EQ(form.VoteTable.NumberOfColumns, 4);
  EXPECT_EQ(form.GetWelcomeProperty(), w);
  EXPECT_EQ(form.WelcomeCopies.GoodbuyImage, "/srv/bye.bmp");
  EXPECT_EQ(form.GetVoteTimeProperty(), t);
  EXPECT_EQ(form.GetVoteSummaryProperty(), s);

  form.ApplyConferenceProperty(false, c);
  form.ApplyVoteHeaderProperty(false, h);
  // Read from the registry and not from the form, which proves that the record was stored and
  // survives being written and read.
  EXPECT_EQ(ReadConferenceProperty(), c);
  EXPECT_EQ(ReadVoteHeaderProperty(), h);

  // A bevel code out of range leaves the bevel as it was.
  c.HeaderBackgroundBevel = 1;
  form.ApplyConferenceProperty(true, c);
  c.HeaderBackgroundBevel = 3;
  form.ApplyConferenceProperty(true, c);
  EXPECT_EQ(form.GetConferenceProperty().HeaderBackgroundBevel, 1);
}

TEST_F(TDisplayFormSettingsTest, ListsOffAndOnAgainRestoreTheStoredFooterHeight) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(618, 410);
  form.show();
  QApplication::processEvents();
  form.LoadAndApplySettings();
  conferenceproperty c = form.GetConferenceProperty();
  // 50 differs from the 32 of a first start, so the last checks can tell a restored height from a
  // default one.
  c.FooterBackgroundHeight = 50;
  form.ApplyConferenceProperty(false, c);
  EXPECT_EQ(form.FooterHeight(), 50);

  c = form.GetConferenceProperty();
  c.ListsAreEnabled = false;
  form.ApplyConferenceProperty(false, c);
  EXPECT_FALSE(form.ListsShown());
  // With a window of 410 and a header of 65 the footer takes about 345 pixels. Comparing with 200
  // is enough to tell filling from the stored 50.
  EXPECT_GT(form.FooterHeight(), 200);  // fills the page below the header

  // The editor starts from what is shown: the filling height comes back in
  // the record, and the stored height wins when the lists return.
  c = form.GetConferenceProperty();
  c.ListsAreEnabled = true;
  // The record passed here carries the filling height of the footer, not 50. If it were taken at
  // its word, the lists would return with no room and the operator's height would be lost.
  form.ApplyConferenceProperty(false, c);
  EXPECT_TRUE(form.ListsShown());
  EXPECT_EQ(form.FooterHeight(), 50);
  EXPECT_EQ(StoredFooterHeight(), 50);
}

TEST_F(TDisplayFormSettingsTest, GeometryComesBackAndHidingTellsTheMainWindowUnlessItCloses) {
  HostDouble host;
  {
    TDisplayForm form(host);  // first start: the design size, written as defaults
    EXPECT_EQ(ReadRegistryInteger("DisplayFormWidth", 0), 618);
    EXPECT_EQ(ReadRegistryInteger("DisplaySLPFooterBackgroundHeight", 0), 32);
    form.show();
    form.resize(700, 500);
    form.move(40, 30);
    QApplication::processEvents();
    form.hide();
    EXPECT_EQ(host.hidden, 1);
    // The same hide, now with the main window closing: the count must stay at 1.
    host.closing = true;
    form.show();
    form.hide();
    EXPECT_EQ(host.hidden, 1);
    form.show();
    // Closing is reported separately from hiding, and it is reported even while the main window
    // closes.
    form.close();
    EXPECT_EQ(host.closedWindow, 1);
  }
  EXPECT_EQ(ReadRegistryInteger("DisplayFormWidth", 0), 700);
  EXPECT_EQ(ReadRegistryInteger("DisplayFormHeight", 0), 500);
  // A new form takes its size from the registry, without being told to.
  TDisplayForm again(host);
  EXPECT_EQ(again.size(), QSize(700, 500));
  // A hand-edited size below the minimum is raised to it.
  OpenedSettingsRegistry().WriteInteger("DisplayFormWidth", 10);
  again.RestoreGeometry();
  EXPECT_EQ(again.width(), 550);
}

// ---- Components, layout, label writes, vote mode ----

QString CaptionOf(TDisplayForm& form, const char* name) {
  auto* label = form.findChild<TScLabelWidget*>(QString::fromLatin1(name));
  if (!label) return QStringLiteral("<missing>");
  return label->Get("caption").text;
}

TEST(TDisplayFormTest, ComponentsCarryTheirNamesAndTheStringTablesCaptions) {
  HostDouble host;
  TDisplayForm form(host);
  EXPECT_EQ(form.windowTitle(), "Vandrel Conference System");
  // Captions are compared exactly, trailing spaces included. Counters and vote weights start as
  // "0", while names, times and the total start empty.
  const std::pair<const char*, const char*> captions[] = {{"MatterLabelCaption", "Matter: "},
                                                          {"QueueHeaderLabel1", "Speaker list:"},
                                                          {"QueueHeaderLabel2", "Reply list:"},
                                                          {"NowSpeaksLabel", "Now speaking:"},
                                                          {"VoteHeaderLabel5", "Matter: "},
                                                          {"VoteHeaderLabel6", "Time: "},
                                                          {"YesVoteHeaderLabel", "Yes: "},
                                                          {"AbstainVoteHeaderLabel", "Abstain: "},
                                                          {"NoVoteHeaderLabel", "No: "},
                                                          {"VoteShowTimeCaptionLabel", "Time to vote:"},
                                                          {"TotalVoteWeightLabelHeader", "Total vote weight: "},
                                                          {"SummaryYesVoteCaption", "Yes:"},
                                                          {"SummaryNoVoteCaption", "No:"},
                                                          {"SummaryAbstainVoteCaption", "Abstain:"},
                                                          {"SummaryAbsentVoteCaption", "Absent:"},
                                                          {"MatterLabel", ""},
                                                          {"CurrentSpeakersLabel", ""},
                                                          {"CurrentSpeakerChannelOneScLabel", ""},
                                                          {"CurrentSpeakerPlatformScLabel", ""},
                                                          {"CurrentOrganisationChannelTwoScLabel", ""},
                                                          {"CurrentSpeakerTimeChannelThreeScLabel", ""},
                                                          {"NumberOfSpeakersInQueueLabel", "0"},
                                                          {"NumberOfReplicatesLabel", "0"},
                                                          {"VoteHeaderVoteMatterLabel", ""},
                                                          {"VoteTimeLeftLabel", ""},
                                                          {"VoteHeaderYesVoteDescription", ""},
                                                          {"VoteHeaderNoVoteDescription", ""},
                                                          {"VoteHeaderYesVoteWeightLabel", "0"},
                                                          {"VoteHeaderAbstainVoteWeightLabel", "0"},
                                                          {"VoteHeaderNoVoteWeightLabel", "0"},
                                                          {"TotalVoteWeightLabel", ""},
                                                          {"VoteShowTimeTimeLabel", ""},
                                                          {"WelcomeLabel", ""},
                                                          {"SummaryYesVoteResult", "0"},
                                                          {"SummaryAbsentVoteResult", "0"}};
  for (const auto& [name, caption] : captions) EXPECT_EQ(CaptionOf(form, name), QString::fromUtf8(caption)) << name;
  for (const char* name :
       {"SpeakerQueueHeaderPanel", "SpeakerQueueListPanel", "SpeakerQueueFooterPanel", "VoteResultHeaderPanel1",
        "VoteResultHeaderPanel2", "BarGraphVotePanel", "ShowVoteTimePanel", "WelcomePanel", "SummaryVoteResultPanel"})
    EXPECT_NE(form.findChild<TScPanel*>(QString::fromLatin1(name)), nullptr) << name;
  for (const char* name : {"YesVoteScMeter", "AbstainVoteScMeter", "NoVoteScMeter"}) {
    auto* meter = form.findChild<TScMeterWidget*>(QString::fromLatin1(name));
    // ASSERT and not EXPECT: the lines below dereference the pointer.
    ASSERT_NE(meter, nullptr) << name;
    EXPECT_EQ(meter->State().Direction(), dirUp);
    EXPECT_EQ(meter->State().Max(), 101);
    EXPECT_FALSE(meter->State().ShowPercent());
  }
  for (const char* name :
       {"DisplayNotebook", "VoteNotebook", "VoteResultTablePaintBox", "VoteResultSeatingPaintBox", "GreetingsImage"})
    EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  // The roll call writes its lines to the welcome label.
  EXPECT_EQ(&form.WelcomeLabel(), form.findChild<TScLabelWidget*>("WelcomeLabel"));

  for (const char* name : {"SpeakerListTable", "ReplyListTable"}) {
    auto* grid = form.findChild<TScDBGridWidget*>(QString::fromLatin1(name));
    ASSERT_NE(grid, nullptr) << name;
    std::vector<QString> titles;
    // The titles are collected first and compared as one list, so that their order and number are
    // checked too.
    for (const TScGridColumn& column : grid->State().Columns()) titles.push_back(column.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Seat", "Name", "Organisation", "Function"})) << name;
    EXPECT_TRUE(grid->State().ReadOnly);
  }
  // A column without a title in the string table gets this text, which is visible on the window,
  // and not an empty heading.
  EXPECT_EQ(DisplayGridColumnTitle("Region"), "No string definition!");
}

// Builds real speaker and reply tables in a temporary folder and connects them to the grids
// through data sources. The order of declaration matters: form goes last, so it is destroyed
// before the sources, and these before the tables they point to.
TEST(TDisplayFormTest, TheListGridsShowTheSpeakerAndReplyListsUnderTheirTitles) {
  const std::filesystem::path folder = test::MakeTempFolder("lists");
  for (const TableDef& def : tables::WorkTables())
    if (def.fileName == "SpeakerList.db" || def.fileName == "ReplyList.db") CreateTableFile(folder, def);
  TableSession session;
  Table speakers(session), replies(session);
  for (auto [table, file] : {std::pair{&speakers, "SpeakerList.db"}, std::pair{&replies, "ReplyList.db"}}) {
    table->SetDatabaseName(folder);
    table->SetTableName(file);
    table->Open();
  }
  // Field values are set between Append, which starts a new record, and Post, which writes it.
  // SeatNumber is passed as text, unlike the order number.
  auto add = [](Table& table, int order, const char* seat, const char* name) {
    table.Append();
    table.SetFieldValue("EntryOrderNumber", order);
    table.SetFieldValue("SeatNumber", seat);
    table.SetFieldValue("DelegateName", name);
    table.SetFieldValue("DelegateOrganisation", "Council");
    table.SetFieldValue("DelegateFunction", "Member");
    table.Post();
  };
  add(speakers, 1, "12", "Anna Berg");
  add(speakers, 2, "7", "Jon Lund");
  add(replies, 1, "3", "Eva Holm");
  DataSource speakerSource(&speakers), replySource(&replies);

  HostDouble host;
  TDisplayForm form(host);
  form.SetListSources(&speakerSource, &replySource);
  const TScDBGrid& grid = form.SpeakerListTable().State();
  // CellText takes row, then column, both from zero: (1, 1) is the name in the second record, (1,
  // 3) its function.
  EXPECT_EQ(grid.CellText(0, 0), "12");
  EXPECT_EQ(grid.CellText(1, 1), "Jon Lund");
  EXPECT_EQ(grid.CellText(1, 3), "Member");
  EXPECT_EQ(grid.Columns()[2].title, "Organisation");
  EXPECT_EQ(form.ReplyListTable().State().CellText(0, 1), "Eva Holm");
  // Null sources are accepted, and the grids are detached while sources and tables still exist.
  form.SetListSources(nullptr, nullptr);
}

TEST(TDisplayFormTest, CreationResetsTheConferenceAndShowsByTheMainWindowsSettings) {
  struct Case {
    bool shown, onlyDuringVote, visible;
  };
  // The window opens by itself when it was shown before and is not reserved for votes: shown and
  // not onlyDuringVote. The form is never shown by the test, so visibility comes from the
  // constructor alone.
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    HostDouble host;
    host.shown = c.shown;
    host.onlyDuringVote = c.onlyDuringVote;
    // The reset may write to the display, so the global pointer has to be set before the
    // constructor asks for it. The lambda captures the host by reference, which lives as long as
    // this round of the loop.
    host.resetCheck = [&host] { return DisplayForm != nullptr; };
    TDisplayForm form(host);
    EXPECT_EQ(host.resets, 1);
    EXPECT_TRUE(host.displayKnownAtReset);
    EXPECT_EQ(form.isVisible(), c.visible) << c.shown << c.onlyDuringVote;
    EXPECT_EQ(form.CurrentPage(), kWelcomePage);
  }
}

TEST_F(TDisplayFormSettingsTest, PagesAreLaidOutByTheirRulesAndFollowAResize) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(800, 600);
  form.show();
  QApplication::processEvents();
  // A first start: grey header and footer, white lists, 65 and 32 pixels.
  EXPECT_EQ(form.SpeakerQueueHeaderPanel().State().Color(), clBtnFace);
  EXPECT_EQ(form.SpeakerQueueFooterPanel().State().Color(), clBtnFace);
  EXPECT_EQ(form.SpeakerListTable().State().NormalColor(), clWhite);
  EXPECT_EQ(form.SpeakerQueueHeaderPanel().geometry(), QRect(0, 0, 800, 65));
  EXPECT_EQ(form.SpeakerQueueFooterPanel().geometry(), QRect(0, 568, 800, 32));
  // The list panel takes what is left: 600 - 65 - 32 = 503. The two grids then split its width,
  // 400 each.
  EXPECT_EQ(form.SpeakerQueueListPanel().geometry(), QRect(0, 65, 800, 503));
  EXPECT_EQ(form.SpeakerListTable().geometry(), QRect(0, 0, 400, 503));
  EXPECT_EQ(form.ReplyListTable().geometry(), QRect(400, 0, 400, 503));
  // The seat column keeps 35 pixels and the other three share the rest evenly. The widths in these
  // tests agree with (width - 60) / 3: 113 for 400, 146 for 500 and 180 for 600, rounded down.
  EXPECT_EQ(form.SpeakerListTable().State().ColumnWidths(), (std::vector<int>{35, 113, 113, 113}));
  // The header's two lines share its height by their label heights.
  const int h1 = form.MatterLabelCaption().height(), h2 = form.QueueHeaderLabel1().height();
  const int m = 65 * h1 / (h1 + h2);
  EXPECT_EQ(form.MatterLabel().y(), (m - h1) / 2);
  // QRect::right() is the last pixel inside, so + 1 gives the true edge; the 4 is the gap between
  // caption and text.
  EXPECT_EQ(form.MatterLabel().x(), form.MatterLabelCaption().geometry().right() + 1 + 4);
  // 408 is the left edge of the reply grid, 400, plus 8: the reply caption stands over its own
  // list.
  EXPECT_EQ(form.QueueHeaderLabel2().pos(), QPoint(408, m + (65 - m - h2) / 2));
  EXPECT_EQ(form.NumberOfReplicatesLabel().x(), 408 + form.QueueHeaderLabel2().width() + 16);

  EXPECT_EQ(form.GreetingsImage().geometry(), QRect(0, 0, 800, 420));
  // The picture takes 0.7 of the height, 420. The label starts 15 below it and ends 15 above the
  // bottom, 600 - 435 - 15 = 150, with a twentieth of the width free on either side.
  EXPECT_EQ(form.WelcomeLabel().geometry(), QRect(40, 435, 720, 150));
  EXPECT_EQ(form.VoteResultHeaderPanel1().geometry(), QRect(0, 0, 800, 38));
  EXPECT_EQ(form.VoteResultHeaderPanel2().geometry(), QRect(0, 38, 800, 58));
  // The two header panels take 38 + 58 = 96 of the 600 pixels.
  EXPECT_EQ(form.VoteResultTablePaintBox().size(), QSize(800, 504));
  EXPECT_EQ(form.YesVoteScMeter().geometry(), QRect(80, 50, 80, 352));
  EXPECT_EQ(form.AbstainVoteScMeter().geometry(), QRect(360, 50, 80, 352));
  EXPECT_EQ(form.NoVoteHeaderLabel().x(), 800 * 74 / 100);
  EXPECT_EQ(form.VoteHeaderNoVoteDescription().geometry().right() + 1, 790);
  EXPECT_EQ(form.SummaryCaption(0).pos(), QPoint(115, 120));
  EXPECT_EQ(form.SummaryCaption(1).pos(), QPoint(115, 219));
  // The four results stand in one column, 32 pixels right of the widest caption, so the expected x
  // needs the largest width of the four. Lines are 99 pixels apart.
  int widest = 0;
  for (int i = 0; i < 4; ++i) widest = std::max(widest, form.SummaryCaption(i).width());
  EXPECT_EQ(form.SummaryResult(3).pos(), QPoint(115 + widest + 32, 120 + 3 * 99));

  form.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(form.SpeakerQueueFooterPanel().geometry(), QRect(0, 668, 1000, 32));
  // 0.7 x 700 in floating point truncates to 489.
  EXPECT_EQ(form.WelcomeLabel().geometry(), QRect(50, 504, 900, 181));
  EXPECT_EQ(form.SpeakerListTable().State().ColumnWidths(), (std::vector<int>{35, 146, 146, 146}));
  // A page not shown is laid out as well.
  EXPECT_EQ(form.CurrentPage(), kWelcomePage);
  EXPECT_EQ(form.SpeakerQueueListPanel().height(), 700 - 65 - 32);
  // The picture is written for a person to look at; nothing compares it.
  QImage shot = form.grab().toImage();
  shot.save(QString::fromStdString((test::MakeTempFolder("display-shot") / "welcome.png").string()));
}

// The reply count depends on the reply function alone, which must be 0. The grid needs that and
// the host's ShowReplyList as well, so function 0 without the list shows a count and no grid.
TEST(TDisplayFormTest, ReplyCountAndGridShowOnlyForTheReplyList) {
  struct Case {
    int function;
    bool showList, countShown, gridShown;
  };
  for (const Case& c : {Case{0, true, true, true}, Case{0, false, true, false}, Case{1, true, false, false},
                        Case{2, true, false, false}}) {
    HostDouble host;
    host.replyFunction = c.function;
    host.showReplyList = c.showList;
    TDisplayForm form(host);
    form.resize(600, 400);
    // Qt holds back the resize event of a hidden window until it is shown, so the layout is asked
    // for directly. FormShow is likewise called by hand to run the show logic without a visible
    // window.
    form.RelayoutPages();
    form.FormShow();
    // isHidden tells whether the label itself was hidden. isVisible would be false for both
    // outcomes here, because the window around it is not shown.
    EXPECT_EQ(!form.QueueHeaderLabel2().isHidden(), c.countShown) << c.function << c.showList;
    EXPECT_EQ(!form.NumberOfReplicatesLabel().isHidden(), c.countShown) << c.function << c.showList;
    EXPECT_EQ(!form.ReplyListTable().isHidden(), c.gridShown) << c.function << c.showList;
    // Without the reply grid the speaker grid takes the whole width.
    EXPECT_EQ(form.SpeakerListTable().width(), c.gridShown ? 300 : 600);
    if (!c.gridShown) {
      EXPECT_EQ(form.SpeakerListTable().State().ColumnWidths(), (std::vector<int>{35, 180, 180, 180}));
    }
  }
}

TEST_F(TDisplayFormSettingsTest, StoredColumnWidthsServeWhenNotAutomaticAndAResizeStoresThem) {
  HostDouble host;
  // Without the reply list the speaker grid has the full width and its columns are the ones under
  // test.
  host.replyFunction = 1;
  TDisplayForm form(host);
  // The automatic widths the creation laid out were stored; the operator's
  // from an earlier run replace them.
  EXPECT_EQ(ReadRegistryInteger("DisplaySLColumnWidth_0", 0), 35);
  const int stored[4] = {40, 77, 60, 55};
  for (int n = 0; n < 4; ++n)
    OpenedSettingsRegistry().WriteInteger("DisplaySLColumnWidth_" + std::to_string(n), stored[n]);
  // Applied as a preview, yet the widths come from the registry: the record holds just the switch,
  // not the widths themselves. Switching the automatic widths off is therefore what brings the
  // four stored numbers in.
  conferenceproperty c = form.GetConferenceProperty();
  c.AutomaticColumnWidth = false;
  form.ApplyConferenceProperty(true, c);
  EXPECT_EQ(form.SpeakerListTable().State().ColumnWidths(), (std::vector<int>{40, 77, 60, 55}));
  form.show();
  QApplication::processEvents();
  // The operator widens a column; the next resize keeps it.
  form.SpeakerListTable().State().SetColumnWidth(2, 91);
  form.resize(700, 450);
  QApplication::processEvents();
  EXPECT_EQ(ReadRegistryInteger("DisplaySLColumnWidth_2", 0), 91);
  EXPECT_EQ(ReadRegistryInteger("DisplaySLColumnWidth_1", 0), 77);
  EXPECT_EQ(form.SpeakerListTable().State().ColumnWidths(), (std::vector<int>{40, 77, 91, 55}));
  EXPECT_FALSE(form.GetConferenceProperty().AutomaticColumnWidth);
}

// Runs without an open settings registry, with previews alone. The colours and font sizes within
// the conference record differ from one another, so a value that reaches the wrong control shows
// in the checks.
TEST(TDisplayFormTest, ApplySetsTheControlsAndGetReadsThemBack) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(700, 500);
  conferenceproperty c;
  c.HeaderBackgroundColor = 0x102030;
  c.HeaderFontColor = 0x0000AA;
  c.HeaderFontName = "Liberation Serif";
  c.HeaderFontIsBold = false;
  c.HeaderMatterFontSize = -25;
  c.HeaderListFontSize = -15;
  c.HeaderBackgroundBevel = 1;
  c.HeaderBackgroundHeight = 90;
  c.ListBackgroundColor = 0xEEEEEE;
  c.ListFontColor = 0x123123;
  c.ListFontName = "Liberation Mono";
  c.ListFontIsBold = false;
  c.ListFontSize = -14;
  c.FixedListFontSize = -12;
  c.FixedRowColumnBackgroundColor = 0x00FFFF;
  c.FixedRowColumnFontColor = 0x777777;
  c.FixedRowColumnFontName = "Liberation Serif";
  c.FixedRowColumnFontIsBold = false;
  c.FooterBackgroundColor = 0x405060;
  c.FooterFontColor = 0xAA0000;
  c.FooterFontName = "Liberation Sans";
  c.FooterFontIsBold = false;
  c.FooterCaptionFontSize = -17;
  c.FooterContentsFontSize = -19;
  c.FooterBackgroundBevel = 2;
  c.FooterBackgroundHeight = 70;
  // 0.25 and 0.75 are exact in binary floating point, so comparing whole records does not depend
  // on rounding.
  c.FooterOneChannel_AreaHeightPercentage = 0.25f;
  c.FooterSpeakerGroupTime_AreaSharingPercentage = 0.75f;
  c.FooterShowSpeakerMode = 3;
  c.FooterShowSpeakerCountersWithOrganisation = false;
  form.ApplyConferenceProperty(true, c);
  EXPECT_EQ(form.GetConferenceProperty(), c);
  // The round trip above would also pass if Apply and Get mixed up the same two controls. These
  // lines therefore look at the controls themselves.
  EXPECT_EQ(form.SpeakerQueueHeaderPanel().State().Color(), 0x102030u);
  // Bevel code 1 gives a raised outer border and code 2, used for the footer, gives none.
  EXPECT_EQ(form.SpeakerQueueHeaderPanel().State().BorderOuter(), fsRaised);
  EXPECT_EQ(form.SpeakerQueueFooterPanel().State().BorderOuter(), fsNone);
  EXPECT_EQ(form.SpeakerQueueHeaderPanel().height(), 90);
  EXPECT_EQ(form.MatterLabel().Label().GetFont().height, -25);
  EXPECT_EQ(form.NumberOfReplicatesLabel().Label().GetFont().height, -15);
  EXPECT_EQ(form.NumberOfReplicatesLabel().Label().GetFont().color, 0x0000AAu);
  EXPECT_EQ(form.ReplyListTable().State().GridFont.name, "Liberation Mono");
  EXPECT_EQ(form.ReplyListTable().State().NormalColor(), 0xEEEEEEu);
  EXPECT_EQ(form.ReplyListTable().State().FixedColor, 0x00FFFFu);
  EXPECT_EQ(form.CurrentSpeakerTimeLabel(3).Label().GetFont().color, 0xAA0000u);
  EXPECT_EQ(form.CurrentSpeakersLabel().Label().GetFont().height, -19);

  // Header and footer switched off: hidden, and read back as off.
  c.HeaderIsEnabled = false;
  c.FooterIsEnabled = false;
  form.ApplyConferenceProperty(true, c);
  EXPECT_TRUE(form.SpeakerQueueHeaderPanel().isHidden());
  EXPECT_TRUE(form.SpeakerQueueFooterPanel().isHidden());
  EXPECT_EQ(form.SpeakerQueueListPanel().geometry(), QRect(0, 0, 700, 500));
  EXPECT_EQ(form.GetConferenceProperty(), c);

  voteheaderproperty h;
  h.OverHeaderBackgroundColor = 0x010203;
  h.OverHeaderFontColor = 0x040506;
  h.OverHeaderFontName = "Liberation Serif";
  h.UnderHeaderBackgroundColor = 0x070809;
  h.UnderHeaderFontColor = 0x0A0B0C;
  h.UnderHeaderFontIsBold = false;
  h.YesColor = 0x00AA00;
  h.NoColor = 0x0000AA;
  h.AbstainColor = 0x00AAAA;
  h.YesBarGraphBackgroundColor = 0x111111;
  h.NoBarGraphBackgroundColor = 0x222222;
  h.AbstainBarGraphBackgroundColor = 0x333333;
  h.VoteWeightBackgroundColor = 0x444444;
  h.VoteWeightFontColor = 0x555555;
  h.VoteWeightFontIsBold = false;
  h.Table.NumberOfRows = 7;
  form.ApplyVoteHeaderProperty(true, h);
  EXPECT_EQ(form.GetVoteHeaderProperty(), h);
  EXPECT_EQ(form.YesVoteScMeter().State().BarColor(), 0x00AA00u);
  // The yes, no and abstain colours reach three places: the meter bars, the vote captions and the
  // colours of the result table. The weight beside a caption keeps the header's font colour
  // instead, as the 0x0A0B0C below shows.
  EXPECT_EQ(form.NoVoteHeaderLabel().Label().GetFont().color, 0x0000AAu);
  EXPECT_EQ(form.VoteHeaderNoVoteWeightLabel().Label().GetFont().color, 0x0A0B0Cu);
  EXPECT_EQ(form.VoteTimeLeftLabel().Label().GetFont().name, "Liberation Serif");
  EXPECT_EQ(form.VoteResultColors().Abstain, 0x00AAAAu);
  EXPECT_EQ(form.VoteTable.NumberOfRows, 7);

  votetimeproperty t{0x0F0F0F, 0x00AA00, "Liberation Sans", false};
  form.ApplyVoteTimeProperty(true, t);
  EXPECT_EQ(form.GetVoteTimeProperty(), t);
  EXPECT_EQ(form.VoteShowTimeTimeLabel().Label().GetFont().height, -43);  // the size is the form's own
  welcomeproperty w;
  w.WelcomeImage = "/srv/hello.bmp";
  w.BackgroundColor = 0x00FF00;
  w.RollCallFontColor = 0x0000FF;
  w.RollCallFontName = "Liberation Serif";
  form.ApplyWelcomeProperty(true, w);
  EXPECT_EQ(form.GetWelcomeProperty(), w);
  EXPECT_EQ(form.WelcomeLabel().Label().GetFont().name, "Liberation Serif");
  votesummaryproperty s{0xABCDEF, 0x0000FF, "Liberation Mono", false};
  form.ApplyVoteSummaryProperty(true, s);
  EXPECT_EQ(form.GetVoteSummaryProperty(), s);
  EXPECT_EQ(form.SummaryResult(3).Label().GetFont().name, "Liberation Mono");
}

// The footer of 600 x 200 in a speaker-block mode, the speakers named.
struct FooterRig {
  HostDouble host;
  std::unique_ptr<TDisplayForm> form;
  FooterRig(int mode, float sharing, std::vector<int> speaking, int maxShown) {
    host.speaking = std::move(speaking);
    host.maxShown = maxShown;
    form = std::make_unique<TDisplayForm>(host);
    form->resize(600, 500);
    conferenceproperty c = form->GetConferenceProperty();
    c.FooterShowSpeakerMode = mode;
    c.FooterBackgroundHeight = 200;
    c.FooterSpeakerGroupTime_AreaSharingPercentage = sharing;
    form->ApplyConferenceProperty(true, c);
    const char* names[4] = {"Anna Berg", "Jon Lund", "Eva Holm", "Chair"};
    for (int channel : host.speaking) {
      // Captions are written straight into the labels, so nothing has laid out the footer for
      // their new sizes. That is why the constructor ends with a call to
      // SpeakerQueueFooterPanelResize.
      form->CurrentSpeakerLabel(channel).Label().SetCaption(names[channel]);
      form->CurrentOrganisationLabel(channel).Label().SetCaption("Council");
      form->CurrentSpeakerTimeLabel(channel).Label().SetCaption("00:01:05");
    }
    form->SpeakerQueueFooterPanelResize();
  }
  TScLabelWidget& Name(int c) { return form->CurrentSpeakerLabel(c); }
  TScLabelWidget& Time(int c) { return form->CurrentSpeakerTimeLabel(c); }
};

TEST(TDisplayFormTest, FooterShowsTheSpeakersOnOneLineOrInBlocks) {
  {
    // Mode 0 puts the speakers in one shared label after the caption and hides the four separate
    // names.
    FooterRig rig(0, 0.5f, {0, 1}, 4);
    TDisplayForm& form = *rig.form;
    EXPECT_FALSE(form.CurrentSpeakersLabel().isHidden());
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(rig.Name(c).isHidden());
    EXPECT_EQ(form.NowSpeaksLabel().y(), 30);
    const int left = form.NowSpeaksLabel().geometry().right() + 1 + 8;
    EXPECT_EQ(form.CurrentSpeakersLabel().x(), left);
    // The line fills the rest of the footer: it starts 8 pixels after the caption and stops 16
    // before the right edge.
    EXPECT_EQ(form.CurrentSpeakersLabel().width(), 600 - left - 16);
  }
  {
    // Two speakers, mode 2: stacked, each centred; names over times.
    FooterRig rig(2, 0.5f, {1, 0}, 4);
    EXPECT_TRUE(rig.form->CurrentSpeakersLabel().isHidden());
    EXPECT_EQ(rig.form->NowSpeaksLabel().y(), 5);
    // The widest name or time sets the width of the column, and both names begin at its left edge.
    // With w at 100, for example, that would be x = 250.
    const int w = std::max({rig.Name(0).width(), rig.Name(1).width(), rig.Time(0).width(), rig.Time(1).width()});
    EXPECT_EQ(rig.Name(0).x(), (600 - w) / 2);
    EXPECT_EQ(rig.Name(1).x(), (600 - w) / 2);
    EXPECT_LT(rig.Name(0).y(), rig.Name(1).y());  // channel one's block first
    EXPECT_LT(rig.Name(0).y(), rig.Time(0).y());
    EXPECT_FALSE(rig.Name(0).isHidden());
    EXPECT_FALSE(rig.form->CurrentOrganisationLabel(0).isHidden());
    EXPECT_TRUE(rig.Name(2).isHidden());
  }
  {
    FooterRig rig(2, 0.4f, {0, 1}, 4);
    EXPECT_LT(rig.Time(0).y(), rig.Name(0).y());  // time above the name below a share of 0.5
  }
  {
    // Channels one, three and the platform: one over three on the left, the
    // platform on the right.
    FooterRig rig(1, 0.5f, {0, 2, 3}, 4);
    // 300 is half of the footer's 600 pixels, the border between the two columns.
    EXPECT_LT(rig.Name(0).x(), 300);
    EXPECT_LT(rig.Name(2).x(), 300);
    EXPECT_LT(rig.Name(0).y(), rig.Name(2).y());
    EXPECT_GE(rig.Name(3).x(), 300);
    EXPECT_EQ(rig.Name(3).y(), rig.Name(0).y());
  }
  {
    // At most none shown still shows the one who speaks.
    FooterRig rig(1, 0.5f, {2}, 0);
    EXPECT_FALSE(rig.Name(2).isHidden());
    EXPECT_FALSE(rig.Time(2).isHidden());
    // The form records which channels it gave a block, indexed by channel number. The limit of 0
    // still leaves the one speaking channel in.
    EXPECT_EQ(rig.form->FooterChannelShown, (std::array<bool, 4>{false, false, true, false}));
  }
}

// The footer as a first start has it (32 pixels under an 800 x 600 window),
// in the speaking-time mode: every speaker's name and time drawn readable, in
// the footer, clear of the caption and of each other.
TEST_F(TDisplayFormSettingsTest, EachSpeakerHasAReadableBlockInTheDefaultFooter) {
  const char* names[4] = {"Anna Berg", "Jon Lundqvist", "Eva Holm", "Chairman"};
  // One, two and three speakers. Since 32 pixels are little height for stacked blocks, each count
  // puts its own demands on the layout. The traces name the round and the label in a failure
  // message.
  for (const std::vector<int>& speaking : {std::vector<int>{1}, {1, 0}, {0, 2, 3}}) {
    SCOPED_TRACE(std::to_string(speaking.size()) + " speaking");
    HostDouble host;
    host.speaking = speaking;
    TDisplayForm form(host);
    form.resize(800, 600);
    conferenceproperty c = form.GetConferenceProperty();
    c.FooterShowSpeakerMode = 1;
    form.ApplyConferenceProperty(false, c);
    for (int channel : speaking) {
      form.CurrentSpeakerLabel(channel).Label().SetCaption(names[channel]);
      // A long organisation competes for the space, but the checks below are about names and
      // times.
      form.CurrentOrganisationLabel(channel).Label().SetCaption("Council of the Northern Region");
      form.CurrentSpeakerTimeLabel(channel).Label().SetCaption("00:01:05");
    }
    form.SpeakerQueueFooterPanelResize();
    form.ShowPage(kSpeakerQueuePage);
    form.show();
    QApplication::processEvents();
    TScPanel& footer = form.SpeakerQueueFooterPanel();
    // The rest of the test is about this small height; a taller footer would make it pass too
    // easily.
    ASSERT_EQ(footer.height(), 32);
    const QImage shot = form.grab().toImage();
    // Each label is compared with those already placed and then added, so that every pair is
    // tested once, the caption included.
    std::vector<QRect> taken = {form.NowSpeaksLabel().geometry()};
    for (int channel : speaking) {
      for (TScLabelWidget* label : {&form.CurrentSpeakerLabel(channel), &form.CurrentSpeakerTimeLabel(channel)}) {
        SCOPED_TRACE(label->Label().Caption());
        EXPECT_TRUE(label->isVisible());
        // Font heights are stored as negative numbers, hence abs. The lower limit stops the layout
        // from shrinking text until it fits but can no longer be read.
        EXPECT_GE(std::abs(label->Label().GetFont().height), kLeastFooterTextHeight);
        const QRect r = label->geometry();
        EXPECT_TRUE(footer.rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        for (const QRect& other : taken) EXPECT_FALSE(other.intersects(r));
        taken.push_back(r);
        // Its letters are on the window: dark pixels where it stands.
        const QRect onWindow(label->mapTo(&form, QPoint(0, 0)), r.size());
        int ink = 0;
        for (int y = onWindow.top(); y <= onWindow.bottom(); ++y)
          for (int x = onWindow.left(); x <= onWindow.right(); ++x) ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        // Geometry alone cannot show that text was drawn. The amount of dark pixels wanted grows
        // with the font: a height of 12 needs more than 36.
        EXPECT_GT(ink, 3 * std::abs(label->Label().GetFont().height));
      }
    }
  }
}

// Keeps the last height it was told. A 0 means that no report has come, which is how the test
// checks for silence.
class EditorDouble : public DisplayLayoutEditor {
 public:
  int header = 0, footer = 0;
  void HeaderHeightChanged(int height) override { header = height; }
  void FooterHeightChanged(int height) override { footer = height; }
};

// Just the global y changes between events, while the local point stays put. A panel moves or
// grows under the pointer while it is dragged, so the drag has to be measured on the screen.
// sendEvent delivers at once, so the result can be checked on the next line.
void SendMouse(QWidget& target, QEvent::Type type, int globalY, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(10, 10);
  QMouseEvent event(type, local, QPointF(100, globalY), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
  QApplication::sendEvent(&target, &event);
}

TEST(TDisplayFormTest, HeaderAndFooterDragOnlyWithTheLayoutEditorOpen) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(700, 500);
  form.RelayoutPages();
  TScPanel& footer = form.SpeakerQueueFooterPanel();
  TScPanel& header = form.SpeakerQueueHeaderPanel();
  const int footerBefore = footer.height(), headerBefore = header.height();
  // No editor is open yet: press and move must change nothing, and DragStartY keeps -1, its value
  // for no drag.
  SendMouse(footer, QEvent::MouseButtonPress, 400);
  SendMouse(footer, QEvent::MouseMove, 390, Qt::ControlModifier);
  EXPECT_EQ(footer.height(), footerBefore);
  EXPECT_EQ(form.DragStartY, -1);

  EditorDouble editor;
  ConfigureMainDisplayForm = &editor;
  SendMouse(footer, QEvent::MouseButtonPress, 400);
  EXPECT_EQ(form.DragStartY, 400);
  SendMouse(footer, QEvent::MouseMove, 390, Qt::ControlModifier);  // up 10, doubled
  EXPECT_EQ(footer.height(), footerBefore + 20);
  // The footer grows upwards. Its lower edge stays at the bottom of the window, 500, so y falls by
  // the same 20 pixels.
  EXPECT_EQ(footer.y(), 500 - footerBefore - 20);
  EXPECT_EQ(editor.footer, footerBefore + 20);
  SendMouse(footer, QEvent::MouseButtonRelease, 390);
  EXPECT_EQ(form.DragStartY, -1);
  SendMouse(header, QEvent::MouseButtonPress, 50);
  SendMouse(header, QEvent::MouseMove, 61, Qt::ShiftModifier);  // down 11, halved to 5
  // Counted from the last move and not from the press: 71 - 61 = 10 without a modifier, which with
  // the 5 before gives 15. Measured from the press at 50 it would have been 21.
  SendMouse(header, QEvent::MouseMove, 71);
  EXPECT_EQ(header.height(), headerBefore + 15);
  EXPECT_EQ(editor.header, headerBefore + 15);
  EXPECT_EQ(form.GetConferenceProperty().HeaderBackgroundHeight, headerBefore + 15);
  // Not below the header's least height.
  SendMouse(header, QEvent::MouseMove, -200);
  EXPECT_EQ(header.height(), 65);

  // With the lists off the footer fills the page: a window resize changes its
  // height, and the editor hears of it; the header's stays and is not told.
  conferenceproperty c = form.GetConferenceProperty();
  c.ListsAreEnabled = false;
  form.ApplyConferenceProperty(true, c);
  // Cleared so that the reports of the resize can be told from those of the drags above.
  editor.header = editor.footer = 0;
  form.show();
  form.resize(700, 560);
  QApplication::processEvents();
  // The header keeps its 65 pixels and the footer takes the rest of the new height, 495.
  EXPECT_EQ(footer.height(), 560 - 65);
  EXPECT_EQ(editor.footer, 560 - 65);
  EXPECT_EQ(editor.header, 0);
  // The editor is a local of this test. Left in the global, its address would dangle and later
  // forms would call it.
  ConfigureMainDisplayForm = nullptr;
}

TEST(TDisplayFormTest, MatterTimeAndTotalsGoToTheirLabelsAndAResetClearsThem) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(800, 600);
  form.RelayoutPages();
  form.ShowMatter("Budget 2027", "Accept the budget", "Reject it");
  EXPECT_EQ(CaptionOf(form, "MatterLabel"), "Budget 2027");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderVoteMatterLabel"), "Budget 2027");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderYesVoteDescription"), "Accept the budget");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderNoVoteDescription"), "Reject it");
  form.ShowVoteTimeLeft(125);
  EXPECT_EQ(CaptionOf(form, "VoteTimeLeftLabel"), "2 Min 5 Sec");
  EXPECT_EQ(CaptionOf(form, "VoteShowTimeTimeLabel"), "2 Min 5 Sec");
  // The longer text is centred again, and the time ends 20 pixels in.
  TScLabelWidget& time = form.VoteShowTimeTimeLabel();
  // The label's width follows its text, so the position has to be worked out again after each new
  // time, not just on a resize.
  EXPECT_EQ(time.x(), (800 - time.width()) / 2);
  EXPECT_EQ(form.VoteTimeLeftLabel().geometry().right() + 1, 780);

  // The arguments are yes, no, abstain, total and absent. The meters show shares of the total of
  // 4: 3 gives 75 and 1 gives 25. The 2 absent voters are not part of that total.
  form.ShowVoteTotals(FormatVoteTotals(3, 1, 0, 4, 2, true));
  const std::pair<const char*, const char*> totals[] = {{"VoteHeaderYesVoteWeightLabel", "3"},
                                                        {"VoteHeaderNoVoteWeightLabel", "1"},
                                                        {"VoteHeaderAbstainVoteWeightLabel", "0"},
                                                        {"SummaryYesVoteResult", "3"},
                                                        {"SummaryNoVoteResult", "1"},
                                                        {"SummaryAbstainVoteResult", "0"},
                                                        {"SummaryAbsentVoteResult", "2"},
                                                        {"TotalVoteWeightLabel", "4"}};
  for (const auto& [name, text] : totals) EXPECT_EQ(CaptionOf(form, name), text) << name;
  EXPECT_EQ(form.YesVoteScMeter().State().Value(), 75);
  EXPECT_EQ(form.NoVoteScMeter().State().Value(), 25);
  EXPECT_EQ(form.AbstainVoteScMeter().State().Value(), 0);

  // The argument is the time to show next, 90 seconds. Weights go back to "0", but the total
  // becomes empty, as it was at the start.
  form.ResetVoteLabels(90);
  EXPECT_EQ(CaptionOf(form, "VoteHeaderVoteMatterLabel"), "");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderYesVoteDescription"), "");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderYesVoteWeightLabel"), "0");
  EXPECT_EQ(CaptionOf(form, "SummaryAbsentVoteResult"), "0");
  EXPECT_EQ(CaptionOf(form, "TotalVoteWeightLabel"), "");
  EXPECT_EQ(CaptionOf(form, "VoteShowTimeTimeLabel"), "1 Min 30 Sec");
  EXPECT_EQ(form.YesVoteScMeter().State().Value(), 0);
}

// The console drives the window only through AudienceDisplay: every value it
// sets is in the label the audience reads.
TEST(TDisplayFormTest, TheWindowShowsEveryValueInItsLabel) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(800, 600);
  // A reference to the base type keeps the calls below to the interface, as the console makes
  // them, while the form itself is used for reading the labels back.
  AudienceDisplay& display = form;
  display.SetSpeakerCount(12);
  display.SetReplyCount(3);
  display.SetMatter("3. Budget 2027", "Accept the budget", "Reject it");
  // Channel 2 has no speaker but gets a time of 00:03:00 below. Its time label is expected to stay
  // empty, so a time counts just where somebody speaks.
  const char* speakers[4] = {"Anna Berg", "Jon Lund", "", "Chair"};
  for (int c = 0; c < 4; ++c) {
    display.SetChannelSpeaker(c, speakers[c]);
    display.SetChannelOrganisation(c, c == 1 ? "Council" : "");
  }
  display.SetSpeakers("Anna Berg, Jon Lund, Chair");
  display.SetSpeakingTimes({"00:01:00", "00:02:00", "00:03:00", "--:--:--"});
  display.ShowVoteTimeLeft(125);
  display.ShowVoteTotals(FormatVoteTotals(3, 1, 0, 4, 2, true));
  display.SetWelcomeLine("Welcome, Anna Berg");
  // Comes after the speakers and times, so that the footer is laid out for the channels as they
  // now stand.
  display.ChannelsChanged();

  const std::pair<const char*, const char*> captions[] = {
      {"NumberOfSpeakersInQueueLabel", "12"},
      {"NumberOfReplicatesLabel", "3"},
      {"MatterLabel", "3. Budget 2027"},
      {"VoteHeaderVoteMatterLabel", "3. Budget 2027"},
      {"VoteHeaderYesVoteDescription", "Accept the budget"},
      {"VoteHeaderNoVoteDescription", "Reject it"},
      {"CurrentSpeakerChannelOneScLabel", "Anna Berg"},
      {"CurrentSpeakerChannelTwoScLabel", "Jon Lund"},
      {"CurrentOrganisationChannelTwoScLabel", "Council"},
      {"CurrentSpeakerPlatformScLabel", "Chair"},
      {"CurrentSpeakersLabel", "Anna Berg, Jon Lund, Chair"},
      {"CurrentSpeakerTimeChannelOneScLabel", "00:01:00"},
      {"CurrentSpeakerTimeChannelThreeScLabel", ""},
      {"CurrentSpeakerTimePlatformScLabel", "--:--:--"},
      {"VoteTimeLeftLabel", "2 Min 5 Sec"},
      {"VoteShowTimeTimeLabel", "2 Min 5 Sec"},
      {"VoteHeaderYesVoteWeightLabel", "3"},
      {"SummaryAbsentVoteResult", "2"},
      {"TotalVoteWeightLabel", "4"},
      {"WelcomeLabel", "Welcome, Anna Berg"},
  };
  for (const auto& [name, caption] : captions) EXPECT_EQ(CaptionOf(form, name), QString::fromUtf8(caption)) << name;
  EXPECT_EQ(form.YesVoteScMeter().State().Value(), 75);
  // The interface also gives back what it was told, here as the text of the platform's time.
  EXPECT_EQ(display.Shown().channels[3].timeLeft, "--:--:--");

  // A reset empties the vote header; the speaker page keeps its matter.
  display.ResetVoteLabels(90);
  EXPECT_EQ(CaptionOf(form, "MatterLabel"), "3. Budget 2027");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderVoteMatterLabel"), "");
  EXPECT_EQ(CaptionOf(form, "VoteHeaderYesVoteDescription"), "");
  EXPECT_EQ(CaptionOf(form, "VoteShowTimeTimeLabel"), "1 Min 30 Sec");
  EXPECT_EQ(CaptionOf(form, "TotalVoteWeightLabel"), "");
}

TEST(TDisplayFormTest, TheWindowIsShownHiddenAndPagedThroughTheInterface) {
  HostDouble host;
  TDisplayForm form(host);
  AudienceDisplay& display = form;
  EXPECT_FALSE(display.DisplayShown());
  display.ShowDisplay(DisplayOpener::Operator);
  EXPECT_TRUE(display.DisplayShown());
  EXPECT_TRUE(form.isVisible());
  display.ShowPage(kVoteResultPage);
  EXPECT_EQ(form.CurrentPage(), kVoteResultPage);
  display.SelectVoteResultView(1);
  EXPECT_EQ(form.VoteNotebookPage(), 1);
  display.HideDisplay();
  EXPECT_FALSE(form.isVisible());
  // The footer's mode is the display's setting.
  form.FooterShowSpeakerMode = 2;
  EXPECT_EQ(display.SpeakingTimeMode(), 2);
}

TEST(TDisplayFormTest, TheGreetingPictureIsDrawnCentredOnTheWelcomePage) {
  HostDouble host;
  TDisplayForm form(host);
  form.resize(700, 500);
  // A white picture of 60 by 40 with a red square of 20 by 20 in its middle. BMP stores the pixels
  // without loss, so exact colours can be expected.
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(255, 255, 255));
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 40; ++x) picture.setPixel(x, y, qRgb(200, 0, 0));
  const std::filesystem::path file = test::MakeTempFolder("greeting") / "hello.bmp";
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "BMP"));
  welcomeproperty w = form.GetWelcomeProperty();
  w.WelcomeImage = file.string();
  w.WelcomeImageTransparent = false;
  w.BackgroundColor = 0x00FF00;  // green
  form.ApplyWelcomeProperty(true, w);
  ASSERT_TRUE(form.ShowGreetingImage(true));
  form.show();
  QApplication::processEvents();
  const QImage shot = form.grab().toImage();
  // The box is 700 wide and 350 high, so the picture's centre lands at (350, 175) and its left
  // edge at 320. The point 25 pixels left of the centre is then column 5 of the picture, in the
  // white border.
  const int cx = 350, cy = 350 / 2;  // the picture box is 0.7 of 500 high
  EXPECT_EQ(shot.pixelColor(cx, cy), QColor(200, 0, 0));
  EXPECT_EQ(shot.pixelColor(cx - 25, cy), QColor(255, 255, 255));  // the picture's white border
  EXPECT_EQ(shot.pixelColor(10, 10), QColor(0, 255, 0));           // the welcome panel

  // Transparent: the white (its bottom-left pixel's colour) lets the panel through.
  w.WelcomeImageTransparent = true;
  form.ApplyWelcomeProperty(true, w);
  // The changed record takes effect on the picture when it is shown again.
  ASSERT_TRUE(form.ShowGreetingImage(true));
  QApplication::processEvents();
  const QImage clear = form.grab().toImage();
  EXPECT_EQ(clear.pixelColor(cx, cy), QColor(200, 0, 0));
  EXPECT_EQ(clear.pixelColor(cx - 25, cy), QColor(0, 255, 0));
}

// A data root with the seating-picture tables and a program folder with the
// templates the seating module copies its camera tables from.
struct SeatingStore {
  TableSession session;
  std::filesystem::path programFolder = test::MakeProgramFolder();
  std::filesystem::path dataRoot = test::MakePictureRoot();
  std::vector<vrsviews> viewList;
  std::unique_ptr<TDM2> dm2;
  SeatingStore() { dm2 = std::make_unique<TDM2>(session, dataRoot, programFolder, "Standard", 0, viewList); }
};

TEST(TDisplayFormTest, VoteModeLoadsTheChosenSeatingViewAndItsEndThrowsItAway) {
  SeatingStore store;
  TDM2& dm2 = *store.dm2;
  ASSERT_TRUE(dm2.VRSViewTable.Active()) << dm2.LastError();
  SeatMap seats;
  seats.emplace(3, FormSymbol(0));
  seats.emplace(4, FormSymbol(60));
  dm2.SaveSeatMap(seats);
  // Changes the record of the current view, the one whose number is used below. Edit opens the
  // record for change and Post writes it.
  dm2.VRSViewTable.Edit();
  dm2.VRSViewTable.SetFieldValue("BackgroundColor", 0x203040);
  dm2.VRSViewTable.Post();
  const std::int32_t view = dm2.CurrentViewID;

  HostDouble host;
  host.view = view;
  TDisplayForm form(host);
  form.resize(700, 500);
  form.SelectVoteResultView(4);
  form.show();
  QApplication::processEvents();
  // Neither view 0 nor a number with no stored view may start the picture. Both calls return false
  // and leave it empty.
  EXPECT_FALSE(form.StartSeatingVote(dm2, 0));
  EXPECT_TRUE(form.Seating().IsEmpty());
  EXPECT_FALSE(form.StartSeatingVote(dm2, view + 100));
  EXPECT_TRUE(form.Seating().IsEmpty());

  ASSERT_TRUE(form.StartSeatingVote(dm2, view));
  EXPECT_EQ(form.Seating().Symbols().size(), 2u);
  QApplication::processEvents();
  const QImage box = form.VoteResultSeatingPaintBox().Image();
  EXPECT_EQ(test::PixelAt(box, 1, 1), 0x203040u);
  // Centred: anchors 0..90 in the box's width.
  EXPECT_EQ(static_cast<int>(form.Seating().Symbols().at(3).GetXPos(0)), (box.width() - 90) / 2);
  // Seat 3 votes yes and lights object 1. Seat 4 has a result of 0, although it is marked as
  // updated.
  form.ShowVoteProgress({FormVoter(3, 3, true), FormVoter(4, 0, true)});
  EXPECT_TRUE(form.Seating().Symbols().at(3).IsObjectOn(1));
  // The rows still hold the yes of seat 3, but the reset must switch its light off all the same.
  form.ResetSeatingVote({FormVoter(3, 3), FormVoter(4, 0)});
  EXPECT_FALSE(form.Seating().Symbols().at(3).IsObjectOn(1));

  form.EndSeatingVote();
  EXPECT_TRUE(form.Seating().IsEmpty());
  const QImage after = form.VoteResultSeatingPaintBox().Image();
  // Only the last background colour remains.
  for (int x = 0; x < after.width(); x += 7) EXPECT_EQ(test::PixelAt(after, x, after.height() / 2), 0x203040u) << x;
}

// pixel() returns the colour with its alpha in the top byte; the mask removes it so that plain
// values can be compared. The colours in the test are greys, so the order of red and blue does not
// matter.
QRgb BoxPixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// A full paint puts a square of the owner's colour in the corner; a partial
// one a dot further in. A hidden box may wait with a copy of the colour, and
// whatever it shows must be what the repaint saw, not what came after.
TEST(DisplayPaintBoxTest, AHiddenBoxDrawsAWaitingFullPaintFromTheStateOfItsRepaint) {
  constexpr Color kAtRepaint = 0x404040, kLater = 0x808080, kDot = 0x202020;
  struct Case {
    const char* name;
    bool shown;
    bool mayWait;
    bool drawAfter;  // a partial paint follows the repaint
    int fullPaintsAtRepaint;
  };
  const Case cases[] = {
      {"hidden, waits", false, true, false, 0},
      {"hidden, waits, then a partial paint", false, true, true, 0},
      {"hidden, must paint at once", false, false, false, 1},
      {"shown", true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Color colour = kAtRepaint;
    int fullPaints = 0, asked = 0;
    auto square = [](Canvas& canvas, Color fill) {
      canvas.SetBrush({fill});
      canvas.FillRect(Rect{0, 0, 4, 4});
    };
    DisplayPaintBox box;
    box.resize(40, 30);
    // The live paint holds colour by reference and so sees later changes. The count shows when it
    // ran.
    box.SetFullPaint([&](Canvas& canvas, int, int) {
      ++fullPaints;
      square(canvas, colour);
    });
    box.SetLaterPaint([&]() -> DisplayPaintBox::FullPaint {
      ++asked;
      // An empty function is the owner's refusal to wait, and the box then has to use the live
      // paint during Repaint.
      if (!c.mayWait) return {};
      // fill is copied when the box asks, during Repaint, which is what protects the waiting paint
      // from the later colour. square can be held by reference because it lives until the box is
      // gone.
      return [&square, fill = colour](Canvas& canvas, int, int) { square(canvas, fill); };
    });
    if (c.shown) {
      box.show();
      QApplication::processEvents();
    }
    // Showing the box has already painted it, so the counts start afresh before the call under
    // test.
    fullPaints = asked = 0;
    box.Repaint();
    EXPECT_EQ(fullPaints, c.fullPaintsAtRepaint);
    EXPECT_EQ(asked, c.shown ? 0 : 1);
    // Changed after the repaint and before the picture is fetched. A paint that reads the live
    // colour from here on would leave 0x808080 in the corner.
    colour = kLater;
    if (c.drawAfter)
      box.DrawInto([](Canvas& canvas, int, int) {
        canvas.SetBrush({kDot});
        canvas.FillRect(Rect{10, 10, 12, 12});
      });
    const QImage& image = box.Image();
    ASSERT_EQ(image.size(), QSize(40, 30));
    // The square from the repaint must be there in every case. If the dot were drawn before the
    // waiting paint, or in its place, the corner or the dot would be wrong.
    EXPECT_EQ(BoxPixel(image, 1, 1), kAtRepaint);
    EXPECT_EQ(BoxPixel(image, 11, 11), c.drawAfter ? kDot : 0xFFFFFFu);
    EXPECT_EQ(BoxPixel(image, 39, 29), 0xFFFFFFu);
    // The waiting paint is the copy and not the live function, so fetching the image must not
    // raise the count: it stays 0 for the boxes that waited and 1 for the others.
    EXPECT_EQ(fullPaints, c.fullPaintsAtRepaint) << "the waiting paint ran the live one";
  }
}

}  // namespace
}  // namespace vandrel
