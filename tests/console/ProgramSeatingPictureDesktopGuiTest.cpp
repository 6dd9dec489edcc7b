// The seating picture editor on a desktop, as an operator has it: opened from
// the display layout window, by real clicks and keys. Its toolbar comes in
// front of it and takes the clicks while the editor is modal; a seat mark
// moved with the toolbar's Position arrows and its key pad is saved and
// stands where it was put when the editor opens again.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/DesktopWalkRig.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// Seat marks of one colour each, as the desktop shows them.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

struct Spot {
  int x = 0, y = 0;
  bool operator==(const Spot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Spot& p) { return out << "(" << p.x << ", " << p.y << ")"; }

class SeatingPictureOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!walk_.started) GTEST_SKIP() << walk_.reason;
    ASSERT_TRUE(walk_.prepared) << run_.Error();
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("DisplayFormShown", 0);
    // The standard view on white, with four seats: a red mark (seat 1), a
    // blue one (seat 2) beside it and two grey ones below. Each seat shows
    // its Present object only, a 10-pixel square.
    const std::string view = test::Sqlite(Views(), "SELECT ViewID FROM VRSViews");
    ASSERT_FALSE(view.empty());
    test::Sqlite(Views(), "UPDATE VRSViews SET Width = 400, Height = 240, BackgroundColor = 16777215");
    // The picture's objects are this suite's alone: each walk begins with its four seats.
    std::string rows = "DELETE FROM VRSObjects;";
    const struct {
      int seat, x, y;
      long colour;  // as stored: 0x00BBGGRR
    } seats[] = {{1, 100, 100, 0x0000FF}, {2, 200, 100, 0xFF0000}, {3, 100, 160, 0x808080}, {4, 200, 160, 0x808080}};
    for (const auto& s : seats)
      for (int object = 0; object < 4; ++object)
        rows += "INSERT INTO VRSObjects VALUES (" + std::to_string(std::stoi(view)) + ", " + std::to_string(s.seat) +
                ", " + std::to_string(object) + ", 10, 10, " + std::to_string(s.x) + ", " + std::to_string(s.y) +
                ", 0, " + (object == 0 ? "1" : "0") + ", " + std::to_string(s.colour) + ", " +
                std::to_string(s.colour) + ", 0, 0, 0, 0);";
    test::Sqlite(Objects(), rows);
    ASSERT_EQ(test::Sqlite(Objects(), "SELECT count(*) FROM VRSObjects"), "16\n");
  }

  std::filesystem::path Views() const { return run_.DataRoot() / "VRSViews.DB"; }
  std::filesystem::path Objects() const { return run_.DataRoot() / "VRSObjects.DB"; }

  // The middle of a component on the desktop.
  std::optional<Spot> Middle(const std::string& component) {
    int x = 0, y = 0, width = 0, height = 0;
    const std::string rect = run_.Value("rect " + component);
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4) return std::nullopt;
    return Spot{x + width / 2, y + height / 2};
  }

  // A real click on a component, once the window is in front at that point
  // (a click on a window not yet shown there would go to the one below).
  bool ClickIn(const std::string& window, const std::string& component) {
    const std::optional<Spot> at = Middle(component);
    if (!at) return run_.Fail("no place for " + component);
    if (!run_.WaitFor([&] { return desktop_.WindowInFrontAt(at->x, at->y) == window; }, 20s))
      return run_.Fail(component + " is not in front: at " + std::to_string(at->x) + ", " + std::to_string(at->y) +
                       " the desktop shows " + desktop_.TitleOf(desktop_.WindowInFrontAt(at->x, at->y)));
    return desktop_.Click(at->x, at->y) || run_.Fail("the click on " + component + " failed");
  }

  // The top left corner of the mark of that colour on the editor's picture,
  // relative to the picture; none when the picture shows no such mark.
  std::optional<Spot> MarkOf(std::uint32_t colour) {
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(run_.Value("rect ThePaintBox").c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
      return std::nullopt;
    test::DesktopImage screen;
    if (!desktop_.Grab(screen)) return std::nullopt;
    for (int row = std::max(0, y); row < std::min(y + height, screen.height); ++row)
      for (int column = std::max(0, x); column < std::min(x + width, screen.width); ++column)
        if (screen.At(column, row) == colour) return Spot{column - x, row - y};
    return std::nullopt;
  }

  // Waits until the red mark stands at that offset from the blue one (the
  // view is centred anew at each opening; the seats keep their distances).
  bool RedMarkAt(const Spot& offset) {
    std::optional<Spot> red, blue;
    const bool there = run_.WaitFor(
        [&] {
          red = MarkOf(kRed), blue = MarkOf(kBlue);
          return red && blue && Spot{red->x - blue->x, red->y - blue->y} == offset;
        },
        10s);
    if (there) return true;
    std::ostringstream seen;
    seen << "the red mark is not at " << offset << " from the blue one: red ";
    red ? seen << *red : seen << "not shown";
    seen << ", blue ";
    blue ? seen << *blue : seen << "not shown";
    return run_.Fail(seen.str());
  }

  // The editor opened by a real click on Edit; the editor's and the
  // toolbar's windows.
  bool OpenEditor(std::string& editor, std::string& toolbar) {
    const std::optional<Spot> edit = Middle("EditVoteResultSeatingButton");
    if (!edit) return run_.Fail("no Edit button");
    if (!run_.WaitFor([&] { return desktop_.ModalInFrontAt(edit->x, edit->y); }, 20s))
      return run_.Fail("the display layout window is not in front");
    if (!desktop_.Click(edit->x, edit->y)) return run_.Fail("the click on Edit failed");
    editor = WindowTitled("Edit vote result seating view — Vandrel Control");
    toolbar = WindowTitled("Toolbar — Vandrel Control");
    return (!editor.empty() && !toolbar.empty()) ||
           run_.Fail("the editor's windows are not shown: " + run_.Value("windows"));
  }

  // Waits until the window manager shows a window of that title; its id.
  // (Only its own windows are looked at, not every window of the server.)
  std::string WindowTitled(const std::string& title) {
    std::string found;
    run_.WaitFor(
        [&] {
          for (const std::string& window : desktop_.StackedBottomToTop())
            if (desktop_.TitleOf(window) == title) found = window;
          return !found.empty();
        },
        20s);
    return found;
  }

  // The process's desktop and home, shared with the other walks on it.
  test::DesktopWalk& walk_ = test::SharedDesktopWalk();
  test::PrivateDesktop& desktop_ = walk_.desktop;
  test::ProgramRun& run_ = walk_.run;
};

