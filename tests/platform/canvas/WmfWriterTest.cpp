// The 16-bit metafile written from a record list: a sound placeable header,
// records that add up to the stated size, objects in the 16-bit table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/WmfWriter.h"

namespace vandrel {
namespace {

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

struct WmfRecord {
  std::uint16_t function;
  std::vector<std::int16_t> params;
};

// Checks the file's frame and gives its records; fails the test on any
// inconsistency.
std::vector<WmfRecord> Walk(const std::vector<std::uint8_t>& wmf) {
  std::vector<WmfRecord> records;
  EXPECT_GE(wmf.size(), 22u + 18u);
  if (wmf.size() < 40) return records;
  EXPECT_EQ(U32(wmf, 0), 0x9AC6CDD7u);
  std::uint16_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= U16(wmf, 2 * i);
  EXPECT_EQ(U16(wmf, 20), checksum);
  EXPECT_EQ(U16(wmf, 22), 1);
  EXPECT_EQ(U16(wmf, 24), 9);
  EXPECT_EQ(U16(wmf, 26), 0x0300);
  EXPECT_EQ(U32(wmf, 28) * 2, wmf.size() - 22);
  const std::uint32_t maxRecord = U32(wmf, 34);
  std::size_t at = 40;
  std::uint32_t largest = 0;
  while (at + 6 <= wmf.size()) {
    const std::uint32_t words = U32(wmf, at);
    EXPECT_GE(words, 3u);
    if (words < 3 || at + words * 2 > wmf.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      break;
    }
    largest = std::max(largest, words);
    WmfRecord record{U16(wmf, at + 4), {}};
    for (std::size_t p = at + 6; p + 2 <= at + words * 2; p += 2)
      record.params.push_back(static_cast<std::int16_t>(U16(wmf, p)));
    records.push_back(record);
    at += words * 2;
    if (record.function == 0) break;
  }
  EXPECT_EQ(at, wmf.size());
  EXPECT_EQ(largest, maxRecord);
  EXPECT_FALSE(records.empty());
  if (!records.empty()) {
    EXPECT_EQ(records.back().function, 0);
  }
  return records;
}

TEST(EmfToWmf, ShapesAndObjectsRecordForRecord) {
  EmfRecorder recorder(794, 1123);  // A4 at 96 per inch
  recorder.SetPen({0x0000FF, 2, PenStyle::Solid});
  recorder.SetBrush({0x00FF00, BrushStyle::Solid});
  recorder.Rectangle({10, 20, 110, 220});
  recorder.Save();
  recorder.IntersectClipRect({0, 0, 50, 50});
  recorder.Ellipse({5, 5, 45, 45});
  recorder.Restore();
  recorder.MoveTo(1, 2);
  recorder.LineTo(300, 400);
  recorder.Polyline({{0, 0}, {10, 10}, {20, 0}});
  recorder.SetPixel(7, 8, 0x123456);
  recorder.SetBrush({0, BrushStyle::Clear});
  recorder.Rectangle({0, 0, 10, 10});
  const std::vector<std::uint8_t> emf = recorder.Finish();

  const auto wmf = EmfToWmf(emf);
  ASSERT_TRUE(wmf);
  EXPECT_FALSE(wmf->damaged);
  EXPECT_EQ(wmf->skipped, 0u);
  // Bounds: the page in device units, 96 units per inch.
  EXPECT_EQ(U16(wmf->bytes, 6), 0);
  EXPECT_EQ(U16(wmf->bytes, 8), 0);
  EXPECT_EQ(U16(wmf->bytes, 10), 794);
  EXPECT_EQ(U16(wmf->bytes, 12), 1123);
  EXPECT_EQ(U16(wmf->bytes, 14), 96);

  std::map<std::uint16_t, std::vector<std::vector<std::int16_t>>> byFunction;
  int liveObjects = 0, maxObjects = 0;
  for (const WmfRecord& r : Walk(wmf->bytes)) {
    byFunction[r.function].push_back(r.params);
    if (r.function == 0x02FA || r.function == 0x02FC || r.function == 0x02FB) {
      maxObjects = std::max(maxObjects, ++liveObjects);
    } else if (r.function == 0x01F0) {
      --liveObjects;
    }
  }
  // Rectangles bottom, right, top, left.
  ASSERT_FALSE(byFunction[0x041B].empty());
  EXPECT_EQ(byFunction[0x041B][0], (std::vector<std::int16_t>{220, 110, 20, 10}));
  EXPECT_EQ(byFunction[0x0416].at(0), (std::vector<std::int16_t>{50, 50, 0, 0}));
  EXPECT_EQ(byFunction[0x0214].at(0), (std::vector<std::int16_t>{2, 1}));
  EXPECT_EQ(byFunction[0x0213].at(0), (std::vector<std::int16_t>{400, 300}));
  EXPECT_EQ(byFunction[0x0325].at(0), (std::vector<std::int16_t>{3, 0, 0, 10, 10, 20, 0}));
  EXPECT_EQ(byFunction[0x041F].at(0), (std::vector<std::int16_t>{0x3456, 0x12, 8, 7}));
  EXPECT_EQ(byFunction[0x001E].size(), 1u);
  EXPECT_EQ(byFunction[0x0127].at(0), (std::vector<std::int16_t>{-1}));
  // The pen: style, width, colour.
  EXPECT_EQ(byFunction[0x02FA].at(0), (std::vector<std::int16_t>{0, 2, 0, 0x00FF, 0}));
  EXPECT_EQ(U16(wmf->bytes, 32), maxObjects);
}

TEST(EmfToWmf, APageBeyondSixteenBitsIsScaledDown) {
  EmfRecorder recorder(70000, 1000, 2400, 2400);
  recorder.SetBrush({0, BrushStyle::Solid});
  recorder.FillRect({60000, 10, 69999, 20});
  const auto wmf = EmfToWmf(recorder.Finish());
  ASSERT_TRUE(wmf);
  EXPECT_EQ(static_cast<std::int16_t>(U16(wmf->bytes, 10)), 32767);
  EXPECT_EQ(U16(wmf->bytes, 14), 1123);  // 2400 per inch, scaled alike
  for (const WmfRecord& r : Walk(wmf->bytes)) {
    if (r.function == 0x041B) {
      EXPECT_LE(r.params[1], 32767);
      EXPECT_GT(r.params[1], 32000);  // the right edge near the page's
    }
  }
}

TEST(EmfToWmf, ABadListGivesNothingOrStopsAtTheDamage) {
  EXPECT_FALSE(EmfToWmf({}));
  EXPECT_FALSE(EmfToWmf(std::vector<std::uint8_t>(200, 0)));
  EmfRecorder recorder(100, 100);
  recorder.Rectangle({1, 1, 50, 50});
  std::vector<std::uint8_t> emf = recorder.Finish();
  // The rectangle's size field made to run past the end.
  emf.resize(emf.size() - 24);
  const auto wmf = EmfToWmf(emf);
  ASSERT_TRUE(wmf);
  EXPECT_TRUE(wmf->damaged);
  Walk(wmf->bytes);
}

}  // namespace
}  // namespace vandrel
