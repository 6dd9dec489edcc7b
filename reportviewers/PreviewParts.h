#pragma once

// What the report preview window (TRgStandardPreview) and the page-document
// viewer (TRgXStandardViewer) share: the captions and hints of their toolbar
// commands, the side panel with the page thumbnails and the search results,
// the progress figure in the status bar and the page keys. Each window keeps
// its own object names, order and page source; only what is the same in both
// stands here.

#include <QColor>
#include <QTableWidget>
#include <functional>

#include "platform/forms/Events.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/StdControls.h"

class QGroupBox;
class QKeyEvent;
class QPainter;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace vandrel::reportviewers {

// The thumbnail grid: one column of pages drawn by the window.
class TResizeGrid : public QTableWidget {
 public:
  TResizeGrid(QWidget* parent, const QString& name);
  NotifyEvent OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The commands of a preview toolbar.
enum class PreviewCommand {
  ZoomFit,
  ZoomToWidth,
  Zoom100,
  ZoomMenu,
  FirstPage,
  PreviousPage,
  NextPage,
  LastPage,
  GotoPage,
  Find,
  Copy,
  PrintSetup,
  Print,
  Load,
  Save,
  Cancel,
  Close
};

// Lays the window out as a column without margins and puts its toolbar
// ("ToolBar1", into toolBar) at the top; the rest of the window goes below.
QVBoxLayout* AddPreviewToolBar(QWidget& window, QToolBar*& toolBar);

// Adds the button of command to bar under objectName, with the command's
// caption and hint; the three zoom buttons are checkable and exclude each
// other.
QToolButton* AddPreviewButton(QToolBar& bar, PreviewCommand command, const char* objectName);

// The side panel and the splitters it sits in.
struct PreviewSidePanel {
  QSplitter* outer;   // "Splitter1", vertical, in the window's layout
  QSplitter* inner;   // "Splitter2", horizontal: the tabs, then the page view
  PageControl* tabs;  // "Tabs"
  TabSheet* thumbs;   // "TabThumbs"
  TResizeGrid* thumbGrid;
  TabSheet* searchResult;  // "TabSearchResult"
  QGroupBox* searchBox;    // "GroupBox1"
  Label* searchText;       // "SearchTextLabel"
  ListBox* results;        // "SearchResultBox", disabled until a search
};

// Draws the page of a thumbnail row into its cell.
using ThumbCellPainter = std::function<void(int row, const QRect& cell, QPainter& painter)>;

// Adds the splitters to layout (stretched) and the side panel to the inner
// one; the window adds its page view to inner after it. The thumbnail cells
// are filled navy when selected and with cellColour otherwise, then drawn
// by drawCell.
PreviewSidePanel MakePreviewSidePanel(QWidget& window, QVBoxLayout& layout, const QColor& cellColour,
                                      ThumbCellPainter drawCell);

// The side panel in a window that names its parts as both preview windows
// do, with the window's ThumbGridDrawCell drawing the thumbnails.
template <class Window>
void AddPreviewSidePanel(Window& window, QVBoxLayout& layout, const QColor& cellColour) {
  const PreviewSidePanel p = MakePreviewSidePanel(
      window, layout, cellColour,
      [&window](int row, const QRect& cell, QPainter& painter) { window.ThumbGridDrawCell(row, cell, painter); });
  window.Splitter1 = p.outer;
  window.Splitter2 = p.inner;
  window.Tabs = p.tabs;
  window.TabThumbs = p.thumbs;
  window.ThumbGrid = p.thumbGrid;
  window.TabSearchResult = p.searchResult;
  window.GroupBox1 = p.searchBox;
  window.SearchTextLabel = p.searchText;
  window.SearchResultBox = p.results;
}

// Binds the side panel to the window's handlers: ResizeThumb when the grid
// changes size, ThumbGridSelectCell when a thumbnail becomes the current one,
// SearchResultBoxClick for a click in the result list.
template <class Window>
void BindPreviewSidePanel(Window& window) {
  window.ThumbGrid->OnResize = [&window](QObject*) { window.ResizeThumb(); };
  QObject::connect(window.ThumbGrid, &QTableWidget::currentCellChanged, window.ThumbGrid,
                   [&window](int row, int, int, int) { window.ThumbGridSelectCell(row); });
  window.SearchResultBox->OnClick = [&window](QObject*) { window.SearchResultBoxClick(); };
}

// A run's progress in the first panel of bar: shown when it has grown by five
// points since the last figure shown (lastShown), cleared at 0 and 100.
void ShowPreviewProgress(StatusBar& bar, int& lastShown, int percent);

// The page commands the page keys run.
struct PageKeyCommands {
  std::function<void()> first, previous, next, last;
};

// Runs the command of a page key: Page Up and Page Down one page (with Ctrl
// alone the first and the last), Home the first, End the last. False for
// any other key.
bool RunPageKey(const QKeyEvent& event, const PageKeyCommands& pages);

}  // namespace vandrel::reportviewers