TEST_F(SeatingPictureOnADesktop, AMarkMovedByTheToolbarIsSavedAndShownWhereItWasPut) {
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  // File > Configure main display..., "Voting, header" > "Seating".
  ASSERT_TRUE(run_.Step("click ConfigureMainDisplayMenu")) << run_.Error();
  ASSERT_TRUE(run_.Step("select ThePageControl 1") && run_.Step("select VoteHeaderPageControl 3")) << run_.Error();
  std::string editor, toolbar;
  ASSERT_TRUE(OpenEditor(editor, toolbar)) << run_.Error();
  const auto stackedAt = [&](const std::string& window) {
    const std::vector<std::string> stack = desktop_.StackedBottomToTop();
    return std::find(stack.begin(), stack.end(), window) - stack.begin();
  };
  EXPECT_TRUE(run_.WaitFor([&] { return stackedAt(toolbar) > stackedAt(editor); }, 10s))
      << "the toolbar is behind the editor; bottom to top: " << ::testing::PrintToString(desktop_.StackedBottomToTop())
      << ", the editor " << editor << ", the toolbar " << toolbar;
  EXPECT_FALSE(desktop_.FrameOf(toolbar).Intersects(desktop_.FrameOf(editor)))
      << "the toolbar " << desktop_.FrameOf(toolbar) << " hides the picture " << desktop_.FrameOf(editor);
  ASSERT_TRUE(RedMarkAt({-100, 0})) << run_.Error();

  // Seat 1, selected at the opening, moved as a group: one step right and
  // one down by the Position arrows, then ten right (Shift) and one down on
  // the key pad.
  ASSERT_EQ(run_.Value("get SelectSeatScSpinEdit"), "1");
  ASSERT_TRUE(ClickIn(toolbar, "MoveGroupRadioButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("get MoveGroupRadioButton") == "1"; }, 10s))
      << "the click on Move group was not taken";
  ASSERT_TRUE(ClickIn(toolbar, "PositionRightSpeedButton")) << run_.Error();
  ASSERT_TRUE(RedMarkAt({-99, 0})) << run_.Error();
  ASSERT_TRUE(ClickIn(toolbar, "PositionDownSpeedButton")) << run_.Error();
  ASSERT_TRUE(RedMarkAt({-99, 1})) << run_.Error();
  ASSERT_TRUE(ClickIn(toolbar, "SpeedEditListBox") && desktop_.Keys("shift+Right Down")) << run_.Error();
  ASSERT_TRUE(RedMarkAt({-89, 2})) << run_.Error();

  ASSERT_TRUE(ClickIn(toolbar, "SaveButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled SaveButton") == "0"; }, 10s)) << "not saved";
  EXPECT_EQ(test::Sqlite(Objects(),
                         "SELECT r.XPos - b.XPos, r.YPos - b.YPos FROM VRSObjects r, VRSObjects b "
                         "WHERE r.Seat = 1 AND b.Seat = 2 AND r.Object = 0 AND b.Object = 0"),
            "-89|2\n");
  // The toolbar's own Close closes the editor; Edit opens it again.
  ASSERT_TRUE(ClickIn(toolbar, "CloseButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").find("EditVRSeatingForm") == std::string::npos; }, 10s))
      << "the toolbar's Close left the editor open: " << run_.Value("windows");
  ASSERT_TRUE(OpenEditor(editor, toolbar)) << run_.Error();
  EXPECT_TRUE(RedMarkAt({-89, 2})) << run_.Error();
  EXPECT_EQ(run_.Value("enabled SaveButton"), "0") << "opened as saved";
  ASSERT_TRUE(ClickIn(toolbar, "CloseButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").find("EditVRSeatingForm") == std::string::npos; }, 10s));
  ASSERT_TRUE(run_.Step("key ConfigureMainDisplayForm Escape")) << run_.Error();
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

