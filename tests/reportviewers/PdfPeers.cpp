/*
 * Builds a PDF by hand and checks PDFs through command-line tools or by walking their
 * cross-reference table. PdfWithStream makes bytes that WriteTempFile can put on disk, since qpdf
 * and the poppler tools are given a path. WordsOf and Render run their tool through RunTool and
 * turn its result into words or an image. XrefProblems works on the bytes alone and expects CRLF
 * line ends, while PdfWithStream ends its lines with a bare LF, so it is no check for that
 * function's output.
 */
#include "tests/reportviewers/PdfPeers.h"

#include <cstdio>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vandrel::reportviewers::pdfpeers {

QByteArray PdfWithStream(const QByteArray& streamBytes, const QByteArray& filters) {
  QByteArray pdf = "%PDF-1.3\n";
  std::vector<qsizetype> offsets;
  const auto object = [&](const QByteArray& body) {
    // The offset is taken before the text is appended, so it points at the "n 0 obj" line, and the
    // vector's new size is the object's number, counted from 1.
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // The order of these calls fixes the numbers: catalog 1, page tree 2, page 3, stream 4. The
  // references between them and /Root are written out by hand and break if an object moves.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  object("<< /Length " + QByteArray::number(streamBytes.size()) + " /Filter [" + filters + "] >>\nstream\n" +
         streamBytes + "\nendstream");
  const qsizetype xref = pdf.size();
  // The + 1 counts the free entry 0. Each entry takes 20 bytes, hence the space before the
  // newline; object 1 follows the 9-byte header line, so its entry starts 0000000009.
  pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

std::string RunTool(const std::string& commandLine, int* exitCode) {
  const vandrel::test::CommandResult result = vandrel::test::RunCommand(commandLine + " 2>/dev/null");
  if (exitCode) *exitCode = result.exitCode;
  return result.output;
}

std::filesystem::path WriteTempFile(const std::string& name, const QByteArray& bytes) {
  const std::filesystem::path path = vandrel::test::MakeTempFolder("pdf") / name;
  vandrel::test::WriteFileText(path, bytes.toStdString());
  return path;
}

bool QpdfChecks(const std::filesystem::path& file, std::string* report) {
  // Stderr is merged in so that the search for WARNING sees the messages of both streams.
  const vandrel::test::CommandResult result = vandrel::test::RunCommand("qpdf --check '" + file.string() + "' 2>&1");
  if (report) *report = result.output;
  return result.exitCode == 0 && result.output.find("No syntax or stream encoding errors") != std::string::npos &&
         result.output.find("WARNING") == std::string::npos;
}

}  // namespace vandrel::reportviewers::pdfpeers

namespace vandrel::reportviewers::pdfpeers {

std::string XrefProblems(const QByteArray& pdf) {
  std::string problems;
  const qsizetype startxref = pdf.lastIndexOf("startxref\r\n");
  if (startxref < 0) return "no startxref";
  // 11 is the length of "startxref" with its CRLF; the number runs up to the next CR.
  const qsizetype xref = pdf.mid(startxref + 11).split('\r').value(0).toLongLong();
  if (pdf.mid(xref, 6) != "xref\r\n") problems += "startxref does not point at xref; ";
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  const QList<QByteArray> range = lines.value(1).trimmed().split(' ');
  const int count = range.value(1).toInt();
  for (int n = 1; n < count; ++n) {
    const QByteArray entry = lines.value(2 + n);
    if (entry.size() != 19 || !entry.endsWith("00000 n\r")) problems += "entry " + std::to_string(n) + " malformed; ";
    const qsizetype offset = entry.left(10).toLongLong();
    const QByteArray expected = QByteArray::number(n) + " 0 obj\r\n";
    if (pdf.mid(offset, expected.size()) != expected) problems += "object " + std::to_string(n) + " misplaced; ";
  }
  return problems;
}

std::vector<Word> WordsOf(const std::filesystem::path& file, int page) {
  const std::string html = RunTool("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                   file.string() + "' -");
  std::vector<Word> words;
  const QString text = QString::fromStdString(html);
  qsizetype at = 0;
  while ((at = text.indexOf(QStringLiteral("<word "), at)) >= 0) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    const qsizetype end = text.indexOf(QStringLiteral("</word>"), close);
    const QString attributes = text.mid(at, close - at);
    Word w;
    const auto attribute = [&](const QString& name) {
      const qsizetype p = attributes.indexOf(name + QStringLiteral("=\""));
      // Skips the name, the equals sign and the opening quote, 4 + 2 characters for xMin, and
      // reads up to the closing quote.
      return attributes.mid(p + name.size() + 2).section(QLatin1Char('"'), 0, 0).toDouble();
    };
    w.xMin = attribute(QStringLiteral("xMin"));
    w.yMin = attribute(QStringLiteral("yMin"));
    w.xMax = attribute(QStringLiteral("xMax"));
    w.yMax = attribute(QStringLiteral("yMax"));
    w.text = text.mid(close + 1, end - close - 1)
                 .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                 .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                 .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                 .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    words.push_back(w);
    at = end;
  }
  return words;
}

QImage Render(const std::filesystem::path& file, int dpi, int page) {
  const std::filesystem::path prefix = file.parent_path() / "render";
  // With -singlefile the page number stays out of the file name, so the image is found at the
  // prefix plus ".ppm".
  RunTool("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
          " -singlefile '" + file.string() + "' '" + prefix.string() + "'");
  return QImage(QString::fromStdString(prefix.string() + ".ppm")).convertToFormat(QImage::Format_RGB32);
}

}  // namespace vandrel::reportviewers::pdfpeers
