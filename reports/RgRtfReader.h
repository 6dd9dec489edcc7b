#pragma once

// Reading rich text into a QTextDocument: RTF (the common subset), HTML or
// plain text.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace vandrel::reports {

// Reads RTF into the document (replacing its content): the font and colour
// tables, \b \i \ul \ulnone \strike \fs \f \cf \plain \par \pard \ql \qr \qc
// \qj \line \tab \uN with \uc, \'hh (Windows-1252), escaped braces and
// backslashes; groups of other destinations (\*, pictures, style sheets,
// headers...) are skipped. Unbalanced braces are tolerated: a surplus "}" is
// ignored and open groups end with the text. False when the text does not
// start with "{\rtf".
bool RgReadRtf(const QByteArray& rtf, QTextDocument& document);

// RTF when the text starts with "{\rtf", else HTML when it looks like
// markup, else plain text.
void RgLoadRichText(const QString& text, QTextDocument& document);

}  // namespace vandrel::reports
