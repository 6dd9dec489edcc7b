#pragma once

// The styled controls' common base: TScComponent, blinking controls, positioned forms.

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ScTimer.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/SystemColors.h"

class QScreen;
class QWidget;

// Shared types and small services of the styled controls: colours, the frame
// enumerations, components with free notification, version tests, the shared
// blink timer, the dialog component base and string helpers.
namespace vandrel {

using TColor = Color;

constexpr TColor clNone = kColorNone;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clSilver = 0xC0C0C0, clRed = 0x0000FF;
constexpr TColor clScrollBar = syscolor::Value(syscolor::kScrollBar);
constexpr TColor clWindow = syscolor::Value(syscolor::kWindow);
constexpr TColor clHighlight = syscolor::Value(syscolor::kHighlight);
constexpr TColor clBtnFace = syscolor::Value(syscolor::kBtnFace);
constexpr TColor clBtnShadow = syscolor::Value(syscolor::kBtnShadow);
constexpr TColor clBtnText = syscolor::Value(syscolor::kBtnText);
constexpr TColor clBtnHighlight = syscolor::Value(syscolor::kBtnHighlight);
constexpr TColor cl3DDkShadow = syscolor::Value(syscolor::k3DDkShadow);
constexpr TColor cl3DLight = syscolor::Value(syscolor::k3DLight);
constexpr TColor clInfoBk = syscolor::Value(syscolor::kInfoBk);
constexpr TColor clHotLight = syscolor::Value(syscolor::kHotLight);

// ---- Frame enumerations ----

enum TFrameStyleEx : int {
  fsNone = 0,
  fsFlat = 1,
  fsGroove = 2,
  fsBump = 3,
  fsLowered = 4,
  fsButtonDown = 5,
  fsRaised = 6,
  fsButtonUp = 7,
  fsStatus = 8,
  fsPopup = 9,
  fsFlatBold = 10,
  fsFlatRounded = 11,
};
// The subrange fsNone .. fsFlatBold.
using TFrameStyle = TFrameStyleEx;
constexpr bool IsFrameStyle(int value) { return value >= fsNone && value <= fsFlatBold; }

// A set of sides: bit 0 left, 1 top, 2 right, 3 bottom.
using TSides = unsigned;
constexpr TSides sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8;
constexpr TSides kAllSides = 15;

enum TFramingPreference : int { fpCustomFraming = 0, fpXPThemes = 1 };

// Horizontal and vertical placement of captions.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TAlignmentVertical : int { avTop = 0, avCenter = 1, avBottom = 2 };
// Which way a bar, a toolbar or a tab's text runs.
enum TOrientation : int { orHorizontal = 0, orVertical = 1 };

// ---- Components ----

// What a control's state object asks of the widget that shows it. A state
// object without a host (in tests, before its widget exists) asks nobody.
class TScControlHost {
 public:
  virtual ~TScControlHost() = default;
  // Repaint when the event loop next runs.
  virtual void Invalidate() = 0;
  // Repaint before returning (a progress bar advanced between long steps).
  virtual void RepaintNow() { Invalidate(); }
  // The client area changed: lay the children out again.
  virtual void Realign() {}
  // The colour of the parent, for transparent parts and outer corners.
  virtual TColor ParentColor() const { return clBtnFace; }
  // Gives the widget the keyboard focus; true when it has it then.
  virtual bool TakeFocus() { return true; }
  // Disables the children (recording their states) or enables those that
  // were enabled (a panel's enabled-state memory).
  virtual void EnableChildren(bool /*enable*/) {}
};

// The base of the library's components: a component can ask to be told when
// another one goes away (free notification), in both directions, and knows
// whether it is being loaded.
class TScComponent {
 public:
  enum class Operation { Insert, Remove };

  TScComponent() = default;
  TScComponent(const TScComponent&) = delete;
  TScComponent& operator=(const TScComponent&) = delete;
  virtual ~TScComponent();

  // other's Notification hears of this component's destruction, and this one
  // of other's.
  void FreeNotification(TScComponent* other);
  void RemoveFreeNotification(TScComponent* other);

  // The widget that shows this component, or nullptr.
  TScControlHost* Host() const { return host_; }
  void SetHost(TScControlHost* host) { host_ = host; }

  bool IsLoading() const { return loading_; }
  // The initialisation step of a window built in code (ScFormLoading runs it
  // for a whole form): BeginLoading, property writes, then Loaded. Setters
  // that act differently while loading test IsLoading; work that needs every
  // property set goes into an override of Loaded, which calls this one.
  void BeginLoading() { loading_ = true; }
  virtual void Loaded() { loading_ = false; }

 protected:
  virtual void Notification(TScComponent* component, Operation operation);
  // Forwarded to the host when there is one.
  void Invalidate() const {
    if (host_) host_->Invalidate();
  }
  void RepaintNow() const {
    if (host_) host_->RepaintNow();
  }
  void Realign() const {
    if (host_) host_->Realign();
  }

