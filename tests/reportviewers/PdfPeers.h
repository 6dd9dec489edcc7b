#pragma once

// The outside readers the PDF tests check against: a small PDF with one
// stream for qpdf, the poppler tools, and a walk of a file's cross-reference
// table.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace vandrel::reportviewers::pdfpeers {

// The bytes of the values 0..255.
inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// A one-page PDF whose object 4 is a stream of the given bytes and filters,
// with a correct cross-reference table.
QByteArray PdfWithStream(const QByteArray& streamBytes, const QByteArray& filters);

// The tool's standard output; exit status in exitCode.
std::string RunTool(const std::string& commandLine, int* exitCode = nullptr);

// Writes bytes into a fresh file of the test's folder; its path.
std::filesystem::path WriteTempFile(const std::string& name, const QByteArray& bytes);

// "qpdf --check" passes without warnings.
bool QpdfChecks(const std::filesystem::path& file, std::string* report = nullptr);

// Every cross-reference entry points at its "n 0 obj" line and startxref at
// "xref"; the problems found, empty when none.
std::string XrefProblems(const QByteArray& pdf);

// One word of "pdftotext -bbox": its box in points from the top left.
struct Word {
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<Word> WordsOf(const std::filesystem::path& file, int page = 1);

// Page 1 rendered by pdftoppm at the resolution.
QImage Render(const std::filesystem::path& file, int dpi = 72, int page = 1);

}  // namespace vandrel::reportviewers::pdfpeers
