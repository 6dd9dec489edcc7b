#include "seating/DisplayForm.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "engine/Regstri.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

class HostDouble : public test::DisplaySeatingHost {
 public:
  std::int32_t view = 1;
  bool closed = false;
  std::int32_t treatment = 0;
  std::int32_t SelectedView() const override { return view; }
  bool ClosedVote() const override { return closed; }
  std::int32_t NoCastedVoteTreatment() const override { return treatment; }
  bool MainFormClosing() const override { return closing; }
  void DisplayFormHidden() override { ++hidden; }
  void DisplayFormClosed() override { ++closedWindow; }
  bool closing = false;
  int hidden = 0, closedWindow = 0;
};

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
    TDisplayForm second(host);
    EXPECT_EQ(DisplayForm, &form);
  }
  form.SelectVoteResultView(4);
  EXPECT_EQ(form.CurrentPage(), kVoteResultPage);
  EXPECT_EQ(form.VoteNotebookPage(), 2);
  form.SelectVoteResultView(3);
  EXPECT_EQ(form.CurrentPage(), kVoteResultSummaryPage);
  form.SelectVoteResultView(5);
  form.SelectVoteResultView(-1);
  EXPECT_EQ(form.CurrentPage(), kVoteResultSummaryPage);
  EXPECT_EQ(form.VoteNotebookPage(), 2);
  form.SelectVoteResultView(0);
  EXPECT_EQ(form.VoteNotebookPage(), 0);
}

TEST(TDisplayFormTest, ProgressRedrawsChangedRowsIntoTheTableAndLightsTheSeats) {
  HostDouble host;
  TDisplayForm form(host);
  form.VoteTable.NumberOfRows = 2;
  form.VoteTable.VoteResultIndicatorStyle = 2;
  form.VoteTable.VoteResultOffFillColor = 0x111111;
  bool overflow = true;
  form.OnVoteTableOverflow = [&](bool o) { overflow = o; };
  form.SelectVoteResultView(0);
  form.show();
  QApplication::processEvents();
  form.RepaintVoteTable({FormVoter(1, 0), FormVoter(2, 0)});
  EXPECT_FALSE(overflow);
  const QImage before = form.VoteResultTablePaintBox().Image().copy();
  const int w = before.width(), h = before.height();
  EXPECT_EQ(test::PixelAt(before, w - 5, h / 4), 0x111111u);
  // Seat 2 voted yes: only its cell changes.
  const auto drawn = form.ShowVoteProgress({FormVoter(1, 0), FormVoter(2, 3, true)});
  EXPECT_EQ(drawn, (std::vector<std::size_t>{1}));
  const QImage after = form.VoteResultTablePaintBox().Image();
  EXPECT_EQ(test::PixelAt(after, w - 5, h / 4), 0x111111u);
  EXPECT_EQ(test::PixelAt(after, w - 5, 3 * h / 4), 0x00FF00u);

  // The seating picture: loaded, centred, lit by the same report.
  SeatMap map;
  map.emplace(2, FormSymbol(0));
  form.Seating().SetBackground(0xFFFFFF, {});
  form.Seating().SetSymbols(std::move(map));
  form.SelectVoteResultView(4);
  QApplication::processEvents();
  form.CenterSeatingPicture();
  form.ShowVoteProgress({FormVoter(1, 0), FormVoter(2, 3, true)});
  const GEVrsSeat& seat = form.Seating().Symbols().at(2);
  EXPECT_TRUE(seat.IsObjectOn(1));
  const QImage picture = form.VoteResultSeatingPaintBox().Image();
  EXPECT_EQ(test::PixelAt(picture, static_cast<int>(seat.GetXPos(1)) + 5, static_cast<int>(seat.GetYPos(1)) + 5),
            0x00FF00u);
  // Anchors 0..30 centred in the box.
  EXPECT_EQ(static_cast<int>(seat.GetXPos(0)), (picture.width() - 30) / 2);
}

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
  c.FooterBackgroundHeight = 50;
  form.ApplyConferenceProperty(false, c);
  EXPECT_EQ(form.FooterHeight(), 50);

  c = form.GetConferenceProperty();
  c.ListsAreEnabled = false;
  form.ApplyConferenceProperty(false, c);
  EXPECT_FALSE(form.ListsShown());
  EXPECT_GT(form.FooterHeight(), 200);  // fills the page below the header

  // The editor starts from what is shown: the filling height comes back in
  // the record, and the stored height wins when the lists return.
  c = form.GetConferenceProperty();
  c.ListsAreEnabled = true;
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
    host.closing = true;
    form.show();
    form.hide();
    EXPECT_EQ(host.hidden, 1);
    form.show();
    form.close();
    EXPECT_EQ(host.closedWindow, 1);
  }
  EXPECT_EQ(ReadRegistryInteger("DisplayFormWidth", 0), 700);
  EXPECT_EQ(ReadRegistryInteger("DisplayFormHeight", 0), 500);
  TDisplayForm again(host);
  EXPECT_EQ(again.size(), QSize(700, 500));
  // A hand-edited size below the minimum is raised to it.
  OpenedSettingsRegistry().WriteInteger("DisplayFormWidth", 10);
  again.RestoreGeometry();
  EXPECT_EQ(again.width(), 550);
}

}  // namespace
}  // namespace vandrel
