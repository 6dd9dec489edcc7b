#pragma once

// TScStatusBar: the panel at the bottom of a form that hosts status panes,
// draws a size grip and can show one simple text; its widget.

#include <functional>
#include <string>
#include <vector>

#include "controls/ScPanel.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScStatusPane.h"

namespace vandrel {

// The corner the grip sizes from: the last 13 pixels of the bar.
Rect SizeGripRect(int width, int height);
// Six dots, each a light square under a dark one a pixel up and left, in
// the bottom-right corner of rect.
void PaintSizeGrip(Canvas& canvas, const Rect& rect, TScVisualStyle style, TScGradientColorStyle gradientStyle);
// Each width grows by delta in proportion to its share of lastWidth
// (single precision, halves to even); equal shares when lastWidth is not
// above 0.
std::vector<int> ScalePaneWidths(const std::vector<int>& widths, int lastWidth, int delta);

class TScStatusBar : public TScCustomPanel, public TScStatusPaneHost {
 public:
  TScStatusBar();

  bool AutoStyle() const { return autoStyle_; }
  void SetAutoStyle(bool value) { autoStyle_ = value; }
  // The standard border (none), height 19 and no band; AutoStyle stays.
  virtual void ApplyAutoStyle();
  bool SimpleStatus() const { return simpleStatus_; }
  virtual void SetSimpleStatus(bool value);
  const std::string& SimpleCaption() const { return simpleCaption_; }
  virtual void SetSimpleCaption(const std::string& value);
  TFrameStyle SimpleFrameStyle() const { return simpleFrameStyle_; }
  virtual void SetSimpleFrameStyle(TFrameStyle value);
  bool ShowSizeGrip() const { return showSizeGrip_; }
  virtual void SetShowSizeGrip(bool value);
  bool AutoScalePanes() const { return autoScalePanes_; }
  void SetAutoScalePanes(bool value) { autoScalePanes_ = value; }

  // Whether the form can be sized (sizeable and not maximised); the widget
  // tests it before painting and at a press.
  bool SizeGripValid() const { return gripValid_; }
  void SetSizeGripValid(bool value) { gripValid_ = value; }
  // A press at point starts sizing the form.
  bool HitsSizeGrip(Point point) const;

  // Border setters turn AutoStyle off.
  void SetBorderInner(TFrameStyleEx value) override;
  void SetBorderOuter(TFrameStyleEx value) override;
  void SetBorderSides(TSides value) override;

  void Loaded() override;
  Rect GetClientRect() const override;
  // Reversed: the bar's gradient runs from the stop colour to the start colour.
  GradientColorPair GetGradientColors() const override;
  void Paint(Canvas& canvas) const override;
  void DrawSimpleFrame(Canvas& canvas, const Rect& rect) const;
  // The grip, drawn after the rest when shown and valid.
  void DrawSizeGrip(Canvas& canvas) const;

  // A size change: the panes' new widths when AutoScalePanes scales them,
  // else the widths given.
  std::vector<int> Resize(int width, const std::vector<int>& paneWidths);
  int WidthDelta() const { return delta_; }

  // TScStatusPaneHost
  TScVisualStyle PaneVisualStyle() const override { return VisualStyle(); }
  TScGradientColorStyle PaneGradientColorStyle() const override { return GradientColorStyle(); }
  int PaneSeparatorLimit() const override { return BorderWidth(); }
  bool PaneGripShown() const override { return showSizeGrip_; }
  int PaneClientRight() const override { return GetClientRect().right; }

  // Hides (simple mode) or shows the panes.
  std::function<void(bool visible)> OnShowPanes;

 private:
  bool autoStyle_ = true;
  bool simpleStatus_ = false;
  std::string simpleCaption_;
  TFrameStyle simpleFrameStyle_ = fsFlat;
  bool showSizeGrip_ = true;
  bool gripValid_ = false;
  bool autoScalePanes_ = false;
  bool firstResize_ = true;
  int delta_ = 0;
  int lastWidth_ = 0;
};

// How the grip asks the window system to size the form from its
// bottom-right corner; tests put a recorder here. Empty: the real request.
using SizeGripRequest = std::function<void(QWidget& form)>;
void SetSizeGripRequest(SizeGripRequest request);

// The status bar's widget: lays the panes out from the left at full height,
// scales them with the bar, hides them in simple mode, and starts sizing
// the form at a press in the grip.
class TScStatusBarWidget : public TScPanel {
 public:
  TScStatusBarWidget(QWidget* parent, const QString& name);

  TScStatusBar& Bar() { return static_cast<TScStatusBar&>(State()); }
  // Sizeable and not maximised.
  bool FormSizeable() const;

 protected:
  void Realign() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  std::vector<QWidget*> Panes() const;
};

}  // namespace vandrel
