#pragma once

// Text for the markup writers (the spreadsheet and the web pages): entity
// escaping, and the bytes of a text in the encoding a document declares, with
// every character that encoding lacks written as a numeric character
// reference so that nothing is lost.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vandrel::reportviewers {

enum class TMarkupEncoding {
  Windows1252,
  Utf8,
  // Plain ASCII: every other character as a reference (any reader's default).
  Ascii,
};

// The encoding a declaration names ("Windows-1252", "UTF-8", any case); false
// for a name the writers cannot produce.
bool MarkupEncodingByName(const QString& name, TMarkupEncoding* encoding);

// Drops the characters XML does not allow (control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF), then
// escapes "&", "<", ">", "'" and the double quote.
QString XmlEntityReplace(QStringView text);
// The same for text outside a quoted value, where quotes are plain
// characters: only "&", "<" and ">" are escaped.
QString MarkupTextEscape(QStringView text);

// The text's bytes; characters outside the encoding become "&#n;".
QByteArray EncodeMarkup(QStringView text, TMarkupEncoding encoding);

}  // namespace vandrel::reportviewers

namespace vandrel::reportviewers {

// Windows-1252 bytes as text (the five bytes the code page leaves open map to
// the control characters of the same number).
QString DecodeWindows1252(QByteArrayView bytes);

}  // namespace vandrel::reportviewers
