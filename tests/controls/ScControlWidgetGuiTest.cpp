#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>
#include <string>

#include "controls/ScControlWidget.h"

namespace vandrel {
namespace {

// A component that writes down its initialisation step.
struct Recorder : TScComponent {
  std::string* log = nullptr;
  std::string name;
  void Loaded() override {
    TScComponent::Loaded();
    *log += name + " ";
  }
};

class FakeControl : public QWidget, public TScControlWidget {
 public:
  FakeControl(QWidget* parent, const QString& name, std::string* log) : QWidget(parent) {
    setObjectName(name);
    state.log = log;
    state.name = name.toStdString();
  }
  TScComponent& Component() override { return state; }
  QWidget* AutomationWidget() override { return this; }
  Recorder state;
};

TEST(ScFormLoadingTest, RunsTheStepOverEveryStyledControlInTreeOrder) {
  std::string log;
  QWidget form;
  FakeControl panel(&form, "Panel1", &log);
  FakeControl inner(&panel, "Pane1", &log);
  QWidget plain(&form);  // not a styled control
  FakeControl last(&form, "Panel2", &log);
  Recorder versionItem;
  versionItem.log = &log;
  versionItem.name = "Version";
  {
    ScFormLoading loading(form);
    loading.Add(versionItem);
    EXPECT_EQ(loading.Count(), 4);
    EXPECT_TRUE(panel.state.IsLoading());
    EXPECT_TRUE(inner.state.IsLoading());
    EXPECT_TRUE(versionItem.IsLoading());
    loading.Finish();
    EXPECT_EQ(log, "Panel1 Pane1 Panel2 Version ");
    loading.Finish();  // once only
  }
  EXPECT_EQ(log, "Panel1 Pane1 Panel2 Version ");
  EXPECT_FALSE(last.state.IsLoading());
}

TEST(ScFormLoadingTest, EndsLoadingWhenTheSetupThrowsAndSkipsFreedControls) {
  std::string log;
  QWidget form;
  FakeControl kept(&form, "Kept", &log);
  auto* freed = new FakeControl(&form, "Freed", &log);
  try {
    ScFormLoading loading(form);
    delete freed;
    throw std::runtime_error("bad property");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(log, "Kept ");
  EXPECT_FALSE(kept.state.IsLoading());
}

}  // namespace
}  // namespace vandrel
