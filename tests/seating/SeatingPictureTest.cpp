#include "seating/SeatingPicture.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/canvas/QtCanvas.h"
#include "tests/support/TestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// A loaded symbol: Present, Yes, No, Abstain as 10 x 10 squares side by side
// from (x, y).
GEVrsSeat Symbol(std::uint32_t x, std::uint32_t y) {
  GEVrsSeat seat(nullptr, false);
  const Color on[] = {0xFFFFFF, 0x00FF00, 0x0000FF, 0x00FFFF};
  for (int o = 0; o < GEVrsSeat::kObjectCount; ++o) {
    seat.SetShape(o, 1);
    seat.SetXSize(o, 10);
    seat.SetXPos(o, x + static_cast<std::uint32_t>(o) * 10);
    seat.SetYPos(o, y);
    seat.SetONColor(o, on[o]);
    seat.SetOFFColor(o, 0x808080);
  }
  seat.MarkLoaded();
  return seat;
}

// Object states as "P Y N A" letters: upper case on, "*" blinking, "." off.
std::string States(const GEVrsSeat& seat) {
  std::string s;
  const char letters[] = "PYNA";
  for (int o = 0; o < 4; ++o) s += seat.IsObjectBlinking(o) ? '*' : seat.IsObjectOn(o) ? letters[o] : '.';
  return s;
}

VoteTableRow Row(int seat, int result, bool present = true) {
  VoteTableRow r;
  r.SeatNumber = seat;
  r.IsPresent = present;
  r.DoesVote = true;
  r.VoteWeight = 1;
  r.VoteResult = result;
  return r;
}

TEST(SeatingPictureTest, TheVoteColouringRuleOverTypeResultReadingAndTreatment) {
  // Vote objects by vote type and result, from a seat that showed Abstain.
  const char* const open[] = {"...", ".N.", "..A", "Y..", "..A", "..A"};
  const char* const closed[] = {"...", "YNA", "YNA", "YNA", "..A", "..A"};
  enum Reading { Valid, Failed, ByHand };
  for (bool closedVote : {false, true})
    for (int result = 0; result <= 5; ++result)
      for (Reading reading : {Valid, Failed, ByHand})
        for (int treatment : {0, 1, 2}) {
          GEVrsSeat seat = Symbol(0, 0);
          seat.SetObjectOn(GEVrsSeat::kAbstain, true);
          VoteTableRow row = Row(1, result);
          row.VoteResultReadError = reading != Valid;
          row.VoteResultManuallyEntered = reading == ByHand;
          ColourVoteSeat(seat, row.VoteResult, row.ReadingValid(), closedVote, treatment);
          const char present = reading == Failed ? '*' : (treatment == 1 && result == 0) ? '.' : 'P';
          const std::string expected = present + std::string(closedVote ? closed[result] : open[result]);
          EXPECT_EQ(States(seat), expected) << "closed " << closedVote << " result " << result << " reading " << reading
                                            << " treatment " << treatment;
        }
}

TEST(SeatingPictureTest, ProgressFindsEachVotersSymbolByItsSeatNumber) {
  SeatingPicture picture;
  SeatMap map;
  for (std::uint32_t seat : {1u, 2u, 3u, 5u}) map.emplace(seat, Symbol(seat * 50, 0));
  picture.SetSymbols(std::move(map));
  // Seat 2 left in vote mode and seat 4 has no symbol: seat 3 still lights
  // its own symbol.
  const std::vector<VoteTableRow> rows{Row(1, 1), Row(2, 3, false), Row(3, 3), Row(4, 2), Row(5, 2)};
  picture.ShowVoteProgress(rows, false, 0);
  EXPECT_EQ(States(picture.Symbols().at(1)), "P.N.");
  EXPECT_EQ(States(picture.Symbols().at(2)), "....");
  EXPECT_EQ(States(picture.Symbols().at(3)), "PY..");
  EXPECT_EQ(States(picture.Symbols().at(5)), "P..A");
  // A changed vote: No lit, Yes dark.
  std::vector<VoteTableRow> changed = rows;
  changed[2].VoteResult = 1;
  picture.ShowVoteProgress(changed, false, 0);
  EXPECT_EQ(States(picture.Symbols().at(3)), "P.N.");
  picture.ResetVote(changed);
  for (std::uint32_t seat : {1u, 3u, 5u}) EXPECT_EQ(States(picture.Symbols().at(seat)), "....") << seat;
}

// The x anchors of the Present objects, in seat order.
std::vector<std::int32_t> Anchors(const SeatingPicture& picture) {
  std::vector<std::int32_t> xs;
  for (const auto& [n, seat] : picture.Symbols()) xs.push_back(static_cast<std::int32_t>(seat.GetXPos(0)));
  return xs;
}

