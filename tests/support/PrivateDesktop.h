#pragma once

// PrivateDesktop: an X server of the test's own (Xvfb) with a window manager
// (openbox) on it, as an operator's desktop has one, and real input through
// xdotool. Windows there are placed, stacked and focused by the window
// manager, not by the program: what the offscreen platform cannot show.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace vandrel::test {

struct DesktopScreen {
  int width = 1920;
  int height = 1080;
};

// A rectangle of the desktop, in its pixels.
struct DesktopRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Within(const DesktopRect& area) const {
    return x >= area.x && y >= area.y && x + width <= area.x + area.width && y + height <= area.y + area.height;
  }
  bool Intersects(const DesktopRect& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
  }
  // The part of this rectangle within area; empty when none.
  DesktopRect Intersected(const DesktopRect& area) const {
    const int left = std::max(x, area.x), top = std::max(y, area.y);
    const int right = std::min(x + width, area.x + area.width), bottom = std::min(y + height, area.y + area.height);
    return right > left && bottom > top ? DesktopRect{left, top, right - left, bottom - top} : DesktopRect{};
  }
  bool operator==(const DesktopRect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DesktopRect& r);

// What the desktop shows, pixel by pixel, each 0xRRGGBB.
struct DesktopImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class PrivateDesktop {
 public:
  PrivateDesktop() = default;
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;
  ~PrivateDesktop();

  // Starts the server with the screens side by side, tops aligned (two or
  // more as monitors of one desktop, as a second monitor or a projector is),
  // and the window manager on it; the first screen is the primary one. False,
  // with the reason, when a piece is missing here. grabbable: Grab can read
  // what the desktop shows.
  bool Start(const std::vector<DesktopScreen>& screens, std::string& reason, bool grabbable = false);
  // The DISPLAY value of the server (":N").
  const std::string& Display() const { return display_; }
  // The environment entries a program started on this desktop needs.
  std::vector<std::string> Environment() const;

  // Runs xdotool with these words on the desktop; its output, trimmed.
  // False when it failed.
  bool XdoTool(const std::string& words, std::string* output = nullptr) const;
  // A left click at a point of the desktop, in its pixels, as a person makes
  // it: the release comes 0.15 s after the press.
  bool Click(int x, int y) const;
  // Keys pressed on the window that has the focus ("alt+f", "Return").
  bool Keys(const std::string& keys) const;
  // The visible windows' titles.
  std::vector<std::string> VisibleWindowTitles() const;
  // The window's title; empty when it has none or is gone.
  std::string TitleOf(const std::string& windowId) const;
  // Waits until a visible window's title is exactly title; its window id.
  std::string WaitForWindow(const std::string& title, std::chrono::milliseconds bound) const;
  // The window manager's windows (their ids, as WaitForWindow gives them),
  // from the one at the bottom to the one in front.
  std::vector<std::string> StackedBottomToTop() const;
  // The window's frame as the window manager drew it around the window (its
  // client rectangle grown by the frame's extents); empty when unknown.
  DesktopRect FrameOf(const std::string& windowId) const;
  // The window the window manager has given the focus; empty for none.
  std::string ActiveWindow() const;
  // The window gets the focus, as a click on its title bar gives it.
  bool Activate(const std::string& windowId) const;
  // Whether the window manager shows a modal window (a message box) in
  // front of the others, covering the point.
  bool ModalInFrontAt(int x, int y) const;
  // The window whose frame is in front at the point; empty for none.
  std::string WindowInFrontAt(int x, int y) const;
  // What the desktop shows now, read from the server's screen memory; false
  // when it cannot be read (the desktop was not started grabbable).
  bool Grab(DesktopImage& image) const;

 private:
  // The window's client rectangle on the desktop; empty when unknown.
  DesktopRect ClientOf(const std::string& windowId) const;
  // Makes the running server's one screen show the screens as its monitors.
  bool SplitIntoMonitors(const std::vector<DesktopScreen>& screens, std::string& reason) const;

  std::filesystem::path folder_;
  std::string display_;
  ChildProcess server_;
  ChildProcess windowManager_;
};

}  // namespace vandrel::test
