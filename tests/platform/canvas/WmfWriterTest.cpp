// The 16-bit metafile written from a record list: a sound placeable header,
// records that add up to the stated size, objects in the 16-bit table.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/canvas/WmfWriter.h"
#include "tests/support/Office.h"
#include "tests/support/TestSupport.h"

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
  std::vector<std::uint8_t> bytes;  // the parameters as they are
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
    WmfRecord record{U16(wmf, at + 4), {}, {wmf.begin() + at + 6, wmf.begin() + at + words * 2}};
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

// The clip a 16-bit metafile's records leave, played on a grid of pixels as
// the reader plays them: a clip region of none lifts the clip, a rectangle
// narrows it or cuts a hole in it, a restore brings back the saved one.
class ClipGrid {
 public:
  static constexpr int kSize = 80;
  ClipGrid() { clip_.fill(true); }
  void Play(const WmfRecord& r) {
    auto rect = [&](auto inside) {
      const int bottom = r.params[0], right = r.params[1], top = r.params[2], left = r.params[3];
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const bool in = x >= left && x < right && y >= top && y < bottom;
          clip_[y * kSize + x] = inside(clip_[y * kSize + x], in);
        }
    };
    switch (r.function) {
      case 0x012C:  // select clip region: only "none" is written
        ASSERT_EQ(r.params.at(0), 0);
        clip_.fill(true);
        break;
      case 0x0416: rect([](bool was, bool in) { return was && in; }); break;
      case 0x0415: rect([](bool was, bool in) { return was && !in; }); break;
      case 0x001E: saved_.push_back(clip_); break;
      case 0x0127:
        ASSERT_FALSE(saved_.empty());
        clip_ = saved_.back();
        saved_.pop_back();
        break;
      default: break;
    }
  }
  bool In(int x, int y) const { return clip_[y * kSize + x]; }

 private:
  std::array<bool, kSize * kSize> clip_{};
  std::vector<std::array<bool, kSize * kSize>> saved_;
};

