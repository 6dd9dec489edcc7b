#pragma once

// TScCustomTreeView: the styled tree view's state (nodes, selection,
// expansion, colours and frame, node context menus, text lines), geometry
// and painting.

#include <QObject>
#include <Qt>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ScStateColors.h"
#include "platform/canvas/Canvas.h"
#include "platform/forms/Events.h"

namespace vandrel {

class TScCustomTreeView;

// A line too deep for the tree ("Invalid level (2) for item "B"").
class ETreeViewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One node: a text, its children, expanded or not. Owned by its parent (a
// root node by the tree view).
class TTreeNode {
 public:
  TTreeNode(TScCustomTreeView& owner, TTreeNode* parent, std::string text);
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  TTreeNode* Parent() const { return parent_; }
  int Level() const { return level_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
  // True when the node has children, or is marked as having some not read yet
  // (it shows an expand box; opening it asks the tree view's CanExpand).
  bool HasChildren() const { return !children_.empty() || hasChildrenMark_; }
  void SetHasChildren(bool value);
  // The position among its siblings.
  int Index() const { return static_cast<int>(index_); }
  // Drawn ghosted (a hidden item).
  bool Cut = false;
  bool Expanded() const { return expanded_; }
  // Through the tree view (AutoSelect selects the node).
  void Expand();
  void Collapse();
  bool Selected() const;
  // Depth-first successor, or nullptr.
  TTreeNode* GetNext() const;
  int ImageIndex = -1;
  int SelectedIndex = -1;
  void* Data = nullptr;

 private:
  friend class TScCustomTreeView;
  TScCustomTreeView& owner_;
  TTreeNode* parent_;
  int level_ = 0;
  size_t index_ = 0;  // the position among its siblings (nodes are only appended)
  std::string text_;
  bool expanded_ = false;
  bool hasChildrenMark_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

// A node's menu may be changed by OnNodeContextMenu (another menu, none, or
// another place); menu stands for the widget's menu object.
using NodeContextMenuEvent = std::function<void(QObject* sender, TTreeNode* node, Point& pos, QObject*& menu)>;

class TScCustomTreeView : public TScStateColoredControl {
 public:
  TScCustomTreeView();
  ~TScCustomTreeView() override;

  // ---- Nodes ----
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  // Deletes a node and its branch (OnDeletion first, for each node, deepest
  // first); a selection inside it moves to the node's parent, without OnChange.
  void DeleteNode(TTreeNode* node);
  void DeleteChildren(TTreeNode* node);
  // Orders a node's children (nullptr: the roots) by less.
  void SortChildren(TTreeNode* node, const std::function<bool(const TTreeNode*, const TTreeNode*)>& less);
  void Clear();
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* Root(int index) const { return roots_.at(static_cast<size_t>(index)).get(); }
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  int NodeCount() const;
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* node);
  void SelectNode(TTreeNode* node) { SetSelected(node); }
  virtual void Expand(TTreeNode* node);
  virtual void Collapse(TTreeNode* node);

  // ---- Properties ----
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool value);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  // The height a row gets (the system default for 0).
  int RowHeight() const { return itemHeight_ > 0 ? itemHeight_ : 16; }
  // Called once the window exists: an ItemHeight below 1 becomes 0.
  void UpdateItemHeight();
  const Pen& SelectionPen() const { return selectionPen_; }
  void SetSelectionPen(const Pen& pen);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool RightClickSelect() const { return rightClickSelect_; }
  void SetRightClickSelect(bool value) { rightClickSelect_ = value; }
  int Indent() const { return indent_; }
  QObject* PopupMenu = nullptr;
  // The node shown as the target of a drag over the tree (nullptr: none);
  // painted as a selection is.
  TTreeNode* DropTarget() const { return dropTarget_; }
  void SetDropTarget(TTreeNode* node);

  // ---- Text lines ----
  // One node per line; leading tabs and spaces give the level. A line more
  // than one level deeper than the one before raises ETreeViewError (the
  // nodes read before it stay).
  void LoadFromStrings(const std::vector<std::string>& lines);
  // Depth-first, a tab per level before each text.
  std::vector<std::string> SaveToStrings() const;

  // ---- Context menus ----
  // The right-clicked node while it is held, else the selection.
  TTreeNode* GetActiveNode() const;
  // A right click: at node, or on empty space (nullptr) for the selected node.
  void RightClick(TTreeNode* node, Point pos);
  // The right button's release: true when the control's own menu must not
  // open again (a node menu was already shown).
  bool RightButtonUp();
  // The context-menu request that follows (keyboard: the position is
  // unknown).
  void ContextMenuRequest(bool keyboard, Point pos);
  // The Applications key, or Shift+F10; true when consumed.
  bool KeyDown(int key, Qt::KeyboardModifiers shift);
  // The widget shows a menu at a client position.
  std::function<void(QObject* menu, Point pos)> ShowMenu;

  // ---- Geometry and painting ----
  // The nodes shown (expanded parents), top to bottom.
  std::vector<TTreeNode*> VisibleNodes() const;
  TTreeNode* NodeAt(int x, int y) const;
  // The text rectangle of a shown node, empty for a hidden one.
  Rect DisplayRect(const TTreeNode* node, const std::function<int(const std::string&)>& textWidth) const;
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  // The rows the view shows whole (at least one).
  int PageRows() const;
  // Scrolls so that a shown node's row is inside the control.
  void MakeVisible(const TTreeNode* node);
  int Height() const { return height_; }
  void SetHeight(int value) { height_ = value; }
  int Width() const { return width_; }
  void SetWidth(int value) { width_ = value; }
  // The room the widget's scroll bars take inside the frame: at the right
  // and at the foot. The rows are shown and clipped beside them.
  void SetScrollBarRoom(int right, int bottom);
  // How far the rows are scrolled to the left, in pixels.
  int LeftPixel() const { return leftPixel_; }
  void SetLeftPixel(int pixels);
  // The width the shown rows take from the frame's left edge (the widest
  // row's text end, the frame and a margin), for a text width.
  int ContentWidth(const std::function<int(const std::string&)>& textWidth) const;
  // Wheel scrolling by the system's lines.
  bool MouseWheel(bool down);
  void Paint(Canvas& canvas, int width, int height) const;

  // A picture left of each node's text (a shell tree's file icons): nullptr
  // for none; ImageWidth pixels are kept free for it when set.
  std::function<const Bitmap*(const TTreeNode* node)> NodeImage;
  int ImageWidth = 0;

  QObject* Sender = nullptr;
  NodeContextMenuEvent OnNodeContextMenu;
  NotifyEvent OnChange;
  // Called for every node that goes (a descendant may free its data here).
  std::function<void(TTreeNode* node)> OnDeletion;

 protected:
  // Asked before a node opens; false keeps it closed. A descendant reads the
  // node's children here.
  virtual bool CanExpand(TTreeNode*) { return true; }
  // The selection moved (fires OnChange); a descendant acts on it first.
  virtual void Change(TTreeNode* node);
  virtual void DoNodeContextMenu(TTreeNode* node, Point& pos, QObject*& menu);
  void ShowNodeContextMenu(TTreeNode* node, Point pos);
  void ShowKeyboardContextMenu();

 private:
  friend class TTreeNode;
  // Frees the nodes without recursion (a tree may be thousands of levels deep).
  void FreeNodes();

  std::vector<std::unique_ptr<TTreeNode>> roots_;
  TTreeNode* selected_ = nullptr;
  TTreeNode* rightClicked_ = nullptr;
  bool menuHandled_ = false;
  bool autoExpand_ = false;
  bool autoSelect_ = false;
  int itemHeight_ = 0;
  Pen selectionPen_{clBtnShadow, 1, PenStyle::Solid};
  bool hideSelection_ = true;
  bool rightClickSelect_ = false;
  int indent_ = 19;
  int topRow_ = 0;
  int leftPixel_ = 0;
  int barRight_ = 0;
  int barBottom_ = 0;
  TTreeNode* dropTarget_ = nullptr;
  int height_ = 100;
  int width_ = 100;
};

}  // namespace vandrel
