/*
 * Walks, cuts, joins, compares and checks lists of size-prefixed items, and packs several of them
 * into one block addressed by offsets. ItemOffsets is the strict walk behind the work by item,
 * where a list it refuses gives nothing, zero or a failure code; IdListSize is the lenient one
 * behind copying and joining. TScPidlList keeps its pairs in a vector whose order must match
 * CompareLists while it is sorted, since Find halves the range.
 */
#include "platform/os/ShellIdList.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/os/ByteOrder.h"

namespace vandrel {

namespace {

// The byte offsets of a list's items; false when an item runs past the list
// or no terminator follows.
bool ItemOffsets(const IdList& list, std::vector<std::size_t>* offsets) {
  // Each step jumps by the item's own size, which counts its two size bytes. For the bytes 3 0 65
  // 0 0 the offset 0 is noted, then the size at 3 is zero and the walk ends well. On false the
  // offsets found so far stay in the vector, so callers must not use them.
  std::size_t at = 0;
  while (at + 2 <= list.size()) {
    const int size = LittleEndianU16(list.data() + at);
    if (size == 0) return true;
    if (size < 2 || at + static_cast<std::size_t>(size) > list.size()) return false;
    if (offsets) offsets->push_back(at);
    at += static_cast<std::size_t>(size);
  }
  return false;
}

}  // namespace

int IdListSize(const IdList& list) {
  if (list.empty()) return 0;
  std::size_t at = 0;
  while (at + 2 <= list.size()) {
    const int size = LittleEndianU16(list.data() + at);
    if (size == 0) return static_cast<int>(at + 2);
    if (size < 2) break;
    at += static_cast<std::size_t>(size);
  }
  // The walk does not check each item against the end, so a cut list such as 9 0 65 moves to 9 and
  // is then held to its 3 bytes.
  return static_cast<int>(std::min(at, list.size()));
}

IdList EmptyIdList() { return IdList{0, 0}; }

IdList CopyIdList(const IdList& list) {
  const int size = IdListSize(list);
  if (size < 2) return EmptyIdList();
  IdList copy(list.begin(), list.begin() + (size - 2));
  copy.push_back(0);
  copy.push_back(0);
  return copy;
}

IdList ConcatIdLists(const IdList& first, const IdList& second) {
  // Nil has size 0 and the empty list 2, so both add nothing; lists of 5 and 6 bytes give 3 + 4 +
  // 2 = 9.
  const int a = std::max(0, IdListSize(first) - 2);
  const int b = std::max(0, IdListSize(second) - 2);
  IdList out;
  out.reserve(static_cast<std::size_t>(a + b + 2));
  out.insert(out.end(), first.begin(), first.begin() + a);
  out.insert(out.end(), second.begin(), second.begin() + b);
  out.push_back(0);
  out.push_back(0);
  return out;
}

IdList MakeIdListItem(const std::uint8_t* payload, std::size_t size) {
  // The size field has 16 bits and counts itself, so a payload longer than 65533 bytes is cut.
  // Three payload bytes make a vector of 7: a size of 5, the payload and the two zeros it was
  // filled with.
  if (size > 0xFFFF - 2) size = 0xFFFF - 2;
  IdList out(size + 4, 0);
  const std::size_t item = size + 2;
  out[0] = static_cast<std::uint8_t>(item & 0xFF);
  out[1] = static_cast<std::uint8_t>(item >> 8);
  if (size) std::memcpy(out.data() + 2, payload, size);
  return out;
}

std::vector<std::vector<std::uint8_t>> IdListPayloads(const IdList& list) {
  std::vector<std::size_t> offsets;
  if (!ItemOffsets(list, &offsets)) return {};
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(offsets.size());
  for (std::size_t at : offsets) {
    const int size = LittleEndianU16(list.data() + at);
    out.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(at + 2),
                     list.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(size)));
  }
  return out;
}

