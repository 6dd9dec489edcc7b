#pragma once

// ASCII85Encode: binary data as the printable text of the PDF /ASCII85Decode
// filter.

#include <QByteArray>
#include <QByteArrayView>

namespace vandrel::reportviewers {

// Groups of four bytes as five characters '!'..'u', four zero bytes as "z", a
// short last group as one character more than its bytes; CR LF once a line
// holds more than 200 characters; "~>" at the end.
QByteArray ASCII85Encode(QByteArrayView source);

}  // namespace vandrel::reportviewers
