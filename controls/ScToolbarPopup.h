#pragma once

// The toolbar's overflow: TScToolbarPopupButton, the chevron at the right
// edge of a toolbar that does not wrap, which opens a drop-down holding
// copies (TScPopupToolButton) of the tool buttons that do not fit.

#include <QPointer>
#include <QWidget>

#include <vector>

#include "controls/ScPopups.h"
#include "controls/ScToolButton.h"

namespace vandrel {

class TScToolbarWidget;

// One control of the toolbar's list as the overflow sees it.
struct OverflowCandidate {
  bool toolButton = false;
  bool visible = true;
  int left = 0;
  int width = 0;
};
// The candidates that go into the popup: visible tool buttons whose right
// edge lies beyond the toolbar's width less its margin.
std::vector<int> OverflowItems(const std::vector<OverflowCandidate>& items, int toolbarWidth, int margin);

// The chevron: its look follows the toolbar's visual style; a press
// released over it opens the popup.
void PaintToolbarPopupButton(Canvas& canvas, int width, int height, TScVisualStyle style, TColor toolbarColor,
                             TColor frameColor, const GradientColorPair& gradient, TGradientDirection direction,
                             bool down);

class TScToolbarPopupButton : public QWidget {
 public:
  TScToolbarPopupButton(TScToolbarWidget& toolbar);

  TColor FrameColor() const { return frameColor_; }
  void SetFrameColor(TColor value);
  bool IsDown() const { return down_; }

  // Builds the popup's toolbar (three buttons a row) on panel, with a copy of
  // each tool button that does not fit; returns it.
  TScToolbarWidget* BuildPopupToolbar(TScPopupPanel& panel);
  // Shows the popup below the button; after it closed, the tool button whose
  // copy was clicked is clicked.
  void ShowPopup();
  // The copy's click: the original is remembered and the popup closes.
  void CopyClicked(TScToolButtonWidget* original);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TScToolbarWidget& toolbar_;
  TColor frameColor_ = clBtnShadow;
  bool tracking_ = false;
  bool down_ = false;
  QPointer<TScToolButtonWidget> selected_;
  QPointer<TScPopupPanel> panel_;
};

// A copy of a toolbar's tool button in the overflow popup: clicking it
// closes the popup and then clicks the original (its own OnClick never fires).
class TScPopupToolButton : public TScToolButtonWidget {
 public:
  TScPopupToolButton(QWidget* parent, TScToolbarPopupButton& overflow, TScToolButtonWidget& original);
  TScToolButtonWidget* Mapped() const { return original_; }

 private:
  QPointer<TScToolButtonWidget> original_;
};

}  // namespace vandrel