int CompareAbsIdLists(const IdList& first, const IdList& second, const IdItemCompare& compareItems) {
  if (first.empty() && second.empty()) return 0;
  if (first.empty() || second.empty()) return -1;
  std::vector<std::size_t> a;
  std::vector<std::size_t> b;
  if (!ItemOffsets(first, &a) || !ItemOffsets(second, &b)) return kIdListCompareFailed;
  if (a.empty() && b.empty()) return 0;
  if (a.empty() || b.empty()) return -1;
  const auto pa = IdListPayloads(first);
  const auto pb = IdListPayloads(second);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    int r = 0;
    if (compareItems) {
      r = compareItems(pa[i], pb[i]);
    } else {
      const std::size_t n = std::min(pa[i].size(), pb[i].size());
      r = n ? std::memcmp(pa[i].data(), pb[i].data(), n) : 0;
      if (r == 0) r = static_cast<int>(pa[i].size()) - static_cast<int>(pb[i].size());
    }
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

std::optional<IdList> ReadIdList(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const int item = LittleEndianU16(data + at);
    // The copy stops at the terminator; bytes after it are ignored, which lets
    // ReadShellIdListArray hand over the whole rest of its block.
    if (item == 0) return IdList(data, data + at + 2);
    if (item < 2 || at + static_cast<std::size_t>(item) > size) return std::nullopt;
    at += static_cast<std::size_t>(item);
  }
  return std::nullopt;
}

// ---- TScIdListArray ----

int TScIdListArray::GetCount() const {
  std::vector<std::size_t> offsets;
  if (list_.empty() || !ItemOffsets(list_, &offsets)) return 0;
  return static_cast<int>(offsets.size());
}

IdList TScIdListArray::GetAncestor(int n) const {
  std::vector<std::size_t> offsets;
  if (list_.empty() || !ItemOffsets(list_, &offsets)) return {};
  const int count = static_cast<int>(offsets.size());
  if (n < 0 || n > count) return {};
  // An ancestor ends where the first dropped item begins: with items at 0, 5 and 9, n = 1 cuts at
  // 9 and keeps two items. For n = 0 nothing is dropped, so the cut is at the terminator.
  const std::size_t end =
      n == 0 ? static_cast<std::size_t>(IdListSize(list_) - 2) : offsets[static_cast<std::size_t>(count - n)];
  IdList out(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(end));
  out.push_back(0);
  out.push_back(0);
  return out;
}

IdList TScIdListArray::GetItem(int index) const {
  std::vector<std::size_t> offsets;
  if (list_.empty() || !ItemOffsets(list_, &offsets)) return {};
  const int count = static_cast<int>(offsets.size());
  if (count == 0 && index == 0) return EmptyIdList();
  if (index < 0 || index >= count) return {};
  const std::size_t at = offsets[static_cast<std::size_t>(index)];
  const int size = LittleEndianU16(list_.data() + at);
  IdList out(list_.begin() + static_cast<std::ptrdiff_t>(at),
             list_.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(size)));
  out.push_back(0);
  out.push_back(0);
  return out;
}

// ---- TScPidlList ----

int TScPidlList::CompareLists(const IdList& a, const IdList& b) const {
  if (ShellFolder) return ShellFolder(a, b);
  const int sa = IdListSize(a);
  const int sb = IdListSize(b);
  const int n = std::min(sa, sb);
  for (int i = 0; i < n; ++i)
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)])
      return static_cast<int>(a[static_cast<std::size_t>(i)]) - static_cast<int>(b[static_cast<std::size_t>(i)]);
  return sa - sb;
}

