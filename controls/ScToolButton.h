#pragma once

// TScToolButton: the windowless toolbar button with images from an image
// list, an optional caption and drop-down part, grouping and three looks;
// it follows its toolbar's button settings until told otherwise.
// TScToolButtonWidget shows it.

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScControlWidget.h"
#include "controls/SpeedButton.h"  // TButtonLayout
#include "platform/forms/Form.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

enum TScToolStyle : int { tsButton = 0, tsDropDown = 1 };

// What a toolbar hands its tool buttons.
struct ToolbarButtonSettings {
  ImageList* images = nullptr;
  int buttonWidth = 25;
  int buttonHeight = 25;
  bool showCaptions = false;
  TButtonLayout layout = blGlyphLeft;
  TScVisualStyle visualStyle = vsWinXP;
  TScGradientColorStyle gradientColorStyle = gcsSystem;
};

class TScToolButton : public TScComponent {
 public:
  // 0 up, 1 disabled, 2 pressed, 3 latched, 4 its menu is open.
  enum ButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3, bsDropDown = 4 };
  static constexpr int kArrowWidth = 14;

  TScToolButton();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A size set by hand stops following the toolbar's (outside loading).
  void SetWidth(int value);
  void SetHeight(int value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  const Font& GetFont() const { return font_; }
  void SetFont(Font font);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TColor GetColor() const { return color_; }
  void SetColor(TColor value);

  TScToolStyle ToolStyle() const { return toolStyle_; }
  // Drop-down: 14 pixels wider and no group; back: 14 narrower.
  void SetToolStyle(TScToolStyle value);
  QMenu* DropDownMenu() const { return menu_; }
  void SetDropDownMenu(QMenu* menu) { menu_ = menu; }
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* list);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int HotIndex() const { return hotIndex_; }
  void SetHotIndex(int value);
  int DownIndex() const { return downIndex_; }
  void SetDownIndex(int value);
  int DisabledIndex() const { return disabledIndex_; }
  void SetDisabledIndex(int value);
  TButtonLayout Layout() const { return layout_; }
  // Set by hand: the toolbar's layout is no longer followed.
  void SetLayout(TButtonLayout value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value);
  TScVisualStyle VisualStyle() const { return visualStyle_; }
  void SetVisualStyle(TScVisualStyle value);
  TScGradientColorStyle GradientColorStyle() const { return gradientColorStyle_; }
  void SetGradientColorStyle(TScGradientColorStyle value);
  TColor SelectionColorStart = clBtnFace;
  TColor SelectionColorStop = clBtnShadow;
  TColor SelectionFrameColor = cl3DDkShadow;
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  bool UseToolbarButtonLayout() const { return useLayout_; }
  void SetUseToolbarButtonLayout(bool value);
  bool UseToolbarButtonSize() const { return useSize_; }
  void SetUseToolbarButtonSize(bool value);
  bool UseToolbarShowCaption() const { return useShowCaption_; }
  void SetUseToolbarShowCaption(bool value);
  bool UseToolbarVisualStyle() const { return useVisualStyle_; }
  void SetUseToolbarVisualStyle(bool value);

  // The toolbar the button sits on (nullptr: none); its settings are read
  // when adopting and for the images.
  void SetToolbar(const ToolbarButtonSettings* toolbar);
  // Takes the toolbar's caption visibility, layout, size and look, each
  // only while its UseToolbar flag holds.
  void AdoptToolbarStyles();
  // The images drawn: the button's own list, else its toolbar's.
  ImageList* EffectiveImages() const;

  ButtonState State() const { return state_; }
  bool MouseOver() const { return mouseOver_; }
  // A drop-down button with a click handler: the body clicks, the arrow part drops the menu.
  bool IsSplit() const { return toolStyle_ == tsDropDown && static_cast<bool>(OnClick); }
  bool HotLook() const { return visualStyle_ != vsClassic || flat_; }
  // The image to draw now and whether enabled (-1: none).
  int ImageToDraw(bool* enabled = nullptr) const;
  Size GetImageSize() const;
  // Where the image and the caption go.
  void CalcLayoutRects(Rect& glyph, Rect& text) const;
  // The room the caption has: the face inside its border, left of the
  // drop-down arrow's part, beside (or above or below) the image.
  Rect CaptionRoom() const;
  // The width that holds the image, the caption and the drop-down arrow.
  int WidthForCaption() const;

  // The user's actions (client coordinates); plain: the left button alone.
  void MouseDown(bool leftButton, bool plain, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(bool leftButton, int x, int y);
  void MouseEnter();
  void MouseLeave();
  // OnClick (a drop-down button without one drops its menu).
  virtual void Click();
  void DropDown();
  // Another button of the parent went down in groupIndex.
  void GroupButtonPressed(int groupIndex, TScToolButton& sender);

  void Paint(Canvas& canvas) const;

  std::function<void(QObject*)> OnClick;
  std::function<void(QObject*)> OnDropDown;
  QObject* Sender = nullptr;
  // The other tool buttons of the parent (the widget finds them).
  std::function<std::vector<TScToolButton*>()> Siblings;
  // Shows the menu below the button and returns when it closed (the widget's).
  std::function<void(TScToolButton&)> ShowMenu;

 private:
  void Broadcast();
  void DrawFace(Canvas& canvas, Rect& r) const;
  void DrawDropDownArrow(Canvas& canvas) const;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  int width_ = 25;
  int height_ = 25;
  std::string caption_;
  Font font_;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  TScToolStyle toolStyle_ = tsButton;
  QPointer<QMenu> menu_;
  QPointer<ImageList> images_;
  int imageIndex_ = -1;
  int hotIndex_ = -1;
  int downIndex_ = -1;
  int disabledIndex_ = -1;
  TButtonLayout layout_ = blGlyphLeft;
  TAlignment alignment_ = taCenter;
  bool showCaption_ = false;
  TScVisualStyle visualStyle_ = vsWinXP;
  TScGradientColorStyle gradientColorStyle_ = gcsSystem;
  bool flat_ = true;
  bool transparent_ = true;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool useLayout_ = true;
  bool useSize_ = true;
  bool useShowCaption_ = true;
  bool useVisualStyle_ = true;
  const ToolbarButtonSettings* toolbar_ = nullptr;
  ButtonState state_ = bsUp;
  bool mouseOver_ = false;
  bool dragging_ = false;
  std::uint32_t closedTick_ = 0;
};

// The thin widget of a tool button. On a TScToolbarWidget it reads the
// toolbar's button settings.
class TScToolButtonWidget : public QWidget, public TScControlWidget, public DialogKeyTarget, protected TScControlHost {
 public:
  TScToolButtonWidget(QWidget* parent, const QString& name);
  ~TScToolButtonWidget() override;

  TScToolButton& Button() { return button_; }
  TScComponent& Component() override { return button_; }
  // Reads the parent toolbar's settings again and adopts them.
  void AdoptToolbarStyles();
  // Automation: click (as the user's), get (caption, "down"), the caption
  // shown and its room.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  std::optional<AutomationCaption> Caption() override;
  AutomationResult Get(const QString& property) override;
  // The caption's accelerator: clicks (a plain drop-down button drops its menu).
  bool DialogKey(const QKeyEvent& event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override;
  void RepaintNow() override { Invalidate(); }

 private:
  TScToolButton button_;
  ToolbarButtonSettings settings_;
};

}  // namespace vandrel
