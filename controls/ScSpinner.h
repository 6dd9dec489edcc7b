#pragma once

// TScSpinner: the compact integer stepper drawn by itself (a minus button,
// the value, a plus button), its state, geometry and painting.

#include <QObject>
#include <Qt>

#include <functional>
#include <string>

#include "controls/ScFrameController.h"
#include "controls/ScTimer.h"
#include "platform/forms/Events.h"

namespace vandrel {

using SpinnerChangingEvent = std::function<void(QObject* sender, int newValue, bool& allowChange)>;
using SpinnerIncDecEvent = std::function<void(QObject* sender, int amount)>;

// The value steps by Increment on the buttons (on the release of a click;
// while held, first after 400 ms and then every 100 ms over the button the
// mouse rests on), the arrow and numeric-pad keys and the wheel, by PageSize
// on Page Up / Page Down and Ctrl + wheel. Min and Max limit it when they
// differ or CheckRange is set. OnChanging can veto a change.
class TScSpinner : public TScFramedControl, public IFrameControllerUpdate {
 public:
  // Areas of the control.
  enum Area : int { kNone = 0, kMinus = 1, kPlus = 2 };

  TScSpinner();

  int Value() const { return value_; }
  virtual void SetValue(int value);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  bool CheckRange() const { return checkRange_; }
  void SetCheckRange(bool value);
  int CheckValue(int value) const;
  int Increment() const { return increment_; }
  void SetIncrement(int value) { increment_ = value; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value) { pageSize_ = value; }
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }
  bool ShowHexValue() const { return showHexValue_; }
  void SetShowHexValue(bool value);
  const std::string& HexValuePrefix() const { return hexValuePrefix_; }
  void SetHexValuePrefix(const std::string& value);
  TColor ButtonColor() const { return buttonColor_; }
  void SetButtonColor(TColor value);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);
  bool ShowFocusRect() const { return showFocusRect_; }
  void SetShowFocusRect(bool value) { showFocusRect_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Focused() const { return focused_; }
  TColor Color() const { return frame_.Color; }
  // Images of the buttons: widens the buttons and the height to fit.
  void AdaptToImages(int imageWidth, int imageHeight);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  void ApplyFrameController() override;

  // The text in the middle: decimal, or the prefix and upper-case hex digits.
  std::string ValueText() const;
  Area AreaAt(int x, int y) const;
  bool MinusDown() const { return minusDown_; }
  bool PlusDown() const { return plusDown_; }
  Area HotArea() const { return lastHot_; }

  void IncValue(int amount);
  void DecValue(int amount);

  // ---- The user's actions, from the widget ----
  void MouseDown(bool left, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(bool left, int x, int y);
  void MouseLeave();
  void KeyDown(int key, Qt::KeyboardModifiers shift);
  // A typed character; false when swallowed (Enter as Tab).
  bool KeyPress(char32_t& key);
  bool MouseWheel(bool down, bool ctrl);
  void Enter();
  void Exit();
  // The repeat timer's step (public so that it can be driven directly).
  void RepeatTimerExpired();

  // Background, value, buttons and the focus rectangle (when the window's
  // keyboard cues show it).
  void Paint(Canvas& canvas, bool focusCues) const;

  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  SpinnerChangingEvent OnChanging;
  SpinnerIncDecEvent OnIncrement;
  SpinnerIncDecEvent OnDecrement;
  std::function<void()> FocusNext;
  // The widget takes the focus on a press.
  std::function<void()> TakeFocusRequest;

 private:
  bool CanChange(int value);
  void DrawButton(Canvas& canvas, Area which, bool down, const Rect& rect) const;

  int value_ = 0;
  int min_ = 0;
  int max_ = 100;
  int increment_ = 1;
  int pageSize_ = 10;
  bool checkRange_ = false;
  bool tabOnEnter_ = false;
  bool showHexValue_ = false;
  std::string hexValuePrefix_ = "$";
  TColor buttonColor_ = clBtnFace;
  int buttonWidth_ = 18;
  bool showFocusRect_ = true;
  bool enabled_ = true;
  bool focused_ = false;
  bool minusDown_ = false;
  bool plusDown_ = false;
  Area lastHot_ = kNone;
  int mouseX_ = -1;
  int mouseY_ = -1;
  int width_ = 85;
  int height_ = 21;
  int initialDelay_ = 400;
  int delay_ = 100;
  TScTimer repeat_;
};

}  // namespace vandrel
