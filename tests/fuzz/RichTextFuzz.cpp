// The rich-text reader: any bytes read as RTF into a document without
// hanging or reading outside the input (the sanitizers check); the text it
// gives never holds more characters than the input has bytes.
#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

#include "reports/RgRtfReader.h"
#include "tests/fuzz/FuzzGuiApplication.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vandrel::fuzz::StartOffscreenGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes("{\\rtf1 ");
  bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QTextDocument document;
  FUZZ_CHECK(vandrel::reports::RgReadRtf(bytes, document));
  FUZZ_CHECK(document.characterCount() - 1 <= bytes.size());
  return 0;
}
