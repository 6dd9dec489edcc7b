#pragma once

// TRgOutline: the titled entries (level, page, area) a report may add while it
// runs, the tree a preview shows of them, and their saved form.

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"

class QIODevice;

namespace vandrel::reports {

// A node of the tree an outline fills; its meaning belongs to the tree.
using TRgTreeNode = const void*;

// The tree-view items an outline mirrors (a preview's tree, a test double).
class TRgOutlineTree {
 public:
  virtual ~TRgOutlineTree() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  // Appends a node as the last child of parent (none: a top-level node).
  virtual TRgTreeNode Add(TRgTreeNode parent, const QString& title) = 0;
};

class TRgOutline {
 public:
  static constexpr int kMaxTitle = 50;
  // One stored record: a count (i32), then this many bytes per node.
  static constexpr int kRecordSize = 80;

  struct TRgOutlineNode {
    QString Title;           // at most kMaxTitle characters
    std::int32_t Level = 0;  // 0 = top
    Rect Area;
    std::int32_t PageNumber = 0;
    TRgTreeNode TreeNode = nullptr;  // none when the tree had no place for it
    TRgTreeNode TreeParent = nullptr;
  };

  TRgOutline() = default;
  TRgOutline(const TRgOutline&) = delete;
  TRgOutline& operator=(const TRgOutline&) = delete;
  ~TRgOutline();

  void Clear();
  // Appends an entry (the title cut to 50 characters) and places it in the
  // tree when one is attached: below the last node of a lower level, or after
  // the last of its own level, whichever comes first from the end; nowhere
  // when neither exists.
  void AddNode(const QString& title, int level, const Rect& area, int pageNumber);
  // Attaches a tree (none detaches); attaching rebuilds it.
  void SetTreeNodes(TRgOutlineTree* tree);
  void UpdateTreeNodes();
  // Replaces the entries by those stored in the stream. Throws ERgReportError
  // on a count below 0 or beyond the bytes left, or a short record.
  void LoadFromStream(QIODevice& stream);
  void SaveToStream(QIODevice& stream) const;
  // The area and page of the entry shown as node; (0,0,0,0) and 0 for a node
  // of no entry.
  bool FindPosition(TRgTreeNode node, Rect& area, int& pageNumber) const;

  const std::vector<TRgOutlineNode>& Nodes() const { return nodes_; }

 private:
  void Place(TRgOutlineNode& node);

  std::vector<TRgOutlineNode> nodes_;
  TRgOutlineTree* tree_ = nullptr;
};

}  // namespace vandrel::reports
