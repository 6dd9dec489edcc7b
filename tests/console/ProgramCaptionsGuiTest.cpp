// Every window of the program on a desktop with a window manager, at the
// screen sizes and scales operators have: each label's and button's text
// fits the room it is given, and no caption lies over another.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"
#include "tests/console/ProgramWindowVisits.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// One caption as the program lists it: its window, its component, the room
// it is given and the rectangle its text takes there, in the window.
struct ShownCaption {
  std::string window, component;
  int x = 0, y = 0, width = 0, height = 0;
  int textX = 0, textY = 0, textWidth = 0, textHeight = 0;
  std::string text;

  bool TextIntersects(const ShownCaption& o) const {
    return textX < o.textX + o.textWidth && o.textX < textX + textWidth && textY < o.textY + o.textHeight &&
           o.textY < textY + textHeight;
  }
  std::string Where() const {
    return window + "." + component + " \"" + text + "\" (" + std::to_string(width) + "x" + std::to_string(height) +
           " at " + std::to_string(x) + "," + std::to_string(y) + ")";
  }
};

std::vector<ShownCaption> ParseCaptions(const std::string& reply) {
  std::vector<ShownCaption> captions;
  std::stringstream entries(reply);
  for (std::string entry; std::getline(entries, entry, '\t');) {
    std::istringstream fields(entry);
    ShownCaption c;
    if (!(fields >> c.window >> c.component >> c.x >> c.y >> c.width >> c.height >> c.textX >> c.textY >> c.textWidth >>
          c.textHeight))
      continue;
    std::getline(fields >> std::ws, c.text);
    captions.push_back(c);
  }
  return captions;
}

// Captions that may be shorter than their room, each with its reason.
bool Excluded(const ShownCaption& c) {
  // The audience display (shown by its layout editor) sets its texts by
  // layout rules of its own: fonts fitted to its panels, a line of speakers
  // longer than its panel ending at the panel's edge.
  return c.window == "DisplayForm";
}

// The faults of the captions: a text wider or taller than its room, two
// texts of one window over each other.
std::vector<std::string> CaptionFaults(const std::vector<ShownCaption>& captions) {
  std::vector<std::string> faults;
  for (const ShownCaption& c : captions) {
    if (Excluded(c)) continue;
    if (c.textWidth > c.width || c.textHeight > c.height)
      faults.push_back("cut: " + c.Where() + " needs " + std::to_string(c.textWidth) + "x" +
                       std::to_string(c.textHeight));
  }
  for (std::size_t i = 0; i < captions.size(); ++i)
    for (std::size_t j = i + 1; j < captions.size(); ++j)
      if (captions[i].window == captions[j].window && !Excluded(captions[i]) && captions[i].TextIntersects(captions[j]))
        faults.push_back("over each other: " + captions[i].Where() + " and " + captions[j].Where());
  return faults;
}

class ProgramCaptions : public ::testing::Test {
 protected:
  // The captions of the visible windows, the faults of each kept once; the
  // window looked at shows some.
  void Look(const std::string& when, const std::string& window = "MainForm") {
    const std::string reply = run_.Command("captions");
    ASSERT_EQ(reply.rfind("ok", 0), 0u) << when << ": " << reply;
    const std::vector<ShownCaption> captions = ParseCaptions(reply.size() > 3 ? reply.substr(3) : std::string());
    EXPECT_TRUE(
        std::any_of(captions.begin(), captions.end(), [&](const ShownCaption& c) { return c.window == window; }))
        << when << ": no caption listed for " << window;
    for (const std::string& fault : CaptionFaults(captions))
      if (seen_.insert(fault).second) faults_.push_back(when + ": " + fault);
  }

  // The program at one screen size and scale, each of its windows opened.
  void VisitEveryWindow(const test::PrivateDesktop& desktop, const std::string& scale, const std::string& when) {
    std::vector<std::string> environment = desktop.Environment();
    environment.push_back("QT_SCALE_FACTOR=" + scale);
    ASSERT_TRUE(run_.Launch(environment) && run_.SplashGone()) << when << ": " << run_.Error();
    ASSERT_FALSE(desktop.WaitForWindow("Vandrel Control", 20s).empty()) << when << ": the main window is not shown";
    for (int page = 0; page < 12; ++page) {
      if (run_.Command("select MainScPageControl " + std::to_string(page)).rfind("ok", 0) != 0) break;
      Look(when + ", page " + std::to_string(page));
    }
    for (const test::WindowVisit& visit : test::ProgramWindowVisits()) {
      SCOPED_TRACE(visit.window);
      if (const std::string item = test::FirstClicked(visit); !item.empty() && run_.Value("enabled " + item) != "1")
        continue;
      for (const std::string& step : visit.open) ASSERT_TRUE(run_.Step(step)) << when << ": " << run_.Error();
      const bool shown =
          run_.WaitFor([&] { return run_.Value("windows").find(visit.window) != std::string::npos; }, 10s);
      EXPECT_TRUE(shown) << when << ": " << visit.window << " is not shown: " << run_.Value("windows");
      if (shown) Look(when + ", " + visit.window, visit.window);
      for (const std::string& step : visit.close) run_.Command(step);
    }
    ASSERT_TRUE(run_.Close()) << when << ": " << run_.Error();
  }

  test::ProgramRun run_;
  std::vector<std::string> faults_;
  std::set<std::string> seen_;
};

TEST_F(ProgramCaptions, EveryWindowShowsItsCaptionsWholeAndApartAtEachSizeAndScale) {
  bool prepared = false;
  for (const test::DesktopScreen screen : {test::DesktopScreen{1024, 768}, test::DesktopScreen{1920, 1080}}) {
    test::PrivateDesktop desktop;
    std::string reason;
    if (!desktop.Start({screen}, reason)) {
      GTEST_SKIP() << reason;
    }
    if (!prepared) {
      prepared = run_.Prepare(4);
      ASSERT_TRUE(prepared) << run_.Error();
    }
    for (const char* scale : {"1", "2"}) {
      const std::string when =
          std::to_string(screen.width) + "x" + std::to_string(screen.height) + " at scale " + scale;
      VisitEveryWindow(desktop, scale, when);
      if (HasFatalFailure()) return;
    }
  }
  std::string all;
  for (const std::string& fault : faults_) all += fault + "\n";
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << all;
}

}  // namespace
}  // namespace vandrel
