/*
 * Shows a printer's pages in a scroll area, one at a time. The inner image fetches a page from the
 * printer, paints it and matches the mouse against its links; the outer preview picks the page,
 * works out the zoom from the paper and sizes the image to it. The printer's messages arrive in
 * event, which has a page still missing fetched once it is available. Both widgets hold the zoom:
 * the preview sizes with it, the image turns mouse positions back into page positions.
 */
#include "reports/RgPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/MainThread.h"
#include "reports/RgMessages.h"
#include "reports/RgPage.h"
#include "reports/RgPrinter.h"

namespace vandrel::reports {

// Draws white paper, page, border and shadow in that order, so page content cannot cover the
// frame. In a rectangle 104 wide starting at 0, the right border is at 101 and the shadow fills
// 102 to 104. Without a page, drawEmpty decides between an empty sheet and nothing.
void PaintPageToCanvas(const TRgPageImage* page, Canvas& canvas, const Rect& rect, bool drawEmpty) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (!page && !drawEmpty) return;
  canvas.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
  canvas.SetPen(Pen{0xFFFFFF, 1, PenStyle::Solid});
  canvas.Rectangle({rect.left + 1, rect.top + 1, rect.left + w - 3, rect.top + h - 3});
  if (page) PlayEmf(*page, canvas, rect);
  canvas.SetPen(Pen{0, 1, PenStyle::Solid});
  canvas.Polyline({{rect.left, rect.top},
                   {rect.left, rect.top + h - 3},
                   {rect.left + w - 3, rect.top + h - 3},
                   {rect.left + w - 3, rect.top},
                   {rect.left, rect.top}});
  canvas.SetBrush(Brush{0, BrushStyle::Solid});
  canvas.FillRect({rect.left + w - 2, rect.top + 2, rect.right, rect.bottom});
  canvas.FillRect({rect.left + 2, rect.top + h - 2, rect.right, rect.bottom});
}

// --- the page image --------------------------------------------------------------

TRgPreviewImage::TRgPreviewImage(QWidget* parent) : QWidget(parent) {
  resize(100, 50);
  // Without tracking, Qt reports moves while a button is held down, and merely passing over a link
  // would go unnoticed.
  setMouseTracking(true);
}

// The number is kept even if no page comes back, so that UpdateImage can ask for the same one
// later.
void TRgPreviewImage::SetPageNumber(int n) {
  pageNumber_ = n;
  page_.reset();
  Links.clear();
  if (RgPrinter) page_ = RgPrinter->GetPage(n);
  repaint();
}

// Link areas are in positions at 100 percent, so at zoom 200 a mouse x of 300 is looked up as 150.
// Edges count as inside, and where areas overlap the first in the list wins. A hit is also
// remembered in lastLink_ for the events and the click.
QString TRgPreviewImage::Hyperlink(int x, int y) {
  if (Zoom <= 0) return QString();
  const int px = RgRoundHalfAway(static_cast<double>(x) / Zoom * 100);
  const int py = RgRoundHalfAway(static_cast<double>(y) / Zoom * 100);
  for (const THyperlink& link : Links) {
    const Rect& a = link.Area;
    if (px >= a.left && px <= a.right && py >= a.top && py <= a.bottom) {
      lastLink_ = link.Link;
      return link.Link;
    }
  }
  return QString();
}

void TRgPreviewImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QtCanvas canvas(&painter);
  PaintPageToCanvas(Page(), canvas, {0, 0, width(), height()}, DrawEmpty);
}

// Handlers are told when the state changes, not on each move. The state is kept even without a
// handler, because mousePressEvent relies on it.
void TRgPreviewImage::SetOverLink(bool over) {
  if (over == overLink_) return;
  overLink_ = over;
  if (!OnHyperlink) return;
  bool handled = false;
  if (over)
    OnHyperlink(RgPrinter, THyperlinkEventType::heCursorMoveOver, lastLink_, handled);
  else
    OnHyperlink(RgPrinter, THyperlinkEventType::heCursorMoveAway, QString(), handled);
}

void TRgPreviewImage::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint p = event->position().toPoint();
  // Must come before SetOverLink, which passes on the lastLink_ found here.
  if (!Hyperlink(p.x(), p.y()).isEmpty()) {
    setCursor(Qt::PointingHandCursor);
    SetOverLink(true);
  } else {
    unsetCursor();
    SetOverLink(false);
  }
}

// Follows the link found by the latest move. A handler that sets handled keeps the link from being
// opened by PerformHyperlink.
void TRgPreviewImage::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (!overLink_) return;
  bool handled = false;
  if (OnHyperlink) OnHyperlink(RgPrinter, THyperlinkEventType::heGoto, lastLink_, handled);
  if (!handled) PerformHyperlink(RgPrinter, lastLink_);
}

// --- the preview ---------------------------------------------------------------------

TRgPreview::TRgPreview(QWidget* parent) : QScrollArea(parent), image_(new TRgPreviewImage) {
  setWidget(image_);
  // The image keeps the size UpdateZoom gives it, and the area scrolls when that is larger than
  // the view.
  setWidgetResizable(false);
  setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  resize(250, 250);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
}

// Detaches from the printer, which would otherwise keep a pointer to a destroyed client. The image
// still exists at this point; Qt deletes it later as a child.
TRgPreview::~TRgPreview() { SetRgPrinter(nullptr); }

