#pragma once

// The small buttons a tab control places at the end of its strip (scroller,
// close button, tab-menu button) and on its selected tab (close button):
// their state, mouse handling and painting, in the button's own coordinates.

#include <functional>
#include <memory>

#include "controls/ScTabs.h"

namespace vandrel {

// Common state of the strip buttons: where the tab control placed it (client
// coordinates of the control), whether it is shown, and the mouse states.
class TScTabStripButton {
 public:
  explicit TScTabStripButton(TScCustomTabControl& control) : control_(control) {}
  virtual ~TScTabStripButton() = default;
  TScTabStripButton(const TScTabStripButton&) = delete;
  TScTabStripButton& operator=(const TScTabStripButton&) = delete;

  Rect Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds) { bounds_ = bounds; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  bool Shown() const { return shown_; }
  void SetShown(bool value) { shown_ = value; }
  TColor FrameColor() const { return frameColor_; }
  void SetFrameColor(TColor value);
  bool MouseOver() const { return mouseOver_; }
  bool Pressed() const { return pressed_; }
  bool Down() const { return down_; }

  // Mouse events in the button's own coordinates.
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseDown(Point point, bool leftButton);
  virtual void MouseMove(Point point);
  virtual void MouseUp(Point point);
  // Whether the button holds the mouse while pressed.
  virtual bool CapturesMouse() const { return true; }
  virtual void Paint(Canvas& canvas) = 0;
  // Asks for a repaint (through the control's host).
  void Invalidate();

 protected:
  // Released with the button down.
  virtual void Clicked() {}
  TScCustomTabControl& control_;
  Rect bounds_;
  bool shown_ = false;
  TColor frameColor_ = clBtnShadow;
  bool mouseOver_ = false;
  bool pressed_ = false;
  bool down_ = false;
};

// The face shared by all strip buttons.
void DrawTabButtonFace(Canvas& canvas, const TScCustomTabControl& control, const Rect& rect, bool enabled,
                       TColor frameColor, bool hot, bool down);

// Two arrow buttons that scroll a single-line strip, repeating while held.
class TScTabScroller : public TScTabStripButton {
 public:
  enum Half { hNone = 0, hDownLeft, hUpRight };
  static constexpr int kInitialRepeatDelay = 400;
  static constexpr int kRepeatDelay = 100;
  explicit TScTabScroller(TScCustomTabControl& control);
  ~TScTabScroller() override;

  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation value);
  Half HoverHalf() const { return hoverHalf_; }
  Half PressedHalf() const { return pressedHalf_; }
  const TScTimer* RepeatTimer() const { return timer_.get(); }
  std::function<void()> OnUpRightClick;
  std::function<void()> OnDownLeftClick;

  void MouseLeave() override;
  void MouseDown(Point point, bool leftButton) override;
  void MouseMove(Point point) override;
  void MouseUp(Point point) override;
  void Paint(Canvas& canvas) override;
  // The halves in the button's coordinates.
  Rect DownLeftRect() const;
  Rect UpRightRect() const;
  bool DownLeftEnabled() const;
  bool UpRightEnabled() const;

 private:
  Half HalfAt(Point point) const;
  void Fire(Half half);
  void Tick();
  TOrientation orientation_ = orHorizontal;
  Half hoverHalf_ = hNone;
  Half pressedHalf_ = hNone;
  std::unique_ptr<TScTimer> timer_;
};

// Closes the active tab (through the control's OnClose).
class TScTabControlCloseButton : public TScTabStripButton {
 public:
  using TScTabStripButton::TScTabStripButton;
  std::function<void()> OnClose;
  void Paint(Canvas& canvas) override;

 protected:
  void Clicked() override {
    if (OnClose) OnClose();
  }
};

// Drops down the menu of visible tabs.
class TScTabMenuButton : public TScTabStripButton {
 public:
  using TScTabStripButton::TScTabStripButton;
  std::function<void()> OnDisplayMenu;  // kept for forms; the button shows its menu itself
  void Paint(Canvas& canvas) override;

 protected:
  void Clicked() override;
};

// The small close cross drawn on the selected tab; windowless, left button only.
class TScActiveTabCloseButton : public TScTabStripButton {
 public:
  using TScTabStripButton::TScTabStripButton;
  std::function<void()> OnClose;
  bool CapturesMouse() const override { return false; }
  void MouseDown(Point point, bool leftButton) override;
  void MouseUp(Point point) override;
  void Paint(Canvas& canvas) override;
};

}  // namespace vandrel
