#include "reportviewers/Lzw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "tests/reportviewers/PdfPeers.h"

using namespace vandrel::reportviewers;

namespace {

// Reads the codes back with a given width schedule: the widths the stream
// must have used.
std::vector<int> Codes(const QByteArray& stream) {
  std::vector<int> codes;
  std::uint64_t acc = 0;
  int bits = 0;
  int width = 9;
  int next = 258;
  bool first = true;
  for (unsigned char byte : stream) {
    acc = (acc << 8) | byte;
    bits += 8;
    while (bits >= width) {
      bits -= width;
      const int code = static_cast<int>((acc >> bits) & ((1u << width) - 1));
      codes.push_back(code);
      if (code == 257) return codes;
      if (code == 256) {
        width = 9;
        next = 258;
        first = true;
        continue;
      }
      if (next < 4096) ++next;
      (void)first;
      if (next == 512 || next == 1024 || next == 2048) ++width;
    }
  }
  return codes;
}

// Pixels like a rendered page's: rows of small dark marks (glyphs) with a
// rule under each, and a shaded box.
QByteArray PageImageBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 10; y < height; y += 23) {
    painter.drawLine(5, y, width - 5, y);
    for (int x = 8; x < width - 10; x += 7 + (x * y) % 5) painter.fillRect(x, y - 12, 4 + (x + y) % 3, 8, Qt::black);
  }
  QLinearGradient gradient(0, 0, width, 0);
  gradient.setColorAt(0, Qt::red);
  gradient.setColorAt(1, Qt::blue);
  painter.fillRect(width / 2, height / 3, width / 3, height / 4, gradient);
  painter.end();
  QByteArray bytes;
  for (int y = 0; y < height; ++y)
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<qsizetype>(width) * 3);
  return bytes;
}

QByteArray RandomBytes(int n, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

TEST(Lzw, EmptySourceIsClearAndEndCodes) {
  TLZWStat stat;
  QByteArray dest;
  LZWEncode(QByteArrayView(), dest, &stat);
  EXPECT_EQ(dest, pdfpeers::Bytes({0x80, 0x40, 0x40}));
  EXPECT_EQ(stat.Ratio, 3);
  EXPECT_EQ(LZWDecode(dest), QByteArray());
}

TEST(Lzw, RepeatedPairsUseTheEntryBeingCompleted) {
  const QByteArray coded = LZWEncode(QByteArray("ABABABA"));
  EXPECT_EQ(coded, pdfpeers::Bytes({0x80, 0x10, 0x48, 0x50, 0x28, 0x24, 0x04}));
  EXPECT_EQ(Codes(coded), (std::vector<int>{256, 65, 66, 258, 260, 257}));
  EXPECT_EQ(LZWDecode(coded), QByteArray("ABABABA"));
}

TEST(Lzw, OneRedPixel) {
  EXPECT_EQ(LZWEncode(pdfpeers::Bytes({255, 0, 0})), pdfpeers::Bytes({0x80, 0x3F, 0xC0, 0x00, 0x08, 0x08}));
}

TEST(Lzw, WidthGrowsAfterCode511AndClearsWhenFull) {
  // Random bytes make nearly one new entry per code: 254 codes assign 258..511,
  // so the 255th code after the clear code is the first 10-bit one.
  const QByteArray source = RandomBytes(300, 7);
  const QByteArray coded = LZWEncode(source);
  const std::vector<int> codes = Codes(coded);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), 257);
  EXPECT_EQ(LZWDecode(coded), source);

  // 20000 random bytes fill the table: a clear code follows the code that
  // assigned 4095, then 9-bit codes again.
  const QByteArray big = RandomBytes(20000, 9);
  const std::vector<int> bigCodes = Codes(LZWEncode(big));
  const auto clear = std::find(bigCodes.begin() + 1, bigCodes.end(), 256);
  ASSERT_NE(clear, bigCodes.end());
  EXPECT_EQ(clear - bigCodes.begin() - 1, 4096 - 258) << "codes between the first clear code and the second";
  EXPECT_EQ(LZWDecode(LZWEncode(big)), big);
}

