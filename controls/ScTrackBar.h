#pragma once

// TScTrackBar: the styled slider (track, ticks, a thumb in seven styles,
// dragging, paging while held, keyboard steps); TScTrackBarWidget shows it.

#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScControlWidget.h"
#include "controls/ScTimer.h"
#include "controls/ScToolbarLayout.h"  // TOrientation

namespace vandrel {

enum TThumbStyle : int { tsBox, tsCustom, tsMixer, tsPointer, tsFlat, tsXPPointer, tsXPBox };
enum TPointerType : int { ptStandard, ptWin95 };
enum TTickStyle : int { tkStandard, tkOwnerDraw };

// One tick: where it goes (x for a horizontal bar, y for a vertical one),
// its value, and the sides that get a line (before: top or left).
struct TrackTick {
  int at = 0;
  int value = 0;
  bool before = false;
  bool after = false;
};

class TScTrackBar : public TScComponent {
 public:
  static constexpr int kMargin = 4;

  TScTrackBar();
  ~TScTrackBar() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A bar taller than wide turns vertical.
  void SetSize(int width, int height);

  int Min() const { return min_; }
  // At or above Max: Max - 1. Position is pulled into the range.
  void SetMin(int value);
  int Max() const { return max_; }
  // At or below Min: Min + 1. Position is pulled into the range.
  void SetMax(int value);
  int Position() const { return position_; }
  // Clamped to Min .. Max first; a value equal to Position then fires
  // nothing; OnChanging may refuse; OnChange after every change.
  void SetPosition(int value);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value) { pageSize_ = std::clamp(value, 0, 65535); }
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation value);
  TThumbStyle ThumbStyle() const { return thumbStyle_; }
  // Outside loading also sets TrackWidth: 6 for tsMixer and tsFlat, else 8.
  void SetThumbStyle(TThumbStyle value);
  TPointerType PointerType() const { return pointerType_; }
  void SetPointerType(TPointerType value);
  const Bitmap& CustomThumb() const { return customThumb_; }
  // Three pictures side by side (normal, mask, disabled); switches to tsCustom.
  void SetCustomThumb(const Bitmap& bitmap);
  bool ShowTicks() const { return showTicks_; }
  void SetShowTicks(bool value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);
  int TickStep() const { return tickStep_; }
  void SetTickStep(int value);  // at least 1
  TColor TickColor() const { return tickColor_; }
  void SetTickColor(TColor value);
  TColor TrackColor() const { return trackColor_; }
  void SetTrackColor(TColor value);
  int TrackOffset() const { return trackOffset_; }
  void SetTrackOffset(int value);
  int TrackWidth() const { return trackWidth_; }
  void SetTrackWidth(int value);  // at least 4
  TFrameStyle TrackFrame() const { return trackFrame_; }
  void SetTrackFrame(TFrameStyle value);
  TColor TrackFrameColor() const { return trackFrameColor_; }
  void SetTrackFrameColor(TColor value);
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor value);
  TColor HotTrackColor() const { return hotTrackColor_; }
  void SetHotTrackColor(TColor value);
  TScHotTrackColorType HotTrackColorType() const { return hotTrackColorType_; }
  void SetHotTrackColorType(TScHotTrackColorType value);
  bool ThemeAware() const { return themeAware_; }
  void SetThemeAware(bool value) { themeAware_ = value; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowFocusRect() const { return showFocusRect_; }
  void SetShowFocusRect(bool value) { showFocusRect_ = value; }
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }
  TColor GetColor() const { return color_; }
  void SetColor(TColor value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Focused() const { return focused_; }
  void SetFocused(bool value);
  void SetShowFocusCues(bool value) { showFocusCues_ = value; }

  // ---- Geometry ----
  // Thumb length along the track and breadth across it.
  int ThumbLength() const;
  int ThumbBreadth() const;
  Rect TrackRect() const;
  // The thumb's travel in pixels: at least 1 (a bar shorter than its thumb
  // and margins has no real travel, see HasTravel).
  int Span() const;
  bool HasTravel() const;
  Rect ThumbRect() const;
  // The ticks, in value order (bounded however large the range).
  std::vector<TrackTick> Ticks() const;
  // The thumb pictures: normal, hot, disabled, in the orientation; the
  // bottom-left pixel's colour is transparent.
  const Bitmap& ThumbImage(int which) const;

  bool Hot() const { return hot_; }
  bool Dragging() const { return dragging_; }
  bool Paging() const { return pagingStarted_; }
  bool RepeatTimerActive() const { return timer_.Active(); }

  // The user's actions, from the widget (client coordinates).
  void MouseDown(bool leftButton, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(bool leftButton);
  void MouseLeave();
  // Qt key codes; true when the key stepped the bar.
  bool KeyDown(int key);

  void Paint(Canvas& canvas) const;

  std::function<void(QObject*)> OnChange;
  std::function<void(QObject*, int newPosition, bool& allow)> OnChanging;
  std::function<void(TScTrackBar&, Canvas&, const Rect&)> OnDrawTrack;
  std::function<void(TScTrackBar&, Canvas&, Point, int value)> OnDrawTick;
  QObject* Sender = nullptr;

 private:
  void LoadThumbBitmaps();
  void Changed() { Invalidate(); }
  void RepeatTimerFired();
  void EndPaging();
  void PageStep(int x, int y);

  int width_ = 200;
  int height_ = 35;
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int pageSize_ = 1;
  TOrientation orientation_ = orHorizontal;
  TThumbStyle thumbStyle_ = tsPointer;
  TPointerType pointerType_ = ptStandard;
  Bitmap customThumb_;
  bool showTicks_ = true;
  TTickStyle tickStyle_ = tkStandard;
  int tickStep_ = 1;
  TColor tickColor_ = clBtnShadow;
  TColor trackColor_ = cl3DLight;
  int trackOffset_ = 20;
  int trackWidth_ = 8;
  TFrameStyle trackFrame_ = fsStatus;
  TColor trackFrameColor_ = clBtnShadow;
  TColor highlightColor_ = clHighlight;
  TColor hotTrackColor_ = 0x149BF0;
  TScHotTrackColorType hotTrackColorType_ = htctActual;
  bool themeAware_ = true;
  bool transparent_ = false;
  bool showFocusRect_ = true;
  bool tabOnEnter_ = false;
  TColor color_ = clBtnFace;
  bool enabled_ = true;
  bool focused_ = false;
  bool showFocusCues_ = false;

  Bitmap thumbs_[3];
  bool dragging_ = false;
  Point grab_;
  bool hot_ = false;
  bool held_ = false;  // the left button is down on the bar (it holds the mouse)
  bool pagingStarted_ = false;
  bool pagingForward_ = false;
  Point clickPoint_;
  TScTimer timer_;
};

// The thin widget: forwards mouse, keys, focus and size; shows the drag
// cursor over the thumb.
class TScTrackBarWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScTrackBarWidget(QWidget* parent, const QString& name);
  ~TScTrackBarWidget() override;

  // The state, its size brought up to the widget's (a hidden widget hears
  // of its resizing only when shown).
  TScTrackBar& TrackBar() {
    bar_.SetSize(width(), height());
    return bar_;
  }
  TScComponent& Component() override { return bar_; }
  // Automation: set (the position), get (the position).
  QWidget* AutomationWidget() override { return this; }
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }

 private:
  TScTrackBar bar_;
};

}  // namespace vandrel
