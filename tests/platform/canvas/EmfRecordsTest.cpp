#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PixelAt;

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A page without text: a red fill, a blue fill and a bitmap.
std::vector<std::uint8_t> SamplePage() {
  EmfRecorder r(20, 20);
  r.SetBrush({0x0000FF, BrushStyle::Solid});
  r.FillRect({0, 0, 10, 10});
  r.SetBrush({0xFF0000, BrushStyle::Solid});
  r.FillRect({10, 10, 20, 20});
  r.Draw(0, 15, Bitmap(4, 4, 0x00FF00));
  return r.Finish();
}

// (offset, type) of every record.
std::vector<std::pair<std::size_t, std::uint32_t>> Records(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::pair<std::size_t, std::uint32_t>> out;
  emf::Reader reader(bytes);
  while (auto r = reader.Next()) out.push_back({static_cast<std::size_t>(r->Data() - bytes.data()), r->Type()});
  return out;
}

QImage Play(const std::vector<std::uint8_t>& bytes, EmfPlayResult* result = nullptr) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EmfPlayResult r = PlayEmf(bytes, painter, QRectF(0, 0, 20, 20));
  if (result) *result = r;
  return image;
}

TEST(EmfRecordsTest, HeaderTotalsAndRecordOrder) {
  std::vector<std::uint8_t> bytes = SamplePage();
  ASSERT_GE(bytes.size(), emf::kHeaderSize);
  EXPECT_EQ(U32At(bytes, 0), emf::kHeader);
  EXPECT_EQ(U32At(bytes, 4), emf::kHeaderSize);
  EXPECT_EQ(U32At(bytes, 40), 0x464D4520u);
  EXPECT_EQ(std::memcmp(bytes.data() + 40, " EMF", 4), 0);
  EXPECT_EQ(U32At(bytes, 48), bytes.size());

  auto records = Records(bytes);
  EXPECT_EQ(U32At(bytes, 52), records.size());
  std::vector<std::uint32_t> types;
  for (auto& r : records) types.push_back(r.second);
  // The null pen is a stock object; each brush is made once, selected, used.
  std::vector<std::uint32_t> expected = {emf::kHeader,       emf::kSelectObject, emf::kCreateBrushIndirect,
                                         emf::kSelectObject, emf::kRectangle,    emf::kCreateBrushIndirect,
                                         emf::kSelectObject, emf::kRectangle,    emf::kStretchDIBits,
                                         emf::kEof};
  EXPECT_EQ(types, expected);
  auto header = emf::ReadHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->handles, 3);  // two brushes plus the reserved handle 0
  EXPECT_EQ(header->deviceWidth, 20);
  EXPECT_EQ(header->boundsRight, 19);
  EXPECT_EQ(header->frameRight, 529);  // 20 px at 96 dpi in 0.01 mm

  EmfPlayResult result;
  QImage image = Play(bytes, &result);
  EXPECT_TRUE(result.validHeader);
  EXPECT_FALSE(result.damaged);
  EXPECT_EQ(result.skipped, 0u);
  EXPECT_EQ(PixelAt(image, 9, 9), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 10, 10), 0xFF0000u);
  EXPECT_EQ(PixelAt(image, 3, 18), 0x00FF00u);
  EXPECT_EQ(PixelAt(image, 4, 18), 0xFFFFFFu);
}

TEST(EmfRecordsTest, RepeatedObjectsAreSelectedNotRecreated) {
  EmfRecorder r(10, 10);
  for (int i = 0; i < 5; ++i) {
    r.SetBrush({static_cast<Color>(i % 2 ? 0xFF : 0xFF00), BrushStyle::Solid});
    r.FillRect({0, 0, 2, 2});
  }
  int creates = 0;
  for (auto& rec : Records(r.Finish())) creates += rec.second == emf::kCreateBrushIndirect;
  EXPECT_EQ(creates, 2);
}

// Damaged record lists: playing stops at the damage (what came before is
// drawn), an unknown record is skipped, and nothing is read out of bounds.
TEST(EmfRecordsTest, DamagedListsStopAndUnknownRecordsAreSkipped) {
  const std::vector<std::uint8_t> good = SamplePage();
  const auto records = Records(good);
  // records: 0 header, 1 select, 2 create, 3 select, 4 rect (red), 5 create, 6 select, 7 rect (blue), 8 bitmap
  const std::size_t blueRect = records[7].first, bitmap = records[8].first;

  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool damaged;
    bool blueDrawn;
    bool bitmapDrawn;
  } cases[] = {
      {"TruncatedInsideARecord", [&](auto& b) { b.resize(blueRect + 12); }, true, false, false},
      {"TruncatedInsideARecordHeader", [&](auto& b) { b.resize(blueRect + 5); }, true, false, false},
      {"SizeRunsPastTheEnd", [&](auto& b) { PutU32(b, blueRect + 4, 0x7FFFFFF0); }, true, false, false},
      {"SizeBelowEight", [&](auto& b) { PutU32(b, blueRect + 4, 4); }, true, false, false},
      {"SizeNotAMultipleOfFour", [&](auto& b) { PutU32(b, blueRect + 4, 23); }, true, false, false},
      {"RecordTooShortForItsFields", [&](auto& b) { PutU32(b, blueRect + 4, 8); }, true, false, false},
      {"BitmapBitsOutsideTheRecord", [&](auto& b) { PutU32(b, bitmap + 56, 0xFFFFFF00); }, true, true, false},
      {"BitmapHeaderSizeHuge", [&](auto& b) { PutU32(b, bitmap + 52, 0x7FFFFFFF); }, true, true, false},
      {"BitmapDimensionsBeyondItsBits", [&](auto& b) { PutU32(b, bitmap + 80 + 8, 5000); }, false, true, false},
      {"UnknownRecordType", [&](auto& b) { PutU32(b, blueRect, 0x7777); }, false, false, true},
      {"NoEndRecord", [&](auto& b) { b.resize(records.back().first); }, false, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    EmfPlayResult result;
    QImage image = Play(bytes, &result);
    EXPECT_TRUE(result.validHeader) << c.name;
    EXPECT_EQ(result.damaged, c.damaged) << c.name;
    EXPECT_EQ(PixelAt(image, 0, 0), 0x0000FFu) << c.name;  // drawn before the damage
    EXPECT_EQ(PixelAt(image, 15, 12), c.blueDrawn ? 0xFF0000u : 0xFFFFFFu) << c.name;
    EXPECT_EQ(PixelAt(image, 1, 16), c.bitmapDrawn ? 0x00FF00u : 0xFFFFFFu) << c.name;
  }
}