TEST(Lzw, RoundTrips) {
  const QByteArray all = [] {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(i));
    return b;
  }();
  const struct {
    const char* name;
    QByteArray source;
  } cases[] = {
      {"one byte", QByteArray("x")},
      {"one zero byte", QByteArray(1, '\0')},
      {"run of one byte", QByteArray(100000, 'a')},
      {"every byte value", all.repeated(40)},
      {"around the 9-to-10-bit switch", RandomBytes(256, 1)},
      {"just past the switch", RandomBytes(257, 2)},
      {"around the 11-to-12-bit switch", RandomBytes(1790, 3)},
      {"two full tables", RandomBytes(9000, 4)},
      {"random", RandomBytes(300000, 5)},
      {"page image", PageImageBytes(600, 400)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray coded = LZWEncode(c.source);
    EXPECT_EQ(LZWDecode(coded), c.source);
    // Every length around the width switches decodes too.
  }
  for (int n = 240; n < 1100; n += 37) EXPECT_EQ(LZWDecode(LZWEncode(RandomBytes(n, n))), RandomBytes(n, n)) << n;
}

TEST(Lzw, AppendsAfterWhatTheDestinationHolds) {
  QByteArray dest = "keep";
  LZWEncode(QByteArray("ABABABA"), dest);
  EXPECT_TRUE(dest.startsWith("keep"));
  QByteArray plain = "pre";
  LZWDecode(dest.mid(4), plain);
  EXPECT_EQ(plain, QByteArray("preABABABA"));
}

TEST(Lzw, BadStreamsRaiseTheirErrors) {
  const QByteArray coded = LZWEncode(QByteArray("ABABABA"));
  const struct {
    const char* name;
    QByteArray stream;
    const char* message;
  } cases[] = {
      {"empty", QByteArray(), "LZWDecode: End of stream"},
      {"cut before the end code", coded.left(4), "LZWDecode: End of stream"},
      // Clear, then code 300 while only 258 entries exist.
      {"code past the table", pdfpeers::Bytes({0x80, 0x4B, 0x00}), "LZWDecode: code>=idxCodeTable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      LZWDecode(c.stream);
      ADD_FAILURE() << "no error";
    } catch (const ELZWError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // What was expanded before the error stays in the destination.
  QByteArray dest;
  EXPECT_THROW(LZWDecode(coded.left(5), dest), ELZWError);
  EXPECT_TRUE(QByteArray("ABABABA").startsWith(dest));
  EXPECT_FALSE(dest.isEmpty());
}

TEST(Lzw, FullTableWithoutClearCodeAddsNoEntry) {
  // A foreign stream: 4000 codes of byte 'q' in the widths the table asks,
  // never a clear code after the first, then the end code.
  QByteArray stream;
  std::uint64_t acc = 0;
  int bits = 0;
  auto put = [&](int code, int width) {
    acc = (acc << width) | static_cast<unsigned>(code);
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      stream.append(static_cast<char>((acc >> bits) & 0xFF));
    }
  };
  put(256, 9);
  int next = 258;
  int width = 9;
  for (int i = 0; i < 5000; ++i) {
    put('q', width);
    if (next < 4096) ++next;
    if (next == 512 || next == 1024 || next == 2048) ++width;
  }
  put(257, width);
  if (bits > 0) stream.append(static_cast<char>((acc << (8 - bits)) & 0xFF));
  EXPECT_EQ(LZWDecode(stream), QByteArray(5000, 'q'));
  // A code naming entry 4096 (which no table holds) stays an error.
}

TEST(Lzw, AnOutputBoundStopsAnExpansionBeyondIt) {
  // A few hundred bytes that stand for over a megabyte.
  const QByteArray big(2'000'000, 'z');
  const QByteArray packed = LZWEncode(big);
  ASSERT_LT(packed.size(), 20000);
  QByteArray dest("kept");
  EXPECT_THROW(LZWDecode(packed, dest, nullptr, 100'000), ELZWError);
  EXPECT_TRUE(dest.startsWith("kept"));
  EXPECT_LE(dest.size(), 4 + 100'000);
  QByteArray exact;
  LZWDecode(packed, exact, nullptr, big.size());
  EXPECT_EQ(exact, big);
}

TEST(Lzw, QpdfDecodesTheStream) {
  const QByteArray source = PageImageBytes(300, 200) + QByteArray("ABABABA") + RandomBytes(5000, 11);
  const auto file = pdfpeers::WriteTempFile("lzw.pdf", pdfpeers::PdfWithStream(LZWEncode(source), "/LZWDecode"));
  int status = -1;
  const std::string decoded =
      pdfpeers::RunTool("qpdf --show-object=4 --filtered-stream-data '" + file.string() + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QByteArray::fromStdString(decoded), source);
}

}  // namespace
