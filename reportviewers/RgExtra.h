#pragma once

// Services around the report engine: the text search over a page's
// metafile, run-time report builders (an empty framework, a list from a
// dataset's fields), report files, a print-job skeleton and a page-file
// handler.

#include <QString>

#include "reports/RgPageList.h"

namespace vandrel::reportviewers {

// True when text occurs within one text record of the page (the recorded
// EMF's text-out records, UTF-16): a text split over two records is not
// found, an empty text never. Unless caseSensitive both sides are compared
// upper-cased.
bool StrInMetafile(const QString& text, const reports::TRgPageImage& metafile, bool caseSensitive);

}  // namespace vandrel::reportviewers
