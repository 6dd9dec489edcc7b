/*
 * Holds the working code behind the styled controls: destruction notices between components, tests
 * against a replaceable system version, screen lookups, one shared blink timer and string helpers.
 * Two linked components each list the other, so whichever dies first tells the survivor and leaves
 * its list. For blinking, the shared list is made on first acquire, its timer flips one state and
 * passes it to the registered controls that want it, and release frees the list only once none is
 * registered.
 */
#include "controls/ScCommon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vandrel {

// ---- Components ----

TScComponent::~TScComponent() {
  // The list is emptied into a local first, so a Notification that calls RemoveFreeNotification on
  // this object cannot disturb the loop.
  std::vector<TScComponent*> others;
  others.swap(notified_);
  for (TScComponent* other : others) {
    auto& theirs = other->notified_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    // Derived destructors have already run here, so the receiver may compare the pointer but must
    // not use the derived part of the object.
    other->Notification(this, Operation::Remove);
  }
}

void TScComponent::FreeNotification(TScComponent* other) {
  if (!other || other == this) return;
  // Each side is checked separately, so repeated calls leave one entry per side and one notice at
  // destruction.
  if (std::find(notified_.begin(), notified_.end(), other) == notified_.end()) notified_.push_back(other);
  if (std::find(other->notified_.begin(), other->notified_.end(), this) == other->notified_.end())
    other->notified_.push_back(this);
}

void TScComponent::RemoveFreeNotification(TScComponent* other) {
  if (!other) return;
  notified_.erase(std::remove(notified_.begin(), notified_.end(), other), notified_.end());
  other->notified_.erase(std::remove(other->notified_.begin(), other->notified_.end(), this), other->notified_.end());
}

void TScComponent::Notification(TScComponent*, Operation) {}

// ---- Version tests ----

namespace {
// A function-local static is built on first use, so version tests also work during the start-up of
// other globals.
OsVersion& VersionSlot() {
  static OsVersion version{OsPlatform::NT, 6, 1};
  return version;
}
}  // namespace

OsVersion CurrentOsVersion() { return VersionSlot(); }
void SetOsVersionForTesting(const OsVersion& version) { VersionSlot() = version; }
void ResetOsVersion() { VersionSlot() = OsVersion{OsPlatform::NT, 6, 1}; }

bool IsWindowsVersion(int code, const OsVersion& v) {
  const bool nt = v.platform == OsPlatform::NT, w9x = v.platform == OsPlatform::Win9x;
  switch (code) {
    case 0: return w9x && v.major <= 4 && v.minor == 0;
    case 1: return nt && v.major <= 4;
    case 2: return w9x && v.major <= 4 && v.minor == 10;
    case 3: return w9x && v.major <= 4 && v.minor == 90;
    case 4: return nt && v.major == 5 && v.minor == 0;
    case 5: return nt && v.major == 5 && v.minor == 1;
    case 6: return nt && v.major == 5 && v.minor == 2;
    case 7: return nt && v.major == 6 && v.minor == 0;
    case 8: return nt && v.major == 6 && v.minor == 1;
    default: return false;
  }
}

// Codes 0, 2 and 3 ignore the platform, so NT 6.1 passes them; the other codes need NT, so Win9x
// 4.90 fails code 1 although its major version is above 3.
bool IsWindowsVersionAtLeast(int code, const OsVersion& v) {
  const bool nt = v.platform == OsPlatform::NT;
  switch (code) {
    case 0: return v.major > 3;
    case 1: return nt && v.major > 3;
    case 2: return (v.major == 4 && v.minor >= 10) || v.major > 4;
    case 3: return (v.major >= 4 && v.minor >= 90) || v.major > 4;
    case 4: return nt && v.major > 4;
    case 5: return nt && ((v.major == 5 && v.minor > 0) || v.major > 5);
    case 6: return nt && ((v.major == 5 && v.minor > 1) || v.major > 5);
    case 7: return nt && v.major > 5;
    case 8: return nt && ((v.major == 6 && v.minor >= 1) || v.major > 6);
    default: return false;
  }
}

// ---- Screens ----

QRect GetWindowWorkArea(const QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Without a screen the rectangle is null, which makes GetWorkAreaWidth return 0.
  return screen ? screen->availableGeometry() : QRect();
}

int GetWorkAreaWidth(const QWidget& window) {
  QRect r = GetWindowWorkArea(window);
  return r.width();
}

QRect GetMonitorWorkArea(const QScreen& monitor) { return monitor.availableGeometry(); }
QRect GetMonitorBounds(const QScreen& monitor) { return monitor.geometry(); }

QScreen* FindMonitorAt(const QPoint& point) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().contains(point)) return screen;
  return nullptr;
}

