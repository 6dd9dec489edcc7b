#pragma once

// LZWEncode / LZWDecode: the LZW coding of the PDF /LZWDecode filter (codes of
// 9 to 12 bits, most significant bit first, clear code 256, end-of-data 257,
// the width growing one code early), used for the pixels of inline images and
// of page documents.

#include <QByteArray>
#include <QByteArrayView>
#include <stdexcept>

namespace vandrel::reportviewers {

// A stream the decoder cannot read: "LZWDecode: End of stream" when it ends
// before the end-of-data code, "LZWDecode: code>=idxCodeTable" for a code that
// names no entry yet.
class ELZWError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Figures of one coder run.
struct TLZWStat {
  double ElapsedDays = 0;
  // Source bytes per second (the elapsed seconds when they are zero).
  double Throughput = 0;
  // Destination size / source size; the destination size for an empty source.
  double Ratio = 0;
};

// Appends the codes of the whole source to dest; stat, when given, receives
// the run's figures.
void LZWEncode(QByteArrayView source, QByteArray& dest, TLZWStat* stat = nullptr);
// Appends the bytes the codes up to the end-of-data code stand for. On an
// error what was expanded so far stays in dest. maxOutput (when not
// negative) bounds the bytes appended: a stream that would expand beyond it
// fails with "LZWDecode: output too large" (a reader of untrusted data sets
// it to what it can use).
void LZWDecode(QByteArrayView source, QByteArray& dest, TLZWStat* stat = nullptr, qsizetype maxOutput = -1);

QByteArray LZWEncode(QByteArrayView source);
QByteArray LZWDecode(QByteArrayView source);

}  // namespace vandrel::reportviewers
