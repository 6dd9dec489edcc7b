/*
 * Prepares text for markup in two steps: escaping works on characters, and encoding then turns the
 * result into bytes. Escaping has to come first, because EncodeMarkup writes "&#n;" references
 * whose "&" would otherwise be escaped again. One table of the 0x80..0x9F range serves both
 * directions of Windows-1252, searched when encoding and indexed when decoding.
 */
#include "reportviewers/MarkupText.h"

#include <array>

namespace vandrel::reportviewers {

namespace {

// The characters of the code points 0x80..0x9F in Windows-1252; 0 where the
// code page has none.
constexpr std::array<char16_t, 32> kHigh1252 = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1.
int Byte1252(char32_t c) {
  // In these two ranges the byte equals the code point; U+0080..U+009F themselves fall through and
  // end as -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // The zero test keeps the code page's gaps from matching; U+2019 is found at index 18 and gives
  // 0x92.
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[static_cast<std::size_t>(i)] != 0 && kHigh1252[static_cast<std::size_t>(i)] == c) return 0x80 + i;
  return -1;
}

bool XmlAllows(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

bool MarkupEncodingByName(const QString& name, TMarkupEncoding* encoding) {
  const QString n = name.trimmed().toLower();
  if (n == u"windows-1252" || n == u"cp1252") {
    *encoding = TMarkupEncoding::Windows1252;
    return true;
  }
  if (n == u"utf-8" || n == u"utf8") {
    *encoding = TMarkupEncoding::Utf8;
    return true;
  }
  if (n == u"us-ascii" || n == u"ascii") {
    *encoding = TMarkupEncoding::Ascii;
    return true;
  }
  return false;
}

QString XmlEntityReplace(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    // A valid pair is copied whole, since XmlAllows would refuse each half on its own.
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      out.append(c).append(text[i + 1]);
      ++i;
      continue;
    }
    if (!XmlAllows(c.unicode())) continue;
    switch (c.unicode()) {
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      case u'\'': out.append(u"&apos;"); break;
      case u'"': out.append(u"&quot;"); break;
      default: out.append(c);
    }
  }
  return out;
}

QString MarkupTextEscape(QStringView text) {
  // Undoing the quotes cannot touch entities spelled in the source: a literal "&apos;" has already
  // become "&amp;apos;", which no longer contains the searched text.
  QString out = XmlEntityReplace(text);
  out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return out;
}

QByteArray EncodeMarkup(QStringView text, TMarkupEncoding encoding) {
  // UTF-8 has bytes for every character, so no references are needed.
  if (encoding == TMarkupEncoding::Utf8) return text.toUtf8();
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      // Joining the pair first gives one reference for the character: U+1F600 becomes "&#128512;",
      // not two halves.
      c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      ++i;
    }
    const int byte = encoding == TMarkupEncoding::Ascii ? (c < 0x80 ? static_cast<int>(c) : -1) : Byte1252(c);
    if (byte >= 0) {
      out.append(static_cast<char>(byte));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate is no character: there is nothing to refer to.
    } else {
      out.append("&#").append(QByteArray::number(static_cast<unsigned>(c))).append(';');
    }
  }
  return out;
}

}  // namespace vandrel::reportviewers

namespace vandrel::reportviewers {

QString DecodeWindows1252(QByteArrayView bytes) {
  // Written in place: a page document is tens of megabytes, and appending
  // character by character costs several times the decoding itself.
  QString out(bytes.size(), Qt::Uninitialized);
  // One UTF-16 unit per byte is enough, as no table entry lies above U+FFFF.
  char16_t* to = reinterpret_cast<char16_t*>(out.data());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Byte 0x80 gives U+20AC; 0x81 finds 0 in the table and stays U+0081.
    const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : 0;
    *to++ = high != 0 ? high : static_cast<char16_t>(b);
  }
  return out;
}

}  // namespace vandrel::reportviewers