TEST(EmfRecordsTest, ListsWithoutAValidHeaderDrawNothing) {
  std::vector<std::uint8_t> noSignature = SamplePage();
  noSignature[40] = 'X';
  std::vector<std::uint8_t> shortHeader = SamplePage();
  PutU32(shortHeader, 4, 40);
  for (const auto& bytes : {noSignature, shortHeader, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(7, 1)}) {
    EmfPlayResult result;
    QImage image = Play(bytes, &result);
    EXPECT_FALSE(result.validHeader);
    EXPECT_EQ(result.played, 0u);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFu);
  }
}

// Every truncation of a page is played without reading past its end (the
// sanitizer build checks the reads).
TEST(EmfRecordsTest, EveryTruncationIsSafe) {
  const std::vector<std::uint8_t> good = SamplePage();
  for (std::size_t n = 0; n < good.size(); n += 3) {
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    bytes.shrink_to_fit();
    EmfPlayResult result;
    Play(bytes, &result);
    EXPECT_LE(result.played, Records(good).size());
  }
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// A list that restores more than it saved cannot undo the player's own state
// (or the caller's): the extra restore is skipped.
TEST(EmfRecordsTest, RestoresBeyondTheListsOwnSavesAreSkipped) {
  EmfRecorder r(10, 10);
  r.Save();
  r.IntersectClipRect({0, 0, 2, 2});
  r.Restore();
  std::vector<std::uint8_t> bytes = r.Finish();
  // Turn the save into a harmless record so that the restore has no save.
  auto records = Records(bytes);
  ASSERT_EQ(records[1].second, emf::kSaveDC);
  PutU32(bytes, records[1].first, emf::kSetBkMode);
  PutU32(bytes, records[1].first + 4, 12);
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(records[1].first) + 8, {1, 0, 0, 0});
  PutU32(bytes, 48, static_cast<std::uint32_t>(bytes.size()));

  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QtCanvas canvas(&image);
  canvas.SetBrush({0x0000FF, BrushStyle::Solid});
  canvas.Save();
  canvas.IntersectClipRect({0, 0, 5, 5});
  EmfPlayResult result = PlayEmf(bytes, canvas);
  EXPECT_FALSE(result.damaged);
  EXPECT_EQ(result.skipped, 1u);
  canvas.FillRect({0, 0, 10, 10});  // the caller's clip still holds
  EXPECT_EQ(PixelAt(image, 4, 4), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 6, 6), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(image, 3, 3), 0x0000FFu);  // and the list's clip was dropped with its play
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// A restore brings the current position back, in the file as on the canvas:
// a line after it starts where the saved position was.
TEST(EmfRecordsTest, RestoreBringsBackThePenPosition) {
  auto draw = [](Canvas& c) {
    c.MoveTo(0, 2);
    c.LineTo(2, 2);
    c.Save();
    c.LineTo(2, 7);  // the position is now (2, 7)
    c.Restore();     // and back at (2, 2)
    c.MoveTo(2, 7);
    c.LineTo(8, 7);  // must start at (2, 7), not at the restored (2, 2)
  };
  QImage replayed = test::Replay(10, 10, test::Record(10, 10, draw));
  QImage direct = test::DrawDirect(10, 10, draw);
  EXPECT_EQ(test::FirstDifference(direct, replayed), "");
  EXPECT_EQ(PixelAt(replayed, 5, 7), 0u);
  EXPECT_EQ(PixelAt(replayed, 5, 4), 0xFFFFFFu);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// A page of many colours keeps a small handle table: old objects are deleted
// and their handles reused, and the page still plays right.
TEST(EmfRecordsTest, ManyDistinctObjectsReuseHandles) {
  auto draw = [](Canvas& c) {
    for (int i = 0; i < 1000; ++i) {
      c.SetBrush({MakeRGB(i % 256, i / 256, 7), BrushStyle::Solid});
      c.SetPen({MakeRGB(7, i % 256, i / 256), 1, PenStyle::Solid});
      c.Save();  // saved states keep their objects alive
      c.Rectangle({i % 40, 0, i % 40 + 3, 3 + i % 5});
      c.Restore();
      c.FillRect({(i % 20) * 2, 10, (i % 20) * 2 + 2, 12});
    }
  };
  std::vector<std::uint8_t> bytes = test::Record(40, 20, draw);
  auto header = emf::ReadHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_LE(header->handles, 2 * 64 + 1);
  int deletes = 0;
  for (auto& r : Records(bytes)) deletes += r.second == emf::kDeleteObject;
  EXPECT_GT(deletes, 1000);
  EXPECT_EQ(test::FirstDifference(test::DrawDirect(40, 20, draw), test::Replay(40, 20, bytes)), "");
}

}  // namespace
}  // namespace vandrel