// A background picture larger than the screen (a camera's photo of a hall):
// the editor's window stays within the screen, its close box and the view's
// scroll bars in reach, and the view holds the whole picture. Without the
// picture, window and view are as they were before it was chosen.
TEST_F(SeatingPictureOnADesktop, APictureLargerThanTheScreenKeepsTheEditorWithinIt) {
  const std::filesystem::path picture = run_.Root() / "hall-photo.bmp";
  QImage photo(3000, 2000, QImage::Format_RGB32);
  photo.fill(QColor(200, 220, 240));
  ASSERT_TRUE(photo.save(QString::fromStdString(picture.string()), "BMP"));
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  ASSERT_TRUE(run_.Step("click ConfigureMainDisplayMenu")) << run_.Error();
  ASSERT_TRUE(run_.Step("select ThePageControl 1") && run_.Step("select VoteHeaderPageControl 3")) << run_.Error();
  std::string editor, toolbar;
  ASSERT_TRUE(OpenEditor(editor, toolbar)) << run_.Error();
  ASSERT_TRUE(RedMarkAt({-100, 0})) << run_.Error();
  const test::DesktopRect screen{0, 0, test::DesktopScreen{}.width, test::DesktopScreen{}.height};
  const test::DesktopRect before = desktop_.FrameOf(editor);
  // The view's size, as "width height".
  auto view = [&] {
    int x = 0, y = 0, width = 0, height = 0;
    std::sscanf(run_.Value("rect ThePaintBox").c_str(), "%d %d %d %d", &x, &y, &width, &height);
    return std::to_string(width) + " " + std::to_string(height);
  };
  const std::string viewBefore = view();

  // The open dialog answers with the photo.
  ASSERT_TRUE(run_.Step("file " + picture.string())) << run_.Error();
  ASSERT_TRUE(ClickIn(toolbar, "SelectBackgroundImageButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return view() == "3000 2000"; }, 20s)) << "the view is " << view();
  EXPECT_TRUE(run_.WaitFor([&] { return desktop_.FrameOf(editor).Within(screen); }, 10s))
      << "the editor " << desktop_.FrameOf(editor) << " reaches past the screen";
  EXPECT_EQ(run_.Value("enabled SaveButton"), "1");

  ASSERT_TRUE(ClickIn(toolbar, "NoBackgroundImageButton")) << run_.Error();
  EXPECT_TRUE(run_.WaitFor([&] { return view() == viewBefore; }, 10s))
      << "the view is " << view() << ", before the picture " << viewBefore;
  EXPECT_TRUE(run_.WaitFor(
      [&] {
        const test::DesktopRect now = desktop_.FrameOf(editor);
        return now.width == before.width && now.height == before.height;
      },
      10s))
      << "the editor is " << desktop_.FrameOf(editor) << ", before the picture " << before;

  // Closed unsaved: No leaves the stored view as it was.
  ASSERT_TRUE(run_.Step("answer No")) << run_.Error();
  ASSERT_TRUE(ClickIn(toolbar, "CloseButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").find("EditVRSeatingForm") == std::string::npos; }, 10s))
      << run_.Value("windows");
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

// The seating picture on the audience display during an open vote over
// cu-sim, as the hall sees it (a grab of the desktop): each seat a Present
// square with its three vote lamps in one place inside it, as the demo's
// picture has them. Each voter's lamp shows its press during the vote, and
// again after the display was resized and maximised.
TEST_F(SeatingPictureOnADesktop, EachVotersLampShowsOnTheDisplayDuringAnOpenVoteAndAfterAResize) {
  const std::string view = test::Sqlite(Views(), "SELECT ViewID FROM VRSViews");
  ASSERT_FALSE(view.empty());
  // Colours as stored (0x00BBGGRR) and as the desktop shows them (0xRRGGBB).
  constexpr long kPresent = 0xC08040, kOff = 0xC0C0C0;
  constexpr long kLamps[] = {0x00C000, 0x0000E0, 0x00D0F0};  // Yes, No, Abstain
  std::string rows = "DELETE FROM VRSObjects;";
  const struct { int seat, x, y; } seats[] = {{1, 100, 100}, {2, 200, 100}, {3, 100, 160}, {4, 200, 160}};
  for (const auto& s : seats)
    for (int object = 0; object < 4; ++object) {
      const bool square = object == 0;
      const int shape = square ? 1 : object == 1 ? 3 : ~3;  // No and Abstain drawn "As Yes"
      const int size = square ? 40 : 24, at = square ? 0 : 8;
      rows +=
          "INSERT INTO VRSObjects (ViewID, Seat, Object, XSize, YSize, XPos, YPos, Angle, Shape, ONColor, "
          "OFFColor, ONOutlineThickness, OFFOutlineThickness, ONOutlineColor, OFFOutlineColor) VALUES (" +
          std::to_string(std::stoi(view)) + ", " + std::to_string(s.seat) + ", " + std::to_string(object) + ", " +
          std::to_string(size) + ", " + std::to_string(size) + ", " + std::to_string(s.x + at) + ", " +
          std::to_string(s.y + at) + ", 0, " + std::to_string(shape) + ", " +
          std::to_string(square ? kPresent : kLamps[object - 1]) + ", " + std::to_string(square ? 0x404040 : kOff) +
          ", 0, 0, 0, 0);";
    }
  test::Sqlite(Objects(), rows);
  {
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("DisplayFormShown", 1);
    store.WriteInteger("SelectedViewID", std::stoi(view));
    store.WriteInteger("DisplaySelectedVoteDisplayDuringVote", 4);  // the seating picture
  }
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  const std::string display = desktop_.WaitForWindow("Vandrel Conference System — Vandrel Control", 20s);
  ASSERT_FALSE(display.empty()) << "the audience display is not shown";
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  ASSERT_TRUE(run_.StartVote()) << run_.Error();
  // Seats 1 to 3 press yes, no and abstain; seat 4 does not vote.
  ASSERT_TRUE(run_.Sim().Script({"vote 1001 3", "vote 1002 1", "vote 1003 2"}, 30s));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("get NumberOfVotesMadeShow") == "3"; }, 60s))
      << "the presses were not read";

  // The pixels of each colour within the display's seating picture.
  auto rgb = [](long stored) {
    return static_cast<std::uint32_t>(((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF));
  };
  auto counts = [&] {
    std::vector<int> seen(5, 0);  // Yes, No, Abstain, an unlit lamp, the square
    const std::uint32_t colours[] = {rgb(kLamps[0]), rgb(kLamps[1]), rgb(kLamps[2]), rgb(kOff), rgb(kPresent)};
    int x = 0, y = 0, width = 0, height = 0;
    test::DesktopImage screen;
    if (std::sscanf(run_.Value("rect VoteResultSeatingPaintBox").c_str(), "%d %d %d %d", &x, &y, &width, &height) !=
            4 ||
        !desktop_.Grab(screen))
      return seen;
    for (int row = std::max(0, y); row < std::min(y + height, screen.height); ++row)
      for (int column = std::max(0, x); column < std::min(x + width, screen.width); ++column)
        for (int c = 0; c < 5; ++c) seen[c] += screen.At(column, row) == colours[c];
    return seen;
  };
  // Each lamp a circle of 24 (about 450 pixels); four squares of 40 around them.
  auto shown = [&](const char* when) {
    std::vector<int> seen;
    const bool lit = run_.WaitFor(
        [&] {
          seen = counts();
          return seen[0] > 300 && seen[1] > 300 && seen[2] > 300 && seen[3] > 300 && seen[4] > 4 * 900;
        },
        20s);
    EXPECT_TRUE(lit) << when << ": yes " << seen[0] << ", no " << seen[1] << ", abstain " << seen[2] << ", unlit "
                     << seen[3] << ", squares " << seen[4] << " pixels";
  };
  shown("during the vote");
  ASSERT_TRUE(desktop_.XdoTool("windowsize " + display + " 900 640"));
  shown("after a resize");
  ASSERT_TRUE(desktop_.Activate(display) && desktop_.Keys("super+Up"));
  ASSERT_TRUE(desktop_.XdoTool("windowsize " + display + " 100% 100%"));
  shown("maximised");
  ASSERT_TRUE(run_.Step("click VoteControlVotingDoneScToolButton", 120s)) << run_.Error();
}

