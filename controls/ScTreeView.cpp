/*
 * Keeps a tree of text nodes with its selection, expansion, scroll position and node menus, and
 * works out where each shown row lies and paints it. Nodes own their children, while parent links
 * and a stored sibling index let walks move on without recursion or searching. VisibleNodes
 * flattens the open part of the tree into rows, and hit testing, scrolling, arrow keys and
 * painting work from that list. Code that reorders or removes siblings must renumber index_, since
 * the walks and DeleteNode rely on it.
 */
#include "controls/ScTreeView.h"

#include <algorithm>

#include "controls/ScPainting.h"

namespace vandrel {

// ---- Nodes ----

TTreeNode::TTreeNode(TScCustomTreeView& owner, TTreeNode* parent, std::string text)
    : owner_(owner), parent_(parent), level_(parent ? parent->level_ + 1 : 0), text_(std::move(text)) {}

void TTreeNode::SetText(const std::string& text) {
  text_ = text;
  owner_.Invalidate();
}

void TTreeNode::SetHasChildren(bool value) {
  hasChildrenMark_ = value;
  owner_.Invalidate();
}

void TTreeNode::Expand() { owner_.Expand(this); }
void TTreeNode::Collapse() { owner_.Collapse(this); }
bool TTreeNode::Selected() const { return owner_.Selected() == this; }

// Goes down to the first child, else climbs until an ancestor has a next sibling. With roots A
// (children B, C) and D, the successor of C is D, reached through A. Closed branches are walked
// too.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* node = this; node; node = node->parent_) {
    const auto& siblings = node->parent_ ? node->parent_->children_ : owner_.roots_;
    if (node->index_ + 1 < siblings.size()) return siblings[node->index_ + 1].get();
  }
  return nullptr;
}

// ---- The tree view ----

TScCustomTreeView::TScCustomTreeView() = default;

TScCustomTreeView::~TScCustomTreeView() { FreeNodes(); }

void TScCustomTreeView::FreeNodes() {
  // Children are moved out to a flat list before their parents go.
  std::vector<std::unique_ptr<TTreeNode>> pending;
  pending.swap(roots_);
  while (!pending.empty()) {
    std::unique_ptr<TTreeNode> node = std::move(pending.back());
    pending.pop_back();
    // Each node dies childless. Left to the unique_ptrs, a parent's destructor would run its
    // child's inside itself, using more stack with each level.
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

// The new node goes last among its siblings, and its parent is not opened. The view owns it; the
// returned pointer holds until DeleteNode, DeleteChildren or Clear frees it.
TTreeNode* TScCustomTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  auto node = std::make_unique<TTreeNode>(*this, parent, text);
  TTreeNode* raw = node.get();
  auto& siblings = parent ? parent->children_ : roots_;
  raw->index_ = siblings.size();
  siblings.push_back(std::move(node));
  Invalidate();
  return raw;
}

void TScCustomTreeView::DeleteChildren(TTreeNode* node) {
  if (!node) return;
  while (!node->children_.empty()) DeleteNode(node->children_.back().get());
}

void TScCustomTreeView::DeleteNode(TTreeNode* node) {
  if (!node) return;
  // The branch's nodes, deepest last, without recursion.
  std::vector<TTreeNode*> branch{node};
  // The vector grows while it is walked, hence the index instead of an iterator. For A with
  // children B and C, and D under B, it becomes A, B, C, D, and the reverse loop visits D, C, B,
  // A.
  for (size_t i = 0; i < branch.size(); ++i)
    for (auto& child : branch[i]->children_) branch.push_back(child.get());
  // The branch is still whole while OnDeletion runs, so a handler can read the node's text and
  // parent. The view's own pointers are moved off each node first.
  for (auto it = branch.rbegin(); it != branch.rend(); ++it) {
    if (*it == selected_) selected_ = node->parent_;
    if (*it == rightClicked_) rightClicked_ = nullptr;
    if (*it == dropTarget_) dropTarget_ = nullptr;
    if (OnDeletion) OnDeletion(*it);
  }
  auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
  const size_t at = node->index_;
  std::unique_ptr<TTreeNode> owned = std::move(siblings[at]);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
  for (size_t i = at; i < siblings.size(); ++i) siblings[i]->index_ = i;
  // Free the branch without recursion.
  std::vector<std::unique_ptr<TTreeNode>> pending;
  pending.push_back(std::move(owned));
  while (!pending.empty()) {
    std::unique_ptr<TTreeNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& child : n->children_) pending.push_back(std::move(child));
    n->children_.clear();
  }
  SetTopRow(topRow_);
  Invalidate();
}

