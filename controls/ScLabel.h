#pragma once

// TScLabel: the styled label (framed, 3-D, rotated or curved text, fly-by
// colour, blinking, condensed captions); TScURLLabel, a label that opens its
// link; TScLabelWidget shows either.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "controls/ScControlWidget.h"
#include "controls/ScFrameController.h"
#include "controls/ScTextEffects.h"

namespace vandrel {

enum TTextLayout : int { tlTop = 0, tlCenter = 1, tlBottom = 2 };
enum TRotation : int { roNone = 0, roFlat = 1, roCurve = 2 };
enum TCenterPoint : int {
  cpUpperLeft = 0,
  cpUpperCenter,
  cpUpperRight,
  cpLeftCenter,
  cpCenter,
  cpRightCenter,
  cpLowerLeft,
  cpLowerCenter,
  cpLowerRight
};
enum TScCondenseCaption : int { ccNone = 0, ccAtEnd = 1, ccWithinPath = 2 };

// Normalises an angle in degrees into 0 .. 359 (-450 is 270).
int NormalizeAngle(int degrees);

// The label's state. Its size lives here (Bounds); with AutoSize it follows
// the caption, the font and the borders (OnResize tells the widget). Every
// label is on the shared blink list from construction to destruction.
class TScLabel : public TScFramedControl, public IFrameControllerUpdate, public TScBlinkingControl {
 public:
  TScLabel();
  ~TScLabel() override;

  // Geometry, kept in step with the widget.
  const Rect& Bounds() const { return bounds_; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetBounds(const Rect& bounds);

  // The framework label's properties.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  TColor Color() const { return frame_.Color; }
  void SetColor(TColor value) override;
  bool ParentColor() const { return frame_.ParentColor; }
  void SetParentColor(bool value) override;
  void ParentColorChanged(TColor parentColor);

  // Text.
  int Angle() const { return angle_; }
  void SetAngle(int value);
  TRotation Rotation() const { return rotation_; }
  void SetRotation(TRotation value);
  TCenterPoint CenterPoint() const { return centerPoint_; }
  void SetCenterPoint(TCenterPoint value);
  TTextStyle TextStyle() const { return textStyle_; }
  virtual void SetTextStyle(TTextStyle value);
  bool LightTextStyle() const { return lightTextStyle_; }
  void SetLightTextStyle(bool value);
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor value);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  int ShadowDepth() const { return shadowDepth_; }
  void SetShadowDepth(int value);
  int TextMargin() const { return textMargin_; }
  void SetTextMargin(int value);
  TScCondenseCaption CondenseCaption() const { return condenseCaption_; }
  // Any condensing turns AutoSize off.
  void SetCondenseCaption(TScCondenseCaption value);