// Needs the pairs in CompareLists order. After an equal pair the search goes on to the left only
// when duplicates are accepted, so index is then the first of them; otherwise no second equal pair
// is expected and the search stops with index on the pair found.
bool TScPidlList::Find(const IdList& list, int& index) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int r = CompareLists(pairs_[static_cast<std::size_t>(middle)].first, list);
    if (r < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (r == 0) {
        found = true;
        if (Duplicates != TDuplicates::dupAccept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

int TScPidlList::IndexOf(const IdList& list) const {
  if (sorted_) {
    int index = 0;
    return Find(list, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareLists(pairs_[static_cast<std::size_t>(i)].first, list) == 0) return i;
  return -1;
}

// Duplicates are looked for only while the list is sorted; an unsorted list takes each pair at its
// end. An accepted duplicate goes in before its equals. The object pointer is stored as it is, and
// Delete does not free it.
int TScPidlList::AddObject(const IdList& list, void* object) {
  int index = Count();
  if (sorted_ && Find(list, index)) {
    if (Duplicates == TDuplicates::dupIgnore) return index;
    if (Duplicates == TDuplicates::dupError) throw EPidlListError("TScPidlList: Duplicate PIDL");
  }
  pairs_.insert(pairs_.begin() + index, {list, object});
  return index;
}

void TScPidlList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  pairs_.erase(pairs_.begin() + index);
}

// Does not turn sorting on. While the list is sorted it must be called again after ShellFolder
// changes, as SetSorted(true) then does nothing.
void TScPidlList::Sort() {
  std::stable_sort(pairs_.begin(), pairs_.end(),
                   [this](const auto& a, const auto& b) { return CompareLists(a.first, b.first) < 0; });
}

void TScPidlList::SetSorted(bool value) {
  if (value && !sorted_) Sort();
  sorted_ = value;
}

// ---- The drag block ----

std::vector<std::uint8_t> BuildShellIdListArray(const IdList& parent, const std::vector<IdList>& items) {
  const IdList p = parent.empty() ? EmptyIdList() : parent;
  const std::size_t n = items.size();
  // Count, n + 1 offsets, then the lists. With the empty list as parent and one item list of 5
  // bytes, the parent is placed at 12, the item at 14, and the block is 19 bytes long.
  std::size_t size = 4 + (n + 1) * 4 + static_cast<std::size_t>(IdListSize(p));
  for (const IdList& item : items) size += static_cast<std::size_t>(IdListSize(item));
  std::vector<std::uint8_t> out(size, 0);
  PutLittleEndianU32(out.data(), static_cast<std::uint32_t>(n));
  std::size_t at = 4 + (n + 1) * 4;
  auto place = [&](std::size_t slot, const IdList& list) {
    PutLittleEndianU32(out.data() + 4 + slot * 4, static_cast<std::uint32_t>(at));
    const std::size_t s = static_cast<std::size_t>(IdListSize(list));
    if (s) std::memcpy(out.data() + at, list.data(), s);
    at += s;
  };
  place(0, p);
  for (std::size_t i = 0; i < n; ++i) place(i + 1, items[i]);
  return out;
}

std::optional<ShellIdListArray> ReadShellIdListArray(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 8) return std::nullopt;
  const std::uint32_t n = LittleEndianU32(data);
  // Each offset takes 4 bytes and each list at least 2: a count beyond that is a lie.
  if (n > (size - 4) / 6) return std::nullopt;
  // The count check alone is not enough: 10 bytes with n = 1 pass it, but the count and two
  // offsets need 12.
  if (4 + (static_cast<std::size_t>(n) + 1) * 4 > size) return std::nullopt;
  ShellIdListArray out;
  for (std::uint32_t i = 0; i <= n; ++i) {
    const std::uint32_t offset = LittleEndianU32(data + 4 + static_cast<std::size_t>(i) * 4);
    if (offset >= size) return std::nullopt;
    std::optional<IdList> list = ReadIdList(data + offset, size - offset);
    if (!list) return std::nullopt;
    if (i == 0)
      out.parent = std::move(*list);
    else
      out.items.push_back(std::move(*list));
  }
  return out;
}

}  // namespace vandrel
