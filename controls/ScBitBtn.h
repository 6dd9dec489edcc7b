#pragma once

// TScBitBtn, the push button with a glyph strip or an image and a standard
// dialog role (Kind); TScMenuButton, the glyph button that opens a popup
// menu under itself.

#include <QPointer>

#include <functional>
#include <string>

#include "controls/ScButton.h"
#include "controls/SpeedButton.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Menus.h"

namespace vandrel {

enum TBitBtnKind : int { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// The role of a kind: caption, modal result, default and cancel marks.
struct BitBtnKindInfo {
  const char* caption;
  int modalResult;
  bool isDefault;
  bool isCancel;
};
const BitBtnKindInfo& KindInfo(TBitBtnKind kind);
// The kind's picture: two 16 x 16 cells (up, disabled), drawn once for the
// program and shared; the bottom-left colour is transparent.
const Bitmap& KindGlyph(TBitBtnKind kind);

class TScBitBtn : public TScButton {
 public:
  TScBitBtn();

  const Bitmap& Glyph() const { return glyph_; }
  // Copies the strip and marks the glyph as the user's.
  void SetGlyph(const Bitmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int value);  // 1 to 4
  // The kind survives only while the default and cancel marks, the modal
  // result and the glyph are still the kind's; else bkCustom.
  TBitBtnKind Kind() const;
  void SetKind(TBitBtnKind value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return margin_; }
  // -1 places the glyph together with the caption; values below -1 are refused.
  void SetMargin(int value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int DisabledIndex() const { return disabledIndex_; }
  void SetDisabledIndex(int value);

  Size GetGlyphSize() const;
  Rect GetCaptionRect() const override;
  virtual Rect GetGlyphRect() const;
  void DrawContents(Canvas& canvas) const override;

 protected:
  TButtonLayout EffectiveLayout() const;
  int CaptionHeight() const;
  bool HasPicture() const;
  bool UsesImage() const;

 private:
  void GlyphChanged();

  Bitmap glyph_;
  int numGlyphs_ = 1;
  mutable TBitBtnKind kind_ = bkCustom;
  bool glyphModified_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = 2;
  int spacing_ = 4;
  QPointer<ImageList> images_;
  int imageIndex_ = -1;
  int disabledIndex_ = -1;
};

// Where a menu of menuWidth opens under a button at buttonScreen: at the
// button's left edge (right edge reading right to left), moved to end at the
// button's right edge when it would pass workAreaRight.
Point MenuButtonPopupPoint(const Rect& buttonScreen, int menuWidth, bool rightToLeft, int workAreaRight);

// A glyph button that opens DropDownMenu under itself when pressed (a press
// within 100 ms of the menu closing only closes it), on F4, and on Enter
// when DropDownOnEnter; without a menu it clicks like a push button.
class TScMenuButton : public TScBitBtn {
 public:
  TScMenuButton();

  QMenu* DropDownMenu() const { return menu_; }
  void SetDropDownMenu(QMenu* menu) { menu_ = menu; }
  bool ShowArrow() const { return showArrow_; }
  void SetShowArrow(bool value);

  // Fires OnDropDown, then has the menu shown (ShowMenu), returning when it closed.
  void DropDown();
  // A press: plain is the left button alone (no modifier, no double click).
  void MenuMouseDown(bool leftButton, bool plain);
  bool F4();
  void Click() override;

  Rect GetCaptionRect() const override;
  Rect GetGlyphRect() const override;
  void Paint(Canvas& canvas) const override;

  std::function<void(QObject*)> OnDropDown;
  // Shows the menu under the button and returns when it has closed (the widget's).
  std::function<void(TScMenuButton&)> ShowMenu;

 private:
  QPointer<QMenu> menu_;
  bool showArrow_ = true;
  std::uint32_t closedTick_ = 0;
  bool skipNextClick_ = false;
};

// The tick count of the controls' clock: the stepped seam's while a test has
// one installed, else the system's.
std::uint32_t ControlTickCount();

// The widget of a menu button: a TScButtonWidget that opens the menu.
class TScMenuButtonWidget : public TScButtonWidget {
 public:
  TScMenuButtonWidget(QWidget* parent, const QString& name);
  TScMenuButton& MenuButton() { return static_cast<TScMenuButton&>(State()); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vandrel
