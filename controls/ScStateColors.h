#pragma once

// TScStateColoredControl: the colour-by-state and hot-frame rules that the
// framed edit, the combo boxes and the tree view share.

#include <QColor>

#include <functional>

#include "controls/ScFrameController.h"
#include "platform/canvas/QtColor.h"

namespace vandrel {

class Canvas;

// The system's vertical scroll-bar width: the drop-button strip of edits and
// combo boxes, the scroll bar a long drop-down list adds.
constexpr int kScScrollBarWidth = 17;
// Lines the wheel scrolls per notch.
constexpr int kScWheelScrollLines = 3;

// The frame members of the list controls (list boxes, the list view): all
// but the read-only colours and the flat buttons, which a list has not.
bool IsListFrameProperty(TScFrameControllerPropertyConnection member);

// Sounds the platform's beep (an invalid key). Tests install a counter.
void ScBeep();
// Replaces the beep while a test runs; an empty function restores it.
void SetScBeepForTesting(std::function<void()> beep);

// A framed control whose background follows its state: DisabledColor while
// disabled; while focused FocusColor (ReadOnlyColor for a read-only control
// with ReadOnlyColorOnFocus); ReadOnlyColor while read-only; else the normal
// colour. The normal colour follows every Color set from outside, and an
// unchanged FocusColor (equal to the normal colour) follows along. Color()
// is the colour shown now. While loading nothing is applied; Loaded applies
// it once.
class TScStateColoredControl : public TScFramedControl {
 public:
  TScStateColoredControl();

  TColor Color() const { return frame_.Color; }
  TColor NormalColor() const { return normalColor_; }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  bool Focused() const { return focused_; }
  bool MouseOver() const { return mouseOver_; }
  // Focused or under the mouse.
  bool Hot() const { return focused_ || mouseOver_; }
  virtual bool IsReadOnly() const { return false; }

  void SetColor(TColor value) override;
  void SetFocusColor(TColor value) override;
  void SetDisabledColor(TColor value) override;
  void SetReadOnlyColor(TColor value) override;
  void SetFrameColor(TColor value) override;
  void SetFrameHotColor(TColor value) override;
  void SetFrameHotStyle(TFrameStyle value) override;
  void SetFrameSides(TSides value) override;
  void SetFrameStyle(TFrameStyle value) override;
  void SetFrameHotTrack(bool value) override;
  void SetFrameVisible(bool value) override;
  void SetFramingPreference(TFramingPreference value) override;
  void SetFlatButtons(bool value) override;
  void SetFlatButtonColor(TColor value) override;

  // Visual themes are off: the custom frame is always ours.
  bool UseThemes() const { return false; }
  // The custom frame shows now.
  bool CustomFrame() const { return frame_.FrameVisible && !UseThemes(); }
  // The frame's style and colour now (the hot ones while hot-tracked and hot).
  TFrameStyle CurrentFrameStyle() const;
  TColor CurrentFrameColor() const;
  // The custom frame while FrameVisible (the hot colour and style while
  // hot-tracked and focused or under the mouse), else the sunken border;
  // two pixels on every side either way.
  void PaintFrame(Canvas& canvas, int width, int height) const;

  // The focus and the mouse, from the widget.
  virtual void Enter();
  virtual void Exit();
  virtual void MouseEnter();
  virtual void MouseLeave();

  void UpdateColors();
  void Loaded() override;

  // Retired properties of stored forms: "FrameFlat", "FrameFocusStyle" and
  // "FrameFlatStyle"; true when name is one of them.
  bool ReadRetiredProperty(const std::string& name, const std::string& value);

 protected:
  // Stores the hot state and repaints what it changes, then UpdateColors.
  virtual void UpdateFrame(bool viaMouse, bool value);
  virtual void RepaintFrame() { Invalidate(); }
  // The colour of the state, without assigning it.
  TColor StateColor() const;

 private:
  TColor normalColor_ = clWindow;
  bool updatingColor_ = false;
  bool enabled_ = true;
  bool focused_ = false;
  bool mouseOver_ = false;
};

}  // namespace vandrel
