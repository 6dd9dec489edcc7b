#pragma once

// TRgWMFExportFilter: every page of a report as a picture file;
// TRgWMFFilter registers it and sets the program's metafile kind.

#include <QString>

#include "reports/RgComponent.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

// Writes the pages of the run the report had before the export (its earlier
// printer's stored pages), page n as base name + "%3.3d" + ".emf" (the
// stored records) or ".wmf" (converted to the 16-bit form). The base name is
// the file name without its extension.
class TRgWMFExportFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;

  QString GetDescription() const override;
  QString GetExtension() const override { return QStringLiteral("WMF"); }
  QString GetFilterName() const override;

  void Start(int paperWidth, int paperLength, const TRgExportFont* font) override;
  // Writes the picture files; none without an owner report or its earlier
  // printer.
  void Finish() override;

  const QString& BaseName() const { return baseName_; }
  // The file name up to the "." that starts its extension (one after the
  // last "/"), or the whole name.
  static QString BaseNameOf(const QString& fileName);

  // The kind of every metafile filter of the program: enhanced (the stored
  // records) or the 16-bit Windows metafile (the default).
  static bool GetEnhanced();
  static void SetEnhanced(bool on);

 private:
  QString baseName_;
};

// Registers the metafile filter in the program's filter library while it
// lives; made, it switches the program to 16-bit metafiles.
class TRgWMFFilter : public TRgComponent {
 public:
  TRgWMFFilter();
  ~TRgWMFFilter() override;
  bool GetEnhanced() const { return TRgWMFExportFilter::GetEnhanced(); }
  void SetEnhanced(bool on) { TRgWMFExportFilter::SetEnhanced(on); }
};

}  // namespace vandrel::reports