TEST(SeatingPictureTest, CentringMovesTheAnchorsBoxToTheMiddleAndAgainAfterAResize) {
  SeatingPicture picture;
  picture.Centre(600, 400);  // no symbols: nothing to do
  SeatMap map;
  map.emplace(1, Symbol(100, 50));
  map.emplace(2, Symbol(270, 50));  // its Abstain object is at 300
  picture.SetSymbols(std::move(map));
  picture.Centre(600, 400);
  EXPECT_EQ(Anchors(picture), (std::vector<std::int32_t>{200, 370}));
  EXPECT_EQ(picture.Symbols().at(1).GetYPos(0), 200u);
  picture.Centre(600, 400);
  EXPECT_EQ(Anchors(picture), (std::vector<std::int32_t>{200, 370}));
  picture.Centre(700, 400);
  EXPECT_EQ(Anchors(picture), (std::vector<std::int32_t>{250, 420}));

  // Wider than the box: anchors go left of 0 and the next centring still
  // finds the true extremes.
  SeatingPicture wide;
  SeatMap far;
  far.emplace(1, Symbol(0, 0));
  far.emplace(2, Symbol(970, 0));  // anchors 0..1000
  wide.SetSymbols(std::move(far));
  wide.Centre(400, 100);
  EXPECT_EQ(Anchors(wide), (std::vector<std::int32_t>{-300, 670}));
  wide.Centre(500, 100);
  EXPECT_EQ(Anchors(wide), (std::vector<std::int32_t>{-250, 720}));
}

TEST(SeatingPictureTest, AFailedReadingBlinksThePresentObjectOverTheTicks) {
  SeatingPicture picture;
  SeatMap map;
  map.emplace(7, Symbol(0, 0));
  picture.SetSymbols(std::move(map));
  VoteTableRow bad = Row(7, 0);
  bad.VoteResultReadError = true;
  picture.ShowVoteProgress({bad}, false, 0);
  std::vector<Color> phases;
  for (int tick = 0; tick < 4; ++tick) {
    const QImage image = test::PaintImage(40, 10, [&](Canvas& c) {
      picture.SetCanvas(&c);
      picture.BlinkTick();
      picture.SetCanvas(nullptr);
    });
    phases.push_back(test::PixelAt(image, 5, 5));
  }
  EXPECT_EQ(phases, (std::vector<Color>{0xFFFFFF, 0x808080, 0xFFFFFF, 0x808080}));
  // Entered by hand: lit and steady.
  bad.VoteResultManuallyEntered = true;
  picture.ShowVoteProgress({bad}, false, 0);
  EXPECT_FALSE(picture.Symbols().at(7).IsObjectBlinking(0));
  EXPECT_TRUE(picture.Symbols().at(7).IsObjectOn(0));
}

// A seat whose vote lamps lie inside its Present square, in one place (No
// and Abstain "As Yes"), as the demo's picture draws them.
GEVrsSeat NestedSymbol(std::uint32_t x) {
  GEVrsSeat seat(nullptr, false);
  seat.SetShape(0, 1);
  seat.SetXSize(0, 40);
  seat.SetXPos(0, x);
  seat.SetONColor(0, 0xFFFFFF);
  seat.SetOFFColor(0, 0x404040);
  const Color lamps[] = {0x00FF00, 0x0000FF, 0x00FFFF};
  for (int o = 1; o <= 3; ++o) {
    seat.SetShape(o, o == 1 ? 1 : ~1);
    seat.SetXSize(o, 20);
    seat.SetXPos(o, x + 10);
    seat.SetYPos(o, 10);
    seat.SetONColor(o, lamps[o - 1]);
    seat.SetOFFColor(o, 0x808080);
  }
  seat.MarkLoaded();
  return seat;
}

