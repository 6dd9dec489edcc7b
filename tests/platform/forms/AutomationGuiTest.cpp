/*
 * Checks that text commands are carried out on a widget found by its object name.
 * FindAutomationTarget does the lookup, and RunAutomationCommand turns a command word and its
 * arguments into a call of one of the target's virtual methods. Probe overrides some of these, so
 * the cases cover both its own answers and the refusals of the base class. All cases run in order
 * on one Probe, whose clicks, text and keys build up from case to case.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

#include "platform/forms/Automation.h"

namespace vandrel {
namespace {

// A target with a click, a text and rows; the rest falls to the defaults.
class Probe : public QWidget, public AutomationTarget {
 public:
  Probe(QWidget* parent, const QString& name) : QWidget(parent) { setObjectName(name); }
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override {
    ++clicks;
    return AutomationResult::Ok();
  }
  AutomationResult SetText(const QString& value) override {
    text = value;
    return AutomationResult::Ok();
  }
  AutomationResult Get(const QString& property) override {
    // An empty property name means the text itself. Other names go to the base class, which knows
    // "enabled" and refuses "colour".
    if (property.isEmpty()) return AutomationResult::Ok(text);
    return AutomationTarget::Get(property);
  }
  int Rows() override { return 3; }
  AutomationResult Cell(int row, int column) override {
    return AutomationResult::Ok(QString("%1/%2").arg(row).arg(column));
  }
  int clicks = 0;
  QString text;
  QString keys;

 protected:
  // A press adds its text and "+", a release adds "-", so one Space leaves " +-" and shows both
  // events in order.
  void keyPressEvent(QKeyEvent* event) override { keys += event->text() + "+"; }
  void keyReleaseEvent(QKeyEvent*) override { keys += "-"; }
};

TEST(AutomationTargetTest, CommandsReachTheComponentByName) {
  QWidget window;
  window.setObjectName("TestForm");
  Probe probe(&window, "Probe1");
  QWidget plain(&window);
  plain.setObjectName("Plain");
  EXPECT_EQ(FindAutomationTarget(&window, "Probe1"), &probe);
  // The name matches, but a plain QWidget is no AutomationTarget, so the lookup gives null.
  EXPECT_EQ(FindAutomationTarget(&window, "Plain"), nullptr);
  EXPECT_EQ(FindAutomationTarget(&window, "Nothing"), nullptr);
  EXPECT_EQ(FindAutomationTarget(&window, ""), nullptr);
  EXPECT_EQ(FindAutomationTarget(nullptr, "Probe1"), nullptr);

  // text is the whole expected reply. "get" gives "two words" because the case before it set the
  // text from two arguments joined by a space; "visible" gives 0 because the window is never
  // shown.
  struct Case {
    const char* command;
    QStringList args;
    bool ok;
    const char* text;
  } cases[] = {
      {"click", {}, true, ""},
      {"text", {"two", "words"}, true, ""},
      {"get", {}, true, "two words"},
      {"get", {"enabled"}, true, "1"},
      {"visible", {}, true, "0"},
      {"rows", {}, true, "3"},
      {"cell", {"2", "1"}, true, "2/1"},
      {"cell", {"x", "1"}, false, "bad command: cell x 1"},
      {"row", {"1"}, false, "row is not supported"},
      {"select", {"Item"}, false, "select is not supported"},
      {"value", {"5"}, false, "value is not supported"},
      {"get", {"colour"}, false, "no property colour"},
      {"key", {"Space"}, true, ""},
      {"key", {"Nonsense Key"}, false, "unknown key Nonsense Key"},
      {"click", {"extra"}, false, "bad command: click extra"},
      {"fly", {}, false, "bad command: fly"},
  };
  for (const Case& c : cases) {
    AutomationResult result = RunAutomationCommand(probe, c.command, c.args);
    EXPECT_EQ(result.ok, c.ok) << c.command;
    EXPECT_EQ(result.text.toStdString(), c.text) << c.command;
  }
  // Only the bare "click" counts: the one with an extra argument is refused before Click is
  // called.
  EXPECT_EQ(probe.clicks, 1);
  EXPECT_EQ(probe.keys, " +-");
  probe.setEnabled(false);
  EXPECT_EQ(RunAutomationCommand(probe, "enabled", {}).text, "0");
}

}  // namespace
}  // namespace vandrel
