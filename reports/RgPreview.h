#pragma once

// The preview control: one stored page of a report printer at a zoom, on a
// white sheet with a black border and a drop shadow.

#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "reports/RgHyperlink.h"
#include "reports/RgPageList.h"
#include "reports/RgViewerRegistry.h"

namespace vandrel::reports {

class TRgPrinter;
class TRgOutlineTree;

enum class THyperlinkEventType { heGoto, heCursorMoveOver, heCursorMoveAway };

// (Sender: the printer, EventType, Link, var Handled).
using TRgPreviewHyperlinkEvent = std::function<void(TRgPrinter*, THyperlinkEventType, const QString&, bool&)>;
using TRgPageAvailableEvent = std::function<void(QObject*, int)>;
using TRgProgressUpdateEvent = std::function<void(QObject*, int)>;

// The sheet: white inside a one-pixel black border, the page stretched over
// the whole rectangle, and a two-pixel shadow at the right and bottom. Without
// a page only with drawEmpty.
void PaintPageToCanvas(const TRgPageImage* page, Canvas& canvas, const Rect& rect, bool drawEmpty);

// The page picture inside the preview.
class TRgPreviewImage : public QWidget {
 public:
  explicit TRgPreviewImage(QWidget* parent = nullptr);

  int Zoom = 100;
  TRgPrinter* RgPrinter = nullptr;
  TRgPreviewHyperlinkEvent OnHyperlink;
  bool DrawEmpty = false;

  int PageNumber() const { return pageNumber_; }
  // Takes page n from the printer (none without one) and repaints at once.
  void SetPageNumber(int n);
  bool ImageOK() const { return page_.has_value(); }
  const TRgPageImage* Page() const { return page_ ? &*page_ : nullptr; }
  bool HyperlinksOK() const { return true; }
  // The link under a point of the widget, empty for none.
  QString Hyperlink(int x, int y);
  bool IsOverLink() const { return overLink_; }
  // The page's links (pages are stored without links, so normally none).
  std::vector<THyperlink> Links;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SetOverLink(bool over);
  int pageNumber_ = 1;
  std::optional<TRgPageImage> page_;
  bool overLink_ = false;
  QString lastLink_;
};

// A scrollable view of one page of a printer's run, following the run as
// pages become available.
class TRgPreview : public QScrollArea {
 public:
  explicit TRgPreview(QWidget* parent = nullptr);
  ~TRgPreview() override;

  TRgPreviewImage* Image() const { return image_; }
  TRgPrinter* RgPrinter() const { return printer_; }
  // Binds (none unbinds): the printer's client and preview switch to this
  // control; unbinding switches its preview off, which cancels a busy run.
  void SetRgPrinter(TRgPrinter* printer);

  int PageNumber() const { return pageNumber_; }
  void SetPageNumber(int n);
  int Zoom() const { return zoom_; }
  // 2 to 2000 percent; anything else is ignored.
  void SetZoom(int zoom);
  TRgZoomState ZoomState() const { return zoomState_; }
  void ZoomToFit();
  void ZoomToWidth();
  void UpdateZoom();
  void UpdateImage();
  void Fixvalues();
  void SetOutline(TRgOutlineTree* tree);
  TRgOutlineTree* Outline() const { return outline_; }

  TRgPageAvailableEvent OnPageAvailable;
  TRgProgressUpdateEvent OnProgressUpdate;
  void SetOnHyperlink(TRgPreviewHyperlinkEvent handler) { image_->OnHyperlink = std::move(handler); }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The paper in device pixels of the printer, or the Letter size in
  // millimetres without one; false when the paper has no size.
  bool PaperPixels(double& width, double& height) const;

  TRgPreviewImage* image_;
  TRgPrinter* printer_ = nullptr;
  int zoom_ = 100;
  TRgZoomState zoomState_ = TRgZoomState::rgZoomOther;
  int pageNumber_ = 1;
  TRgOutlineTree* outline_ = nullptr;
};

}  // namespace vandrel::reports
