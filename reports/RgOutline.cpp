/*
 * Keeps a report's outline entries in the order they were added, mirrors them as nodes of an
 * attached tree, and saves and loads them as fixed-size little-endian records. An entry's place in
 * the tree depends on the entries before it, so adding places just the new one, while attaching a
 * tree or loading places them all again. Tree nodes are not saved; loading works them out from the
 * levels. The tree is held by plain pointer and must outlive its attachment.
 */
#include "reports/RgOutline.h"

#include <QIODevice>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/ScRegIniFile.h"
#include "platform/os/ByteOrder.h"
#include "reports/RgReportPrinter.h"

namespace vandrel::reports {

namespace {

// Offsets inside one stored record.
constexpr int kTitleAt = 0, kLevelAt = 52, kAreaAt = 56, kPageAt = 72;

void ReadExactly(QIODevice& stream, std::uint8_t* into, qint64 size, const char* what) {
  if (stream.read(reinterpret_cast<char*>(into), size) != size)
    throw ERgReportError(QStringLiteral("The outline ends inside its %1").arg(QLatin1StringView(what)));
}

}  // namespace

TRgOutline::~TRgOutline() { Clear(); }

// Empties the entries but leaves the nodes of an attached tree alone until the next
// UpdateTreeNodes.
void TRgOutline::Clear() { nodes_.clear(); }

void TRgOutline::AddNode(const QString& title, int level, const Rect& area, int pageNumber) {
  nodes_.push_back({title.left(kMaxTitle), level, area, pageNumber});
  if (tree_) Place(nodes_.back());
}

// The node must already be the last element of nodes_, because the search starts one step before
// the end. For levels 0, 1, 2, 1 the last entry passes the 2 and becomes a sibling of the first 1;
// for 0, 2, 1 it passes the 2 and goes below the 0.
void TRgOutline::Place(TRgOutlineNode& node) {
  node.TreeNode = nullptr;
  node.TreeParent = nullptr;
  // The earlier entries that have a tree node, from the last one back.
  bool emptyTree = true;
  for (auto it = nodes_.rbegin() + 1; it != nodes_.rend(); ++it) {
    // An entry without a node can be neither parent nor sibling, so it is passed over.
    if (!it->TreeNode) continue;
    emptyTree = false;
    if (it->Level < node.Level) {
      node.TreeParent = it->TreeNode;
      node.TreeNode = tree_->Add(node.TreeParent, node.Title);
      return;
    }
    if (it->Level == node.Level) {
      node.TreeParent = it->TreeParent;
      node.TreeNode = tree_->Add(node.TreeParent, node.Title);
      return;
    }
  }
  // The first entry becomes a top-level node whatever its level. After a lone 1, a 0 finds no
  // lower or equal level and stays without a node.
  if (emptyTree) node.TreeNode = tree_->Add(nullptr, node.Title);
}

void TRgOutline::SetTreeNodes(TRgOutlineTree* tree) {
  tree_ = tree;
  UpdateTreeNodes();
}

void TRgOutline::UpdateTreeNodes() {
  // Clearing the tree ends its old nodes, so no entry may keep one; with no tree attached they
  // stay unset.
  for (auto& node : nodes_) node.TreeNode = node.TreeParent = nullptr;
  if (!tree_) return;
  tree_->BeginUpdate();
  tree_->Clear();
  // Placing an entry looks at the entries before it only: place them into a
  // growing list.
  std::vector<TRgOutlineNode> all = std::move(nodes_);
  // A moved-from vector has unspecified content, so it is emptied explicitly before it grows
  // again.
  nodes_.clear();
  nodes_.reserve(all.size());
  for (auto& node : all) {
    nodes_.push_back(std::move(node));
    Place(nodes_.back());
  }
  tree_->EndUpdate();
}

void TRgOutline::LoadFromStream(QIODevice& stream) {
  Clear();
  std::uint8_t countBytes[4];
  ReadExactly(stream, countBytes, 4, "count");
  const std::int32_t count = LittleEndianI32(countBytes);
  const qint64 left = stream.bytesAvailable();
  // Checked before the reserve, so a damaged count cannot ask for huge memory, and in 64 bits,
  // since 30,000,000 records of 80 bytes already exceed a 32-bit integer.
  if (count < 0 || static_cast<qint64>(count) * kRecordSize > left)
    throw ERgReportError(
        QStringLiteral("The outline's count %1 does not fit the %2 bytes that follow it").arg(count).arg(left));
  TRgOutlineTree* tree = tree_;
  // With the tree set aside AddNode only stores; SetTreeNodes then places all entries within one
  // update.
  tree_ = nullptr;
  nodes_.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t record[kRecordSize];
    ReadExactly(stream, record, kRecordSize, "entries");
    // The length byte can say up to 255, but a title has 50 bytes at most, which end before the
    // level at 52.
    const int length = std::min<int>(record[kTitleAt], kMaxTitle);
    const std::uint8_t* titleBytes = record + kTitleAt + 1;
    const QString title = QString::fromStdString(AnsiToUtf8(std::string(titleBytes, titleBytes + length)));
    const Rect area{LittleEndianI32(record + kAreaAt), LittleEndianI32(record + kAreaAt + 4),
                    LittleEndianI32(record + kAreaAt + 8), LittleEndianI32(record + kAreaAt + 12)};
    AddNode(title, LittleEndianI32(record + kLevelAt), area, LittleEndianI32(record + kPageAt));
  }
  SetTreeNodes(tree);
}

void TRgOutline::SaveToStream(QIODevice& stream) const {
  // The vector starts zeroed, so the bytes after a short title and the last 4 of each record (76
  // to 79) are stored as 0.
  std::vector<std::uint8_t> out(4 + nodes_.size() * kRecordSize);
  PutLittleEndianI32(out.data(), static_cast<std::int32_t>(nodes_.size()));
  std::uint8_t* record = out.data() + 4;
  for (const auto& node : nodes_) {
    std::string title = Utf8ToAnsi(node.Title.toStdString());
    // Cut again because this limit counts converted bytes, whereas AddNode counted characters.
    title.resize(std::min<std::size_t>(title.size(), kMaxTitle));
    record[kTitleAt] = static_cast<std::uint8_t>(title.size());
    std::copy(title.begin(), title.end(), record + kTitleAt + 1);
    PutLittleEndianI32(record + kLevelAt, node.Level);
    PutLittleEndianI32(record + kAreaAt, node.Area.left);
    PutLittleEndianI32(record + kAreaAt + 4, node.Area.top);
    PutLittleEndianI32(record + kAreaAt + 8, node.Area.right);
    PutLittleEndianI32(record + kAreaAt + 12, node.Area.bottom);
    PutLittleEndianI32(record + kPageAt, node.PageNumber);
    record += kRecordSize;
  }
  if (stream.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) !=
      static_cast<qint64>(out.size()))
    throw ERgReportError(QStringLiteral("Cannot write the outline: %1").arg(stream.errorString()));
}

bool TRgOutline::FindPosition(TRgTreeNode node, Rect& area, int& pageNumber) const {
  for (const auto& entry : nodes_) {
    // Entries without a place hold a null TreeNode, so without the first test a null node would
    // match one of them.
    if (node && entry.TreeNode == node) {
      area = entry.Area;
      pageNumber = entry.PageNumber;
      return true;
    }
  }
  area = Rect{};
  pageNumber = 0;
  return false;
}

}  // namespace vandrel::reports
