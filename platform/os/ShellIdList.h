#pragma once

// Identifier lists of our shell name space, and the pieces built from them:
// views by item, lists of (list, object) pairs, the drag block of many lists.
//
// A list is a run of items, each starting with its own 16-bit little-endian
// size (counting the two size bytes), ended by a 16-bit zero. An IdList holds
// one list: an empty vector is no list at all ("nil"), the two zero bytes
// alone are the empty list, which names the name space's root ("Computer").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vandrel {

using IdList = std::vector<std::uint8_t>;

// Bytes including the terminator: 2 for the empty list, 0 for nil. A list
// whose items run past its bytes counts up to what it holds.
int IdListSize(const IdList& list);
inline bool IsNilIdList(const IdList& list) { return list.empty(); }
IdList EmptyIdList();
// A copy; nil gives a fresh empty list.
IdList CopyIdList(const IdList& list);
// The items of both, in this order, one terminator (nil counts as empty).
IdList ConcatIdLists(const IdList& first, const IdList& second);
// One item of the given payload as a one-item list.
IdList MakeIdListItem(const std::uint8_t* payload, std::size_t size);
// The payloads of a list's items in order (nothing for nil or a bad list).
std::vector<std::vector<std::uint8_t>> IdListPayloads(const IdList& list);

// Orders two absolute lists: both nil 0, one nil -1, both empty 0, one empty
// -1; otherwise item by item (the item comparison given, else plain bytes),
// the shorter list first. kIdListCompareFailed for a malformed list.
inline constexpr int kIdListCompareFailed = 0x7FFFFFFF;
using IdItemCompare = std::function<int(const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&)>;
int CompareAbsIdLists(const IdList& first, const IdList& second, const IdItemCompare& compareItems = {});

// A list taken from outside (drag data, a stored file): the list at the start
// of the block when every item size is at least 2, lies inside the block and
// a terminator follows; nothing otherwise.
std::optional<IdList> ReadIdList(const std::uint8_t* data, std::size_t size);

// A view of one list by item.
class TScIdListArray {
 public:
  explicit TScIdListArray(const IdList& list) : list_(list) {}
  int GetCount() const;
  // The first count - n items (n = 0 the whole list, n = count the empty
  // list); nil for n below 0 or above the count.
  IdList GetAncestor(int n) const;
  // The item at a zero-based index as a one-item list; nil out of range; a
  // list of no items gives the empty list for index 0.
  IdList GetItem(int index) const;
  IdList GetLast() const { return GetItem(GetCount() - 1); }

 private:
  const IdList& list_;
};

// A list of (identifier list, object) pairs, sorted or not.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

class EPidlListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TScPidlList {
 public:
  // The order of two lists: a folder's comparison when set, else bytes
  // (the first different byte decides, then the size).
  using Compare = std::function<int(const IdList&, const IdList&)>;

  int Add(const IdList& list) { return AddObject(list, nullptr); }
  int AddObject(const IdList& list, void* object);
  // Binary search of a sorted list; index where the list is or would go.
  bool Find(const IdList& list, int& index) const;
  int IndexOf(const IdList& list) const;
  void Delete(int index);
  void Clear() { pairs_.clear(); }
  void Sort();
  int Count() const { return static_cast<int>(pairs_.size()); }
  const IdList& GetIdList(int index) const { return pairs_.at(static_cast<std::size_t>(index)).first; }
  void* GetObject(int index) const { return pairs_.at(static_cast<std::size_t>(index)).second; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);

  Compare ShellFolder;
  TDuplicates Duplicates = TDuplicates::dupError;

 private:
  int CompareLists(const IdList& a, const IdList& b) const;
  std::vector<std::pair<IdList, void*>> pairs_;
  bool sorted_ = false;
};

// The drag block of several lists (one parent, items relative to it): a
// 32-bit count n, n + 1 32-bit offsets from the block start, the parent list,
// then the relative lists in order.
std::vector<std::uint8_t> BuildShellIdListArray(const IdList& parent, const std::vector<IdList>& items);
struct ShellIdListArray {
  IdList parent;
  std::vector<IdList> items;
};
// Reads a block from outside: nothing unless the count fits, every offset
// lies inside the block and each list there is well formed.
std::optional<ShellIdListArray> ReadShellIdListArray(const std::uint8_t* data, std::size_t size);

}  // namespace vandrel
