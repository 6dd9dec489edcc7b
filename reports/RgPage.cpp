/*
 * Holds the sizes of pages, bands and printable controls in tenths of a millimetre and converts
 * them on each read and write. The value getters go through LoadUnit and the setters through
 * SaveUnit, so switching the unit changes what is read, not what is stored. Page and band changes
 * that need a new layout call the report's SetBandValues; a control is told through SizeChanged.
 */
#include "reports/RgPage.h"

#include <QLocale>
#include <cmath>
#include <utility>

#include "reports/RgCtrls.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RgRound(double value) { return static_cast<int>(std::nearbyint(value)); }

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3, so the two roundings are not
// interchangeable.
int RgRoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

TRgUnit RgDefaultUnit() {
  // Decided on the first call and kept, so objects built later share the unit even if the system
  // locale changes.
  static const TRgUnit unit =
      QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? TRgUnit::Inches : TRgUnit::MM;
  return unit;
}

TRgUnitBase::TRgUnitBase() : unit_(RgDefaultUnit()), savedUnit_(unit_) {}

double TRgUnitBase::FontSize() const {
  // A negative font size counts by its magnitude. A missing report or a size of 0 falls back to
  // 10, which keeps the divisions by it defined.
  const double size = ParentReport ? std::abs(ParentReport->Font.size) : 10;
  return size > 0 ? size : 10;
}

// A stored 127 reads 12.7 in MM and 0.5 in Inches. With a Resolution of 127 a pixel is 2 tenths,
// so a stored 254 reads 127 pixels at Zoom 100 and 63.5 at Zoom 50.
double TRgUnitBase::LoadUnit(TRgUnit unit, bool horizontal, double value) const {
  switch (unit) {
    case TRgUnit::MM: return value / 10;
    case TRgUnit::Inches: return value / 254;
    case TRgUnit::Pixels: return value / (254 / Resolution) * Zoom / 100;
    case TRgUnit::Characters:
      return horizontal ? value / (80 / FontSize() / 2.54) / 10 : value / (145.3 / FontSize() / 2.54) / 10;
    case TRgUnit::Native: return value;
  }
  return value;
}

// Undoes LoadUnit case by case, so a change to one needs the mirror change in the other, or values
// shift when they are read and written back.
double TRgUnitBase::SaveUnit(TRgUnit unit, bool horizontal, double value) const {
  switch (unit) {
    case TRgUnit::MM: return value * 10;
    case TRgUnit::Inches: return value * 254;
    case TRgUnit::Pixels: return value * (254 / Resolution) / Zoom * 100;
    case TRgUnit::Characters:
      return horizontal ? value * (80 / FontSize() / 2.54) * 10 : value * (145.3 / FontSize() / 2.54) * 10;
    case TRgUnit::Native: return value;
  }
  return value;
}

// Remembers one unit only: a second call before RestoreUnit overwrites the saved unit with Pixels.
void TRgUnitBase::SetPixels() {
  savedUnit_ = unit_;
  unit_ = TRgUnit::Pixels;
}

void TRgUnitBase::RestoreUnit() { unit_ = savedUnit_; }

// ---------------------------------------------------------------------------

namespace {
// The direction makes a difference for Characters alone, whose width and height have separate
// factors.
bool PageHorizontal(int index) {
  return index == TRgPage::kWidth || index == TRgPage::kLeftMargin || index == TRgPage::kRightMargin ||
         index == TRgPage::kColumnSpace;
}
}  // namespace

TRgPage::TRgPage(TCustomReport* report) : report_(nullptr) {
  // The report is still being built: no layout until the page is complete.
  ParentReport = report;
  const bool us = RgDefaultUnit() == TRgUnit::Inches;
  const double margin = us ? 127 : 100;  // half an inch or 10 mm
  values_[kTopMargin] = values_[kLeftMargin] = values_[kRightMargin] = values_[kBottomMargin] = margin;
  SetPaperSize(us ? TRgPaperSize::Letter : TRgPaperSize::A4);
  report_ = report;
}

double TRgPage::Stored(int index) const {
  // An unknown index reads the column space, whereas SetValue ignores it and so cannot overwrite
  // that value by accident.
  if (index < 0 || index > kColumnSpace) index = kColumnSpace;
  return values_[static_cast<size_t>(index)];
}