TEST(SeatingPictureTest, AProgressReportDrawsTheLampsOverTheirSquareAsAFullPaintDoes) {
  // Seats 1 to 6: no vote, no, abstain, yes, absent, no answer; seat 7 votes
  // yes with a failed reading (its square blinks).
  std::vector<VoteTableRow> rows;
  for (int result = 0; result <= 5; ++result) rows.push_back(Row(result + 1, result));
  rows.push_back(Row(7, 3));
  rows.back().VoteResultReadError = true;
  for (bool closed : {false, true}) {
    SeatingPicture picture;
    SeatMap map;
    for (std::uint32_t seat = 1; seat <= 7; ++seat) map.emplace(seat, NestedSymbol(seat * 50));
    // Seats 5 and 6 showed Yes before their absent or unanswered report.
    map.at(5).SetObjectOn(GEVrsSeat::kYes, true);
    map.at(6).SetObjectOn(GEVrsSeat::kYes, true);
    picture.SetSymbols(std::move(map));
    QImage drawn(400, 40, QImage::Format_RGB32);
    {
      QtCanvas canvas(&drawn);
      picture.Paint(canvas, 400, 40);
      picture.ShowVoteProgress(rows, closed, 0);
      picture.BlinkTick();  // the failed reading's square lit, the phase a full paint draws it in
      picture.SetCanvas(nullptr);
    }
    // The full paint draws a blinking object in its off state: compare the
    // blinking seat's lamp only.
    const QImage full = test::PaintImage(400, 40, [&](Canvas& c) {
      picture.Paint(c, 400, 40);
      picture.SetCanvas(nullptr);
    });
    for (std::uint32_t seat = 1; seat <= 7; ++seat) {
      const int lamp = static_cast<int>(seat) * 50 + 20, corner = static_cast<int>(seat) * 50 + 3;
      EXPECT_EQ(test::PixelAt(drawn, lamp, 20), test::PixelAt(full, lamp, 20))
          << "the lamp of seat " << seat << (closed ? " in a closed vote" : " in an open vote");
      if (seat != 7) {
        EXPECT_EQ(test::PixelAt(drawn, corner, 3), test::PixelAt(full, corner, 3)) << "the square of seat " << seat;
      }
    }
    const Color voted = closed ? 0x00FFFF : 0x00FF00;
    EXPECT_EQ(test::PixelAt(drawn, 4 * 50 + 20, 20), voted) << "seat 4 voted yes";
    EXPECT_EQ(test::PixelAt(drawn, 7 * 50 + 20, 20), voted) << "seat 7's lamp over its blinking square";
    EXPECT_EQ(test::PixelAt(drawn, 7 * 50 + 3, 3), 0xFFFFFFu) << "seat 7's square in its lit phase";
  }
}

TEST(SeatingPictureTest, BackgroundPicturesAreDrawnCentredOrLeftOutWithTheSeatsStillDrawn) {
  const fs::path folder = test::MakeTempFolder("seating-picture");
  const auto emf = test::Record(40, 20, [](Canvas& c) {
    c.SetBrush(Brush{0x0000FF});
    c.FillRect(Rect{0, 0, 40, 20});
  });
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    test::WriteFileText(folder / name, std::string(bytes.begin(), bytes.end()));
    return QString::fromStdString((folder / name).string());
  };
  QImage bmp(40, 20, QImage::Format_RGB32);
  bmp.fill(Qt::red);
  ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "hall.BMP").string()), "BMP"));
  std::vector<std::uint8_t> corrupt(200, 0x42);
  corrupt[0] = 'B';
  corrupt[1] = 'M';

  struct Case {
    QString path;
    bool picture;
  };
  const Case cases[] = {
      {write("hall.emf", emf), true},
      {QString::fromStdString((folder / "hall.BMP").string()), true},
      {write("hall.wmf", emf), false},
      {write("bad.emf", std::vector<std::uint8_t>(emf.begin() + 20, emf.end())), false},
      {write("bad.bmp", corrupt), false},
      {write("hall.png", emf), false},
      {QString::fromStdString((folder / "gone.bmp").string()), false},
      {QString(), false},
  };
  for (const Case& c : cases) {
    SeatingPicture picture;
    picture.SetBackground(0xFFFFFF, c.path);
    SeatMap map;
    map.emplace(1, Symbol(0, 0));
    picture.SetSymbols(std::move(map));
    picture.Symbols().at(1).SetObjectOn(1, true);
    const QImage image = test::PaintImage(200, 100, [&](Canvas& canvas) { picture.Paint(canvas, 200, 100); });
    const Color red = 0x0000FF;
    EXPECT_EQ(test::PixelAt(image, 81, 41) == red, c.picture) << c.path.toStdString();
    EXPECT_EQ(test::PixelAt(image, 118, 58) == red, c.picture) << c.path.toStdString();
    EXPECT_EQ(test::PixelAt(image, 78, 50), 0xFFFFFFu) << c.path.toStdString();
    EXPECT_EQ(test::PixelAt(image, 15, 5), 0x00FF00u) << c.path.toStdString();  // Yes, lit
  }

  // A picture larger than the box is drawn with negative offsets, clipped.
  QImage big(400, 300, QImage::Format_RGB32);
  big.fill(Qt::red);
  ASSERT_TRUE(big.save(QString::fromStdString((folder / "big.bmp").string()), "BMP"));
  SeatingPicture picture;
  picture.SetBackground(0xFFFFFF, QString::fromStdString((folder / "big.bmp").string()));
  const QImage image = test::PaintImage(200, 100, [&](Canvas& canvas) { picture.Paint(canvas, 200, 100); });
  EXPECT_EQ(test::PixelAt(image, 0, 0), 0x0000FFu);
  EXPECT_EQ(test::PixelAt(image, 199, 99), 0x0000FFu);
}

}  // namespace
}  // namespace vandrel
