/*
 * Builds the pieces of a preview window that do not depend on its page source: the toolbar and its
 * buttons, the thumbnail and search tabs, the progress figure and the page keys. The window first
 * gets its column layout from AddPreviewToolBar, then hands it to MakePreviewSidePanel, which
 * fills the space below the toolbar. What differs between windows comes in as callbacks: a painter
 * for the thumbnail cells and the page commands. No state is kept here between calls; the widgets
 * belong to their Qt parents and the last progress figure to the caller.
 */
#include "reportviewers/PreviewParts.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::reportviewers {

namespace {

// Fills each thumbnail cell and has the window draw its page into it.
class ThumbCellDelegate : public QStyledItemDelegate {
 public:
  ThumbCellDelegate(const QColor& cellColour, ThumbCellPainter drawCell, QObject* parent)
      : QStyledItemDelegate(parent), cellColour_(cellColour), drawCell_(std::move(drawCell)) {}
  // The base paint is not called, so item text, focus frame and style highlight stay out of the
  // cell. The fill must come first, since drawCell paints over it; whatever the page leaves free
  // shows the fill and so marks the selected row.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->fillRect(option.rect, option.state & QStyle::State_Selected ? QColor(0, 0, 128) : cellColour_);
    drawCell_(index.row(), option.rect, *painter);
  }

 private:
  QColor cellColour_;
  // Holds a reference to the window when it comes from AddPreviewSidePanel, so it must not run
  // once the window is gone.
  ThumbCellPainter drawCell_;
};

struct CommandText {
  const char* caption;
  const char* hint;
};

// The switch has no default, so a compiler that checks switches can report a command added without
// its text. The empty pair below serves values outside the enumeration.
CommandText TextOf(PreviewCommand command) {
  switch (command) {
    case PreviewCommand::ZoomFit: return {"Fit", "Zoom to fit"};
    case PreviewCommand::ZoomToWidth: return {"Width", "Zoom to width"};
    case PreviewCommand::Zoom100: return {"100%", "100% Size"};
    case PreviewCommand::ZoomMenu: return {"Zoom", "Set Display Zoom"};
    case PreviewCommand::FirstPage: return {"|<", "First page"};
    case PreviewCommand::PreviousPage: return {"<", "Previous page"};
    case PreviewCommand::NextPage: return {">", "Next page"};
    case PreviewCommand::LastPage: return {">|", "Last page"};
    case PreviewCommand::GotoPage: return {"Go to", "Select a Page"};
    case PreviewCommand::Find: return {"Find", "Search for Text"};
    case PreviewCommand::Copy: return {"Copy", "Copy page to clipboard"};
    case PreviewCommand::PrintSetup: return {"Setup", "Printer setup"};
    case PreviewCommand::Print: return {"Print", "Print"};
    case PreviewCommand::Load: return {"Load", "Load report"};
    case PreviewCommand::Save: return {"Save", "Save report"};
    case PreviewCommand::Cancel: return {"Cancel", "Cancel the report"};
    case PreviewCommand::Close: return {"&Close", "Close Preview"};
  }
  return {"", ""};
}

}  // namespace

TResizeGrid::TResizeGrid(QWidget* parent, const QString& name) : QTableWidget(parent) { setObjectName(name); }

void TResizeGrid::resizeEvent(QResizeEvent* event) {
  // The base class lays out the viewport first, so the handler measures the new size and not the
  // old one.
  QTableWidget::resizeEvent(event);
  Fire(OnResize, this);
}

QVBoxLayout* AddPreviewToolBar(QWidget& window, QToolBar*& toolBar) {
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBar = new QToolBar(&window);
  toolBar->setObjectName(QStringLiteral("ToolBar1"));
  layout->addWidget(toolBar);
  return layout;
}

QToolButton* AddPreviewButton(QToolBar& bar, PreviewCommand command, const char* objectName) {
  const CommandText text = TextOf(command);
  const bool zoom = command == PreviewCommand::ZoomFit || command == PreviewCommand::ZoomToWidth ||
                    command == PreviewCommand::Zoom100;
  auto* b = new QToolButton(&bar);
  b->setObjectName(QLatin1String(objectName));
  b->setText(QString::fromLatin1(text.caption));
  b->setToolTip(QString::fromLatin1(text.hint));
  b->setCheckable(zoom);
  // Auto-exclusive buttons are grouped by their common parent, the bar: checking Width unchecks
  // Fit.
  b->setAutoExclusive(zoom);
  bar.addWidget(b);
  return b;
}