double TRgPage::GetValue(int index) const {
  if (index < 0 || index > kColumnSpace) index = kColumnSpace;
  return LoadUnit(GetUnits(), PageHorizontal(index), values_[static_cast<size_t>(index)]);
}

void TRgPage::SetValue(int index, double value) {
  if (index < 0 || index > kColumnSpace) return;
  // A named paper size fixes both measures, so writes to them count for Custom only.
  if ((index == kLength || index == kWidth) && paperSize_ != TRgPaperSize::Custom) return;
  values_[static_cast<size_t>(index)] = SaveUnit(GetUnits(), PageHorizontal(index), value);
  if (index == kBottomMargin || index == kLength || index == kWidth) Relayout();
}

void TRgPage::SetColumns(int columns) {
  if (columns <= 0 || columns == columns_) return;
  columns_ = columns;
  Relayout();
}

void TRgPage::SetPrintOrder(TRgPrintOrder order) {
  printOrder_ = order;
  Relayout();
}

void TRgPage::SetOrientation(TRgOrientation orientation) {
  // Only a real change swaps; asking for landscape twice would otherwise turn the page back. Named
  // sizes are worked out anew by SetPaperSize, which reads orientation_, so that has to be set
  // before the call.
  if (paperSize_ == TRgPaperSize::Custom && orientation != orientation_) std::swap(values_[kWidth], values_[kLength]);
  orientation_ = orientation;
  if (report_) report_->PrinterSettings.Orientation = orientation;
  SetPaperSize(paperSize_);
}

void TRgPage::SetPaperSize(TRgPaperSize size) {
  if (auto metrics = cRgPaperSizeMetrics(size)) {
    const bool landscape = orientation_ == TRgOrientation::poLandscape;
    // The metrics are in millimetres: A4 in landscape stores 2970 as width and 2100 as length.
    values_[kWidth] = (landscape ? metrics->length : metrics->width) * 10;
    values_[kLength] = (landscape ? metrics->width : metrics->length) * 10;
    paperSize_ = size;
    Relayout();
  }
  // A size without metrics keeps the present width and length and starts no layout.
  paperSize_ = size;
}

void TRgPage::Relayout() {
  if (report_) report_->SetBandValues();
}

// ---------------------------------------------------------------------------

TRgBandSize::TRgBandSize(TRgCustomBand* band) : band_(band) {}

double TRgBandSize::GetValue(int index) const {
  return index == kWidth ? LoadUnit(GetUnits(), true, width_) : LoadUnit(GetUnits(), false, length_);
}

void TRgBandSize::SetValue(int index, double value) {
  const double stored = SaveUnit(GetUnits(), index == kWidth, value);
  // Tested before storing, so a refused value leaves the old one in place. The isfinite test also
  // catches NaN, for which stored < 0 is false.
  if (stored < 0 || !std::isfinite(stored))
    throw ERgReportError(QStringLiteral("A band's height and width must not be negative"));
  if (index == kWidth) {
    width_ = stored;
  } else {
    length_ = stored;
    // Only a new height lays the bands out again; a width, or a band without a report, is just
    // stored.
    if (band_ && band_->ParentReport()) band_->ParentReport()->SetBandValues();
  }
}

// ---------------------------------------------------------------------------

TRgPrintableSize::TRgPrintableSize(TRgPrintable* control) : control_(control) {}

double TRgPrintableSize::GetValue(int index) const {
  if (index < 0 || index > kWidth) return 0;
  const bool horizontal = index == kLeft || index == kWidth;
  return LoadUnit(GetUnits(), horizontal, values_[static_cast<size_t>(index)]);
}

void TRgPrintableSize::SetValue(int index, double value) {
  if (index < 0 || index > kWidth) return;
  const bool horizontal = index == kLeft || index == kWidth;
  values_[static_cast<size_t>(index)] = SaveUnit(GetUnits(), horizontal, value);
  // Comes after the store, so a control that reads its size in response gets the new value.
  if (control_) control_->SizeChanged();
}

}  // namespace vandrel::reports