void TScCustomTreeView::SortChildren(TTreeNode* node,
                                     const std::function<bool(const TTreeNode*, const TTreeNode*)>& less) {
  auto& siblings = node ? node->children_ : roots_;
  std::stable_sort(
      siblings.begin(), siblings.end(),
      [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) { return less(a.get(), b.get()); });
  for (size_t i = 0; i < siblings.size(); ++i) siblings[i]->index_ = i;
  Invalidate();
}

// OnDeletion sees parents before children here, unlike in DeleteNode. It must not delete nodes
// itself, since the walk goes on from the node it was given.
void TScCustomTreeView::Clear() {
  if (OnDeletion)
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) OnDeletion(node);
  selected_ = nullptr;
  rightClicked_ = nullptr;
  dropTarget_ = nullptr;
  FreeNodes();
  topRow_ = 0;
  Invalidate();
}

int TScCustomTreeView::NodeCount() const {
  int n = 0;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++n;
  return n;
}

// Passing nullptr clears the selection and still reports a change; passing the selected node again
// does nothing. The parents are opened by writing expanded_ directly, so CanExpand is not asked
// for them.
void TScCustomTreeView::SetSelected(TTreeNode* node) {
  if (selected_ == node) return;
  selected_ = node;
  // A selected node is shown: its parents open.
  for (TTreeNode* p = node ? node->parent_ : nullptr; p; p = p->parent_) p->expanded_ = true;
  Invalidate();
  Change(node);
}

void TScCustomTreeView::Change(TTreeNode*) { Fire(OnChange, Sender); }

void TScCustomTreeView::Expand(TTreeNode* node) {
  if (!node) return;
  if (!node->expanded_ && !CanExpand(node)) return;
  node->expanded_ = true;
  if (autoSelect_) SetSelected(node);
  Invalidate();
}

// With AutoSelect the node is selected through SetSelected, so OnChange may fire. Otherwise a
// selection further down is moved by plain assignment, without OnChange.
void TScCustomTreeView::Collapse(TTreeNode* node) {
  if (!node) return;
  if (autoSelect_) SetSelected(node);
  node->expanded_ = false;
  // A selection inside the closed branch moves to the node itself.
  for (TTreeNode* p = selected_ ? selected_->parent_ : nullptr; p; p = p->parent_)
    if (p == node) {
      selected_ = node;
      break;
    }
  Invalidate();
}

void TScCustomTreeView::SetAutoExpand(bool value) {
  autoExpand_ = value;
  if (autoExpand_) autoSelect_ = false;
}

void TScCustomTreeView::SetAutoSelect(bool value) {
  if (!StoreChanged(autoSelect_, value)) return;
  if (value) autoExpand_ = false;
}

void TScCustomTreeView::SetItemHeight(int value) {
  if (StoreChanged(itemHeight_, value)) UpdateItemHeight();
}

// Before there is a host, a value below 1 stays as given: after SetItemHeight(-3), ItemHeight()
// returns -3 while RowHeight() already gives 16. The call made once the host is set turns it into
// 0.
void TScCustomTreeView::UpdateItemHeight() {
  if (!Host()) return;  // applied when the window exists
  if (itemHeight_ < 1) itemHeight_ = 0;
  Invalidate();
}

void TScCustomTreeView::SetSelectionPen(const Pen& pen) {
  selectionPen_ = pen;
  Invalidate();
}

void TScCustomTreeView::SetHideSelection(bool value) {
  if (StoreChanged(hideSelection_, value)) Invalidate();
}

// ---- Text lines ----

void TScCustomTreeView::LoadFromStrings(const std::vector<std::string>& lines) {
  Clear();
  // The destructor repaints on every way out, the throw included.
  struct Repaint {
    TScCustomTreeView& view;
    ~Repaint() { view.Invalidate(); }
  } repaint{*this};
  TTreeNode* previous = nullptr;
  for (const std::string& line : lines) {
    size_t n = 0;
    while (n < line.size() && (line[n] == '\t' || line[n] == ' ')) ++n;
    const int level = static_cast<int>(std::min<size_t>(n, 1000000));
    const std::string text = line.substr(n);
    // The first line becomes a root however far it is indented, and the next line is measured
    // against level 0.
    if (!previous) {
      previous = AddChild(nullptr, text);
      continue;
    }
    const int previousLevel = previous->Level();
    if (level == previousLevel) {
      previous = AddChild(previous->parent_, text);
    } else if (level == previousLevel + 1) {
      previous = AddChild(previous, text);
    } else if (level > previousLevel + 1) {
      throw ETreeViewError("Invalid level (" + std::to_string(level) + ") for item \"" + text + "\"");
    } else {
      // Climbs to the last node added at this level and adds beside it. After levels 0, 1, 2, a
      // line at level 1 starts at the level 1 parent, stops there, and goes under the level 0
      // node.
      TTreeNode* ancestor = previous->parent_;
      while (ancestor && ancestor->Level() > level) ancestor = ancestor->parent_;
      previous = AddChild(ancestor ? ancestor->parent_ : nullptr, text);
    }
  }
}

