#pragma once

// Status panes: TScCustomStatusPane, TScStatusPane, TScCustomFieldStatus and
// the widget that shows any of them.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "controls/ScColors.h"
#include "controls/ScControlWidget.h"
#include "controls/ScFrameController.h"

namespace vandrel {

// The flat frame of panes and of the status bar's simple text: four lines
// in color, the corner pixels left free.
void PaintCutCornerFrame(Canvas& canvas, const Rect& rect, TColor color);

// What a pane asks of the status bar it sits on (TScStatusBar answers).
class TScStatusPaneHost {
 public:
  virtual ~TScStatusPaneHost() = default;
  virtual TScVisualStyle PaneVisualStyle() const = 0;
  virtual TScGradientColorStyle PaneGradientColorStyle() const = 0;
  // BorderWidth plus the left padding: a pane further right gets a separator.
  virtual int PaneSeparatorLimit() const = 0;
  virtual bool PaneGripShown() const = 0;
  // The right edge of the bar's client area, in the bar's coordinates.
  virtual int PaneClientRight() const = 0;
};

// One line of text in a framed cell: a cell of a status bar or a free
// read-out. It can size itself to its caption and blink its text in step
// with every other blinking control (the shared blink list).
class TScCustomStatusPane : public TScFramedControl, public IFrameControllerUpdate, public TScBlinkingControl {
 public:
  TScCustomStatusPane();
  ~TScCustomStatusPane() override;

  // Geometry, kept in step with the widget.
  const Rect& Bounds() const { return bounds_; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetBounds(const Rect& bounds);
  TScStatusPaneHost* StatusBar() const { return host_; }
  void SetStatusBar(TScStatusPaneHost* bar) { host_ = bar; }

  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment value);
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool value);
  bool AutoHint() const { return autoHint_; }
  void SetAutoHint(bool value) { autoHint_ = value; }
  int DefaultWidth() const { return defaultWidth_; }
  virtual void SetDefaultWidth(int value);
  TColor BlinkColor() const { return blinkColor_; }
  virtual void SetBlinkColor(TColor value);
  bool Blinking() const { return blinking_; }
  virtual void SetBlinking(bool value);
  // The shared rhythm of every blinking control.
  std::uint16_t BlinkIntervalOn() const;
  void SetBlinkIntervalOn(std::uint16_t ms);
  std::uint16_t BlinkIntervalOff() const;
  void SetBlinkIntervalOff(std::uint16_t ms);
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int value);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& value);
  int CaptionOffset() const { return captionOffset_; }
  virtual void SetCaptionOffset(int value);
  bool ParentFillColor() const { return parentFillColor_; }
  virtual void SetParentFillColor(bool value);
  TColor FillColor() const { return fillColor_; }
  virtual void SetFillColor(TColor value);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor value);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int value);
  TFrameStyle FrameStyle() const { return frame_.FrameStyle; }
  void SetFrameStyle(TFrameStyle value) override;
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  // The control's colour; with ParentColor it follows the parent's.
  TColor Color() const { return frame_.Color; }
  void SetColor(TColor value) override;
  bool ParentColor() const { return frame_.ParentColor; }
  void SetParentColor(bool value) override;
  void ParentColorChanged(TColor parentColor);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& value) { hint_ = value; }
  // The colour the caption is drawn in now.
  TColor TextColor() const { return textColor_; }
  bool BlinkPhaseOn() const { return blinkOn_; }

  void Loaded() override;
  void AdjustSize();
  virtual int GetAutoWidth() const;
  virtual Rect GetTextRect() const;
  // A hint action: with AutoHint its hint becomes the caption; true when taken.
  bool ExecuteHintAction(const std::string& hint);
  // True when the pane reaches the right edge of a status bar showing its grip.
  bool IsUnderSizeGrip() const;
  // A point (pane coordinates) the bar answers instead: the grip's strip.
  bool HitsSizeGrip(Point point) const;

  void Paint(Canvas& canvas) const;
  virtual void DrawFrame(Canvas& canvas) const;
  virtual void DrawCaption(Canvas& canvas, const std::string& text) const;

  // IFrameControllerUpdate
  void ApplyFrameController() override;
  // TScBlinkingControl
  bool QueryBlinking() override { return blinking_; }
  void BlinkState(int state) override;

  // The width changed by AutoSize.
  std::function<void()> OnResize;

 protected:
  virtual void SetBlinkPhase(bool on);
  int TextWidth(const std::string& text) const;
  Point CaptionAnchor(const Rect& r, int& align) const;

 private:
  Rect bounds_{0, 0, 100, 20};
  TScStatusPaneHost* host_ = nullptr;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = false;
  bool autoHint_ = false;
  int defaultWidth_ = 40;
  TColor blinkColor_ = clHighlight;
  bool blinkOn_ = false;
  bool blinking_ = false;
  TColor fontColor_ = clBlack;
  int borderWidth_ = 1;
  std::string caption_;
  int captionOffset_ = 2;
  bool parentFillColor_ = true;
  TColor fillColor_ = clBtnFace;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
  bool transparent_ = true;
  TColor textColor_ = clBlack;
  Font font_;
  bool enabled_ = true;
  std::string hint_;
};

// The published pane.
class TScStatusPane : public TScCustomStatusPane {};

// A pane with a coloured label in front of its caption.
class TScCustomFieldStatus : public TScCustomStatusPane {
 public:
  const std::string& FieldLabel() const { return fieldLabel_; }
  void SetFieldLabel(const std::string& value);
  TColor FieldLabelColor() const { return fieldLabelColor_; }
  void SetFieldLabelColor(TColor value);

  int GetAutoWidth() const override;
  Rect GetTextRect() const override;
  void DrawCaption(Canvas& canvas, const std::string& text) const override;

 private:
  int LabelShare() const;
  std::string fieldLabel_;
  TColor fieldLabelColor_ = clHighlight;
};

// The thin widget of a status pane (it owns the pane): paints it and keeps
// its geometry and enabled state in step. Presses pass on to the parent, so
// a status bar sees those in its grip.
class TScStatusPaneWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScStatusPaneWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomStatusPane> pane);
  ~TScStatusPaneWidget() override;

  TScCustomStatusPane& Pane() { return *pane_; }
  TScComponent& Component() override { return *pane_; }
  // Automation: get (the caption), click.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Get(const QString& property) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }

 private:
  std::unique_ptr<TScCustomStatusPane> pane_;
};

}  // namespace vandrel
