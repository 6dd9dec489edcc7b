#include "zip/ZipDirectory.h"

#include "zip/EntryNames.h"
#include "zip/ZipErrors.h"

namespace vandrel::zip {

void TZaDirArray::SetCount(int n) {
  if (n < 0) n = 0;
  if (size_t(n) > allocated_) {
    growStep_ = std::min<size_t>(growStep_ * 2, 10000);
    allocated_ = std::max(allocated_ + growStep_, size_t(n));
    items_.reserve(allocated_);
  } else if (n == 0) {
    items_.clear();
    items_.shrink_to_fit();
    allocated_ = 0;
  }
  items_.resize(size_t(n));
  // Keep the name index in step: new slots have empty names.
  while (names_.Count() > n) names_.Delete(names_.Count() - 1);
  while (names_.Count() < n) names_.Add(items_[size_t(names_.Count())].Name);
}

void TZaDirArray::Clear() {
  items_.clear();
  names_.Clear();
}

const TDirItem& TZaDirArray::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexGetItem);
  return items_[size_t(index)];
}

TDirItem& TZaDirArray::ItemRef(int index) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexItemRef);
  return items_[size_t(index)];
}

void TZaDirArray::SetItem(int index, const TDirItem& item) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexSetItem);
  if (index < names_.Count())
    names_.Replace(index, item.Name);
  else if (index == names_.Count())
    names_.Add(item.Name);
  else
    throw EZaException(zerr::kHashedListInvalid);
  items_[size_t(index)] = item;
}

void TZaDirArray::Delete(int index) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexDelete);
  items_.erase(items_.begin() + index);
  names_.Delete(index);
}

void TZaDirArray::Assign(const TZaDirArray& source) {
  Clear();
  SetCount(source.Count());
  for (int i = 0; i < source.Count(); ++i) SetItem(i, source.items_[size_t(i)]);
}

bool TZaDirArray::FindName(const std::string& name, int& index) {
  index = names_.IndexOf(name);
  return index >= 0;
}

void TZaDirArray::SetItemName(int index, const std::string& name) {
  TDirItem& item = ItemRef(index);
  int found = names_.IndexOf(item.Name);
  if (found < 0)
    names_.Add(name);
  else if (found != index)
    throw EZaException(zerr::kHashedListRename);
  else
    names_.Replace(index, name);
  item.Name = name;
}

uint16_t TZaDirManager::Zip64ExtraSize(const TDirItem& item) {
  uint16_t size = 0;
  if (item.uncompressedSize == kSaturated32) size += 8;
  if (item.compressedSize == kSaturated32) size += 8;
  if (item.localHeaderOffset == kSaturated32) size += 8;
  if (item.diskNumberStart == kSaturated16) size += 4;
  return size ? uint16_t(size + 4) : 0;
}

uint16_t TZaDirManager::CentralExtraSize(const TDirItem& item) {
  size_t size = Zip64ExtraSize(item);
  for (const auto& field : item.ExtraFields)
    if (field.id != kZip64ExtraId) size += 4 + field.data.size();
  return uint16_t(size);
}

void TZaDirManager::WriteCentralDirectory(uint64_t start, const CentralDirectoryOptions& options,
                                          const DirectoryWriter& write) {
  DirOffset = start;
  std::string out;
  out.reserve(1 << 16);
  uint64_t position = start;
  auto flush = [&] {
    if (out.empty()) return;
    write(out);
    position += out.size();
    out.clear();
  };
  for (int i = 0; i < Dir.Count(); ++i) {
    TDirItem& item = Dir.ItemRef(i);
    std::string name;
    if (EncodeEntryName(item.Name, options.oemFileNames, name))
      item.flags |= kFlagUtf8;
    else
      item.flags &= uint16_t(~kFlagUtf8);
    item.nameLength = uint16_t(name.size());
    item.extraLength = CentralExtraSize(item);
    item.commentLength = uint16_t(std::min<size_t>(item.Comment.size(), 0xFFFF));
    Put32(out, kCentralHeaderSignature);
    Put16(out, item.versionMadeBy);
    Put16(out, item.versionNeeded);
    Put16(out, item.flags);
    Put16(out, item.method);
    Put16(out, item.time);
    Put16(out, item.date);
    Put32(out, item.crc32);
    Put32(out, item.compressedSize);
    Put32(out, item.uncompressedSize);
    Put16(out, item.nameLength);
    Put16(out, item.extraLength);
    Put16(out, item.commentLength);
    Put16(out, item.diskNumberStart);
    Put16(out, item.internalAttributes);
    Put32(out, item.externalAttributes);
    Put32(out, item.localHeaderOffset);
    out += name;
    if (uint16_t z = Zip64ExtraSize(item)) {
      Put16(out, kZip64ExtraId);
      Put16(out, uint16_t(z - 4));
      if (item.uncompressedSize == kSaturated32) Put64(out, item.UncompressedSize64);
      if (item.compressedSize == kSaturated32) Put64(out, item.CompressedSize64);
      if (item.localHeaderOffset == kSaturated32) Put64(out, item.LocalHeaderOffset64);
      if (item.diskNumberStart == kSaturated16) Put32(out, item.DiskNumberStart32);
    }
    for (const auto& field : item.ExtraFields)
      if (field.id != kZip64ExtraId) PutExtra(out, field);
    out.append(item.Comment, 0, item.commentLength);
    if (out.size() >= (1 << 20)) flush();
  }
  flush();
  DirSize = position - start;
  const uint64_t count = uint64_t(Dir.Count());
  if (position >= kSaturated32 || count >= 0xFFFF) {
    const uint64_t zip64EndOffset = position;
    Put32(out, kZip64EndSignature);
    Put64(out, kZip64EndSize - 12);
    Put16(out, kVersionZip64);
    Put16(out, kVersionZip64);
    Put32(out, 0);  // this volume
    Put32(out, 0);  // volume of the directory start
    Put64(out, count);
    Put64(out, count);
    Put64(out, DirSize);
    Put64(out, DirOffset);
    Put32(out, kZip64LocatorSignature);
    Put32(out, 0);
    Put64(out, zip64EndOffset);
    Put32(out, 1);
  }
  Put32(out, kEndRecordSignature);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint16_t(count > 0xFFFE ? 0xFFFF : count));
  Put16(out, uint16_t(count > 0xFFFE ? 0xFFFF : count));
  Put32(out, DirSize >= kSaturated32 ? kSaturated32 : uint32_t(DirSize));
  Put32(out, DirOffset >= kSaturated32 ? kSaturated32 : uint32_t(DirOffset));
  Put16(out, uint16_t(std::min<size_t>(ArchiveComment.size(), 0xFFFF)));
  out.append(ArchiveComment, 0, std::min<size_t>(ArchiveComment.size(), 0xFFFF));
  flush();
}

}  // namespace vandrel::zip