std::vector<std::string> TScCustomTreeView::SaveToStrings() const {
  std::vector<std::string> lines;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
    lines.push_back(std::string(static_cast<size_t>(node->Level()), '\t') + node->Text());
  return lines;
}

// ---- Context menus ----

TTreeNode* TScCustomTreeView::GetActiveNode() const {
  if (rightClickSelect_ && rightClicked_) return rightClicked_;
  return selected_;
}

void TScCustomTreeView::DoNodeContextMenu(TTreeNode* node, Point& pos, QObject*& menu) {
  if (OnNodeContextMenu) GuardedCall(Sender, [&] { OnNodeContextMenu(Sender, node, pos, menu); });
}

// The handler may change both menu and position before the menu is shown. With neither a clicked
// nor a selected node nothing happens, and menuHandled_ stays as it was.
void TScCustomTreeView::RightClick(TTreeNode* node, Point pos) {
  rightClicked_ = node ? node : selected_;
  if (rightClicked_) {
    QObject* menu = PopupMenu;
    DoNodeContextMenu(rightClicked_, pos, menu);
    if (menu && ShowMenu) ShowMenu(menu, pos);
    rightClicked_ = nullptr;
    // Set even if the handler chose no menu. RightButtonUp and ContextMenuRequest each clear the
    // flag, so it covers only the first of them to arrive.
    menuHandled_ = true;
  }
}

bool TScCustomTreeView::RightButtonUp() {
  if (!menuHandled_) return false;
  menuHandled_ = false;
  return PopupMenu != nullptr;
}

void TScCustomTreeView::ContextMenuRequest(bool keyboard, Point pos) {
  if (menuHandled_) {
    menuHandled_ = false;
    return;
  }
  // With an active node nothing opens here; its menu comes from RightClick or KeyDown. Past this
  // line the keyboard branch finds no node and shows PopupMenu at 0, 0.
  if (GetActiveNode()) return;
  if (keyboard)
    ShowKeyboardContextMenu();
  else
    ShowNodeContextMenu(nullptr, pos);
}

void TScCustomTreeView::ShowNodeContextMenu(TTreeNode* node, Point pos) {
  QObject* menu = PopupMenu;
  DoNodeContextMenu(node, pos, menu);
  if (menu != PopupMenu) menuHandled_ = true;
  if (menu && ShowMenu) ShowMenu(menu, pos);
}

void TScCustomTreeView::ShowKeyboardContextMenu() {
  if (TTreeNode* node = GetActiveNode()) {
    // No canvas is at hand, so the text width is estimated at 6 pixels a byte. For a root "File"
    // in the first row, without images, the rectangle runs from 21 to 49 and 2 to 18, and the menu
    // position is 35, 10.
    const Rect r = DisplayRect(node, [](const std::string& text) { return 6 * static_cast<int>(text.size()); });
    ShowNodeContextMenu(node, Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return;
  }
  if (PopupMenu && ShowMenu) ShowMenu(PopupMenu, Point{0, 0});
}

bool TScCustomTreeView::KeyDown(int key, Qt::KeyboardModifiers shift) {
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    ShowKeyboardContextMenu();
    return true;
  }
  const std::vector<TTreeNode*> shown = VisibleNodes();
  const auto at = std::find(shown.begin(), shown.end(), selected_);
  // With nothing selected row is -1: Down then picks row 0, and Up does nothing.
  const int row = at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
  switch (key) {
    case Qt::Key_Up:
      if (row > 0) SetSelected(shown[static_cast<size_t>(row - 1)]);
      return true;
    case Qt::Key_Down:
      if (row + 1 < static_cast<int>(shown.size())) SetSelected(shown[static_cast<size_t>(row + 1)]);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Plus:
      if (selected_ && selected_->HasChildren()) Expand(selected_);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Minus:
      if (selected_ && selected_->expanded_)
        Collapse(selected_);
      else if (selected_ && selected_->parent_)
        SetSelected(selected_->parent_);
      return true;
    default: return false;
  }
}

