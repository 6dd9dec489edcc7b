// What the report preview window and the page-document viewer share: their
// toolbars show the same commands in the same words under each window's own
// object names (scripts drive them by name), and the page keys lead to the
// same pages in both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include "reports/RgPrinter.h"
#include "reportviewers/PreviewParts.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgXBrowser.h"
#include "tests/reportviewers/PreviewFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

// Opens a real preview on a three-line report and builds a viewer beside it, then looks up each
// button of the table in both windows. A caption or hint changed in one window only fails here, as
// both are held to the same row.
TEST(PreviewParts, BothToolbarsShowTheSameCommandsUnderTheirOwnNames) {
  MetafileDPI = 96;
  RegisterReportViewers();
  previewtest::LinesReport lines(3);
  lines.report.Preview();
  auto* preview = dynamic_cast<TRgStandardPreview*>(lines.report.PreviewPrinter()->PreviewForm());
  ASSERT_NE(preview, nullptr);
  TRgXStandardViewer viewer;
  // nullptr: the window has no such button.
  const struct {
    const char* inPreview;
    const char* inViewer;
    const char* caption;
    const char* hint;
    bool checkable;
  } buttons[] = {
      {"ZoomFit", "ZoomFit", "Fit", "Zoom to fit", true},
      {"ZoomToWidth", "ZoomToWidth", "Width", "Zoom to width", true},
      {"Zoom100", "Zoom100", "100%", "100% Size", true},
      {"SpeedButton1", nullptr, "Zoom", "Set Display Zoom", false},
      {"FirstPage", "FirstPage", "|<", "First page", false},
      {"PreviousPage", "PreviousPage", "<", "Previous page", false},
      {"nextPage", "nextpage", ">", "Next page", false},
      {"LastPage", "LastPage", ">|", "Last page", false},
      {"GotoPageButton", "GotoPageButton", "Go to", "Select a Page", false},
      {"FindButton", "FindButton", "Find", "Search for Text", false},
      {"copybutton", "copybutton", "Copy", "Copy page to clipboard", false},
      {"PrintSetup", "PrintSetup", "Setup", "Printer setup", false},
      {"Print", "Print", "Print", "Print", false},
      {"LoadReport", "LoadReport", "Load", "Load report", false},
      {"SaveReport", "SaveReport", "Save", "Save report", false},
      {"CancelButton", "cancelbutton", "Cancel", "Cancel the report", false},
      {"ExitButton", "ExitButton", "&Close", "Close Preview", false},
  };
  for (const auto& b : buttons) {
    // Runs the same checks on both windows, each with its own name from the row.
    for (auto [window, name] : {std::pair<QWidget*, const char*>{preview, b.inPreview}, {&viewer, b.inViewer}}) {
      if (!name) continue;
      SCOPED_TRACE(name);
      // The lookup is by exact object name, so the differing case of "nextPage" and "nextpage", or
      // "CancelButton" and "cancelbutton", matters.
      auto* button = window->findChild<QToolButton*>(QLatin1String(name));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), QLatin1String(b.caption));
      EXPECT_EQ(button->toolTip(), QLatin1String(b.hint));
      EXPECT_EQ(button->isCheckable(), b.checkable);
      // The checkable buttons are the three zoom modes, and only these may be exclusive; an
      // exclusive command button would join their group.
      EXPECT_EQ(button->autoExclusive(), b.checkable);
    }
  }
  // The three zoom buttons exclude each other.
  viewer.ZoomToWidth->click();
  // Checking the second zoom button must release the first without any code in the test doing so.
  viewer.ZoomFit->click();
  EXPECT_FALSE(viewer.ZoomToWidth->isChecked());
  preview->close();
  // No event loop runs inside the test, so a deletion that closing the window has deferred is
  // carried out here, before the viewers are unregistered and the report goes.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  UnregisterReportViewers();
}

// Control alone turns Page Up and Page Down into first and last page. The keypad flag does not
// count as a further modifier, but Shift or Alt beside Control brings back the single step.
TEST(PreviewParts, PageKeys) {
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    const char* ran;  // "" for a key that is no page key
  } keys[] = {
      {Qt::Key_PageUp, Qt::NoModifier, "previous"},
      {Qt::Key_PageUp, Qt::ControlModifier, "first"},
      {Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier, "previous"},
      {Qt::Key_PageUp, Qt::ControlModifier | Qt::KeypadModifier, "first"},
      {Qt::Key_PageDown, Qt::NoModifier, "next"},
      {Qt::Key_PageDown, Qt::ShiftModifier, "next"},
      {Qt::Key_PageDown, Qt::ControlModifier, "last"},
      {Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier, "next"},
      {Qt::Key_Home, Qt::ControlModifier, "first"},
      {Qt::Key_End, Qt::NoModifier, "last"},
      {Qt::Key_Up, Qt::NoModifier, ""},
      {Qt::Key_Escape, Qt::NoModifier, ""},
  };
  for (const auto& k : keys) {
    // The commands append to the string, so one that ran twice, or two that ran for one key, would
    // show as "nextnext" or "nextlast".
    std::string ran;
    const PageKeyCommands pages{[&] { ran += "first"; }, [&] { ran += "previous"; }, [&] { ran += "next"; },
                                [&] { ran += "last"; }};
    const QKeyEvent event(QEvent::KeyPress, k.key, k.mods);
    // The return value tells whether the key was a page key: Up and Escape must give false and run
    // nothing.
    EXPECT_EQ(RunPageKey(event, pages), *k.ran != '\0') << k.key;
    EXPECT_EQ(ran, k.ran) << k.key << " " << k.mods;
  }
}

}  // namespace
