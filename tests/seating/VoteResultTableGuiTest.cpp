/*
 * Checks the vote result table through what it draws: Table and Voter build settings and rows,
 * PaintVoteResultTable paints them, and the tests read back pixels, recorded texts, drawn row
 * indices or the overflow flag. ResultColor asks TableCellGeometry where to sample, so the pixel
 * tests rest on the geometry that a test of its own pins with fixed numbers. In the cases, result
 * 3 is yes, 1 no, 2 abstain and 0 no vote. Names, meters and totals are compared as plain values.
 */
#include "seating/VoteResultTable.h"

#include <gtest/gtest.h>

#include "engine/VoteResultTexts.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/canvas/CanvasImages.h"
#include "tests/support/canvas/RecordedTexts.h"

namespace vandrel {
namespace {

// Each colour differs from the others and from the vote colours, so one sampled pixel tells what
// was painted there.
constexpr Color kBack = 0xEEEEEE, kPad = 0x404040, kSeatBack = 0xCCCCCC, kResultBack = 0xDDDDDD;
constexpr Color kOff = 0x111111, kAbsent = 0x222222, kClosedFill = 0x333333, kPerson = 0x000044;
const VoteColors kColors{0x00FF00, 0x0000FF, 0x00FFFF};

// Name, organisation and seat-filter modes keep the struct's defaults until a test sets them.
// Style 3 writes the result as text.
votetableproperty Table(int rows, int columns, int padding = 0, int style = 2) {
  votetableproperty t;
  t.NumberOfRows = rows;
  t.NumberOfColumns = columns;
  t.CellPaddingWidth = padding;
  t.BackgroundColor = kBack;
  t.CellPaddingColor = kPad;
  t.SeatNumberBackgroundColor = kSeatBack;
  t.VoteResultBackgroundColor = kResultBack;
  t.VoteResultOffFillColor = kOff;
  t.VoteResultAbsentFillColor = kAbsent;
  t.VoteClosedResultFillColor = kClosedFill;
  t.VoteResultOffOutlineWidth = 0;
  t.PersonFontColor = kPerson;
  t.SeatNumberFontColor = 0;
  t.VoteResultIndicatorStyle = style;
  t.SeatNumberCellAreaPercentage = 10;
  t.OrganisationCellAreaPercentage = 20;
  t.VoteResultCellAreaPercentage = 20;
  t.PersonFontName = t.SeatNumberFontName = "Liberation Sans";
  return t;
}

// The last name ends in the seat number, so a recorded "Berg7" tells which row it came from.
VoteTableRow Voter(int seat, int result, bool present = true) {
  VoteTableRow r;
  r.SeatNumber = seat;
  r.FirstName = "Anna";
  r.LastName = "Berg" + QString::number(seat);
  r.Organisation = "Org";
  r.IsPresent = present;
  r.DoesVote = true;
  r.VoteWeight = 1;
  r.VoteResult = result;
  return r;
}

// The colour in the middle of cell k's result part.
Color ResultColor(const QImage& image, const votetableproperty& t, int k, int w, int h) {
  const TableCell cell = TableCellGeometry(k, t, w, h);
  const int width = cell.inner.Width();
  // The result part is the right-hand share of the inner box: at 100 wide and 20 % it starts at
  // 80, so the sample lies 90 from the left edge.
  const int rs = width - width * t.VoteResultCellAreaPercentage / 100;
  return test::PixelAt(image, cell.inner.left + (rs + width) / 2, (cell.inner.top + cell.inner.bottom) / 2);
}

TEST(VoteResultTableTest, FormatTableNameByMode) {
  struct Case {
    int mode;
    const char* first;
    const char* last;
    const char* text;
  };
  // Mode 1 adds no leading space when the first name is empty. Mode 2 gives initials: an inner
  // hyphen stays, a leading one drops out, and a lower-case name yields none. Modes 3 and -1 give
  // an empty text.
  const Case cases[] = {
      {0, "Anna", "Berg", "Berg"},
      {1, "Anna", "Berg", "Anna Berg"},
      {1, "", "Berg", "Berg"},
      {2, "Anna-Lena", "Berg", "A-L. Berg"},
      {2, "jean", "Berg", "Berg"},
      {2, "-Anna", "Berg", "A. Berg"},
      {2, "Jean Paul", "Sartre", "J.P. Sartre"},
      {3, "Anna", "Berg", ""},
      {-1, "Anna", "Berg", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTableName(c.mode, c.first, c.last), c.text) << c.mode << c.first;
}

TEST(VoteResultTableTest, CellGeometryInsetsByThePaddingAndRunsDownTheColumns) {
  // Two columns of three rows on 200 x 120: cells of 100 x 40.
  const votetableproperty t = Table(3, 2, 3);
  // Index 4 is column 4 / 3 = 1 and row 4 % 3 = 1. Of an odd padding of 3, the left and top take 2
  // and the right and bottom 1; a padding of 4 splits evenly.
  const TableCell c4 = TableCellGeometry(4, t, 200, 120);
  EXPECT_EQ(c4.cell, (Rect{100, 40, 200, 80}));
  EXPECT_EQ(c4.inner, (Rect{102, 42, 199, 79}));  // 97 x 37, 2 pixels in
  EXPECT_EQ(c4.seatWidth, 9);
  const TableCell even = TableCellGeometry(1, Table(3, 2, 4), 200, 120);
  EXPECT_EQ(even.inner, (Rect{2, 42, 98, 78}));
  // Uneven shares: cells tile the box without gaps.
  const votetableproperty odd = Table(3, 3);
  // Three shares of 100 have their edges at 0, 33, 66 and 100, so the last row and column get the
  // spare pixel.
  EXPECT_EQ(TableCellGeometry(2, odd, 100, 100).cell, (Rect{0, 66, 33, 100}));
  EXPECT_EQ(TableCellGeometry(8, odd, 100, 100).cell, (Rect{66, 66, 100, 100}));
}

TEST(VoteResultTableTest, CellsRunDownTheColumnsAndTheOverflowIsReported) {
  const votetableproperty t = Table(3, 2);
  std::vector<VoteTableRow> rows;
  // Eight rows meet six cells, so rows 6 and 7 are left over and must be missing from drawn.
  const int results[] = {3, 1, 2, 0, 3, 1, 2, 3};
  for (int i = 0; i < 8; ++i) rows.push_back(Voter(i + 1, results[i]));
  bool overflow = false;
  std::vector<std::size_t> drawn;
  const QImage image = test::PaintImage(200, 120, [&](Canvas& c) {
    overflow = PaintVoteResultTable(c, 200, 120, t, rows, VoteTablePaint{false, false, kColors}, &drawn);
  });
  EXPECT_TRUE(overflow);
  EXPECT_EQ(drawn, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  const Color expected[] = {kColors.Yes, kColors.No, kColors.Abstain, kOff, kColors.Yes, kColors.No};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ResultColor(image, t, k, 200, 120), expected[k]) << k;

  rows.resize(6);
  test::PaintImage(
      200, 120, [&](Canvas& c) { overflow = PaintVoteResultTable(c, 200, 120, t, rows, VoteTablePaint{}, nullptr); });
  EXPECT_FALSE(overflow);

  // Rows the seat filter leaves out take no cell and do not overflow.
  std::vector<VoteTableRow> mixed = rows;
  // drawn holds indices into the rows, not cell numbers: with the absent row 1 skipped, cell 1
  // shows row 2. The guest at index 7 comes when all six cells are taken, so only filtering it out
  // keeps overflow false.
  mixed.insert(mixed.begin() + 1, Voter(40, 3, false));
  VoteTableRow guest = Voter(41, 0);
  guest.DoesVote = false;
  mixed.push_back(guest);
  votetableproperty present = t;
  present.ShowSeatsMode = 2;
  drawn.clear();
  test::PaintImage(200, 120, [&](Canvas& c) {
    overflow = PaintVoteResultTable(c, 200, 120, present, mixed, VoteTablePaint{}, &drawn);
  });
  EXPECT_FALSE(overflow);
  EXPECT_EQ(drawn, (std::vector<std::size_t>{0, 2, 3, 4, 5, 6}));
}

TEST(VoteResultTableTest, IndicatorColoursByStyleResultPresenceAndVoteKind) {
  struct Case {
    int style;
    int result;
    bool present;
    bool closed;
    Color centre;
  };
  // Absence outranks the result: an absent voter with result 3 gets the same fill as result 4. A
  // closed vote gives results 3 and 1 one shared fill, while 0 stays off.
  const Case cases[] = {
      {0, 3, true, false, kColors.Yes}, {1, 1, true, false, kColors.No}, {2, 2, true, false, kColors.Abstain},
      {2, 0, true, false, kOff},        {2, 4, true, false, kAbsent},    {0, 3, false, false, kAbsent},
      {2, 3, true, true, kClosedFill},  {1, 1, true, true, kClosedFill}, {2, 0, true, true, kOff},
      {3, 0, false, false, kPerson},  // text style: the absent bar
      {3, 4, true, false, kResultBack},
  };
  for (const Case& c : cases) {
    const votetableproperty t = Table(1, 1, 0, c.style);
    const std::vector<VoteTableRow> rows{Voter(1, c.result, c.present)};
    const QImage image = test::PaintImage(200, 40, [&](Canvas& canvas) {
      PaintVoteResultTable(canvas, 200, 40, t, rows, {false, c.closed, kColors});
    });
    EXPECT_EQ(ResultColor(image, t, 0, 200, 40), c.centre)
        << "style " << c.style << " result " << c.result << " present " << c.present << " closed " << c.closed;
  }
}

// The texts the table draws for rows, recorded.
std::vector<std::string> Texts(const votetableproperty& t, const std::vector<VoteTableRow>& rows, bool closed,
                               bool partial = false) {
  std::vector<std::string> texts;
  const auto records = test::Record(400, 200, [&](Canvas& c) {
    PaintVoteResultTable(c, 400, 200, t, rows, {partial, closed, kColors});
  });
  // The lists compare in order, so they also fix the sequence within a row: seat number, name,
  // organisation, result.
  for (const auto& text : test::TextRecords(records)) texts.push_back(text.text);
  return texts;
}

TEST(VoteResultTableTest, TextsOfNamesResultsAndBadReadings) {
  votetableproperty t = Table(4, 1, 0, 3);
  VoteTableRow bad = Voter(3, 0);
  bad.VoteResultReadError = true;
  const std::vector<VoteTableRow> rows{Voter(1, 3), Voter(2, 0), bad};
  const std::string yes = GetVoteResultText(3, false).toStdString();
  EXPECT_EQ(Texts(t, rows, false),
            (std::vector<std::string>{"1", "Anna Berg1", yes, "2", "Anna Berg2", "- - -", "3", "Anna Berg3", "- / -"}));
  // Entered by hand, the reading shows; in a closed vote as the closed word.
  std::vector<VoteTableRow> entered = rows;
  entered[2].VoteResultManuallyEntered = true;
  entered[2].VoteResult = 1;
  // The rows with results 3 and 1 both expect this one word: a closed vote shows that a vote was
  // cast, not which.
  const std::string closedWord = GetVoteResultText(1, true).toStdString();
  EXPECT_EQ(Texts(t, entered, true), (std::vector<std::string>{"1", "Anna Berg1", closedWord, "2", "Anna Berg2",
                                                               "- - -", "3", "Anna Berg3", closedWord}));
  // Name modes: organisation on the name's line and on a second line.
  t.NameInformationMode = 0;
  t.NameOrganisationMode = 1;
  EXPECT_EQ(Texts(t, {Voter(7, 0)}, false), (std::vector<std::string>{"7", "Berg7", "Org", "- - -"}));
  t.NameInformationMode = 2;
  t.NameOrganisationMode = 2;
  EXPECT_EQ(Texts(t, {Voter(7, 0)}, false), (std::vector<std::string>{"7", "A. Berg7", "Org", "- - -"}));
  // A partial paint draws only the result parts of updated rows.
  std::vector<VoteTableRow> updated = rows;
  updated[1].VoteResultUpdated = true;
  EXPECT_EQ(Texts(t, updated, false, true), (std::vector<std::string>{"- - -"}));
}

TEST(VoteResultTableTest, PartialPaintWithoutChangesLeavesEveryPixelAndPaddingFillsEmptyCells) {
  for (int padding : {0, 3}) {
    const votetableproperty t = Table(4, 2, padding, 0);
    std::vector<VoteTableRow> rows{Voter(1, 3), Voter(2, 1), Voter(3, 0, false)};
    QImage image(300, 160, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
      QtCanvas c(&image);
      PaintVoteResultTable(c, 300, 160, t, rows, {false, false, kColors});
    }
    // A deep copy, so the partial paint into image cannot change it. No row is marked as updated,
    // hence drawn stays empty.
    const QImage before = image.copy();
    std::vector<std::size_t> drawn;
    {
      QtCanvas c(&image);
      PaintVoteResultTable(c, 300, 160, t, rows, {true, false, kColors}, &drawn);
    }
    EXPECT_EQ(test::FirstDifference(before, image), "") << padding;
    EXPECT_TRUE(drawn.empty());
    // An empty cell: the padding colour with a grid, the background without.
    const TableCell empty = TableCellGeometry(7, t, 300, 160);
    // Cells are 150 x 40 and only three rows are given, so index 7, the last cell, has no voter.
    EXPECT_EQ(test::PixelAt(image, empty.inner.left + 20, empty.inner.top + 10), padding > 0 ? kPad : kBack) << padding;
    if (padding > 0) {
      EXPECT_EQ(test::PixelAt(image, 150, 80), kPad);  // a grid crossing
    }
  }
}

TEST(VoteResultTableTest, BadSettingsDrawWithoutDividingByZero) {
  // Zero rows, negative columns and padding, and a seat share above 100 %, all at once. Two voters
  // must still overflow, so at most one cell may come of it.
  votetableproperty t = Table(0, -4, -3, 9);
  t.SeatNumberCellAreaPercentage = 300;
  bool overflow = false;
  test::PaintImage(50, 20, [&](Canvas& c) {
    overflow = PaintVoteResultTable(c, 50, 20, t, {Voter(1, 3), Voter(2, 3)}, {});
  });
  EXPECT_TRUE(overflow);
  // A box of no size draws nothing and does not fail.
  test::PaintImage(1, 1, [&](Canvas& c) { PaintVoteResultTable(c, 0, 0, Table(10, 1), {Voter(1, 3)}, {}); });
}

TEST(VoteResultTableTest, MetersShowPercentOfTheTotalAndStayAtZeroWithoutWeight) {
  // The percentage is cut, not rounded: 2 of 3 gives 66. A total of 0 gives 0, even for a part of
  // 5.
  EXPECT_EQ(MeterPercent(3, 4), 75);
  EXPECT_EQ(MeterPercent(1, 4), 25);
  EXPECT_EQ(MeterPercent(0, 4), 0);
  EXPECT_EQ(MeterPercent(2, 3), 66);
  EXPECT_EQ(MeterPercent(0, 0), 0);
  EXPECT_EQ(MeterPercent(5, 0), 0);
}

TEST(VoteResultTableTest, TotalsAsFixedPointTextsWithTheirMeters) {
  // The meters are shares of the total of 4, which leaves out the 2 absent: yes is 3 of 4, so 75.
  const VoteTotalsView whole = FormatVoteTotals(3, 1, 0, 4, 2, true);
  EXPECT_EQ(whole.Yes, "3");
  EXPECT_EQ(whole.Total, "4");
  EXPECT_EQ(whole.Absent, "2");
  EXPECT_EQ(whole.YesMeter, 75);
  EXPECT_EQ(whole.NoMeter, 25);
  EXPECT_EQ(whole.AbstainMeter, 0);
  // With the last argument false the texts carry three decimals. 1.5 of 1.75 is 85.7 %, cut to 85.
  const VoteTotalsView parts = FormatVoteTotals(1.5, 0.25, 0, 1.75, 0, false);
  EXPECT_EQ(parts.Yes, "1.500");
  EXPECT_EQ(parts.No, "0.250");
  EXPECT_EQ(parts.Total, "1.750");
  EXPECT_EQ(parts.YesMeter, 85);
  const VoteTotalsView none = FormatVoteTotals(0, 0, 0, 0, 5, true);
  EXPECT_EQ(none.YesMeter + none.NoMeter + none.AbstainMeter, 0);
  // After a reset the yes and absent texts read "0", but the total's text is empty.
  const VoteTotalsView reset = ResetVoteTotals();
  EXPECT_EQ(reset.Yes, "0");
  EXPECT_EQ(reset.Absent, "0");
  EXPECT_TRUE(reset.Total.isEmpty());
}

}  // namespace
}  // namespace vandrel
