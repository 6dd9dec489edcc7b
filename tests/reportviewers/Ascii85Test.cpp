/*
 * Checks the ASCII85 encoder against fixed vectors, its line breaks, and Python's base64 module as
 * an outside decoder. The vectors settle the short and all-zero groups, and the Python test then
 * covers many lengths in one run of the tool.
 */
#include "reportviewers/Ascii85.h"

#include <gtest/gtest.h>

#include <random>

#include "reportviewers/Lzw.h"
#include "tests/reportviewers/PdfPeers.h"

using namespace vandrel::reportviewers;

namespace {

TEST(Ascii85, Vectors) {
  // "z" stands only for a full group of four zero bytes; three zero bytes are a short group and
  // give "!!!!".
  const struct {
    QByteArray source;
    QByteArray text;
  } cases[] = {
      {QByteArray(), "~>"},          {pdfpeers::Bytes({255, 0, 0}), "rr<$~>"},
      {QByteArray(4, '\0'), "z~>"},  {QByteArray(3, '\0'), "!!!!~>"},
      {QByteArray(8, '\0'), "zz~>"}, {"Man ", "9jqo^~>"},
      {"Man is", "9jqo^Bla~>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ASCII85Encode(c.source), c.text) << c.source.toHex().toStdString();
  // The red pixel LZW-coded: eight characters and the end marker.
  const QByteArray coded = ASCII85Encode(LZWEncode(pdfpeers::Bytes({255, 0, 0})));
  // The LZW code is six bytes: four make five characters, the other two make three, and "~>" adds
  // two.
  EXPECT_EQ(coded.size(), 10);
  EXPECT_TRUE(coded.endsWith("~>"));
}

TEST(Ascii85, LineBreakAfterTheGroupThatPassesTwoHundred) {
  // 172 bytes are 43 groups. Forty groups make exactly 200 characters, which does not pass the
  // limit; the 41st makes 205.
  const QByteArray text = ASCII85Encode(QByteArray(41 * 4 + 8, '\x01'));
  EXPECT_EQ(text.indexOf("\r\n"), 205);
  EXPECT_EQ(text.count("\r\n"), 1);
  // A "z" group counts five.
  const QByteArray zeros = ASCII85Encode(QByteArray(41 * 4, '\0'));
  EXPECT_EQ(zeros.indexOf("\r\n"), 41);
}

TEST(Ascii85, PythonDecodesEveryLength) {
  std::mt19937 random(3);
  const std::vector<int> lengths{1, 2, 3, 4, 5, 7, 160, 161, 999, 4096};
  std::vector<QByteArray> sources;
  QByteArray texts;
  for (int n : lengths) {
    QByteArray source(n, '\0');
    // Extra zeros make "z" groups likely in the longer sources.
    for (char& c : source) c = static_cast<char>(random() % 3 == 0 ? 0 : random() & 0xFF);
    sources.push_back(source);
    // One encoded text per line; the encoder's own line breaks are CR LF.
    texts += ASCII85Encode(source).replace("\r\n", "\r") + "\n";
  }
  const auto in = pdfpeers::WriteTempFile("a85.txt", texts);
  const std::string decoded = pdfpeers::RunTool(
      "/usr/bin/python3 -c \"import base64,sys\nfor line in open(sys.argv[1],'rb').read().split(b'\\n')[:-1]: "
      "print(base64.a85decode(line, adobe=True).hex())\" '" +
      in.string() + "'");
  QList<QByteArray> lines = QByteArray::fromStdString(decoded).split('\n');
  // The output ends with a newline, so the split leaves one empty piece after the last result.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(lengths.size() + 1));
  for (std::size_t i = 0; i < lengths.size(); ++i)
    EXPECT_EQ(lines.at(static_cast<qsizetype>(i)), sources[i].toHex()) << lengths[i];
}

}  // namespace