// ---- Geometry and painting ----

std::vector<TTreeNode*> TScCustomTreeView::VisibleNodes() const {
  std::vector<TTreeNode*> shown;
  // Depth-first without recursion; a closed node's branch is skipped.
  for (TTreeNode* node = GetFirstNode(); node;) {
    shown.push_back(node);
    if (node->expanded_ && !node->children_.empty()) {
      node = node->children_.front().get();
      continue;
    }
    TTreeNode* next = nullptr;
    for (const TTreeNode* n = node; n && !next; n = n->parent_) {
      const auto& siblings = n->parent_ ? n->parent_->children_ : roots_;
      if (n->index_ + 1 < siblings.size()) next = siblings[n->index_ + 1].get();
    }
    node = next;
  }
  return shown;
}

// x plays no part: the whole width of a row hits its node. With topRow_ 3 and rows of 16, y 40
// gives 3 + 38 / 16 = 5.
TTreeNode* TScCustomTreeView::NodeAt(int, int y) const {
  const std::vector<TTreeNode*> shown = VisibleNodes();
  const int row = topRow_ + (y - 2) / RowHeight();
  // The test on y is needed because division rounds toward zero: y 1 would otherwise hit the top
  // row.
  return y >= 2 && row >= 0 && row < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(row)] : nullptr;
}

Rect TScCustomTreeView::DisplayRect(const TTreeNode* node,
                                    const std::function<int(const std::string&)>& textWidth) const {
  const std::vector<TTreeNode*> shown = VisibleNodes();
  const auto at = std::find(shown.begin(), shown.end(), node);
  if (at == shown.end()) return Rect{};
  const int row = static_cast<int>(at - shown.begin()) - topRow_;
  // Must agree with the text rectangle in Paint. At level 1, unscrolled, with an indent of 19 and
  // 16-pixel images, it is 2 + 38 + 18 = 58.
  const int left = 2 - leftPixel_ + indent_ * (node->Level() + 1) + (NodeImage ? ImageWidth + 2 : 0);
  const int top = 2 + row * RowHeight();
  return Rect{left, top, left + textWidth(node->Text()) + 4, top + RowHeight()};
}

void TScCustomTreeView::SetDropTarget(TTreeNode* node) {
  if (StoreChanged(dropTarget_, node)) Invalidate();
}

// The 4 is the frame, 2 pixels at top and foot. A height of 100 with rows of 16 gives 96 / 16 = 6,
// and a row only partly shown is not counted.
int TScCustomTreeView::PageRows() const { return std::max(1, (height_ - 4 - barBottom_) / RowHeight()); }

// Apart from the reset in Clear, topRow_ changes only here, so it is never negative when Paint
// casts it to size_t. With 20 rows and 6 to a page the largest value is 14; if all rows fit it is
// 0.
void TScCustomTreeView::SetTopRow(int row) {
  const int rows = static_cast<int>(VisibleNodes().size());
  row = std::clamp(row, 0, std::max(0, rows - PageRows()));
  if (StoreChanged(topRow_, row)) Invalidate();
}

void TScCustomTreeView::SetScrollBarRoom(int right, int bottom) {
  bool changed = StoreChanged(barRight_, std::max(0, right));
  // StoreChanged stands on the left of the or; otherwise a changed right bar would leave the
  // bottom one unstored.
  changed = StoreChanged(barBottom_, std::max(0, bottom)) || changed;
  // The rows that fit change with the room: the last row stays at the foot.
  SetTopRow(topRow_);
  if (changed) Invalidate();
}

void TScCustomTreeView::SetLeftPixel(int pixels) {
  if (StoreChanged(leftPixel_, std::max(0, pixels))) Invalidate();
}

// One root with text 30 wide and no image gives 19 + 30 + 4 = 53, plus 6, so 59. An empty tree
// gives 6.
int TScCustomTreeView::ContentWidth(const std::function<int(const std::string&)>& textWidth) const {
  const int image = NodeImage ? ImageWidth + 2 : 0;
  int widest = 0;
  for (const TTreeNode* node : VisibleNodes())
    widest = std::max(widest, indent_ * (node->Level() + 1) + image + textWidth(node->Text()) + 4);
  // The frame on both sides, and a margin after the text.
  return widest + 2 + 2 + 2;
}

