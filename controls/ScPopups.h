#pragma once

// Drop-down popup panels: TScPopupPanel, TScPopup, the placement of a
// drop-down and DrawPopupButton.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScCommon.h"
#include "controls/ScPainting.h"

class QEventLoop;

namespace vandrel {

// The frame every drop-down carries (the common base of the panel and the
// popup window): a one-pixel popup bevel around a two-pixel band.
struct TScPopupFrame {
  int bevelWidth = 1;
  TFrameStyleEx borderInner = fsNone;
  TFrameStyleEx borderOuter = fsPopup;
  TColor borderColor = clBtnFace;
  TColor borderHighlight = clBtnHighlight;
  TColor borderShadow = clBtnShadow;
  int borderWidth = 2;
  TColor flatColor = clBtnShadow;
  int flatColorAdjustment = 0;
  TColor color = clBtnFace;
};

// The area the carried controls are laid out in: the rectangle inside the
// frame's layers.
Rect PopupClientRect(const TScPopupFrame& frame, int width, int height);
// The frame and the interior of a drop-down of that size.
void PaintPopup(Canvas& canvas, const TScPopupFrame& frame, int width, int height);

// Where a drop-down of size opens for a control at controlRect (screen
// coordinates). offset (-1, -1) asks for the ordinary place below the
// control, aligned by alignment; any other offset is taken from the
// control's top-left corner. The result is fitted into workArea: moved left
// at the right edge, opened above the control at the bottom edge, pushed
// back inside at the left and top edges.
Point PlaceDropDown(const Rect& controlRect, Size size, TAlignment alignment, Point offset, const Rect& workArea);

// The push buttons of the calendar, clock and calculator drop-downs: a
// border by face colour, flat and down state, the face, the caption centred
// (moved 2 pixels right and down while down). Themes are off, so themed
// draws the classic look.
void DrawPopupButton(Canvas& canvas, const Rect& rect, const std::string& caption, TColor faceColor, TColor fontColor,
                     bool flat, bool down, bool themed);

class TScPopupPanel;

// The top-level window one drop-down shows: a borderless window above the
// form that never takes the activation; it carries the panel's controls
// while the drop-down runs. Made and freed by TScPopupPanel::PopupAt.
class TScPopup : public QWidget {
 public:
  TScPopup(TScPopupPanel& panel, QWidget* control);
  ~TScPopup() override;

  QWidget* PopupControl() const { return popupControl_; }
  TScPopupPanel* PopupPanel() const { return panel_; }
  // The first enabled, visible control among the carried ones that takes
  // the keyboard; key presses of the running drop-down go there.
  QWidget* KeyTarget() const { return keyTarget_; }
  // True once the drop-down was accepted.
  bool Accepted() const { return accepted_; }

  // The placement and the local event loop; true when accepted.
  bool RunPopup(TAlignment alignment, Point offset);
  // Hides the window and gives the carried controls back to the panel
  // (once; also when the loop ends by an exception).
  void ReleasePanelControls();
  // Ends the loop as accepted (Accept) or cancelled (Cancel) once control
  // returns to it.
  void AcceptPopup();
  void CancelPopup();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Carried {
    QPointer<QWidget> control;
    bool hidden;
  };
  void AdoptPanelControls();
  void Finish(bool accepted);
  bool IsPopupObject(QObject* object) const;
  void ForwardKey(QEvent* event);

  QPointer<TScPopupPanel> panel_;
  std::vector<Carried> carried_;
  bool finished_ = false;
  QPointer<QWidget> popupControl_;
  QPointer<QWidget> keyTarget_;
  bool accepted_ = false;
  QEventLoop* loop_ = nullptr;
};

// The container the calling code fills with the controls of a drop-down (a
// calendar, a calculator, a row of tool buttons). It stays hidden; PopupAt
// moves its controls into a TScPopup for the duration, runs a local event
// loop and returns whether the drop-down was accepted. While it runs, key
// presses go to the drop-down, a mouse press outside it cancels it and is
// not delivered, Escape cancels it, and so does the application losing the
// activation.
class TScPopupPanel : public QWidget {
 public:
  TScPopupPanel(QWidget* parent, const QString& name);
  ~TScPopupPanel() override;

  // The ordinary drop-down below control.
  bool Popup(QWidget* control) { return PopupAt(control, -1, -1); }
  // True when closed by Close, false when cancelled or when a drop-down of
  // this panel is already showing (then nothing changes). The form's active
  // control gets the focus back afterwards, also when a handler throws.
  bool PopupAt(QWidget* control, int x, int y);
  // Accepts the running drop-down; nothing without one. Shaped as a click
  // handler, so an accepting control's OnClick can be bound to it.
  void Close();
  void Close(QObject*) { Close(); }
  bool IsPopupShowing() const { return popup_ != nullptr; }
  QWidget* PopupControl() const { return popupControl_; }
  TScPopup* RunningPopup() const { return popup_; }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
  const TScPopupFrame& Frame() const { return frame_; }
  TScPopupFrame& Frame() { return frame_; }
  // With AutoSize the drop-down is as large as its controls plus the frame;
  // otherwise the panel's own size.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) { autoSize_ = value; }
  // The size the next drop-down gets.
  QSize PopupSize() const;

  std::function<void(QObject*)> OnPopup;
  std::function<void(QObject*)> OnClose;

 protected:
  virtual void DoPopup();
  virtual void DoClose();
  void paintEvent(QPaintEvent* event) override;

 private:
  TAlignment alignment_ = taRightJustify;
  bool autoSize_ = true;
  TScPopupFrame frame_;
  QPointer<QWidget> popupControl_;
  TScPopup* popup_ = nullptr;
};

}  // namespace vandrel
