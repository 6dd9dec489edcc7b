#pragma once

// TRgCommaSeparatedFilter: a report's pages as comma-separated text;
// TRgCSVFilter registers it and sets the program's separator.

#include <QString>

#include "reports/RgAbstractExportFilter.h"
#include "reports/RgComponent.h"

namespace vandrel::reports {

// Every line of a page's grid as one row: each cell's text in double quotes
// (a quote inside doubled), cells joined by the separator, CR LF after the
// last. Pages follow one another, each with its own columns. The file is
// UTF-8 after a byte-order mark, which spreadsheet programs read.
class TRgCommaSeparatedFilter : public TRgAbstractExportFilter {
 public:
  using TRgAbstractExportFilter::TRgAbstractExportFilter;

  QString GetDescription() const override;
  QString GetExtension() const override { return QStringLiteral("CSV"); }
  QString GetFilterName() const override;

  // The separator byte of every CSV filter of the program; a comma unless a
  // TRgCSVFilter sets another.
  static char Separator();
  static void SetSeparator(char separator);

 protected:
  void CreateStream(const QString& fileName) override;
  void StorePage() override;
};

// Registers the CSV filter in the program's filter library while it lives.
class TRgCSVFilter : public TRgComponent {
 public:
  TRgCSVFilter();
  ~TRgCSVFilter() override;
  char GetSeparator() const { return TRgCommaSeparatedFilter::Separator(); }
  void SetSeparator(char separator) { TRgCommaSeparatedFilter::SetSeparator(separator); }
};

}  // namespace vandrel::reports