bool InRegion(const Region& region, int x, int y) {
  for (const Rect& r : region.rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// A region clip record with the given mode, as another writer could give it.
std::vector<std::uint8_t> ClipRecord(const Region& region, std::uint32_t mode) {
  std::vector<std::uint8_t> bytes;
  emf::Writer w(bytes);
  w.Begin(emf::kExtSelectClipRgn);
  w.U32(static_cast<std::uint32_t>(32 + 16 * region.rects.size()));
  w.U32(mode);
  w.U32(32);
  w.U32(1);
  w.U32(static_cast<std::uint32_t>(region.rects.size()));
  w.U32(static_cast<std::uint32_t>(16 * region.rects.size()));
  for (int i = 0; i < 4; ++i) w.I32(0);  // bounds: not read
  for (const Rect& r : region.rects) {
    w.I32(r.left);
    w.I32(r.top);
    w.I32(r.right);
    w.I32(r.bottom);
  }
  w.End();
  return bytes;
}

// A region selected as the clip holds in the 16-bit form pixel for pixel: as
// it replaces the clip before it, narrows it or cuts holes in it, by the
// region's mode.
TEST(EmfToWmf, RegionClipsHoldPixelForPixel) {
  const Region ell{{{10, 10, 50, 30}, {10, 30, 30, 50}}};
  const Region apart{{{5, 5, 20, 20}, {40, 45, 70, 75}}};
  const Region overlapping{{{10, 10, 40, 40}, {25, 25, 60, 60}, {30, 5, 35, 70}}};
  const Region ring{{{10, 10, 60, 20}, {10, 50, 60, 60}, {10, 20, 20, 50}, {50, 20, 60, 50}}};
  const Region empty{};
  const Rect before{0, 0, 45, 45};  // the clip in force when the region comes
  struct Case {
    const char* name;
    const Region* region;  // none: the clip lifted
    std::uint32_t mode;    // 5 copy, 1 and, 4 diff
  } cases[] = {
      {"ell, copy", &ell, 5},   {"apart, copy", &apart, 5}, {"overlapping, copy", &overlapping, 5},
      {"ring, copy", &ring, 5}, {"empty, copy", &empty, 5}, {"none", nullptr, 5},
      {"ring, and", &ring, 1},  {"apart, and", &apart, 1},  {"overlapping, diff", &overlapping, 4},
      {"ell, diff", &ell, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfRecorder recorder(ClipGrid::kSize, ClipGrid::kSize);
    recorder.IntersectClipRect(before);
    if (c.mode == 5) recorder.SelectClipRegion(c.region);
    recorder.Rectangle({0, 0, ClipGrid::kSize, ClipGrid::kSize});
    std::vector<std::uint8_t> emf = recorder.Finish();
    if (c.mode != 5) {
      // Before the rectangle and the end: two records of 24 and 20 bytes.
      const auto record = ClipRecord(*c.region, c.mode);
      emf.insert(emf.end() - 44, record.begin(), record.end());
    }
    const auto wmf = EmfToWmf(emf);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->skipped, 0u);
    ClipGrid grid;
    bool drawn = false;
    for (const WmfRecord& r : Walk(wmf->bytes)) {
      if (r.function == 0x041B) {
        drawn = true;
        break;
      }
      grid.Play(r);
    }
    ASSERT_TRUE(drawn);
    int wrong = 0;
    for (int y = 0; y < ClipGrid::kSize; ++y)
      for (int x = 0; x < ClipGrid::kSize; ++x) {
        const bool wasIn = x < before.right && y < before.bottom;
        const bool inRegion = c.region ? InRegion(*c.region, x, y) : true;
        const bool expected = c.mode == 5 ? inRegion : c.mode == 1 ? wasIn && inRegion : wasIn && !inRegion;
        if (grid.In(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A 24-bit DIB's pixel as 0x00BBGGRR, or a 1-bit DIB's colour-table index.
std::uint32_t DibPixel(const std::vector<std::uint8_t>& dib, int x, int y) {
  const std::int32_t width = static_cast<std::int32_t>(U32(dib, 4)), height = static_cast<std::int32_t>(U32(dib, 8));
  const int bits = U16(dib, 14);
  const std::size_t table = bits == 1 ? 8 : 0;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const int row = height > 0 ? height - 1 - y : y;
  const std::size_t at = U32(dib, 0) + table + row * stride;
  if (bits == 1) return (dib.at(at + x / 8) >> (7 - x % 8)) & 1;
  const std::size_t p = at + x * 3;
  return dib.at(p + 2) | (dib.at(p + 1) << 8) | (static_cast<std::uint32_t>(dib.at(p)) << 16);
}

// A transparent copy in the 16-bit form: a mask that clears the picture's
// place but where its transparent colour lies, then the picture, that colour
// made black, painted over it. Played on a background, the background shows
// through the transparent colour and nowhere else.
TEST(EmfToWmf, ATransparentCopyLetsTheBackgroundThrough) {
  constexpr Color kKey = 0xFF00FF, kRed = 0x0000FF, kBlue = 0xFF0000;
  Bitmap picture(6, 4, kKey);
  picture.SetPixel(0, 0, kRed);
  picture.SetPixel(5, 0, kBlue);
  picture.SetPixel(2, 3, kRed);
  picture.SetPixel(3, 1, 0x000000);  // black stays black
  EmfRecorder recorder(40, 40);
  recorder.DrawTransparent({10, 20, 16, 24}, picture, {0, 0, 6, 4}, kKey);
  const auto wmf = EmfToWmf(recorder.Finish());
  ASSERT_TRUE(wmf);
  EXPECT_EQ(wmf->skipped, 0u);
  std::vector<WmfRecord> copies;
  for (const WmfRecord& r : Walk(wmf->bytes))
    if (r.function == 0x0F43) copies.push_back(r);
  ASSERT_EQ(copies.size(), 2u);
  // Raster operation, colour use, source and destination, as 16-bit words.
  auto rop = [](const WmfRecord& r) { return U32(r.bytes, 0); };
  EXPECT_EQ(rop(copies[0]), 0x008800C6u);  // and
  EXPECT_EQ(rop(copies[1]), 0x00EE0086u);  // or
  for (const WmfRecord& r : copies) {
    EXPECT_EQ(std::vector<std::int16_t>(r.params.begin() + 3, r.params.begin() + 11),
              (std::vector<std::int16_t>{4, 6, 0, 0, 4, 6, 20, 10}));
  }
  const std::vector<std::uint8_t> mask(copies[0].bytes.begin() + 22, copies[0].bytes.end());
  const std::vector<std::uint8_t> image(copies[1].bytes.begin() + 22, copies[1].bytes.end());
  ASSERT_EQ(U16(mask, 14), 1);
  ASSERT_EQ(U32(mask, 32), 2u);  // two colours: black, then white
  EXPECT_EQ(U32(mask, 40), 0x000000u);
  EXPECT_EQ(U32(mask, 44), 0xFFFFFFu);
  ASSERT_EQ(U16(image, 14), 24);
  constexpr std::uint32_t kBackground = 0x33CC66;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const std::uint32_t maskColour = DibPixel(mask, x, y) ? 0xFFFFFF : 0;
      const std::uint32_t shown = (kBackground & maskColour) | DibPixel(image, x, y);
      const Color original = picture.Pixel(x, y);
      EXPECT_EQ(shown, original == kKey ? kBackground : original) << x << "," << y;
    }
}

// A text drawn in the 16-bit form, as a reader sees it: the character set of
// the font in force, its face, the reference point, the bytes and advances.
struct DrawnText {
  int charSet = -1;
  std::string face;
  int x = 0, y = 0;
  std::string bytes;
  std::vector<int> dx;
  int Width() const {
    int width = 0;
    for (int a : dx) width += a;
    return width;
  }
};

// Plays the object table (each new object in the lowest free slot) and gives
// every text with the font selected when it was drawn. Fails the test on a
// select or delete of an empty slot, and when the font in force at the end is
// not the first one made (the page's own).
std::vector<DrawnText> DrawnTexts(const std::vector<WmfRecord>& records) {
  std::vector<std::optional<WmfRecord>> table;
  std::optional<std::size_t> font, firstFont;
  std::vector<DrawnText> texts;
  for (const WmfRecord& r : records) {
    if (r.function == 0x02FA || r.function == 0x02FB || r.function == 0x02FC) {
      auto empty = std::find(table.begin(), table.end(), std::nullopt);
      if (empty == table.end()) empty = table.insert(table.end(), std::nullopt);
      *empty = r;
      if (r.function == 0x02FB && !firstFont) firstFont = static_cast<std::size_t>(empty - table.begin());
    } else if (r.function == 0x012D || r.function == 0x01F0) {
      const auto slot = static_cast<std::size_t>(r.params.at(0));
      if (slot >= table.size() || !table[slot]) {
        ADD_FAILURE() << "an empty slot " << slot << " used";
        continue;
      }
      if (r.function == 0x01F0) {
        EXPECT_NE(font, slot) << "the selected font deleted";
        table[slot].reset();
      } else if (table[slot]->function == 0x02FB) {
        font = slot;
      }
    } else if (r.function == 0x0A32) {
      DrawnText text;
      if (font && table[*font]) {
        const std::vector<std::uint8_t>& f = table[*font]->bytes;
        text.charSet = f.at(10 + 3);  // after five words: italic, underline, strike-out, set
        text.face.assign(reinterpret_cast<const char*>(f.data() + 18));
        text.face.resize(std::strlen(text.face.c_str()));
      }
      text.y = r.params.at(0);
      text.x = r.params.at(1);
      const std::size_t count = static_cast<std::uint16_t>(r.params.at(2));
      const std::size_t at = (r.params.at(3) & 6) ? 16 : 8;
      text.bytes.assign(r.bytes.begin() + at, r.bytes.begin() + at + count);
      for (std::size_t p = at + (count + 1) / 2 * 2; p + 2 <= r.bytes.size(); p += 2)
        text.dx.push_back(static_cast<std::int16_t>(U16(r.bytes, p)));
      EXPECT_TRUE(text.dx.empty() || text.dx.size() == count) << "one advance a byte";
      texts.push_back(text);
    }
  }
  EXPECT_EQ(font, firstFont) << "the page's font not selected back";
  return texts;
}

// A page of texts as another writer could give it: a font, the texts'
// alignment, then each text with an advance of 10 for each character.
class TextPage {
 public:
  TextPage(const std::string& face, int height) {
    emf::Writer w(records_);
    w.Begin(emf::kExtCreateFontIndirectW);
    w.U32(1);  // the font's handle
    for (int value : {height, 0, 0, 0, 400}) w.I32(value);
    for (int value : {0, 0, 0, 1, 0, 0, 0, 0}) w.U8(static_cast<std::uint8_t>(value));  // the default set
    std::u16string name = emf::Utf8ToUtf16(face);
    name.resize(32, u'\0');
    for (char16_t c : name) w.U16(c);
    w.End();
    w.Begin(emf::kSelectObject);
    w.U32(1);
    w.End();
  }
  void Align(int align) {
    emf::Writer w(records_);
    w.Begin(emf::kSetTextAlign);
    w.U32(static_cast<std::uint32_t>(align));
    w.End();
  }
  void Text(int x, int y, const std::string& utf8) {
    const std::u16string text = emf::Utf8ToUtf16(utf8);
    emf::Writer w(records_);
    w.Begin(emf::kExtTextOutW);
    w.Zeros(16);  // bounds: not read
    w.U32(1);
    w.F32(0);
    w.F32(0);
    w.I32(x);
    w.I32(y);
    w.U32(static_cast<std::uint32_t>(text.size()));
    w.U32(76);  // the string, after the fixed part
    w.U32(0);
    w.Zeros(16);
    w.U32(static_cast<std::uint32_t>(76 + (text.size() * 2 + 3) / 4 * 4));
    for (char16_t c : text) w.U16(c);
    w.Pad4();
    for (std::size_t i = 0; i < text.size(); ++i) w.I32(10);
    w.End();
  }
  std::vector<std::uint8_t> Emf(int width, int height) const {
    std::vector<std::uint8_t> emf = EmfRecorder(width, height).Finish();
    emf.insert(emf.end() - 20, records_.begin(), records_.end());  // before the end record
    return emf;
  }

 private:
  std::vector<std::uint8_t> records_;
};

// A text the Western European code page cannot hold is written in the code
// page that holds it, with a font of the same face whose character set names
// that code page; a text no single code page holds is drawn in runs, each
// placed where its characters are. Texts of the Western European code page
// keep their bytes and the font as it was made.
TEST(EmfToWmf, TextsAreWrittenInTheCodePageThatHoldsThem) {
  struct Run {
    int charSet;
    std::string bytes;
  };
  struct Case {
    const char* name;
    const char* text;
    int align;
    std::vector<Run> runs;
  } cases[] = {
      {"western", "Z\xC3\xBCrich \xE2\x82\xAC 5", textalign::kLeft, {{0, "Z\xFCrich \x80 5"}}},
      {"cyrillic",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 1",
       textalign::kLeft,
       {{204, "\xCF\xF0\xE8\xE2\xE5\xF2 1"}}},
      {"greek",
       "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
       textalign::kLeft,
       {{161, "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1"}}},
      {"central european", "\xC5\x81\xC3\xB3\x64\xC5\xBA", textalign::kLeft, {{238, "\xA3\xF3\x64\x9F"}}},
      {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC", textalign::kLeft, {{128, "\x93\xFA\x96\x7B"}}},
      // A full-width form (U+FFE5), far up in the 16-bit range but no half
      // of a pair: the code page that holds it takes the whole text.
      {"western and a full-width yen",
       "Preis: \xEF\xBF\xA5"
       "500",
       textalign::kLeft,
       {{128,
         "Preis: \x81\x8F"
         "500"}}},
      // A character no code page holds is a "?" in the text's code page.
      {"cyrillic and a snowman", "\xD0\x94\xD0\xB0 \xE2\x98\x83", textalign::kLeft, {{204, "\xC4\xE0 ?"}}},
      // A character beyond the 16-bit range (a pair of halves) is held by no
      // code page: the Western text around it stays one run.
      {"western and an emoji", "caf\xC3\xA9 \xF0\x9F\x98\x80", textalign::kLeft, {{0, "caf\xE9 ?"}}},
      {"greek then cyrillic",
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE2\x80\x93 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       textalign::kLeft,
       {{161, "\xC1\xE8\xDE\xED\xE1 \x96 "}, {204, "\xCC\xEE\xF1\xEA\xE2\xE0"}}},
      {"western then greek, centred",
       "caf\xC3\xA9 \xCE\xAE\xCE\xBB\xCE\xB9\xCE\xBF\xCF\x82",
       textalign::kCenter,
       {{0, "caf\xE9 "}, {161, "\xDE\xEB\xE9\xEF\xF2"}}},
      {"greek then western, right-aligned",
       "\xCE\xAE\xCE\xBB\xCE\xB9\xCE\xBF\xCF\x82 caf\xC3\xA9",
       textalign::kRight,
       {{161, "\xDE\xEB\xE9\xEF\xF2 caf"}, {0, "\xE9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage page("Arial", -16);
    page.Align(c.align);
    page.Text(200, 40, c.text);
    page.Align(textalign::kLeft);
    page.Text(10, 70, "after");
    const auto wmf = EmfToWmf(page.Emf(400, 100));
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->skipped, 0u);
    const std::vector<DrawnText> texts = DrawnTexts(Walk(wmf->bytes));
    ASSERT_EQ(texts.size(), c.runs.size() + 1);
    // Where the text's box starts, by the reference point and the alignment.
    auto start = [&](const DrawnText& t) {
      return c.align == textalign::kCenter ? t.x - t.Width() / 2 : c.align == textalign::kRight ? t.x - t.Width() : t.x;
    };
    int width = 0;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(texts[i].charSet, c.runs[i].charSet);
      EXPECT_EQ(texts[i].bytes, c.runs[i].bytes);
      EXPECT_EQ(texts[i].face, "Arial");
      EXPECT_EQ(texts[i].y, 40);
      ASSERT_EQ(texts[i].dx.size(), texts[i].bytes.size());
      // Each run starts where the one before it ends.
      if (i > 0) {
        EXPECT_EQ(start(texts[i]), start(texts[i - 1]) + texts[i - 1].Width());
      }
      width += texts[i].Width();
    }
    EXPECT_EQ(width, 10 * static_cast<int>(emf::Utf8ToUtf16(c.text).size()));
    EXPECT_EQ(start(texts[0]), start(DrawnText{0, "", 200, 40, "", {width}}));
    // The text after it is drawn with the font as it was made.
    EXPECT_EQ(texts.back().charSet, 0);
    EXPECT_EQ(texts.back().bytes, "after");
  }
}

// A double-byte character's advance lies on its first byte, so that a reader
// that adds the advances of a character's bytes places the next one right.
TEST(EmfToWmf, ADoubleByteCharacterKeepsItsAdvance) {
  TextPage page("Arial", -16);
  page.Text(10, 40, "\xE6\x97\xA5x");
  const auto wmf = EmfToWmf(page.Emf(400, 100));
  ASSERT_TRUE(wmf);
  const std::vector<DrawnText> texts = DrawnTexts(Walk(wmf->bytes));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].bytes, "\x93\xFAx");
  EXPECT_EQ(texts[0].dx, (std::vector<int>{10, 0, 10}));
}

// LibreOffice reads a Cyrillic and a Greek text back as those characters, a
// text of both from its runs, and a full-width yen from the Japanese code
// page.
TEST(EmfToWmf, LibreOfficeReadsTextsOfOtherCodePages) {
  if (test::RunCommand("command -v soffice").exitCode != 0) GTEST_SKIP() << "soffice is not installed";
  if (test::RunCommand("command -v pdftotext").exitCode != 0) GTEST_SKIP() << "pdftotext is not installed";
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  const std::string yen = "\xEF\xBF\xA5";  // U+FFE5, full-width
  TextPage page("DejaVu Sans", -16);
  page.Text(20, 40, cyrillic);
  page.Text(20, 100, greek);
  page.Text(20, 160, greek + " " + cyrillic);
  page.Text(20, 220, "Preis: " + yen + "500");
  const auto wmf = EmfToWmf(page.Emf(400, 260));
  ASSERT_TRUE(wmf);

  const std::filesystem::path folder = test::MakeTempFolder("wmf");
  const std::filesystem::path file = folder / "page.wmf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wmf->bytes.data()), wmf->bytes.size());
  const auto convert = test::RunCommand(test::OfficeCommand() + " --convert-to pdf --outdir '" + folder.string() +
                                        "' '" + file.string() + "' 2>&1");
  const auto text = test::RunCommand("pdftotext '" + (folder / "page.pdf").string() + "' - 2>&1");
  ASSERT_EQ(text.exitCode, 0) << convert.output << text.output;
  EXPECT_NE(text.output.find(cyrillic), std::string::npos) << text.output;
  EXPECT_NE(text.output.find(greek), std::string::npos) << text.output;
  EXPECT_NE(text.output.rfind(cyrillic), text.output.find(cyrillic)) << "no second Cyrillic text: " << text.output;
  // The reader spaces the Latin letters by the text's advances; the yen and
  // the digits after it stand together.
  EXPECT_NE(text.output.find(yen + "500"), std::string::npos) << text.output;
}

// LibreOffice, as a reader of the written file, draws the page with the
// region clip and the transparent colour holding: nothing of a shape in the
// region's cut-away corner, the background through the picture's key colour.
TEST(EmfToWmf, LibreOfficeDrawsTheClipAndTheTransparency) {
  if (test::RunCommand("command -v soffice").exitCode != 0) GTEST_SKIP() << "soffice is not installed";
  constexpr Color kBlue = 0xFF0000, kGreen = 0x00C000, kRed = 0x0000FF, kKey = 0xFF00FF;
  EmfRecorder recorder(200, 200);
  recorder.SetPen({0, 1, PenStyle::Clear});
  // An L: the top band and the left column of the upper half; the square at
  // its inner corner is cut away.
  const Region ell{{{0, 0, 200, 40}, {0, 40, 40, 100}}};
  recorder.SelectClipRegion(&ell);
  recorder.SetBrush({kBlue, BrushStyle::Solid});
  recorder.Rectangle({0, 0, 201, 101});
  recorder.SelectClipRegion(nullptr);
  recorder.SetBrush({kGreen, BrushStyle::Solid});
  recorder.Rectangle({0, 100, 201, 201});
  // A picture, red in its left half and the key colour in its right half.
  Bitmap picture(20, 10, kKey);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) picture.SetPixel(x, y, kRed);
  recorder.DrawTransparent({20, 120, 180, 200}, picture, {0, 0, 20, 10}, kKey);
  const auto wmf = EmfToWmf(recorder.Finish());
  ASSERT_TRUE(wmf);

  const std::filesystem::path folder = test::MakeTempFolder("wmf");
  const std::filesystem::path file = folder / "page.wmf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wmf->bytes.data()), wmf->bytes.size());
  const auto convert = test::RunCommand(test::OfficeCommand() + " --convert-to png --outdir '" + folder.string() +
                                        "' '" + file.string() + "' 2>&1");
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString((folder / "page.png").string()))) << convert.output;
  // The drawing sits on a white sheet: its box is that of every other colour
  // (the blue band spans its top, the green its bottom).
  QRect drawing;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) drawing |= QRect(x, y, 1, 1);
  ASSERT_GT(drawing.width(), 50);
  ASSERT_GT(drawing.height(), 50);
  // Points of the drawing as fractions of it, and the colour each must have.
  struct Probe {
    const char* what;
    double x, y;
    QRgb colour;
  } probes[] = {
      {"the top band", 0.5, 0.1, qRgb(0, 0, 255)},
      {"the left column", 0.1, 0.35, qRgb(0, 0, 255)},
      {"the cut-away corner", 0.6, 0.35, qRgb(255, 255, 255)},
      {"the picture's red half", 0.3, 0.8, qRgb(255, 0, 0)},
      {"the picture's key colour", 0.7, 0.8, qRgb(0, 192, 0)},
      {"the background beside it", 0.95, 0.8, qRgb(0, 192, 0)},
  };
  for (const Probe& p : probes) {
    const QRgb seen = image.pixel(drawing.left() + static_cast<int>(p.x * drawing.width()),
                                  drawing.top() + static_cast<int>(p.y * drawing.height()));
    EXPECT_EQ(seen & 0xFFFFFF, p.colour & 0xFFFFFF) << p.what << ": " << std::hex << seen;
  }
}

}  // namespace
}  // namespace vandrel