 private:
  TScControlHost* host_ = nullptr;
  std::vector<TScComponent*> notified_;
  bool loading_ = false;
};

// ---- Version tests ----

enum class OsPlatform { Win9x, NT };
struct OsVersion {
  OsPlatform platform = OsPlatform::NT;
  int major = 0;
  int minor = 0;
};
// The version the controls see: the newest the program knows (NT 6.1),
// with visual themes off. Tests may set another.
OsVersion CurrentOsVersion();
void SetOsVersionForTesting(const OsVersion& version);
void ResetOsVersion();

// Codes 0 Windows 95 .. 8 Windows 7; other codes give false.
bool IsWindowsVersion(int code, const OsVersion& version = CurrentOsVersion());
bool IsWindowsVersionAtLeast(int code, const OsVersion& version = CurrentOsVersion());

// ---- Screens ----

QRect GetWindowWorkArea(const QWidget& window);
int GetWorkAreaWidth(const QWidget& window);
QRect GetMonitorWorkArea(const QScreen& monitor);
QRect GetMonitorBounds(const QScreen& monitor);
// The first screen whose full rectangle holds the point, or nullptr.
QScreen* FindMonitorAt(const QPoint& point);

// ---- Blinking ----

// A control that can blink in step with the others: it answers the blink
// query and takes the new state.
class TScBlinkingControl {
 public:
  virtual ~TScBlinkingControl() = default;
  virtual bool QueryBlinking() = 0;        // the query message; true means "1"
  virtual void BlinkState(int state) = 0;  // the state message, 0 or 1
};

// The one timer that makes status panes and labels blink together (a
// TScTimer, so tests step it).
class TScBlinkingControlsList {
 public:
  TScBlinkingControlsList();
  ~TScBlinkingControlsList();
  void RegisterControl(TScBlinkingControl* control);    // listed again when already listed
  void UnregisterControl(TScBlinkingControl* control);  // its first entry
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  int State() const { return state_; }
  std::uint16_t BlinkIntervalOff() const { return intervalOff_; }
  std::uint16_t BlinkIntervalOn() const { return intervalOn_; }
  void SetBlinkIntervalOff(std::uint16_t ms) { intervalOff_ = ms; }
  void SetBlinkIntervalOn(std::uint16_t ms) { intervalOn_ = ms; }
  int TimerInterval() const;
  // The timer's event; public so that the rhythm can be stepped.
  void Tick();

 private:
  int state_ = 1;
  std::uint16_t intervalOff_ = 500;
  std::uint16_t intervalOn_ = 500;
  TScTimer timer_;
  std::vector<TScBlinkingControl*> controls_;
};

// The shared list; nullptr until the first blinking-capable control makes it.
extern TScBlinkingControlsList* BlinkingControlsList;
// Makes the shared list when there is none; returns it.
TScBlinkingControlsList& AcquireBlinkingControlsList();
// Frees the shared list when it holds no control.
void ReleaseBlinkingControlsList();

// ---- Dialog component ----

enum TPosition : int {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormBorderStyle : int { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// A form whose position a dialog component sets before showing it.
class TScPositionedForm {
 public:
  virtual ~TScPositionedForm() = default;
  virtual void SetPosition(TPosition position) = 0;
};

// The common settings of the library's dialog components.
class TScDialogComponent : public TScComponent {
 public:
  // ownerFormFont: the owner form's font when the owner is a form.
  explicit TScDialogComponent(const Font* ownerFormFont = nullptr);

  bool CenterToParent() const { return centerToParent_; }
  virtual void SetCenterToParent(bool value);
  const Font& GetFont() const { return font_; }
  virtual void SetFont(const Font& font) { font_ = font; }
  int OriginLeft = 100;
  int OriginTop = 100;
  TPosition Position = poScreenCenter;
  TFormBorderStyle BorderStyle = bsSizeable;
  std::string Caption;
  std::string CaptionOK = "OK";
  std::string CaptionCancel = "Cancel";
  std::string CaptionHelp = "&Help";
  TColor FrameColor = clBtnShadow;
  TFrameStyle FrameStyle = fsFlat;
  bool FrameVisible = false;
  TFramingPreference FramingPreference = fpXPThemes;
  int Height = 300;
  int HelpContext = 0;
  int Width = 350;

  void ApplyFormPosition(TScPositionedForm& form) const { form.SetPosition(Position); }

 private:
  bool centerToParent_ = false;
  Font font_;
};

// ---- Strings and small helpers ----

// The ANSI code page (Windows-1252) has no double-byte lead bytes.
bool IsLeadByteChar(char c);
bool IsCharInSet(char c, const std::uint64_t (&set)[4]);
char GetFirstNonBlankChar(const std::string& s);
char GetLastChar(const std::string& s);  // s must not be empty
int CountCharOccurrences(char c, const std::string& s);
// start is 1-based.
std::string CopyToNthOccurrence(const std::string& s, int start, char c, int count);
bool RemoveCharOnce(std::string& s, char c);
std::string StripAccelChars(const std::string& s);
inline int PickSmallerInt(int a, int b) { return a < b ? a : b; }
// A setter's first step: stores a changed value; false when it was the same.
template <class T>
bool StoreChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
// Defines a property's setter: a changed value is stored and `after` runs
// (repaint, relayout, ...); setting the value a property already has does nothing.
#define VANDREL_SC_SETTER(Class, Name, field, after) \
  void Class::Set##Name(decltype(field) value) {     \
    if (StoreChanged(field, value)) after();         \
  }
inline int PickLargerInt(int a, int b) { return a > b ? a : b; }
void SwapWords(std::uint16_t& a, std::uint16_t& b);

}  // namespace vandrel
