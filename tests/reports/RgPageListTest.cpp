/*
 * Checks the page file that TRgPageList writes and reads, mostly by building files in memory with
 * MakeFile and then comparing, patching or reloading their bytes. A file is a 128-byte header
 * followed by one record per page: page number, offset of the next record, the page data, and the
 * record's own start offset. Those two offsets let a reader move forwards and backwards, so the
 * tests that alter a file work on them directly. A list is filled in a fixed order: stream set,
 * pages added, Finish, then save.
 */
#include "reports/RgPageList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <cstring>
#include <filesystem>
#include <random>

#include "tests/reports/PageFixtures.h"
#include "tests/support/TestSupport.h"

namespace vandrel::reports {
namespace {

namespace fs = std::filesystem;
using test::NumberedPage;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes because the offsets need not be aligned; the 124-byte header has its count at
// 5, for example. There is no bounds check, so at + 4 must lie within the array.
std::int32_t I32(const QByteArray& b, qsizetype at) {
  std::int32_t v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

void SetI32(QByteArray& b, qsizetype at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Takes the whole saved form whatever state the list is in, so it also serves to look at a list
// before Finish.
QByteArray Saved(TRgPageList& list) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  list.SaveToStream(buffer);
  return buffer.data();
}

// A finished list of `count` numbered pages.
QByteArray MakeFile(int count, bool compressed = false, std::int32_t memoryLimit = 250000) {
  // Compression is chosen before the first page goes in, since it decides both the header byte at
  // 25 and the form of each record.
  TRgPageList list;
  list.Compression = compressed;
  list.SetStream(std::make_unique<TRgStream>(memoryLimit));
  for (int i = 1; i <= count; ++i) list.AddPage(NumberedPage(i));
  list.Finish();
  return Saved(list);
}

// Bytes 16 to 23 hold the date of writing as a double. Blanking them lets two files made one after
// the other be compared byte for byte.
QByteArray WithoutDate(QByteArray bytes) {
  std::memset(bytes.data() + 16, 0, 8);
  return bytes;
}

// The QFile is closed when the function returns, so the bytes are on disk before the caller opens
// the path.
fs::path WriteFile(const QByteArray& bytes, const std::string& name = "pages.rgp") {
  const fs::path path = vandrel::test::MakeTempFolder("rgp") / name;
  QFile file(QString::fromStdString(path.string()));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(TRgPageList, LayoutByteByByte) {
  const QByteArray file = MakeFile(2);
  const Bytes page1 = NumberedPage(1), page2 = NumberedPage(2);
  // Header.
  EXPECT_EQ(file.left(8), QByteArray("\x03\x00\x32\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(I32(file, 8), 2);
  EXPECT_EQ(I32(file, 12), 0);
  double date;
  std::memcpy(&date, file.constData() + 16, 8);
  // The date counts days from 30 December 1899. The bounds leave room for a time of day in the
  // fraction and for midnight passing between writing and checking.
  const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
  EXPECT_GE(date, today - 1);
  EXPECT_LT(date, today + 2);
  EXPECT_EQ(file[24], 0);
  EXPECT_EQ(file[25], 0);
  EXPECT_EQ(file.mid(26, 100), QByteArray(100, 'H'));
  EXPECT_EQ(file.mid(126, 2), QByteArray(2, '\0'));
  // Page 1: number, offset past the record, the metafile as recorded, record start.
  const qsizetype end1 = 128 + 8 + static_cast<qsizetype>(page1.size()) + 4;
  EXPECT_EQ(I32(file, 128), 1);
  // The record takes 4 bytes for the number, 4 for this offset, the metafile and 4 for the start
  // offset. A metafile of 500 bytes would give 128 + 8 + 500 + 4 = 640.
  EXPECT_EQ(I32(file, 132), end1);
  EXPECT_EQ(file.mid(136, static_cast<qsizetype>(page1.size())),
            QByteArray(reinterpret_cast<const char*>(page1.data()), static_cast<qsizetype>(page1.size())));
  EXPECT_EQ(I32(file, end1 - 4), 128);
  // Page 2 follows and the file ends with its record.
  EXPECT_EQ(I32(file, end1), 2);
  EXPECT_EQ(I32(file, end1 + 4), file.size());
  // The last four bytes of the file lead back to the start of the last record, here page 2.
  EXPECT_EQ(I32(file, file.size() - 4), end1);
  EXPECT_EQ(file.size(), end1 + 12 + static_cast<qsizetype>(page2.size()));
}

TEST(TRgPageList, CompressedRecordsStoreTheUncompressedLengthFirst) {
  const QByteArray file = MakeFile(1, true);
  EXPECT_EQ(file[25], 1);
  EXPECT_EQ(I32(file, 136), static_cast<std::int32_t>(NumberedPage(1).size()));
  // 128 + 16 is the header and the four integers of a compressed record. A total below that plus
  // the plain page size shows that the coded page is smaller than the original.
  EXPECT_LT(file.size(), 128 + 16 + static_cast<qsizetype>(NumberedPage(1).size()));
}

TEST(TRgPageList, OnePageWritesTheHeaderAtThePageAndAtFinish) {
  TRgPageList list;
  list.SetStream(std::make_unique<TRgStream>(250000));
  list.AddPage(NumberedPage(1));
  // Finish has not run yet, so this count was written by AddPage.
  EXPECT_EQ(I32(Saved(list), 8), 1);
  // Clobber the count, so that Finish is seen writing it again.
  list.Stream()->SetPosition(8);
  list.Stream()->WriteBuffer("\0\0\0\0", 4);
  list.Finish();
  EXPECT_EQ(I32(Saved(list), 8), 1);
}

TEST(TRgPageList, PagesReadBackInAnyOrder) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    TRgPageList list;
    list.LoadFromStream(MakeFile(4, compressed));
    ASSERT_EQ(list.PageCount(), 4);
    EXPECT_EQ(list.Compression, compressed) << "the header says";
    // The order covers steps forward, steps back, the same page twice (4, 4) and a jump over a
    // page (4 to 2).
    for (int n : {1, 2, 3, 4, 3, 1, 2, 3, 4, 4, 2}) EXPECT_EQ(list.GetPage(n), NumberedPage(n)) << n;
    for (int n : {0, -1, 5, std::numeric_limits<int>::min()}) {
      const auto before = list.Stream()->Position();
      EXPECT_FALSE(list.GetPage(n)) << n;
      EXPECT_EQ(list.Stream()->Position(), before) << "refused without moving the stream";
    }
  }
}

TEST(TRgPageList, RandomPagesRoundTripInAnyOrder) {
  // The fixed seed gives the same pages and the same order on every run with the same library.
  std::mt19937 random(11);
  std::vector<Bytes> pages;
  TRgPageList list;
  list.Compression = true;
  list.SetStream(std::make_unique<TRgStream>(4000));  // spills on the way
  for (int i = 0; i < 12; ++i) {
    EmfRecorder page(300, 300);
    // The bound is drawn again on each pass, so a page ends at the first draw not above k. A first
    // draw of 0 leaves the page without pixels, and 39 is the most it can get.
    for (int k = 0; k < static_cast<int>(random() % 40); ++k)
      page.SetPixel(static_cast<int>(random() % 300), static_cast<int>(random() % 300), random() & 0xFFFFFF);
    pages.push_back(page.Finish());
    list.AddPage(pages.back());
  }
  list.Finish();
  std::vector<int> order(12);
  for (int i = 0; i < 12; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(order.begin(), order.end(), random);
  for (int n : order) EXPECT_EQ(list.GetPage(n), pages[static_cast<std::size_t>(n - 1)]) << n;
}

TEST(TRgPageList, PassingTheMemoryLimitMidPageSavesTheSameFile) {
  const fs::path tmp = vandrel::test::MakeTempFolder("spill");
  // A folder of its own for temporary files makes the emptiness check below meaningful. It has to
  // be set before MakeFile creates a stream that may spill.
  setenv("TMPDIR", tmp.c_str(), 1);
  for (const bool compressed : {false, true}) {
    const QByteArray inMemory = MakeFile(3, compressed);
    // A limit inside the second page.
    const QByteArray spilled = MakeFile(3, compressed, 128 + static_cast<std::int32_t>(NumberedPage(1).size()) + 40);
    EXPECT_EQ(WithoutDate(spilled), WithoutDate(inMemory));
    // The lists inside MakeFile are destroyed by now, and their streams with them.
    EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary file goes with the stream";
  }
  setenv("TMPDIR", (vandrel::test::TestRoot() / "tmp").c_str(), 1);
}

TEST(TRgPageList, SaveAndLoadFromFileKeepTheFile) {
  const fs::path path = WriteFile(MakeFile(3));
  {
    TRgPageList list;
    list.LoadFromFile(QString::fromStdString(path.string()));
    EXPECT_EQ(list.PageCount(), 3);
    EXPECT_EQ(list.GetPage(2), NumberedPage(2));
    const fs::path copy = path.parent_path() / "copy.rgp";
    list.SaveToFile(QString::fromStdString(copy.string()));
    // Saving a loaded list repeats the file exactly, the date included, so nothing is stamped
    // anew.
    EXPECT_EQ(vandrel::test::ReadFileText(copy), vandrel::test::ReadFileText(path));
  }
  // Checked after the block, when the list that read the file has been destroyed.
  EXPECT_TRUE(fs::exists(path));
}

TEST(TRgPageList, LinksTravelWithTheirPage) {
  TRgPageList list;
  list.SetStream(std::make_unique<TRgStream>(250000));
  const std::vector<THyperlink> links{{Rect{1, 2, 3, 4}, "INT:page7"}, {Rect{10, 20, 30, 40}, "http://example.org/ä"}};
  list.AddPageEx(NumberedPage(1), &links);
  list.AddPageEx(NumberedPage(2), nullptr);
  list.Finish();
  std::vector<THyperlink> read;
  // Page 2 is read first, so the links of page 1, stored earlier in the stream, must not turn up
  // here.
  EXPECT_EQ(list.GetPageEx(2, read), NumberedPage(2));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(list.GetPageEx(1, read), NumberedPage(1));
  ASSERT_EQ(read.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(read[i].Link, links[i].Link);
    EXPECT_EQ(read[i].Area.left, links[i].Area.left);
    EXPECT_EQ(read[i].Area.bottom, links[i].Area.bottom);
  }
  // A file written without links reads with GetPageEx as having none.
  TRgPageList plain;
  plain.LoadFromStream(MakeFile(2));
  EXPECT_EQ(plain.GetPageEx(2, read), NumberedPage(2));
  // The vector still held the two links of the previous read, so GetPageEx replaces its contents
  // even when a page has none.
  EXPECT_TRUE(read.empty());
}

// An older file: `header` bytes of header, then the records of `count`
// pages with their offsets moved to follow it.
QByteArray OlderFile(const QByteArray& header, int count) {
  const QByteArray now = MakeFile(count);
  QByteArray out = header;
  // Negative for shorter headers: with 124 bytes it is -4, so a record that began at 128 now
  // begins at 124.
  const qsizetype shift = header.size() - 128;
  qsizetype at = 128;
  for (int i = 0; i < count; ++i) {
    // Read from the unshifted copy, because it also marks where the record ends in that copy.
    const qsizetype next = I32(now, at + 4);
    QByteArray record = now.mid(at, next - at);
    // Both offsets in a record are absolute, so each must move by the same shift or the chain
    // between pages breaks.
    SetI32(record, 4, static_cast<std::int32_t>(next + shift));
    SetI32(record, record.size() - 4, static_cast<std::int32_t>(at + shift));
    out += record;
    at = next;
  }
  return out;
}

TEST(TRgPageList, OlderHeadersAsTheirLayoutsSay) {
  // 124 bytes: the fields packed, page count at 5, compression at 18.
  QByteArray h124(124, 'H');
  h124.replace(0, 19, QByteArray(19, '\0'));
  h124[0] = 3;
  h124[2] = 50;
  SetI32(h124, 5, 4);
  TRgPageList list;
  list.LoadFromStream(OlderFile(h124, 4));
  EXPECT_EQ(list.PageCount(), 4);
  EXPECT_EQ(list.GetPage(3), NumberedPage(3));
  EXPECT_EQ(list.GetPage(1), NumberedPage(1));

  // 120 bytes: the count from the bytes at 5..8 as b0 + 16 b1 + 256 b2 + 65536 b3.
  QByteArray h120(120, '\0');
  h120[5] = 2;
  h120[6] = 0;
  TRgPageList older;
  older.LoadFromStream(OlderFile(h120, 2));
  EXPECT_EQ(older.PageCount(), 2);
  EXPECT_EQ(older.GetPage(2), NumberedPage(2));
  h120[5] = 1;
  h120[6] = 1;  // 1 + 16
  // Seventeen records are needed to agree with the count: 1 at byte 5 plus 16 times 1 at byte 6.
  older.LoadFromStream(OlderFile(h120, 17));
  EXPECT_EQ(older.PageCount(), 17);
  EXPECT_EQ(older.GetPage(17), NumberedPage(17));

  // 96 bytes: no count; the list keeps the one it had.
  older.LoadFromStream(OlderFile(QByteArray(96, '\0'), 3));
  // The file has three records, yet the 17 of the previous load stays; a new list in the same
  // place stays at 0.
  EXPECT_EQ(older.PageCount(), 17);
  TRgPageList fresh;
  fresh.LoadFromStream(OlderFile(QByteArray(96, '\0'), 3));
  EXPECT_EQ(fresh.PageCount(), 0);
}

TEST(TRgPageList, DamagedFilesGiveAnErrorNamingTheFile) {
  const QByteArray good = MakeFile(3);
  const QByteArray goodCompressed = MakeFile(3, true);
  // end1 is where the record of page 2 begins and end2 where that of page 3 begins.
  const qsizetype end1 = I32(good, 132);
  const qsizetype end2 = I32(good, end1 + 4);
  struct Case {
    const char* what;
    QByteArray bytes;
    int page;  // read after loading; 0: the load itself fails
  };
  std::vector<Case> cases;
  // Works on a copy, so each case carries exactly one kind of damage and the base files stay
  // intact.
  auto mutate = [&](const char* what, const QByteArray& base, int page, auto change) {
    QByteArray b = base;
    change(b);
    cases.push_back({what, b, page});
  };
  mutate("truncated", good, 0, [&](QByteArray& b) { b.chop(7); });
  mutate("cut inside the header", good, 0, [&](QByteArray& b) { b.truncate(100); });
  // 130 lies inside the record of page 1, which begins at 128.
  mutate("next offset not past its record", good, 2, [&](QByteArray& b) { SetI32(b, 132, 130); });
  mutate("next offset backwards", good, 3, [&](QByteArray& b) { SetI32(b, end1 + 4, 128); });
  mutate("next offset beyond the stream", good, 2, [&](QByteArray& b) { SetI32(b, 132, 0x7FFFFFF0); });
  // end2 - 4 holds the start offset of page 2; pointing it at end2 makes a step back lead to page
  // 3 instead.
  mutate("start offset not before it", good, 1, [&](QByteArray& b) { SetI32(b, end2 - 4, end2); });
  mutate("start offset outside the stream", good, 0, [&](QByteArray& b) { SetI32(b, b.size() - 4, -5); });
  mutate("page numbers out of sequence", good, 2, [&](QByteArray& b) { SetI32(b, end1, 5); });
  // 136 is where the metafile of page 1 begins, and 48 bytes into an EMF header is the field with
  // its total length.
  mutate("metafile length beyond the bytes left", good, 1, [&](QByteArray& b) { SetI32(b, 136 + 48, 0x7FFFFFFF); });
  mutate("metafile length below its header", good, 1, [&](QByteArray& b) { SetI32(b, 136 + 48, 4); });
  mutate("page count of 2^31 - 1", good, 0, [&](QByteArray& b) { SetI32(b, 8, 0x7FFFFFFF); });
  mutate("negative page count", good, 0, [&](QByteArray& b) { SetI32(b, 8, -1); });
  mutate("uncompressed length beyond what the bits can hold", goodCompressed, 1,
         [&](QByteArray& b) { SetI32(b, 136, 0x7FFFFFFF); });
  mutate("compressed page of random bytes", goodCompressed, 1, [&](QByteArray& b) {
    std::mt19937 random(3);
    // The coded bytes run from 140, past the uncompressed length, up to the start offset that
    // closes the record.
    const qsizetype end = I32(b, 132) - 4;
    for (qsizetype i = 140; i < end; ++i) b[i] = static_cast<char>(random());
    // Claims one output byte for each coded bit: 100 coded bytes would give 800.
    SetI32(b, 136, static_cast<std::int32_t>((end - 140) * 8));
  });
  mutate("not a page file", QByteArray(300, 'x'), 0, [](QByteArray&) {});
  // The shortest header used in these tests is 96 bytes, so a signature at 60 comes too early to
  // belong to a first page.
  mutate("a signature inside the header", QByteArray(300, 'x'), 0,
         [](QByteArray& b) { b.replace(60, 4, QByteArray("EMF\0", 4)); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = WriteFile(c.bytes, "damaged.rgp");
    TRgPageList list;
    try {
      list.LoadFromFile(QString::fromStdString(path.string()));
      // Cases marked 0 must have thrown in the line above; reaching this point with one ends the
      // whole test.
      ASSERT_NE(c.page, 0) << "loaded";
      // All pages are read forwards first, so a case naming page 1 also asks for a move back from
      // the last page.
      for (int n = 1; n <= list.PageCount(); ++n) (void)list.GetPage(n);
      (void)list.GetPage(c.page);
      // Random coded bytes may decode to some bytes: wrong, but no harm.
      if (std::string(c.what) != "compressed page of random bytes") ADD_FAILURE() << "no error";
    } catch (const EStreamError& error) {
      // The page list knows the name only from LoadFromFile, yet errors from a later GetPage must
      // carry it too.
      EXPECT_NE(std::string(error.what()).find("damaged.rgp"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace vandrel::reports