// Scrolls as little as possible: with 6 rows to a page and row 0 on top, row 8 leads to
// SetTopRow(3), which puts it last. A node in a closed branch is left alone.
void TScCustomTreeView::MakeVisible(const TTreeNode* node) {
  const std::vector<TTreeNode*> shown = VisibleNodes();
  const auto at = std::find(shown.begin(), shown.end(), node);
  if (at == shown.end()) return;
  const int row = static_cast<int>(at - shown.begin());
  const int page = PageRows();
  if (row < topRow_)
    SetTopRow(row);
  else if (row >= topRow_ + page)
    SetTopRow(row - page + 1);
}

bool TScCustomTreeView::MouseWheel(bool down) {
  SetTopRow(topRow_ + (down ? kScWheelScrollLines : -kScWheelScrollLines));
  return true;
}

void TScCustomTreeView::Paint(Canvas& canvas, int width, int height) const {
  const Rect client{0, 0, width, height};
  canvas.SetBrush(Brush{Color()});
  canvas.FillRect(client);
  canvas.Save();
  // Keeps rows out of the frame and the scroll bar strips.
  canvas.IntersectClipRect(Rect{2, 2, width - 2 - barRight_, height - 2 - barBottom_});
  canvas.SetBkMode(BkMode::Transparent);
  const std::vector<TTreeNode*> shown = VisibleNodes();
  const int h = RowHeight();
  for (size_t i = static_cast<size_t>(topRow_); i < shown.size(); ++i) {
    const TTreeNode* node = shown[i];
    const int top = 2 + static_cast<int>(i - static_cast<size_t>(topRow_)) * h;
    if (top > height) break;
    const int x = 2 - leftPixel_ + indent_ * node->Level();
    if (node->HasChildren()) {
      // The expand box with its plus or minus.
      const Rect box{x + 5, top + h / 2 - 4, x + 14, top + h / 2 + 5};
      canvas.SetPen(Pen{clBtnShadow});
      canvas.SetBrush(Brush{clWindow});
      canvas.Rectangle(box);
      canvas.SetPen(Pen{clBlack});
      canvas.MoveTo(box.left + 2, top + h / 2);
      canvas.LineTo(box.right - 2, top + h / 2);
      if (!node->expanded_) {
        canvas.MoveTo(box.left + 4, box.top + 2);
        canvas.LineTo(box.left + 4, box.bottom - 2);
      }
    }
    const int image = NodeImage ? ImageWidth + 2 : 0;
    if (NodeImage)
      if (const Bitmap* picture = NodeImage(node))
        canvas.StretchDraw(Rect{x + indent_, top + (h - ImageWidth) / 2, x + indent_ + ImageWidth,
                                top + (h - ImageWidth) / 2 + ImageWidth},
                           *picture);
    const Rect text{x + indent_ + image, top, x + indent_ + image + canvas.TextWidth(node->Text()) + 4, top + h};
    Font font = canvas.GetFont();
    const bool selected = node == selected_;
    const bool dropping = node == dropTarget_;
    const bool highlight = dropping || (selected && (Focused() || !hideSelection_));
    // Grey for a disabled control or a Cut node wins over the highlight colour. An unfocused
    // selection sits on clBtnFace and so keeps black text.
    font.color = !Enabled() || node->Cut                ? clBtnShadow
                 : highlight && (Focused() || dropping) ? syscolor::Value(syscolor::kHighlightText)
                                                        : clBlack;
    canvas.SetFont(font);
    if (highlight) {
      canvas.SetBrush(Brush{Focused() || dropping ? clHighlight : clBtnFace});
      canvas.FillRect(text);
    }
    canvas.TextOut(text.left + 2, top + (h - canvas.TextHeight("Yy")) / 2, node->Text());
    // The selected node outlined while the control is unfocused.
    if (selected && !Focused() && !hideSelection_) {
      canvas.SetPen(selectionPen_);
      // The clear brush keeps the outline from covering the text just drawn.
      canvas.SetBrush(Brush{clWindow, BrushStyle::Clear});
      canvas.Rectangle(text);
    }
  }
  // Lifts the clip, which would otherwise cut off the frame.
  canvas.Restore();
  if (CustomFrame())
    DrawControlFrame(canvas, width, height, CurrentFrameStyle(), Color(), CurrentFrameColor(), Frame().FrameSides,
                     false);
  else
    PaintCtl3DBorder(canvas, client, true);
}

}  // namespace vandrel
