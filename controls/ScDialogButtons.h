#pragma once

// TScDialogButtons: the panel carrying a dialog's OK, Cancel and Help glyph
// buttons, laying them out in a row along the dialog's edge or stacked in
// a side bar; ArrangeDialogButtons is that layout.

#include <array>

#include "controls/ScBitBtn.h"
#include "controls/ScPanelWidget.h"

namespace vandrel {

// Index 0 OK, 1 Cancel, 2 Help.
struct DialogButtonsLayout {
  TAlign align = alBottom;
  int width = 0;  // the bar's width
  int buttonHeight = 25;
  std::array<int, 3> widths{75, 75, 75};
  std::array<bool, 3> visible{true, true, false};
  bool rightToLeft = false;
};
// The three buttons' bounds; a hidden one gets (0, 0, 0, 0). In a row
// (alNone, alTop, alBottom, alClient) right-aligned 8 pixels apart and 6
// from the top; stacked (alLeft, alRight) at left 6 from top 8.
std::array<Rect, 3> ArrangeDialogButtons(const DialogButtonsLayout& layout);
// The bar's height in a row (button height + 11) or its width stacked
// (widest visible button + 12).
int DialogButtonsExtent(const DialogButtonsLayout& layout);

class TScDialogButtons : public TScPanel {
 public:
  enum Index { kOk = 0, kCancel = 1, kHelp = 2 };

  TScDialogButtons(QWidget* parent, const QString& name);

  TScButtonWidget& ButtonWidget(Index index) { return *buttons_[index]; }
  TScBitBtn& Button(Index index) { return static_cast<TScBitBtn&>(buttons_[index]->State()); }

  TAlign Align() const { return layout_.align; }
  void SetAlign(TAlign value);
  const std::string& Caption(Index index) { return Button(index).Caption(); }
  void SetCaption(Index index, const std::string& caption) { Button(index).SetCaption(caption); }
  bool ButtonEnabled(Index index) const { return buttons_[index]->isEnabled(); }
  void SetButtonEnabled(Index index, bool value) { buttons_[index]->setEnabled(value); }
  int ButtonWidth(Index index) const { return layout_.widths[index]; }
  void SetButtonWidth(Index index, int width);
  bool ShowButton(Index index) const { return layout_.visible[index]; }
  // Hiding Cancel makes OK answer Escape.
  void SetShowButton(Index index, bool value);
  int ModalResult(Index index) { return Button(index).ModalResult(); }
  void SetModalResult(Index index, int value) { Button(index).SetModalResult(value); }
  bool ShowDivider() const { return showDivider_; }
  void SetShowDivider(bool value);
  bool ShowGlyphs() const { return showGlyphs_; }
  void SetShowGlyphs(bool value);
  bool CancelCancel() { return Button(kCancel).Cancel(); }
  void SetCancelCancel(bool value) { Button(kCancel).SetCancel(value); }
  bool OKDefault() { return Button(kOk).Default(); }
  void SetOKDefault(bool value) { Button(kOk).SetDefault(value); }
  // All three buttons; read back from OK.
  TColor ButtonColor() { return Button(kOk).GetColor(); }
  void SetButtonColor(TColor value);
  TColor ButtonFrameColor() { return Button(kOk).FrameColor(); }
  void SetButtonFrameColor(TColor value);
  bool HotTrack() { return Button(kOk).HotTrack(); }
  void SetHotTrack(bool value);
  int ButtonHeight() const { return layout_.buttonHeight; }
  // The form's scaling: button height and widths by multiplier / divisor.
  void ChangeScale(int multiplier, int divisor);

  void UpdateSize();
  void ArrangeButtons();

  NotifyEvent OnClickOk;
  NotifyEvent OnClickCancel;
  NotifyEvent OnClickHelp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<TScButtonWidget*, 3> buttons_{};
  DialogButtonsLayout layout_;
  int defaultWidth_ = 75;
  bool showDivider_ = false;
  bool showGlyphs_ = false;
};

}  // namespace vandrel
