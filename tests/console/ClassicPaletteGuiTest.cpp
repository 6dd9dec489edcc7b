// The program's windows in the classic colours: every window the program
// makes, each page of its page controls shown in turn, grabbed offscreen,
// holds no area of the desktop palette's grey and no white patch behind a
// check box or radio button; labels and buttons sit on their panels' face
// colour, and the lists highlight in the classic highlight.

#include "platform/canvas/ClassicPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console/MainForm.h"
#include "console/ManageDatabaseForm.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScCheckBox.h"
#include "controls/ScPageControlWidget.h"
#include "platform/canvas/SystemColors.h"
#include "platform/os/DialogSeam.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

constexpr QRgb kDesktopGrey = 0xFFEFEFEF;

QColor Classic(int index) {
  const Color c = SystemColorRGB(index);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Where the desktop's grey fills an area: the first pixel whose 3 x 3
// neighbourhood is all #EFEFEF, and how many there are. Smoothed text edges
// pass through every grey on their own; a background in the grey fills a block.
struct GreyFound {
  int count = 0;
  QPoint first;
};
GreyFound FindDesktopGrey(const QImage& image) {
  GreyFound found;
  const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
  auto grey = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (rgb.pixel(x + dx, y + dy) != kDesktopGrey) return false;
    return true;
  };
  for (int y = 1; y + 1 < rgb.height(); ++y)
    for (int x = 1; x + 1 < rgb.width(); ++x)
      if (grey(x, y) && found.count++ == 0) found.first = QPoint(x, y);
  return found;
}

// Where the window colour (white) fills a block of a check box or radio
// button outside its glyph: the button paints a patch of its own instead of
// showing on what it sits on. Edits, grids and the glyph's own white circle
// or box are white by right and not looked at.
struct WhitePatch {
  QString button;
  QPoint at;
};
// looked counts the buttons looked at.
std::optional<WhitePatch> FindWhitePatchBehindGlyphButtons(QWidget& window, const QImage& image, int& looked) {
  const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb white = QColor(Classic(syscolor::kWindow)).rgba();
  for (QWidget* child : window.findChildren<QWidget*>()) {
    auto* button = dynamic_cast<TScGlyphButtonWidget*>(child);
    if (!button || !button->isVisible() || button->window() != &window) continue;
    // A button on a white parent shows white by right.
    if (ColorToRGB(button->GlyphButton().ParentColor()) == ColorToRGB(clWindow)) continue;
    ++looked;
    const QPoint origin = button->mapTo(&window, QPoint(0, 0));
    const Rect g = button->GlyphButton().GetButtonRect();
    const QRect glyph = QRect(g.left - 1, g.top - 1, g.Width() + 2, g.Height() + 2).translated(origin);
    const QRect area = QRect(origin, button->size()).intersected(rgb.rect().adjusted(1, 1, -1, -1));
    auto whiteBlock = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (glyph.contains(x + dx, y + dy) || !area.contains(x + dx, y + dy) || rgb.pixel(x + dx, y + dy) != white)
            return false;
      return true;
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (whiteBlock(x, y)) return WhitePatch{button->objectName(), QPoint(x, y)};
  }
  return std::nullopt;
}

// Within a step of rounding: the style shades a selection by a unit or two.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

class ClassicPaletteTest : public test::WindowTest {
 protected:
  ClassicPaletteTest() : WindowTest("colours") {}

