/*
 * Checks that a canvas drawing gives the expected pixels, and the same ones whether it is painted
 * straight onto an image or recorded and replayed. Small shapes run from a table that names single
 * pixels, while text is held against measured font metrics with some slack, or against the exact
 * cell an opaque background fills. The player is also tried on its own, scaling a page to a target
 * rectangle and reading thousands of damaged copies of one. One recorded page goes through an
 * outside office program, to show that the format is readable beyond this code's own player.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/Office.h"
#include "tests/support/TestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::DrawDirect;
using test::FirstDifference;
using test::PixelAt;
using test::Record;
using test::Replay;

// Canvas colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse
// of the order in a QImage pixel.
constexpr Color kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0x0000FF, kBlue = 0xFF0000;

struct Expect {
  int x, y;
  Color color;
};

// A drawing on a 10 by 10 white page and the pixels that prove its rule. Pixels not listed are
// still compared between the direct and the replayed image.
struct RasterCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  test::Drawing draw;
  std::vector<Expect> expect;
};

// GoogleTest finds this by argument type and prints the case name on failure, instead of the raw
// bytes of the struct.
void PrintTo(const RasterCase& c, std::ostream* os) { *os << c.name; }

// Row y from x0 to x1 inclusive in one colour.
std::vector<Expect> Row(int y, int x0, int x1, Color c) {
  std::vector<Expect> out;
  for (int x = x0; x <= x1; ++x) out.push_back({x, y, c});
  return out;
}

std::vector<Expect> Join(std::initializer_list<std::vector<Expect>> parts) {
  std::vector<Expect> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Cases that set no pen rely on the canvas starting with a black pen one pixel wide. Edges follow
// one convention throughout: left and top belong to a shape, right and bottom do not.
std::vector<RasterCase> RasterCases() {
  return {
      {"LineEndIsExclusive",
       [](Canvas& c) {
         c.MoveTo(0, 0);
         c.LineTo(5, 0);
       },
       Join({Row(0, 0, 4, kBlack), Row(0, 5, 6, kWhite)})},
      {"BackwardLineLeavesOutItsEndToo",
       [](Canvas& c) {
         // The excluded end depends on the direction drawn: here x = 5 is inked and x = 0 is not.
         // Code that sorted the two ends first would get this wrong.
         c.MoveTo(5, 1);
         c.LineTo(0, 1);
       },
       Join({Row(1, 1, 5, kBlack), Row(1, 0, 0, kWhite)})},
      {"DiagonalLine",
       [](Canvas& c) {
         c.MoveTo(0, 0);
         c.LineTo(4, 4);
       },
       {{0, 0, kBlack}, {1, 1, kBlack}, {2, 2, kBlack}, {3, 3, kBlack}, {4, 4, kWhite}, {1, 0, kWhite}}},
      {"RectangleOutlineInsideBounds",
       [](Canvas& c) {
         // Bounds of 0 to 4 put the outline on rows and columns 0 and 3, which leaves 1 and 2 for
         // the brush.
         c.SetBrush({kRed, BrushStyle::Solid});
         c.Rectangle({0, 0, 4, 4});
       },
       Join({Row(0, 0, 3, kBlack),
             Row(3, 0, 3, kBlack),
             Row(0, 4, 4, kWhite),
             Row(4, 0, 4, kWhite),
             Row(1, 1, 2, kRed),
             Row(2, 1, 2, kRed),
             {{0, 1, kBlack}, {3, 2, kBlack}}})},
      {"RectangleWithClearPenFillsOneLess",
       [](Canvas& c) {
         // Without an outline the fill still stops one pixel short: bounds of 1 to 5 colour 1 to 3
         // and leave 4 white, where FillRect would colour 4 as well.
         c.SetPen({0, 1, PenStyle::Clear});
         c.SetBrush({kRed, BrushStyle::Solid});
         c.Rectangle({1, 1, 5, 5});
       },
       Join({Row(1, 1, 3, kRed), Row(3, 1, 3, kRed), Row(1, 4, 4, kWhite), Row(4, 1, 4, kWhite)})},
      {"FillRectExcludesRightAndBottom",
       [](Canvas& c) {
         c.SetBrush({kBlue, BrushStyle::Solid});
         c.FillRect({2, 2, 5, 5});
       },
       Join({Row(2, 2, 4, kBlue), Row(4, 2, 4, kBlue), Row(5, 2, 5, kWhite), {{5, 2, kWhite}, {1, 2, kWhite}}})},
      {"FrameRectInBrushColour",
       [](Canvas& c) {
         // The frame takes the brush colour, not the pen's, and leaves the inside alone, so 2,2
         // stays white.
         c.SetBrush({kBlue, BrushStyle::Solid});
         c.FrameRect({1, 1, 5, 5});
       },
       Join(
           {Row(1, 1, 4, kBlue), Row(4, 1, 4, kBlue), {{1, 2, kBlue}, {4, 3, kBlue}, {2, 2, kWhite}, {5, 1, kWhite}}})},
      {"FilledPolygonWithoutOutline",
       [](Canvas& c) {
         c.SetPen({0, 1, PenStyle::Clear});
         c.SetBrush({kRed, BrushStyle::Solid});
         c.Polygon({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
       },
       Join({Row(1, 1, 4, kRed), Row(4, 1, 4, kRed), Row(5, 1, 5, kWhite), {{5, 1, kWhite}, {0, 1, kWhite}}})},
      {"ExcludeClipLeavesAHole",
       [](Canvas& c) {
         // The hole covers 3 to 5 in both directions; column 6 and row 6 are already outside it
         // and turn blue.
         c.ExcludeClipRect({3, 3, 6, 6});
         c.SetBrush({kBlue, BrushStyle::Solid});
         c.FillRect({0, 0, 9, 9});
       },
       Join(
           {Row(3, 3, 5, kWhite), Row(5, 3, 5, kWhite), {{2, 3, kBlue}, {6, 3, kBlue}, {4, 2, kBlue}, {4, 6, kBlue}}})},
      {"IntersectClipAndRestore",
       [](Canvas& c) {
         c.SetBrush({kBlue, BrushStyle::Solid});
         // The clip is set between Save and Restore, so the red square at 4,4 can only appear if
         // Restore removed it.
         c.Save();
         c.IntersectClipRect({0, 0, 2, 2});
         c.FillRect({0, 0, 9, 9});
         c.Restore();
         c.SetBrush({kRed, BrushStyle::Solid});
         c.FillRect({4, 4, 6, 6});
       },
       {{1, 1, kBlue}, {2, 1, kWhite}, {4, 4, kRed}, {5, 5, kRed}}},
      {"RegionClip",
       [](Canvas& c) {
         // The two rectangles do not touch, so 3,3 between them shows that the region is not
         // replaced by its bounding box. The blue pixel at 4,4 shows that ResetClip lifted it.
         Region region{{{0, 0, 2, 2}, {6, 6, 8, 8}}};
         c.SelectClipRegion(&region);
         c.SetBrush({kRed, BrushStyle::Solid});
         c.FillRect({0, 0, 9, 9});
         c.ResetClip();
         c.SetPixel(4, 4, kBlue);
       },
       {{1, 1, kRed}, {7, 7, kRed}, {3, 3, kWhite}, {4, 4, kBlue}}},
      {"RegionClipAfterAnEarlierClipWasRestored",
       [](Canvas& c) {
         // The two regions share no pixel. If the first clip outlived its Restore, the second
         // would be cut down to nothing and no red would show. The rows get shorter, so 4,7 is
         // inside the second region while 7,7 and 8,6 are not.
         Region first{{{0, 0, 3, 1}, {0, 1, 2, 2}}};
         Region second{{{4, 4, 9, 5}, {4, 5, 8, 6}, {4, 6, 7, 7}, {4, 7, 6, 8}}};
         c.SetBrush({kBlue, BrushStyle::Solid});
         c.Save();
         c.SelectClipRegion(&first);
         c.FillRect({0, 0, 9, 9});
         c.Restore();
         c.Save();
         c.SelectClipRegion(&second);
         c.SetBrush({kRed, BrushStyle::Solid});
         c.FillRect({0, 0, 9, 9});
         c.Restore();
       },
       {{0, 0, kBlue}, {2, 1, kWhite}, {4, 4, kRed}, {4, 7, kRed}, {7, 7, kWhite}, {8, 6, kWhite}, {1, 5, kWhite}}},
      {"PixelsAndPolyline",
       [](Canvas& c) {
         c.SetPixel(8, 8, kRed);
         // Only the end of the whole polyline is left out: the corner at 3,8 is inked, the last
         // point 3,5 is not.
         c.Polyline({{0, 8}, {3, 8}, {3, 5}});
       },
       {{8, 8, kRed}, {0, 8, kBlack}, {2, 8, kBlack}, {3, 8, kBlack}, {3, 6, kBlack}, {3, 5, kWhite}}},
      {"EllipseStaysInsideItsBounds",
       [](Canvas& c) {
         c.SetBrush({kRed, BrushStyle::Solid});
         c.Ellipse({1, 1, 8, 8});
       },
       Join({Row(0, 0, 9, kWhite), Row(8, 0, 9, kWhite), {{4, 4, kRed}, {0, 4, kWhite}, {8, 4, kWhite}}})},
  };
}

class CanvasRasterTest : public ::testing::TestWithParam<RasterCase> {};

// Both images are held against the table, because a mistake shared by direct drawing and replay
// would pass a comparison of the two alone.
TEST_P(CanvasRasterTest, DirectAndReplayedMeetTheRules) {
  const RasterCase& c = GetParam();
  QImage direct = DrawDirect(10, 10, c.draw);
  QImage replayed = Replay(10, 10, Record(10, 10, c.draw));
  for (const Expect& e : c.expect) {
    EXPECT_EQ(PixelAt(direct, e.x, e.y), e.color) << "direct at " << e.x << "," << e.y;
    EXPECT_EQ(PixelAt(replayed, e.x, e.y), e.color) << "replayed at " << e.x << "," << e.y;
  }
  // Covers the pixels the table does not list.
  EXPECT_EQ(FirstDifference(direct, replayed), "");
}

INSTANTIATE_TEST_SUITE_P(Rules, CanvasRasterTest, ::testing::ValuesIn(RasterCases()),
                         [](const ::testing::TestParamInfo<RasterCase>& info) { return info.param.name; });

// Text, fonts, rotation, opaque backgrounds and bitmaps: the replayed page
// gives the same pixels as drawing directly.
TEST(CanvasReplayTest, TextAndBitmapsReplayPixelForPixel) {
  // The two odd corners, blue at the top left and green at the bottom right, make a flipped or
  // shifted copy visible.
  Bitmap glyph(6, 4, kRed);
  glyph.SetPixel(0, 0, kBlue);
  glyph.SetPixel(5, 3, 0x00FF00);
  auto draw = [&](Canvas& c) {
    Font f;
    f.name = "Arial";
    f.height = -14;
    c.SetFont(f);
    c.SetBkMode(BkMode::Transparent);
    c.TextOut(2, 2, "Left top");
    // The alignment stays in force until the next SetTextAlign, so each TextOut below gives its
    // anchor for the alignment set just before it.
    c.SetTextAlign(textalign::kRight | textalign::kBaseline);
    c.TextOut(196, 30, "Right baseline");
    c.SetTextAlign(textalign::kCenter | textalign::kBottom);
    c.SetBkMode(BkMode::Opaque);
    c.SetBkColor(0x00FFFF);
    // The escapes are UTF-8 for an accented e and the euro sign, which puts characters of two and
    // three bytes through the recorder.
    c.TextOut(100, 60, "Centre \xC3\xA9\xE2\x82\xAC");
    c.SetTextAlign(0);
    f.weight = 700;
    f.italic = true;
    f.underline = true;
    f.color = kBlue;
    f.name = "Times New Roman";
    f.height = 16;
    c.SetFont(f);
    c.SetBkMode(BkMode::Transparent);
    Rect box{10, 70, 110, 130};
    c.DrawText("A long caption that wraps over lines", box, drawtext::kWordBreak | drawtext::kCenter);
    // Escapement counts tenths of a degree, so 900 turns the text to run upwards. The anchor
    // therefore sits near the bottom of the page.
    f.escapement = 900;
    f.italic = false;
    f.underline = false;
    c.SetFont(f);
    c.TextOut(150, 190, "Up");
    c.Draw(120, 80, glyph);
    // The 6 by 4 bitmap goes into 12 by 8, so each of its pixels becomes a block of 2 by 2.
    c.StretchDraw({130, 100, 142, 108}, glyph);
    // Red is the transparent colour here, so the page shows through everywhere but the two odd
    // corners.
    c.DrawTransparent({150, 80, 156, 84}, glyph, {0, 0, 6, 4}, kRed);
  };
  QImage direct = DrawDirect(200, 200, draw);
  QImage replayed = Replay(200, 200, Record(200, 200, draw));
  EXPECT_EQ(FirstDifference(direct, replayed), "");
  // The bitmap landed where it was put, stretched twice, and transparently.
  EXPECT_EQ(PixelAt(direct, 120, 80), kBlue);
  EXPECT_EQ(PixelAt(direct, 121, 80), kRed);
  // 131,101 is the last pixel of the block for the bitmap's blue corner, and 132,102 the first of
  // the block for its red pixel 1,1.
  EXPECT_EQ(PixelAt(direct, 131, 101), kBlue);
  EXPECT_EQ(PixelAt(direct, 132, 102), kRed);
  EXPECT_EQ(PixelAt(direct, 150, 80), kBlue);
  EXPECT_EQ(PixelAt(direct, 151, 80), kWhite);
}

TEST(CanvasTextTest, TimesDrawsInTheSerifFaceAsTimesNewRomanDoes) {
  auto draw = [](const char* face) {
    return DrawDirect(200, 40, [face](Canvas& c) {
      Font f;
      f.name = face;
      f.height = -24;
      c.SetFont(f);
      c.TextOut(2, 2, "Time to vote: 12");
    });
  };
  EXPECT_EQ(FirstDifference(draw("Times"), draw("Times New Roman")), "");
  // Without this check the one above would also pass if every face name fell back to the same
  // font.
  EXPECT_NE(FirstDifference(draw("Times"), draw("Arial")), "");
}

TEST(CanvasTextTest, DrawTextLaysOutByTheFlags) {
  QImage image(300, 100, QImage::Format_RGB32);
  QtCanvas c(&image);
  Font f;
  f.name = "Arial";
  f.height = -12;
  c.SetFont(f);
  const int lineHeight = c.GetFontMetrics().height;
  // The tests below divide by the line height, so a font without usable metrics has to stop the
  // test here.
  ASSERT_GT(lineHeight, 10);
  EXPECT_EQ(c.GetFontMetrics().height, c.GetFontMetrics().ascent + c.GetFontMetrics().descent);

  struct Case {
    const char* text;
    unsigned flags;
    int boxWidth;
    int lines;
  } cases[] = {
      {"one two three four five six", drawtext::kWordBreak, 60, 0},  // 0: more than one line
      {"one two three four five six", drawtext::kSingleLine, 60, 1},
      {"one\ntwo\r\nthree", 0, 200, 3},
      {"one\ntwo", drawtext::kSingleLine, 200, 1},
      {"", 0, 200, 1},
  };
  // With kCalcRect the box is resized to the text, so it can start with no height. The returned
  // height must match the box and be a whole number of lines. The table also fixes that CR LF is
  // one break, that kSingleLine ignores breaks, and that empty text still takes one line.
  for (const Case& k : cases) {
    Rect r{0, 0, k.boxWidth, 0};
    int h = c.DrawText(k.text, r, k.flags | drawtext::kCalcRect);
    EXPECT_EQ(h, r.Height()) << k.text;
    EXPECT_EQ(h % lineHeight, 0) << k.text;
    if (k.lines > 0) {
      EXPECT_EQ(h / lineHeight, k.lines) << k.text;
    } else {
      EXPECT_GT(h / lineHeight, 1) << k.text;
      EXPECT_LE(r.Width(), k.boxWidth) << k.text;
    }
  }
  // Accelerator marks vanish unless asked to stay; "&&" is one "&".
  Rect a{0, 0, 500, 0}, b{0, 0, 500, 0}, d{0, 0, 500, 0}, e{0, 0, 500, 0};
  // Widths stand in for the text shown: "&Save" must measure as "Save", and wider once kNoPrefix
  // keeps the mark.
  c.DrawText("&Save", a, drawtext::kCalcRect | drawtext::kSingleLine);
  c.DrawText("Save", b, drawtext::kCalcRect | drawtext::kSingleLine);
  c.DrawText("&Save", d, drawtext::kCalcRect | drawtext::kSingleLine | drawtext::kNoPrefix);
  c.DrawText("A && B", e, drawtext::kCalcRect | drawtext::kSingleLine);
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_GT(d.Width(), b.Width());
  EXPECT_EQ(e.Width(), c.TextWidth("A & B"));
  // Negative heights are em heights, positive ones cell heights.
  f.height = 20;
  c.SetFont(f);
  // One pixel of slack, since the font size that gives a cell of 20 need not come out whole.
  EXPECT_NEAR(c.GetFontMetrics().height, 20, 1);
}

TEST(CanvasTextTest, TextIsClippedToTheDrawTextBox) {
  auto draw = [](Canvas& c) {
    Font f;
    f.height = -20;
    c.SetFont(f);
    c.SetBkMode(BkMode::Transparent);
    Rect box{0, 0, 12, 30};
    c.DrawText("WWWWWW", box, drawtext::kSingleLine);
  };
  QImage direct = DrawDirect(80, 30, draw);
  // Proves that something was drawn inside the box; a blank image would pass all the white checks.
  bool inked = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 12; x < 80; ++x) EXPECT_EQ(PixelAt(direct, x, y), kWhite) << x << "," << y;
    for (int x = 0; x < 12; ++x) inked = inked || PixelAt(direct, x, y) != kWhite;
  }
  EXPECT_TRUE(inked);
}

// A page of 10 by 10 played into 20 by 20 at 10,10 doubles every length. The red left half, 0 to 5
// across, lands on x 10 to 19 and y 10 to 29, so 19,29 is its last pixel and 20,20 is already
// white.
TEST(EmfPlayerTest, ScalesThePageToTheTarget) {
  auto bytes = Record(10, 10, [](Canvas& c) {
    c.SetBrush({kRed, BrushStyle::Solid});
    c.FillRect({0, 0, 5, 10});
  });
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EmfPlayResult result = PlayEmf(bytes, painter, QRectF(10, 10, 20, 20));
  // Ended before the pixels are read, so that all drawing has reached the image.
  painter.end();
  EXPECT_TRUE(result.validHeader);
  EXPECT_FALSE(result.damaged);
  EXPECT_EQ(PixelAt(image, 10, 10), kRed);
  EXPECT_EQ(PixelAt(image, 19, 29), kRed);
  EXPECT_EQ(PixelAt(image, 20, 20), kWhite);
  EXPECT_EQ(PixelAt(image, 9, 10), kWhite);
  EXPECT_EQ(PixelAt(image, 15, 30), kWhite);
}

TEST(EmfFileTest, LibreOfficeOpensARecordedPage) {
  if (test::RunCommand("command -v soffice").exitCode != 0) GTEST_SKIP() << "soffice is not installed";
  if (test::RunCommand("command -v pdftotext").exitCode != 0) GTEST_SKIP() << "pdftotext is not installed";
  EmfRecorder recorder(794, 1123);  // A4 at 96 dpi
  Font f;
  f.name = "Arial";
  f.height = -24;
  recorder.SetFont(f);
  recorder.SetBkMode(BkMode::Transparent);
  recorder.TextOut(60, 60, "Attendance report");
  f.height = -16;
  f.weight = 700;
  recorder.SetFont(f);
  recorder.TextOut(60, 120, "Delegates present 42");
  recorder.SetBrush({0xE0E0E0, BrushStyle::Solid});
  recorder.Rectangle({50, 200, 700, 300});
  recorder.MoveTo(50, 320);
  recorder.LineTo(700, 320);
  Rect box{60, 210, 690, 290};
  recorder.DrawText("Motion carried", box, drawtext::kSingleLine | drawtext::kVCenter | drawtext::kCenter);
  std::vector<std::uint8_t> bytes = recorder.Finish();

  std::filesystem::path folder = test::MakeTempFolder("emf");
  std::filesystem::path file = folder / "page.emf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the converter opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Error output is joined to the normal output, so the assertion below can show why a conversion
  // failed.
  auto convert = test::RunCommand(test::OfficeCommand() + " --convert-to pdf --outdir '" + folder.string() + "' '" +
                                  file.string() + "' 2>&1");
  // The exit code is not looked at; the PDF itself is the proof of success, and without it the
  // text step has nothing to read.
  ASSERT_TRUE(std::filesystem::exists(folder / "page.pdf")) << convert.output;
  auto text = test::RunCommand("pdftotext '" + (folder / "page.pdf").string() + "' -");
  // Finding the words shows that the strings travelled as text and not merely as shapes.
  EXPECT_NE(text.output.find("Attendance report"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Delegates present 42"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Motion carried"), std::string::npos) << text.output;
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// The bounding box of every non-white pixel, or an empty rect.
Rect InkBox(const QImage& image) {
  // Starts inside out, so the first inked pixel sets all four edges. On a blank image it stays
  // that way, with right below left, and callers must check for it before using the numbers.
  Rect box{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // Right and bottom are exclusive, like the canvas's own rectangles: a single pixel at 3,4
        // gives 3,4 to 4,5.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// Measuring and drawing both take their font from here. The expected positions hold only while the
// two are the same.
Font TestFont() {
  Font f;
  f.name = "Arial";
  f.height = -20;
  return f;
}

// Text lands where its anchor and alignment put it.
TEST(CanvasTextTest, TextOutAnchors) {
  // Only a surface to measure on. Nothing is drawn, so its size does not matter.
  QImage probe(10, 10, QImage::Format_RGB32);
  QtCanvas measure(&probe);
  measure.SetFont(TestFont());
  const FontMetrics fm = measure.GetFontMetrics();
  const int width = measure.TextWidth("HHHH");
  struct Case {
    const char* name;
    int align;
    // For "right top" the ink must lie between 100 - width - 1 and 100 across, and within one cell
    // height below 50. The extra pixel allows for glyph edges that spill over the advance.
    int inkLeftMin, inkRightMax, inkTopMin, inkBottomMax;  // relative to the anchor (100, 50)
  } cases[] = {
      {"left top", textalign::kLeft | textalign::kTop, 0, width + 1, 0, fm.height},
      {"right top", textalign::kRight | textalign::kTop, -width - 1, 0, 0, fm.height},
      {"centre baseline", textalign::kCenter | textalign::kBaseline, -width / 2 - 1, width / 2 + 1, -fm.ascent, 0},
      {"left bottom", textalign::kLeft | textalign::kBottom, 0, width + 1, -fm.height, 0},
  };
  for (const Case& c : cases) {
    QImage image = DrawDirect(200, 100, [&](Canvas& canvas) {
      canvas.SetFont(TestFont());
      canvas.SetBkMode(BkMode::Transparent);
      canvas.SetTextAlign(c.align);
      canvas.TextOut(100, 50, "HHHH");
    });
    Rect ink = InkBox(image);
    // The box of a blank image is inside out, so the comparisons below would mean nothing.
    ASSERT_FALSE(ink.IsEmpty()) << c.name;
    EXPECT_GE(ink.left - 100, c.inkLeftMin) << c.name;
    EXPECT_LE(ink.right - 100, c.inkRightMax) << c.name;
    EXPECT_GE(ink.top - 50, c.inkTopMin) << c.name;
    EXPECT_LE(ink.bottom - 50, c.inkBottomMax) << c.name;
    // Capital H fills most of the advance and the ascent above the baseline.
    EXPECT_GT(ink.Width(), width * 3 / 4) << c.name;
    EXPECT_GT(ink.Height(), fm.ascent / 2) << c.name;
  }
  // An opaque background fills exactly the text cell.
  QImage opaque = DrawDirect(200, 100, [&](Canvas& canvas) {
    canvas.SetFont(TestFont());
    // The background must differ from white, or InkBox would not see it. No background mode is
    // set, so this also relies on opaque being the canvas's default.
    canvas.SetBkColor(0x00FFFF);
    canvas.TextOut(10, 10, "HHHH");
  });
  EXPECT_EQ(InkBox(opaque), (Rect{10, 10, 10 + width, 10 + fm.height}));
  // Rotated by 90 degrees the text runs upwards from the anchor.
  QImage up = DrawDirect(100, 200, [&](Canvas& canvas) {
    Font f = TestFont();
    f.escapement = 900;
    canvas.SetFont(f);
    canvas.SetBkMode(BkMode::Transparent);
    canvas.TextOut(30, 150, "HHHH");
  });
  Rect ink = InkBox(up);
  // The anchor is at 30,150 and the text's width now runs up the page, so the ink ends near 150
  // and starts no higher than width above it. The cell height extends to the right of 30.
  EXPECT_LE(ink.bottom, 151);
  EXPECT_GE(ink.top, 150 - width - 1);
  EXPECT_GT(ink.Height(), width * 3 / 4);
  EXPECT_LE(ink.Width(), fm.height + 1);
  EXPECT_GE(ink.left, 30);
}

TEST(CanvasTextTest, DrawTextPlacesLinesByTheFlags) {
  QImage probe(10, 10, QImage::Format_RGB32);
  QtCanvas measure(&probe);
  measure.SetFont(TestFont());
  const int lineHeight = measure.GetFontMetrics().height, width = measure.TextWidth("HH");
  // The box is 160 by 100, larger than the text, so alignment alone decides the place. Halves
  // round down: a cell 29 wide and 23 high would be centred at 20 + 131 / 2 = 85 across and 20 +
  // 77 / 2 = 58 down.
  const Rect box{20, 20, 180, 120};
  struct Case {
    const char* name;
    unsigned flags;
    Rect cell;  // where the line's cell lies
  } cases[] = {
      {"left top", drawtext::kSingleLine, {20, 20, 20 + width, 20 + lineHeight}},
      {"right", drawtext::kSingleLine | drawtext::kRight, {180 - width, 20, 180, 20 + lineHeight}},
      {"centre middle",
       drawtext::kSingleLine | drawtext::kCenter | drawtext::kVCenter,
       {20 + (160 - width) / 2, 20 + (100 - lineHeight) / 2, 20 + (160 - width) / 2 + width,
        20 + (100 - lineHeight) / 2 + lineHeight}},
      {"bottom", drawtext::kSingleLine | drawtext::kBottom, {20, 120 - lineHeight, 20 + width, 120}},
  };
  for (const Case& c : cases) {
    QImage image = DrawDirect(200, 140, [&](Canvas& canvas) {
      canvas.SetFont(TestFont());
      canvas.SetBkColor(0x00FFFF);  // opaque: the cell itself shows
      // DrawText takes its box by reference and may change it, so each case works on a copy.
      Rect r = box;
      canvas.DrawText("HH", r, c.flags);
    });
    EXPECT_EQ(InkBox(image), c.cell) << c.name;
  }
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Random damage to a page with every kind of record: the player never reads
// out of bounds (the sanitizer build checks) and always comes back.
TEST(EmfPlayerTest, SurvivesRandomDamage) {
  Bitmap glyph(5, 3, 0x00FF00);
  const std::vector<std::uint8_t> page = Record(60, 40, [&](Canvas& c) {
    Font f;
    f.height = -12;
    c.SetFont(f);
    c.TextOut(2, 2, "Text \xE2\x82\xAC");
    c.SetBrush({0xFF, BrushStyle::DiagCross});
    c.Rectangle({1, 1, 30, 20});
    c.Polygon({{0, 0}, {10, 5}, {3, 12}});
    c.Polyline({{0, 30}, {50, 35}, {20, 39}});
    c.Ellipse({30, 5, 50, 25});
    c.RoundRect({5, 22, 40, 38}, 6, 6);
    Region region{{{0, 0, 30, 30}, {35, 0, 60, 40}}};
    c.Save();
    c.SelectClipRegion(&region);
    c.ExcludeClipRect({10, 10, 20, 20});
    c.StretchDraw({40, 30, 50, 36}, glyph);
    c.DrawTransparent({0, 30, 5, 33}, glyph, {0, 0, 5, 3}, 0x00FF00);
    c.Restore();
    c.SetPixel(59, 39, 0xFF);
  });
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat quickly, the very lowest just alternating, so
    // they are dropped before the small remainders are taken.
    return seed >> 8;
  };
  QImage image(60, 40, QImage::Format_RGB32);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = page;
    const int edits = 1 + static_cast<int>(next() % 4);
    // An earlier edit may have cut the page down to its bare header. The loop then stops, since
    // the remainder below would divide by zero.
    for (int e = 0; e < edits && bytes.size() > emf::kHeaderSize; ++e) {
      // Damage starts after the header, which is why the header must still be valid in every
      // round.
      std::size_t at = emf::kHeaderSize + next() % (bytes.size() - emf::kHeaderSize);
      switch (next() % 3) {
        case 0: bytes[at] = static_cast<std::uint8_t>(next()); break;
        // Rounding down to a multiple of four reaches the low byte of a 32-bit field; where that
        // field opens a record, it is the record's type.
        case 1: bytes[at & ~std::size_t{3}] = static_cast<std::uint8_t>(next() % 120); break;  // another type
        default: bytes.resize(at); break;
      }
    }
    // Asks for storage no larger than the data, so that a read past a cut end leaves the
    // allocation and the sanitizer can notice it.
    bytes.shrink_to_fit();
    image.fill(Qt::white);
    // A new painter each round keeps a clip or transform left by one damaged page from reaching
    // the next.
    QPainter painter(&image);
    EmfPlayResult result = PlayEmf(bytes, painter, QRectF(0, 0, 60, 40));
    // The damaged flag is not checked, because some edits still leave a page that reads well.
    EXPECT_TRUE(result.validHeader);
  }
}

}  // namespace
}  // namespace vandrel
