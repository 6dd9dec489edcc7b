// The status window offscreen over a host double: what it shows on showing
// and on each tick, and the link error held until the double-click.

#include "console/StatusBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <deque>
#include <functional>

#include "console/OperatorStep.h"
#include "console/StatusBoxHost.h"
#include "controls/ScLabel.h"
#include "platform/forms/StdControls.h"

namespace vandrel {
namespace {

struct FakeHost : StatusBoxHost {
  std::uint8_t status[10] = {};
  std::uint8_t mute[4] = {0, 51, 255, 102};
  bool muteRead = true;
  std::deque<int> errors;
  int taken = 0;
  bool shown = false;
  bool closed = false;
  std::uint32_t CentralUnitSerialNumber() const override { return 4711; }
  std::uint16_t CentralUnitVersion() const override { return 206; }
  std::uint16_t DelegateUnitVersion() const override { return 5; }
  void GetChannelStatus(std::uint8_t (&out)[10]) override { std::copy(std::begin(status), std::end(status), out); }
  bool ReadMuteLevels(std::uint8_t (&levels)[4]) override {
    if (whileRead) whileRead();
    std::copy(std::begin(mute), std::end(mute), levels);
    return muteRead;
  }
  // Inside the read, where the real one waits for the central unit.
  std::function<void()> whileRead;
  int TakeLinkError() override {
    ++taken;
    if (errors.empty()) return 0;
    int e = errors.front();
    errors.pop_front();
    return e;
  }
  void SetStatusWindowShown(bool value) override { shown = value; }
  void StatusWindowClosed() override { closed = true; }
};

QString Text(TScLabelWidget* label) { return QString::fromStdString(label->Label().Caption()); }

TEST(TStatusBox, ShowingFillsIdentityAndOnOffLevels) {
  FakeHost host;
  TStatusBox box(nullptr, host);
  EXPECT_EQ(box.objectName(), "StatusBox");
  EXPECT_EQ(box.Caption(), "System status");
  EXPECT_EQ(box.UpdateTimer->Interval(), 1000);
  EXPECT_TRUE(box.UpdateTimer->Enabled());
  EXPECT_EQ(box.Label9->Caption(), "Serial communication:");
  EXPECT_EQ(box.ShowSerComErr->toolTip(), "Double-click to clear");
  EXPECT_EQ(box.ChannelTwoMuteLevelLabel->toolTip(), "On/off level, channel two");
  // Captions centred over their columns.
  EXPECT_EQ(box.Label6->x(),
            box.ChannelOneStatusLabel->x() + (box.ChannelOneStatusLabel->width() - box.Label6->width()) / 2);

  box.FormShow(&box);
  EXPECT_EQ(Text(box.ShowCentSerNum), "00004711");
  EXPECT_EQ(Text(box.ShowCentProgVer), "2.06");
  EXPECT_EQ(Text(box.ShowCentDelProgVer), "0.05");
  EXPECT_EQ(Text(box.ChannelOneMuteLevelLabel), "0.00 Volt");
  EXPECT_EQ(Text(box.ChannelTwoMuteLevelLabel), "1.00 Volt");
  EXPECT_EQ(Text(box.ChannelThreeMuteLevelLabel), "5.00 Volt");
  EXPECT_EQ(Text(box.DataChannelMuteLevelLabel), "2.00 Volt");
  EXPECT_TRUE(host.shown);

  // No answer from the central unit: nothing measured is shown.
  host.muteRead = false;
  box.FormShow(&box);
  EXPECT_EQ(Text(box.ChannelTwoMuteLevelLabel), "");

  box.FormHide(&box);
  EXPECT_FALSE(box.UpdateTimer->Enabled());
  EXPECT_FALSE(host.shown);
}

// The read of the on/off levels waits for the central unit: it is a step
// (a command given meanwhile, Exit say, is not taken) under the busy cursor.
TEST(TStatusBox, TheLevelsAreReadAsAStepUnderTheBusyCursor) {
  FakeHost host;
  TStatusBox box(nullptr, host);
  bool inStep = false, busy = false, commandTaken = false;
  host.whileRead = [&] {
    inStep = OperatorStep::Running();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busy = cursor && cursor->shape() == Qt::WaitCursor;
    OperatorStep::Guard([&](QObject*) { commandTaken = true; })(nullptr);
  };
  box.FormShow(&box);
  EXPECT_TRUE(inStep);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(commandTaken);
  EXPECT_FALSE(OperatorStep::Running());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Text(box.ChannelTwoMuteLevelLabel), "1.00 Volt");
}

// Shown inside a step under way (the window shown again while that step
// waits), the window does not open a read of its own inside it: the step's
// state is about to change. It reads once that step has ended, as a step of
// its own, and shows no level meanwhile; hidden again before then it reads
// nothing, and shown twice it reads once.
TEST(TStatusBox, ShownInsideAStepItReadsTheLevelsOnceThatStepHasEnded) {
  const struct {
    const char* what;
    std::function<void(TStatusBox&)> insideTheStep;
    int reads;
  } cases[] = {
      {"shown", [](TStatusBox& box) { box.FormShow(&box); }, 1},
      {"shown, hidden, shown again",
       [](TStatusBox& box) {
         box.FormShow(&box);
         box.FormHide(&box);
         box.FormShow(&box);
       },
       1},
      {"shown and hidden again",
       [](TStatusBox& box) {
         box.FormShow(&box);
         box.FormHide(&box);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    TStatusBox box(nullptr, host);
    int reads = 0, readsInsideAStep = 0;
    host.whileRead = [&] {
      ++reads;
      if (OperatorStep::Running()) ++readsInsideAStep;
    };
    {
      OperatorStep stepUnderWay;
      c.insideTheStep(box);
      EXPECT_EQ(reads, 0) << "read inside the step under way";
      EXPECT_EQ(Text(box.ChannelTwoMuteLevelLabel), "");
      EXPECT_EQ(Text(box.ShowCentSerNum), "00004711");
    }
    EXPECT_EQ(reads, 0) << "read before the event loop took it up";
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(readsInsideAStep, c.reads) << "the read is a step of its own";
    EXPECT_EQ(Text(box.ChannelTwoMuteLevelLabel), c.reads ? "1.00 Volt" : "");
  }
}

TEST(TStatusBox, TicksShowChannelsAndHoldALinkErrorUntilTheDoubleClick) {
  FakeHost host;
  TStatusBox box(nullptr, host);
  // Channel 1 busy, channel 2 free, channel 3 busy but blocked; levels.
  const std::uint8_t status[10] = {1, 255, 0, 0, 0, 0, 1, 51, 128, 1};
  std::copy(std::begin(status), std::end(status), host.status);
  host.errors = {0, 4, 2, 0};
  box.UpdateTimerTimer(&box);
  EXPECT_EQ(Text(box.ChannelOneStatusLabel), "Busy");
  EXPECT_EQ(Text(box.ChannelTwoStatusLabel), "Free");
  EXPECT_EQ(Text(box.ChannelThreeStatusLabel), "- - - -");
  EXPECT_EQ(Text(box.ChannelOneLevelLabel), "5.00 Volt");
  EXPECT_EQ(Text(box.ChannelTwoLevelLabel), "0.00 Volt");
  EXPECT_EQ(Text(box.ChannelThreeLevelLabel), "1.00 Volt") << "a blocked channel's level is still shown";
  EXPECT_EQ(Text(box.DataChannelLevelLabel), "2.51 Volt");
  EXPECT_EQ(Text(box.ShowSerComErr), "No errors");
  EXPECT_FALSE(box.ErrorHold());

  box.UpdateTimerTimer(&box);
  EXPECT_EQ(Text(box.ShowSerComErr), "Message length error");
  EXPECT_EQ(box.ShowSerComErr->Label().GetFont().color, 0x0000FFu);
  EXPECT_TRUE(box.ErrorHold());
  // Held: the link is not asked again, the channels go on updating.
  host.status[3] = 1;
  box.UpdateTimerTimer(&box);
  box.UpdateTimerTimer(&box);
  EXPECT_EQ(host.taken, 2);
  EXPECT_EQ(Text(box.ShowSerComErr), "Message length error");
  EXPECT_EQ(Text(box.ChannelTwoStatusLabel), "Busy");

  box.ShowSerComErrDblClick(&box);
  box.UpdateTimerTimer(&box);
  EXPECT_EQ(Text(box.ShowSerComErr), "Character error");
  box.ShowSerComErrDblClick(&box);
  box.UpdateTimerTimer(&box);
  EXPECT_EQ(Text(box.ShowSerComErr), "No errors");
  EXPECT_NE(box.ShowSerComErr->Label().GetFont().color, 0x0000FFu);
}

}  // namespace
}  // namespace vandrel