  // Borders: outer layer, band, inner layer.
  TFrameStyleEx BorderOuter() const { return borderOuter_; }
  void SetBorderOuter(TFrameStyleEx value);
  TFrameStyleEx BorderInner() const { return borderInner_; }
  void SetBorderInner(TFrameStyleEx value);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  TSides BorderSides() const { return borderSides_; }
  void SetBorderSides(TSides value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  TColor BorderHighlight() const { return borderHighlight_; }
  void SetBorderHighlight(TColor value);
  TColor BorderShadow() const { return borderShadow_; }
  void SetBorderShadow(TColor value);
  TColor FlatColor() const { return flatColor_; }
  void SetFlatColor(TColor value);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  void SetFlatColorAdjustment(int value);

  // Fly-by and blinking.
  bool FlyByEnabled() const { return flyByEnabled_; }
  void SetFlyByEnabled(bool value);
  TColor FlyByColor() const { return flyByColor_; }
  void SetFlyByColor(TColor value);
  bool Blinking() const { return blinking_; }
  void SetBlinking(bool value);
  TColor BlinkColor() const { return blinkColor_; }
  void SetBlinkColor(TColor value);
  // The shared rhythm of every blinking control of the program.
  std::uint16_t BlinkIntervalOn() const;
  void SetBlinkIntervalOn(std::uint16_t ms);
  std::uint16_t BlinkIntervalOff() const;
  void SetBlinkIntervalOff(std::uint16_t ms);
  // The colour the text is drawn in now (the font's, or the blink colour).
  TColor TextColor() const { return textColor_; }

  // The pixels the borders take: each side's outer layer, band and inner
  // layer on the chosen sides.
  Rect ShrinkByBorders(const Rect& rect) const;
  // The size a text block of size needs with borders, margins and effects.
  Size GrowByBorders(Size size) const;
  void AdjustBounds();
  // The caption as drawn: condensed to fit width when asked (one line at a time).
  std::string ShownText(int width) const;

  void Loaded() override;
  void Paint(Canvas& canvas) const;

  // The user's actions, from the widget.
  void MouseEnter();
  void MouseLeave();
  virtual void Click();
  void DblClick();

  // IFrameControllerUpdate
  void ApplyFrameController() override;
  // TScBlinkingControl
  bool QueryBlinking() override { return blinking_; }
  void BlinkState(int state) override;

  std::function<void(QObject*)> OnClick;
  std::function<void(QObject*)> OnDblClick;
  std::function<void(QObject*)> OnMouseEnter;
  std::function<void(QObject*)> OnMouseLeave;
  QObject* Sender = nullptr;
  // The size changed by AutoSize.
  std::function<void()> OnResize;

 protected:
  void SetBlinkState(int state);
  void FontChanged();
  unsigned TextFlags() const;

 private:
  int LayerSize(TFrameStyleEx style) const;
  void PaintStraight(Canvas& canvas, const Rect& rect) const;
  void PaintRotated(Canvas& canvas, const Rect& rect) const;
  void PaintCurved(Canvas& canvas) const;
  void ApplyVerdanaForRotation();

  Rect bounds_{0, 0, 65, 17};
  std::string caption_;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TTextLayout layout_ = tlTop;
  bool enabled_ = true;
  Font font_;

  int angle_ = 0;
  TRotation rotation_ = roNone;
  TCenterPoint centerPoint_ = cpCenter;
  TTextStyle textStyle_ = tsNormal;
  bool lightTextStyle_ = false;
  TColor highlightColor_ = clBtnHighlight;
  TColor shadowColor_ = clBtnShadow;
  int shadowDepth_ = 2;
  int textMargin_ = 0;
  TScCondenseCaption condenseCaption_ = ccNone;

  TFrameStyleEx borderOuter_ = fsNone;
  TFrameStyleEx borderInner_ = fsNone;
  int borderWidth_ = 0;
  TSides borderSides_ = kAllSides;
  int bevelWidth_ = 1;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;

  bool flyByEnabled_ = false;
  TColor flyByColor_ = clHighlight;
  bool flySaved_ = false;
  TColor flySavedColor_ = clBlack;
  bool blinking_ = false;
  TColor blinkColor_ = clHighlight;
  TColor blinkFontColor_ = clBlack;
  TColor textColor_ = clBlack;
};

// Opens a link with the desktop's handler; true when it was handed over.
using TScUrlOpener = std::function<bool(const std::string& url)>;
// Installs the opener URL labels use (tests record instead); an empty one
// restores the desktop's. Returns the one installed before.
TScUrlOpener SetUrlOpener(TScUrlOpener opener);
// Hands a URL to the installed opener, else the desktop's; true when handed over.
bool OpenUrl(const std::string& url);
// A target a URL label may open: an http, https or mailto link without
// control characters or spaces.
bool IsOpenableUrl(const std::string& target);

// A label that opens URL (or, with a blank URL, its caption) when clicked
// and then shows VisitedColor. Only web and mail links are opened; a path
// or a command line is refused and the label stays unvisited.
class TScURLLabel : public TScLabel {
 public:
  TScURLLabel();

  const std::string& URL() const { return url_; }
  void SetURL(const std::string& value) { url_ = value; }
  bool Visited() const { return visited_; }
  void SetVisited(bool value);
  TColor UnvisitedColor() const { return unvisitedColor_; }
  void SetUnvisitedColor(TColor value);
  TColor VisitedColor() const { return visitedColor_; }
  void SetVisitedColor(TColor value);
  void SetTextStyle(TTextStyle value) override { TScLabel::SetTextStyle(value); }

  // OnClick, then opens the target.
  void Click() override;

 private:
  void UpdateLinkColor();

  std::string url_;
  bool visited_ = false;
  TColor unvisitedColor_ = clHighlight;
  TColor visitedColor_ = 0x800080;
};

// The thin widget of a label (it owns the label): paints it, keeps the
// geometry, enabled state and parent colour in step, forwards the mouse. A
// URL label shows the platform's hand cursor.
class TScLabelWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScLabelWidget(QWidget* parent, const QString& name, std::unique_ptr<TScLabel> label = nullptr);
  ~TScLabelWidget() override;

  TScLabel& Label() { return *label_; }
  TScComponent& Component() override { return *label_; }
  // Automation: get (the caption), click.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  AutomationResult Get(const QString& property) override;
  // The caption within the borders and margins; none when the label
  // condenses or turns it.
  std::optional<AutomationCaption> Caption() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  TColor ParentColor() const override;

 private:
  std::unique_ptr<TScLabel> label_;
};

}  // namespace vandrel
