#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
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

// A control that paints through the shared picture: its ground and a mark in
// its lower right corner; with an inner control, that one's picture is taken
// in the middle of its own paint, as a shadow takes its parent's pixels.
class PictureProbe : public QWidget {
 public:
  PictureProbe(QSize size, TColor ground, QWidget* inner) : ground_(ground), inner_(inner) { resize(size); }
  QImage Expected() const {
    QImage expected(size(), QImage::Format_RGB32);
    expected.fill(qRgb(ground_ & 0xFF, (ground_ >> 8) & 0xFF, (ground_ >> 16) & 0xFF));
    QPainter(&expected).fillRect(width() - 3, height() - 3, 3, 3, Qt::blue);
    return expected;
  }
  QImage Shown() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage inner;

 protected:
  void paintEvent(QPaintEvent*) override {
    PaintThroughImage(*this, ground_, [this](QImage& image) {
      if (inner_) inner = inner_->grab().toImage().convertToFormat(QImage::Format_RGB32);
      QPainter(&image).fillRect(image.width() - 3, image.height() - 3, 3, 3, Qt::blue);
    });
  }

 private:
  TColor ground_;
  QWidget* inner_;
};

// Paints of many sizes one after the other, larger than any screen among
// them, and a paint inside a paint: each picture shows its own ground and
// mark, nothing of what an earlier or an inner paint left in the buffer.
TEST(PaintThroughImageTest, EachPaintShowsOnlyItsOwnPictureWhateverPaintedBefore) {
  struct Case {
    QSize size;
    TColor ground;
    QSize inner;  // empty: no paint inside the paint
  };
  const Case cases[] = {
      {{40, 30}, clWhite, {}},    {{300, 200}, clRed, {}},          {{2900, 2100}, clSilver, {}},
      {{20, 700}, clBlack, {}},   {{640, 480}, clWhite, {120, 90}}, {{90, 60}, clRed, {3000, 2200}},
      {{3100, 40}, clSilver, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    std::unique_ptr<PictureProbe> inner;
    if (!c.inner.isEmpty()) inner = std::make_unique<PictureProbe>(c.inner, clBlack, nullptr);
    PictureProbe probe(c.size, c.ground, inner.get());
    EXPECT_TRUE(probe.Shown() == probe.Expected());
    if (inner) {
      EXPECT_TRUE(probe.inner == inner->Expected());
    }
  }
}

}  // namespace
}  // namespace vandrel