PreviewSidePanel MakePreviewSidePanel(QWidget& window, QVBoxLayout& layout, const QColor& cellColour,
                                      ThumbCellPainter drawCell) {
  PreviewSidePanel p{};
  p.outer = new QSplitter(Qt::Vertical, &window);
  p.outer->setObjectName(QStringLiteral("Splitter1"));
  layout.addWidget(p.outer, 1);
  // A widget made with a splitter as its parent becomes the next pane, so the order of creation is
  // the order on screen.
  p.inner = new QSplitter(Qt::Horizontal, p.outer);
  p.inner->setObjectName(QStringLiteral("Splitter2"));
  p.tabs = new PageControl(p.inner, QStringLiteral("Tabs"));
  p.thumbs = new TabSheet(p.tabs, QStringLiteral("TabThumbs"), QStringLiteral("ThumbNails"));
  auto* thumbLayout = new QVBoxLayout(p.thumbs);
  thumbLayout->setContentsMargins(0, 0, 0, 0);
  TResizeGrid* grid = p.thumbGrid = new TResizeGrid(p.thumbs, QStringLiteral("ThumbGrid"));
  grid->setColumnCount(1);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always there keeps the viewport width the same however many rows are added.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setShowGrid(false);
  // A view does not own its delegate; the grid is made its parent so that it is deleted with the
  // grid.
  grid->setItemDelegate(new ThumbCellDelegate(cellColour, std::move(drawCell), grid));
  // Hidden headers still set the cell size: 90 by 90 pixels until the window changes it.
  grid->horizontalHeader()->setDefaultSectionSize(90);
  grid->verticalHeader()->setDefaultSectionSize(90);
  thumbLayout->addWidget(grid);
  p.searchResult = new TabSheet(p.tabs, QStringLiteral("TabSearchResult"), QStringLiteral("Search Results"));
  auto* searchLayout = new QVBoxLayout(p.searchResult);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  p.searchBox = new QGroupBox(QStringLiteral("Search Text"), p.searchResult);
  p.searchBox->setObjectName(QStringLiteral("GroupBox1"));
  auto* groupLayout = new QVBoxLayout(p.searchBox);
  p.searchText = new Label(p.searchBox, QStringLiteral("SearchTextLabel"));
  groupLayout->addWidget(p.searchText);
  searchLayout->addWidget(p.searchBox);
  p.results = new ListBox(p.searchResult, QStringLiteral("SearchResultBox"));
  p.results->setEnabled(false);
  searchLayout->addWidget(p.results, 1);
  return p;
}

// With lastShown at 10, 14 changes nothing, while 15 writes "15%" and becomes the new lastShown.
// lastShown is never lowered here, so the caller has to put it back before another run.
void ShowPreviewProgress(StatusBar& bar, int& lastShown, int percent) {
  if (percent >= lastShown + 5) {
    bar.SetPanelText(0, QStringLiteral("%1%").arg(percent));
    lastShown = percent;
  }
  if (percent == 0 || percent == 100) bar.SetPanelText(0, QString());
}

bool RunPageKey(const QKeyEvent& event, const PageKeyCommands& pages) {
  // Other modifier bits, such as the keypad's, are masked out, so Ctrl with Page Up on the keypad
  // still counts as Ctrl alone. Ctrl with Shift does not, and moves by one page.
  const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrlOnly = mods == Qt::ControlModifier;
  switch (event.key()) {
    case Qt::Key_PageUp: ctrlOnly ? pages.first() : pages.previous(); return true;
    case Qt::Key_PageDown: ctrlOnly ? pages.last() : pages.next(); return true;
    case Qt::Key_Home: pages.first(); return true;
    case Qt::Key_End: pages.last(); return true;
    default: return false;
  }
}

}  // namespace vandrel::reportviewers