// ---- Blinking ----

TScBlinkingControlsList* BlinkingControlsList = nullptr;

// timer_ is declared after the intervals, so intervalOff_ already has its value when the timer
// starts.
TScBlinkingControlsList::TScBlinkingControlsList() : timer_([this] { Tick(); }) { timer_.Start(intervalOff_); }

TScBlinkingControlsList::~TScBlinkingControlsList() = default;

void TScBlinkingControlsList::RegisterControl(TScBlinkingControl* control) { controls_.push_back(control); }

void TScBlinkingControlsList::UnregisterControl(TScBlinkingControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it != controls_.end()) controls_.erase(it);
}

int TScBlinkingControlsList::TimerInterval() const { return timer_.Interval(); }

void TScBlinkingControlsList::Tick() {
  if (state_ != 0) {
    state_ = 0;
    // The interval setters only store their value; it reaches the timer here, when the state next
    // switches.
    timer_.SetInterval(intervalOff_);
  } else {
    state_ = 1;
    timer_.SetInterval(intervalOn_);
  }
  std::vector<TScBlinkingControl*> controls = controls_;  // a control may unlist itself
  for (TScBlinkingControl* control : controls) {
    // An earlier control's BlinkState may have unregistered this one, and its pointer may then be
    // dead. Controls registered during the tick wait for the next.
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) continue;
    if (control->QueryBlinking()) control->BlinkState(state_);
  }
}

TScBlinkingControlsList& AcquireBlinkingControlsList() {
  if (!BlinkingControlsList) BlinkingControlsList = new TScBlinkingControlsList;
  return *BlinkingControlsList;
}

void ReleaseBlinkingControlsList() {
  // A control still registered keeps the list alive, so the last one must unregister before this
  // call.
  if (BlinkingControlsList && BlinkingControlsList->ControlCount() == 0) {
    delete BlinkingControlsList;
    BlinkingControlsList = nullptr;
  }
}

// ---- Dialog component ----

TScDialogComponent::TScDialogComponent(const Font* ownerFormFont) {
  if (ownerFormFont) {
    font_ = *ownerFormFont;
  } else {
    font_ = Font{};
    font_.name = "Tahoma";
    // 8 * 96 / 72 is 10.67, rounded to 11.
    font_.height = -11;  // 8 points at 96 pixels per inch
  }
}

void TScDialogComponent::SetCenterToParent(bool value) {
  // An unchanged value leaves alone a Position that was assigned directly.
  if (value == centerToParent_) return;
  centerToParent_ = value;
  Position = value ? poOwnerFormCenter : poScreenCenter;
}

// ---- Strings ----

bool IsLeadByteChar(char) { return false; }

bool IsCharInSet(char c, const std::uint64_t (&set)[4]) {
  unsigned u = static_cast<unsigned char>(c);
  // The set is 256 bits in four words: 'A' is 65, so word 1, bit 1. The unsigned cast keeps the
  // index within 0 to 3.
  return (set[u / 64] >> (u % 64)) & 1;
}

char GetFirstNonBlankChar(const std::string& s) {
  // Control characters count as blank too; the cast keeps characters above 127 from comparing as
  // negative.
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return c;
  return '\0';
}

char GetLastChar(const std::string& s) { return s.back(); }

int CountCharOccurrences(char c, const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

std::string CopyToNthOccurrence(const std::string& s, int start, char c, int count) {
  if (start < 1 || start > static_cast<int>(s.size())) return s;
  int found = 0;
  for (size_t i = static_cast<size_t>(start - 1); i < s.size(); ++i) {
    // The copy begins at the front of s, not at start: "a.b.c" with start 3, '.' and count 1 gives
    // "a.b.". Too few matches, or a count below 1, give all of s.
    if (s[i] == c && ++found == count) return s.substr(0, i + 1);
  }
  return s;
}

bool RemoveCharOnce(std::string& s, char c) {
  size_t at = s.find(c);
  if (at == std::string::npos) return false;
  s.erase(at, 1);
  return true;
}

std::string StripAccelChars(const std::string& s) {
  std::string out;
  if (s.empty()) return out;
  size_t i = 0;
  while (i + 1 < s.size()) {
    if (s[i] == '&') {
      // A doubled '&' yields one, a single '&' is dropped: "&Save && Exit" becomes "Save & Exit".
      if (s[i + 1] == '&') {
        out += '&';
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    out += s[i++];
  }
  // The loop looks one character ahead, so a last unpaired character is added here, even an '&'.
  // After a closing "&&", i equals the size and nothing is added.
  if (i == s.size() - 1) out += s.back();
  return out;
}

void SwapWords(std::uint16_t& a, std::uint16_t& b) { std::swap(a, b); }

}  // namespace vandrel