// The display layout window's font-size arrows by real clicks (File >
// Configure main display..., Conference > Header+Footer): each click is one
// step of the header's matter font (Up one larger: heights are negative),
// Save is offered at once and stores the height.
TEST_F(SeatingPictureOnADesktop, TheHeadersFontSizeArrowsTakeRealClicksAndSaveStoresTheSize) {
  const auto stored = [&] {
    SettingsStore store(run_.SettingsFile());
    if (!store.OpenKey(kSettingsKey, false) || !store.ValueExists("DisplaySLPHeaderMatterFontSize")) return -21;
    return static_cast<int>(store.ReadInteger("DisplaySLPHeaderMatterFontSize"));
  };
  const int before = stored();
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  ASSERT_TRUE(run_.Step("click ConfigureMainDisplayMenu")) << run_.Error();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(run_.Value("rect SpeakerListHeaderMatterFontSizeScSpinButtons").c_str(), "%d %d %d %d", &x, &y,
                        &width, &height),
            4);
  const Spot up{x + width / 2, y + height / 4}, down{x + width / 2, y + height * 3 / 4};
  ASSERT_TRUE(run_.WaitFor([&] { return desktop_.ModalInFrontAt(up.x, up.y); }, 20s))
      << "the display layout window is not in front";
  EXPECT_EQ(run_.Value("enabled SaveButton"), "0");
  for (const Spot& at : {up, up, up, down}) ASSERT_TRUE(desktop_.Click(at.x, at.y));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled SaveButton") == "1"; }, 10s)) << "Save is not offered";
  const std::optional<Spot> save = Middle("SaveButton");
  ASSERT_TRUE(save);
  ASSERT_TRUE(desktop_.Click(save->x, save->y));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled SaveButton") == "0"; }, 10s)) << "not saved";
  EXPECT_EQ(stored(), before - 2) << "three clicks up and one down from " << before;
  ASSERT_TRUE(run_.Step("key ConfigureMainDisplayForm Escape")) << run_.Error();
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

}  // namespace
}  // namespace vandrel