  // Grabs the window as it shows now; a grab with the grey fails the test,
  // naming the window, the page and the widget under the first grey pixel.
  void ExpectNoDesktopGrey(QWidget& window, const QString& view) {
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString((home_ / (view.toStdString() + ".png")).string()));
    if (const std::optional<WhitePatch> patch = FindWhitePatchBehindGlyphButtons(window, image, glyphButtons_))
      ADD_FAILURE() << view.toStdString() << ": a white patch behind " << patch->button.toStdString() << " at ("
                    << patch->at.x() << ", " << patch->at.y() << ")";
    const GreyFound grey = FindDesktopGrey(image);
    if (grey.count == 0) return;
    const QWidget* under = window.childAt(grey.first);
    ADD_FAILURE() << view.toStdString() << ": " << grey.count << " blocks of #EFEFEF, the first at (" << grey.first.x()
                  << ", " << grey.first.y() << ") in "
                  << (under ? under->metaObject()->className() + std::string(" ") + under->objectName().toStdString()
                            : std::string("the window itself"));
  }
  // Every page of every page control of the window in turn, or the window once.
  void ExpectNoDesktopGreyOnAnyPage(QWidget& window) {
    const QString name = window.objectName();
    // The styled controls declare no meta-object: found by their C++ type.
    std::vector<TScPageControlWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>())
      if (auto* control = dynamic_cast<TScPageControlWidget*>(child); control && control->window() == &window)
        controls.push_back(control);
    if (controls.empty()) ExpectNoDesktopGrey(window, name);
    for (TScPageControlWidget* control : controls) {
      const std::vector<TScTabSheetWidget*> pages = control->PageWidgets();
      for (std::size_t i = 0; i < pages.size(); ++i) {
        control->State().SetActivePage(&pages[i]->State());
        QApplication::processEvents();
        ExpectNoDesktopGrey(window, name + u'-' + control->objectName() + u'-' + QString::number(i));
      }
    }
  }

  int glyphButtons_ = 0;  // check boxes and radio buttons looked at
  dialogseam::ScopedAnswerer yes_{[](const dialogseam::BoxQuestion&) { return static_cast<int>(kModalYes); }};
};

TEST(ClassicPalette, EveryRoleComesFromTheClassicTable) {
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette, ClassicPalette()) << "the application's palette is the classic one";
  EXPECT_EQ(palette.color(QPalette::Window), Classic(syscolor::kBtnFace));
  EXPECT_EQ(palette.color(QPalette::Button), Classic(syscolor::kBtnFace));
  EXPECT_EQ(palette.color(QPalette::Base), Classic(syscolor::kWindow));
  EXPECT_EQ(palette.color(QPalette::Highlight), Classic(syscolor::kHighlight));
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight), Classic(syscolor::kHighlight));
  EXPECT_EQ(palette.color(QPalette::HighlightedText), Classic(syscolor::kHighlightText));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::WindowText), Classic(syscolor::kGrayText));
  EXPECT_EQ(palette.color(QPalette::ToolTipBase), Classic(syscolor::kInfoBk));
}

TEST_F(ClassicPaletteTest, NoWindowShowsTheDesktopsGrey) {
  TMainForm& form = OpenWindow();
  form.resize(1024, 700);
  form.show();
  // The small dialogs, owned by the main window as their users make them.
  auto* time = new TDialogPromptTimeForm(&form);
  auto* input = new TInputStringForm(&form);
  input->SetPrompt(QStringLiteral("Name of the view:"));
  auto* progress = new TProgressBarForm(&form);
  int windows = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(window) || window->objectName().isEmpty() || window->inherits("QTipLabel")) continue;
    SCOPED_TRACE(window->objectName().toStdString());
    const bool shown = window->isVisible();
    window->show();
    QApplication::processEvents();
    ExpectNoDesktopGreyOnAnyPage(*window);
    if (!shown) window->hide();
    ++windows;
  }
  EXPECT_GE(windows, 10) << "the main window, the windows made after it and the small dialogs";
  EXPECT_GE(glyphButtons_, 10) << "the radio groups' items and the check boxes";
  delete progress;
  delete input;
  delete time;
}

// The database list highlights its selection in the classic highlight.
TEST_F(ClassicPaletteTest, TheDatabaseListHighlightsInTheClassicColour) {
  OpenWindow();
  ASSERT_NE(ManageDatabaseForm, nullptr);
  QListWidget* list = ManageDatabaseForm->AvailableDatabasesListBox;
  ManageDatabaseForm->show();
  QApplication::processEvents();
  list->setCurrentRow(0);
  const QImage image = list->grab().toImage();
  const QRect item = list->visualItemRect(list->item(0));
  const QColor shown(image.pixel(item.right() - 2, item.center().y()));
  EXPECT_TRUE(Near(shown, Classic(syscolor::kHighlight))) << shown.name().toStdString();
  ManageDatabaseForm->hide();
}

}  // namespace
}  // namespace vandrel
