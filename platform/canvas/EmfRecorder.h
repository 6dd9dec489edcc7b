#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/EmfRecords.h"

namespace vandrel {

// The recording canvas: every drawing call becomes enhanced-metafile records
// (the subset of platform/EmfRecords.h) in a byte buffer that the player
// draws again, that is stored as a page and that other programs open. Pens,
// brushes and fonts are created once per distinct value and selected only
// when a drawing call needs another one.
class EmfRecorder : public Canvas {
 public:
  // A page of width x height device units at the given resolution.
  EmfRecorder(int width, int height, double dpiX = 96, double dpiY = 96);

  // Ends the record list (end record, header totals) and hands it over; the
  // recorder is then spent and records nothing more.
  std::vector<std::uint8_t> Finish();
  std::size_t RecordCount() const { return records_; }

  Color GetPixel(int x, int y) const override;
  Size TextExtent(const std::string& utf8) const override;
  FontMetrics GetFontMetrics() const override;
  void IntersectClipRect(const Rect& rect) override;
  void ExcludeClipRect(const Rect& rect) override;
  void SelectClipRegion(const Region* region) override;
  double PixelsPerInchX() const override { return dpiX_; }
  double PixelsPerInchY() const override { return dpiY_; }

 protected:
  void DoLine(Point from, Point to) override;
  void DoPolyline(const std::vector<Point>& points) override;
  void DoPolygon(const std::vector<Point>& points) override;
  void DoRectangle(const Rect& rect) override;
  void DoFillRect(const Rect& rect) override;
  void DoEllipse(const Rect& rect) override;
  void DoRoundRect(const Rect& rect, int cornerWidth, int cornerHeight) override;
  void DoSetPixel(int x, int y, Color color) override;
  void DoTextOut(int x, int y, const std::string& utf8) override;
  void DoSave() override;
  void DoRestore(int levels) override;
  void DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                     Color transparentColor) override;

 private:
  // What the records written so far have selected.
  struct FileState {
    std::uint32_t pen = 0, brush = 0, font = 0;  // handles; 0 before the first selection
    int textAlign = 0;
    BkMode bkMode = BkMode::Opaque;
    Color bkColor = 0xFFFFFF;
    Color textColor = 0;
    PolyFillMode polyFillMode = PolyFillMode::Alternate;
    Point position;
  };
  struct PenObject {
    Pen pen;
    std::uint32_t handle;
  };
  struct BrushObject {
    Brush brush;
    std::uint32_t handle;
  };
  struct FontObject {
    Font font;
    std::uint32_t handle;
  };

  void Begin(std::uint32_t type);
  void End();
  void RectFields(const Rect& r);
  void Select(std::uint32_t& current, std::uint32_t handle);
  std::uint32_t NewHandle();
  bool InUse(std::uint32_t handle) const;
  // A handle for a new object of a cache: a fresh one, or, when the cache is
  // full, the handle of its oldest object not in use, which is deleted.
  template <typename Cache>
  std::uint32_t TakeHandle(Cache& cache);
  void SyncPen(const Pen& pen);
  void SyncBrush(const Brush& brush);
  void SyncFont(const Font& font);
  void SyncBackground();
  void SyncPolyFill();
  void WriteDib(const Bitmap& bitmap, const Rect& source, std::size_t bmiOffsetField);

  std::vector<std::uint8_t> bytes_;
  emf::Writer w_{bytes_};
  std::size_t records_ = 0;
  bool finished_ = false;
  int width_, height_;
  double dpiX_, dpiY_;
  FileState file_;
  std::vector<FileState> savedFile_;
  std::vector<PenObject> pens_;
  std::vector<BrushObject> brushes_;
  std::vector<FontObject> fonts_;
  std::uint32_t nextHandle_ = 1;
};

}  // namespace vandrel
