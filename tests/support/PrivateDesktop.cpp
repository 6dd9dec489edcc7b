#include "tests/support/PrivateDesktop.h"

#include <csignal>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool Installed(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null 2>&1").exitCode == 0;
}

}  // namespace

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

bool PrivateDesktop::Start(const std::vector<DesktopScreen>& screens, std::string& reason) {
  for (const char* program : {"Xvfb", "openbox", "xdotool"})
    if (!Installed(program)) {
      reason = std::string(program) + " is not installed (scripts/install-deps installs it)";
      return false;
    }
  folder_ = MakeTempFolder("desktop");
  // The server picks a free display number and writes it to its output.
  std::vector<std::string> arguments{"-displayfd", "1", "-nolisten", "tcp", "-noreset"};
  for (std::size_t i = 0; i < screens.size(); ++i) {
    arguments.insert(arguments.end(),
                     {"-screen", std::to_string(i),
                      std::to_string(screens[i].width) + "x" + std::to_string(screens[i].height) + "x24"});
  }
  if (screens.size() > 1) arguments.push_back("+xinerama");
  if (!server_.Start("/usr/bin/Xvfb", arguments, reason)) return false;
  std::string number;
  if (!server_.ReadLine(number, std::chrono::seconds(20)) || Trimmed(number).empty()) {
    reason = "Xvfb did not say its display";
    return false;
  }
  display_ = ":" + Trimmed(number);
  // Openbox runs the start-up command once it manages the screen.
  const std::filesystem::path ready = folder_ / "window-manager-ready";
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

std::vector<std::string> PrivateDesktop::Environment() const { return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}; }

bool PrivateDesktop::XdoTool(const std::string& words, std::string* output) const {
  const CommandResult result = RunCommand("DISPLAY='" + display_ + "' xdotool " + words + " 2>&1");
  if (output) *output = Trimmed(result.output);
  return result.exitCode == 0;
}

bool PrivateDesktop::Click(int x, int y) const {
  return XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool PrivateDesktop::Keys(const std::string& keys) const { return XdoTool("key --delay 60 " + keys); }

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

bool PrivateDesktop::Activate(const std::string& windowId) const {
  return XdoTool("windowactivate --sync " + windowId);
}

}  // namespace vandrel::test
