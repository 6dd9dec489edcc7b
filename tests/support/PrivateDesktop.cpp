/*
 * Gives a test an X display of its own, with Xvfb as server and openbox as window manager, and
 * lets it act on and look at the windows there. Start brings up the server, then the monitors,
 * then the window manager, and the other methods need the display name it stores. Almost all of
 * them run xdotool, xprop or xwininfo through the shell and read the printed text, so each answer
 * is a snapshot that a window may outlive or not. Window ids pass between methods as decimal
 * strings, the form xdotool prints. Grab alone bypasses the tools and reads the server's screen
 * memory from a file.
 */
#include "tests/support/PrivateDesktop.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The shell's own lookup decides, so a program counts as installed when it is found on the PATH of
// this process.
bool Installed(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null 2>&1").exitCode == 0;
}

}  // namespace

// Each process gets SIGTERM and three seconds, then Kill if Reap returned a negative value. The
// folder goes last, since the server may have its screen memory there and openbox has it as HOME.
PrivateDesktop::~PrivateDesktop() {
  // The window manager first, so that it does not see its server go.
  for (ChildProcess* child : {&windowManager_, &server_}) {
    if (!child->Running()) continue;
    child->Signal(SIGTERM);
    if (child->Reap(std::chrono::seconds(3)) < 0) child->Kill();
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

// A false return leaves whatever was already started in the members, and the destructor ends it.
bool PrivateDesktop::Start(const std::vector<DesktopScreen>& screens, std::string& reason, bool grabbable) {
  for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"})
    if (!Installed(program)) {
      reason = std::string(program) + " is not installed (scripts/install-deps installs it)";
      return false;
    }
  if (screens.empty()) {
    reason = "a desktop needs a screen";
    return false;
  }
  // Several screens are monitors of one wide X screen, as a graphics card
  // with two outputs shows them: toolkits learn them from RandR (X screens
  // joined by Xinerama reach a toolkit as a single screen).
  if (screens.size() > 1 && !Installed("xrandr")) {
    reason = "xrandr is not installed (scripts/install-deps installs it)";
    return false;
  }
  folder_ = MakeTempFolder("desktop");
  // The monitors stand side by side, so the widths add up and the tallest sets the height:
  // 1920x1080 and 1280x1024 need a screen of 3200x1080.
  int width = 0, height = 0;
  for (const DesktopScreen& screen : screens) {
    width += screen.width;
    height = std::max(height, screen.height);
  }
  // The server picks a free display number and writes it to its output. It
  // must not reset when its last client goes: the monitors would go with it.
  std::vector<std::string> arguments{
      "-displayfd", "1",       "-nolisten", "tcp",
      "-noreset",   "-screen", "0",         std::to_string(width) + "x" + std::to_string(height) + "x24"};
  // Asked for, its screen memory is a file in the folder, for Grab to read.
  if (grabbable) arguments.insert(arguments.end(), {"-fbdir", folder_.string()});
  if (!server_.Start("/usr/bin/Xvfb", arguments, reason)) return false;
  std::string number;
  // Xvfb writes the number once it is ready for connections, so this line is also the sign that
  // clients may start.
  if (!server_.ReadLine(number, std::chrono::seconds(20)) || Trimmed(number).empty()) {
    reason = "Xvfb did not say its display";
    return false;
  }
  display_ = ":" + Trimmed(number);
  // Done before openbox starts, so that it finds the final monitors from the beginning.
  if (screens.size() > 1 && !SplitIntoMonitors(screens, reason)) return false;
  // Openbox runs the start-up command once it manages the screen.
  const std::filesystem::path ready = folder_ / "window-manager-ready";
  // env replaces itself with openbox, so the child's process id is the window manager's and the
  // destructor's signal reaches it. HOME keeps what openbox looks up or writes under the home
  // directory inside the folder.
  if (!windowManager_.Start(
          "/usr/bin/env",
          {"DISPLAY=" + display_, "HOME=" + folder_.string(), "openbox", "--startup", "touch '" + ready.string() + "'"},
          reason))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(ready)) {
    if (std::chrono::steady_clock::now() > deadline) {
      reason = "openbox did not start on " + display_;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Lays the given screens from left to right as RandR monitors on the one X screen, whose size
// Start has computed from the same list.
bool PrivateDesktop::SplitIntoMonitors(const std::vector<DesktopScreen>& screens, std::string& reason) const {
  // The server's one output, which the first monitor takes over so that its
  // own whole-screen monitor goes.
  const CommandResult outputs = RunCommand("DISPLAY='" + display_ + "' xrandr 2>&1");
  std::istringstream lines(outputs.output);
  std::string output;
  for (std::string line; std::getline(lines, line);)
    if (line.find(" connected") != std::string::npos) {
      // The name is the line's first word. The space in " connected" matters: without it a
      // "disconnected" output would match too.
      output = line.substr(0, line.find(' '));
      break;
    }
  if (outputs.exitCode != 0 || output.empty()) {
    reason = "xrandr names no output on " + display_ + ": " + Trimmed(outputs.output);
    return false;
  }
  // The x position of the next monitor, which is the sum of the widths already placed; all
  // monitors have their top at 0.
  int left = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    // Sizes in millimetres at 96 dots an inch; the first monitor is the primary one.
    const DesktopScreen& screen = screens[i];
    // 254 / 960 is 25.4 mm over 96 dots in whole numbers, rounded down. A first screen of
    // 1920x1080 gives "1920/508x1080/285+0+0", and 1280x1024 beside it gives
    // "1280/338x1024/270+1920+0".
    const std::string geometry = std::to_string(screen.width) + "/" + std::to_string(screen.width * 254 / 960) + "x" +
                                 std::to_string(screen.height) + "/" + std::to_string(screen.height * 254 / 960) + "+" +
                                 std::to_string(left) + "+0";
    // xrandr reads a leading "*" as the mark of the primary monitor, not as part of the name.
    const std::string name = (i == 0 ? "*" : "") + std::string("SCREEN") + std::to_string(i);
    // The server has a single output and the first monitor holds it, so the others are made with
    // "none".
    const CommandResult set = RunCommand("DISPLAY='" + display_ + "' xrandr --setmonitor '" + name + "' " + geometry +
                                         " " + (i == 0 ? output : std::string("none")) + " 2>&1");
    if (set.exitCode != 0) {
      reason = "xrandr could not make the monitor " + geometry + ": " + Trimmed(set.output);
      return false;
    }
    left += screen.width;
  }
  // Confirms the number of monitors in the server's own list; had its automatic whole-screen
  // monitor stayed, the count would be too high.
  const CommandResult listed = RunCommand("DISPLAY='" + display_ + "' xrandr --listmonitors 2>&1");
  if (listed.output.find("Monitors: " + std::to_string(screens.size())) == std::string::npos) {
    reason = "the server shows other monitors than asked: " + Trimmed(listed.output);
    return false;
  }
  return true;
}

// Entries for a child's environment. The second one makes a Qt program use this X server, even
// where its default would be another platform.
std::vector<std::string> PrivateDesktop::Environment() const { return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}; }

// words becomes part of a shell command unchanged, so callers do their own quoting. output is
// filled on failure too, then with the error text.
bool PrivateDesktop::XdoTool(const std::string& words, std::string* output) const {
  const CommandResult result = RunCommand("DISPLAY='" + display_ + "' xdotool " + words + " 2>&1");
  if (output) *output = Trimmed(result.output);
  return result.exitCode == 0;
}

// One xdotool call carries the whole sequence: --sync waits for the pointer to arrive before the
// press, and the button stays down for 0.15 s so that press and release are separate in time.
bool PrivateDesktop::Click(int x, int y) const {
  return XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                 " mousedown 1 sleep 0.15 mouseup 1");
}

bool PrivateDesktop::Keys(const std::string& keys) const { return XdoTool("key --delay 60 " + keys); }

// The empty pattern matches any name. A window that closes between the search and the query for
// its title is left out, and a failed search gives an empty list.
std::vector<std::string> PrivateDesktop::VisibleWindowTitles() const {
  std::string ids;
  std::vector<std::string> titles;
  if (!XdoTool("search --onlyvisible --name ''", &ids)) return titles;
  std::istringstream lines(ids);
  for (std::string id; std::getline(lines, id);) {
    std::string title;
    if (!id.empty() && XdoTool("getwindowname " + id, &title)) titles.push_back(title);
  }
  return titles;
}

// Empty for a window that is gone as well as for one without a title.
std::string PrivateDesktop::TitleOf(const std::string& windowId) const {
  std::string title;
  return XdoTool("getwindowname " + windowId, &title) ? title : std::string();
}

// Returns the id of the first visible window whose whole title equals title, or an empty string
// after bound. The comparison is made here because xdotool would take the title as a regular
// expression and accept partial matches. The search runs at least once, even with a bound of zero.
std::string PrivateDesktop::WaitForWindow(const std::string& title, std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  do {
    std::string ids;
    if (XdoTool("search --onlyvisible --name ''", &ids)) {
      std::istringstream lines(ids);
      for (std::string id; std::getline(lines, id);) {
        std::string name;
        if (!id.empty() && XdoTool("getwindowname " + id, &name) && name == title) return id;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

std::vector<std::string> PrivateDesktop::StackedBottomToTop() const {
  // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400009, 0x400011"
  const CommandResult listed =
      RunCommand("DISPLAY='" + display_ + "' xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
  std::vector<std::string> ids;
  const std::size_t list = listed.output.find('#');
  // Without a "#" the root window has no such list, for example because no window manager has set
  // it.
  if (listed.exitCode != 0 || list == std::string::npos) return ids;
  std::istringstream words(listed.output.substr(list + 1));
  for (std::string word; words >> word;) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    try {
      // xprop prints hexadecimal and xdotool decimal; converted, 0x400009 becomes "4194313" and
      // can be compared with the ids of the other methods.
      ids.push_back(std::to_string(std::stoul(word, nullptr, 16)));
    } catch (const std::exception&) {
      // One unreadable word discards the whole list, since an order with a gap could name the
      // wrong window as the front one.
      return {};
    }
  }
  return ids;
}

// Returns the window's area without its frame, in root coordinates, or an empty rectangle when the
// window cannot be read. FrameOf recognises that case by the width of 0.
DesktopRect PrivateDesktop::ClientOf(const std::string& windowId) const {
  // xwininfo tells where the window lies on the root window ("Absolute
  // upper-left X:  51"); xdotool's geometry adds a reparenting window
  // manager's frame offset a second time.
  const CommandResult info = RunCommand("DISPLAY='" + display_ + "' xwininfo -id '" + windowId + "' 2>/dev/null");
  if (info.exitCode != 0) return {};
  std::map<std::string, int> values;
  std::istringstream lines(info.output);
  for (std::string line; std::getline(lines, line);)
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
      // The key is the text before the first colon without its indentation, so "  Width: 800" is
      // stored as Width with 800.
      std::string key = line.substr(0, colon);
      key.erase(0, key.find_first_not_of(' '));
      try {
        // Lines whose value is not a number throw and are skipped. The right side is evaluated
        // before values[key] makes an entry, so such a line leaves no key behind for the check
        // below to find.
        values[key] = std::stoi(line.substr(colon + 1));
      } catch (const std::exception&) {
      }
    }
  const char* const keys[] = {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"};
  for (const char* key : keys)
    if (!values.count(key)) return {};
  return {values[keys[0]], values[keys[1]], values[keys[2]], values[keys[3]]};
}

std::ostream& operator<<(std::ostream& out, const DesktopRect& r) {
  return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// Grows the client area by the frame's borders. With extents 1, 1, 22, 4 a client at 51,72 of
// 300x200 gives a frame at 50,50 of 302x226.
DesktopRect PrivateDesktop::FrameOf(const std::string& windowId) const {
  const DesktopRect client = ClientOf(windowId);
  if (client.width == 0) return {};
  // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 4": left, right, top, bottom.
  const CommandResult extents =
      RunCommand("DISPLAY='" + display_ + "' xprop -id '" + windowId + "' _NET_FRAME_EXTENTS 2>/dev/null");
  // These stay 0 when the window has no extents property, and the frame is then the client area
  // itself.
  int left = 0, right = 0, top = 0, bottom = 0;
  if (const std::size_t equals = extents.output.find('='); extents.exitCode == 0 && equals != std::string::npos)
    std::sscanf(extents.output.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
  return {client.x - left, client.y - top, client.width + left + right, client.height + top + bottom};
}

std::string PrivateDesktop::ActiveWindow() const {
  std::string id;
  return XdoTool("getactivewindow", &id) ? id : std::string();
}

// --sync makes the call return only once the window is active, so keys sent next go to it.
bool PrivateDesktop::Activate(const std::string& windowId) const {
  return XdoTool("windowactivate --sync " + windowId);
}

// Looks at the topmost window alone: a modal window below another does not count. The point must
// lie in its client area, so a point on its title bar gives false.
bool PrivateDesktop::ModalInFrontAt(int x, int y) const {
  const std::vector<std::string> stacked = StackedBottomToTop();
  if (stacked.empty()) return false;
  const std::string& front = stacked.back();
  // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_MODAL"
  const CommandResult state =
      RunCommand("DISPLAY='" + display_ + "' xprop -id '" + front + "' _NET_WM_STATE 2>/dev/null");
  if (state.exitCode != 0 || state.output.find("_NET_WM_STATE_MODAL") == std::string::npos) return false;
  const DesktopRect client = ClientOf(front);
  return x >= client.x && x < client.x + client.width && y >= client.y && y < client.y + client.height;
}

// Walks from the top down, so the first frame that holds the point is the one seen there. Title
// bars and borders count, unlike in ModalInFrontAt. A window that has gone yields an empty
// rectangle, which holds no point.
std::string PrivateDesktop::WindowInFrontAt(int x, int y) const {
  const std::vector<std::string> stacked = StackedBottomToTop();
  for (auto window = stacked.rbegin(); window != stacked.rend(); ++window) {
    const DesktopRect frame = FrameOf(*window);
    if (x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height) return *window;
  }
  return {};
}

// Works only if Start was called with grabbable; otherwise there is no file, bytes stays empty and
// the size check returns false. Each pixel comes out as 0xRRGGBB, row by row from the top.
bool PrivateDesktop::Grab(DesktopImage& image) const {
  // The screen memory is an XWD image: a header of big-endian 32-bit words,
  // the colour map, then the rows of pixels.
  std::ifstream file(folder_ / "Xvfb_screen0", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Reads four bytes in either order: little-endian 33 22 11 00 becomes 0x00112233. It does not
  // check the range itself, so the size checks must come before its use.
  const auto word = [&](std::size_t at, bool bigEndian = true) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  // The fixed header is 25 words, or 100 bytes, which covers the highest index read below (19,
  // bytes 76 to 79).
  if (bytes.size() < 100) return false;
  enum { kHeaderSize = 0, kWidth = 4, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12 };
  enum { kRedMask = 14, kGreenMask = 15, kBlueMask = 16, kColours = 19 };
  const auto field = [&](int index) { return word(static_cast<std::size_t>(index) * 4); };
  // Other pixel layouts are refused, because the masking with 0xFFFFFF at the end gives red, green
  // and blue in that order only for this one.
  if (field(kBitsPerPixel) != 32 || field(kRedMask) != 0xFF0000 || field(kGreenMask) != 0xFF00 ||
      field(kBlueMask) != 0xFF)
    return false;
  // A colour map entry takes 12 bytes in the file, so a header of 160 bytes and 256 colours put
  // the first pixel at 3232. Rows are stepped by the stated line length, which may exceed width *
  // 4.
  const std::size_t start = field(kHeaderSize) + std::size_t{field(kColours)} * 12, line = field(kBytesPerLine);
  image.width = static_cast<int>(field(kWidth));
  image.height = static_cast<int>(field(kHeight));
  // The image's width and height are already set here, so after a false return they need not fit
  // its pixels.
  if (bytes.size() < start + line * static_cast<std::size_t>(image.height)) return false;
  // The header is big-endian, but the pixels follow the order this field names, with 0 for the
  // least significant byte first.
  const bool bigEndian = field(kByteOrder) != 0;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          word(start + y * line + static_cast<std::size_t>(x) * 4, bigEndian) & 0xFFFFFF;
  return true;
}

}  // namespace vandrel::test