void TRgPreview::SetRgPrinter(TRgPrinter* printer) {
  // A printer that has since been given another client is left alone.
  if (printer_ && printer_->Client() == this) {
    printer_->SetShowingPreview(false);
    printer_->SetClient(nullptr);
  }
  const bool isNew = printer && printer != printer_;
  printer_ = printer;
  image_->RgPrinter = printer;
  if (isNew) {
    printer->SetClient(this);
    printer->SetShowingPreview(true);
  }
  pageNumber_ = 1;
  image_->SetPageNumber(1);
  update();
  // Hands on an outline tree that was set before there was a printer; SetOutline covers the
  // opposite order.
  if (isNew) printer->SetOutline(outline_);
}

void TRgPreview::SetPageNumber(int n) {
  if (n <= 0 || !printer_ || n > printer_->PageCount()) return;
  // The same page is fetched again if its image is still missing.
  if (n == pageNumber_ && image_->ImageOK()) return;
  image_->SetPageNumber(n);
  pageNumber_ = n;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

// Does nothing while an image is present or the printer has not got as far as the wanted page.
void TRgPreview::UpdateImage() {
  if (!printer_ || image_->ImageOK() || printer_->AvailablePages() < image_->PageNumber()) return;
  image_->SetPageNumber(image_->PageNumber());
}

// The low 16 bits of the parameter are the page number or the progress value. The image is brought
// up to date before OnPageAvailable runs, so the handler finds the page already fetched.
bool TRgPreview::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(e);
    const int value = static_cast<int>(message->WParam() & 0xFFFF);
    if (message->Message() == CM_RGPAGEAVAILABLE) {
      if (value == pageNumber_) UpdateImage();
      if (OnPageAvailable) OnPageAvailable(this, value);
      return true;
    }
    if (message->Message() == CM_RGPROGRESSUPDATE) {
      if (OnProgressUpdate) OnProgressUpdate(this, value);
      return true;
    }
  }
  return QScrollArea::event(e);
}

// A zoom outside 2 to 2000 is ignored and changes nothing. An accepted one ends a fit mode, so
// ZoomToFit and ZoomToWidth set their state after calling this.
void TRgPreview::SetZoom(int zoom) {
  if (zoom < 2 || zoom > 2000) return;
  zoomState_ = TRgZoomState::rgZoomOther;
  zoom_ = zoom;
  UpdateZoom();
}

// Landscape swaps length and width. The result is false unless both sides are above 0, which
// protects the callers' divisions.
bool TRgPreview::PaperPixels(double& width, double& height) const {
  if (printer_) {
    const bool landscape = printer_->GetOrientation() == TRgOrientation::poLandscape;
    width = printer_->XSize(landscape ? printer_->GetPaperLength() : printer_->GetPaperWidth());
    height = printer_->YSize(landscape ? printer_->GetPaperWidth() : printer_->GetPaperLength());
  } else {
    width = 215.9;
    height = 279.4;
  }
  return width > 0 && height > 0;
}

void TRgPreview::ZoomToFit() {
  double paperWidth = 0, paperHeight = 0;
  // A paper without size leaves the zoom as it is.
  if (!PaperPixels(paperWidth, paperHeight)) return;
  // A view of 500 by 600 on paper of 800 by 1000 pixels gives 59 and 57; the smaller one, 57, lets
  // both sides fit.
  const int a = RgRoundHalfAway(width() / paperWidth * 95);
  const int b = RgRoundHalfAway(height() / paperHeight * 95);
  SetZoom(std::min(a, b));
  UpdateZoom();
  // Set last, since SetZoom has just put the state to rgZoomOther.
  zoomState_ = TRgZoomState::rgZoomToFit;
}

void TRgPreview::ZoomToWidth() {
  double paperWidth = 0, paperHeight = 0;
  if (!PaperPixels(paperWidth, paperHeight)) return;
  SetZoom(RgRoundHalfAway(width() / paperWidth * (printer_ ? 90 : 95)));
  UpdateZoom();
  zoomState_ = TRgZoomState::rgZoomToWidth;
}

// Adds 4 pixels to the scaled paper, of which the border and shadow take the last three at the
// right and bottom. Scrolling returns to the top left corner on each call, including those made on
// resize and focus.
void TRgPreview::UpdateZoom() {
  int w = 0, h = 0;
  if (printer_) {
    const bool landscape = printer_->GetOrientation() == TRgOrientation::poLandscape;
    const double paperWidth = landscape ? printer_->GetPaperLength() : printer_->GetPaperWidth();
    const double paperLength = landscape ? printer_->GetPaperWidth() : printer_->GetPaperLength();
    w = printer_->XSize(paperWidth / 100 * zoom_) + 4;
    h = printer_->YSize(paperLength / 100 * zoom_) + 4;
  } else {
    w = RgRoundHalfAway(215.9 / 100 * zoom_) + 4;
    h = RgRoundHalfAway(279.4 / 100 * zoom_) + 4;
  }
  image_->resize(std::max(1, w), std::max(1, h));
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  image_->Zoom = zoom_;
}

// In a fit mode the zoom is worked out anew from the current view and paper; a zoom set by hand
// stays as it is.
void TRgPreview::Fixvalues() {
  if (zoomState_ == TRgZoomState::rgZoomToFit)
    ZoomToFit();
  else if (zoomState_ == TRgZoomState::rgZoomToWidth)
    ZoomToWidth();
  UpdateZoom();
}

void TRgPreview::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Fixvalues();
}

// A change of the printer's paper is picked up here too, without a resize.
void TRgPreview::focusInEvent(QFocusEvent* event) {
  QScrollArea::focusInEvent(event);
  Fixvalues();
}

void TRgPreview::SetOutline(TRgOutlineTree* tree) {
  outline_ = tree;
  if (printer_) printer_->SetOutline(tree);
}

}  // namespace vandrel::reports
