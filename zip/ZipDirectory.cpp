/*
 * Holds the entries of a zip archive in memory, reads them from an existing file and writes them
 * back as a central directory. Reading works from the back of the file: the end record leads to
 * the Zip64 records, these to the directory bytes, and the parsed offsets are then corrected for
 * data in front of the archive. When that path fails on a single-volume archive, the list can be
 * rebuilt by scanning for local headers. Writing walks the same entry array and refills the same
 * end record fields that reading fills, so those fields describe whichever happened last. The
 * entry array keeps a name index beside it, and both must hold the same names at the same
 * positions.
 */
#include "zip/ZipDirectory.h"

#include <algorithm>
#include <climits>

#include "zip/EntryNames.h"
#include "zip/ZipErrors.h"

namespace vandrel::zip {

// Resizes the items and the name index together. Negative counts are taken as zero.
void TZaDirArray::SetCount(int n) {
  if (n < 0) n = 0;
  if (size_t(n) > allocated_) {
    // The step doubles before it is used, up to 10000. From an empty array, SetCount(1) reserves
    // 1000 slots, and SetCount(1001) then raises the step to 2000 and reserves 3000. This keeps
    // the rebuild, which adds entries one by one, from reallocating each time.
    growStep_ = std::min<size_t>(growStep_ * 2, 10000);
    allocated_ = std::max(allocated_ + growStep_, size_t(n));
    items_.reserve(allocated_);
  } else if (n == 0) {
    // Going to zero gives the memory back, while growStep_ keeps the size it has reached.
    items_.clear();
    items_.shrink_to_fit();
    allocated_ = 0;
  }
  // The items must be resized before the index is filled, because the second loop below reads the
  // names out of the new slots.
  items_.resize(size_t(n));
  // Keep the name index in step: new slots have empty names.
  while (names_.Count() > n) names_.Delete(names_.Count() - 1);
  while (names_.Count() < n) names_.Add(items_[size_t(names_.Count())].Name);
}

// Empties both lists but leaves allocated_ as it is, unlike SetCount(0), which also releases the
// storage.
void TZaDirArray::Clear() {
  items_.clear();
  names_.Clear();
}

const TDirItem& TZaDirArray::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexGetItem);
  return items_[size_t(index)];
}

// Gives a reference for changing an entry in place. A Name changed through it does not reach
// names_, so renaming goes through SetItemName. The reference does not survive a resize or a
// Delete.
TDirItem& TZaDirArray::ItemRef(int index) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexItemRef);
  return items_[size_t(index)];
}

void TZaDirArray::SetItem(int index, const TDirItem& item) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexSetItem);
  // After SetCount the index already has a slot for each item, so the name is replaced. An index
  // exactly one behind is extended, and a larger gap means the two lists no longer match and
  // raises before the item is stored.
  if (index < names_.Count())
    names_.Replace(index, item.Name);
  else if (index == names_.Count())
    names_.Add(item.Name);
  else
    throw EZaException(zerr::kHashedListInvalid);
  items_[size_t(index)] = item;
}

// Removes the same position from both lists, so the entries behind it move down by one in each.
void TZaDirArray::Delete(int index) {
  if (index < 0 || index >= Count()) throw EZaException(zerr::kIndexDelete);
  items_.erase(items_.begin() + index);
  names_.Delete(index);
}

// Copies entry by entry through SetItem so that the name index is built along with the items. The
// source must be a different array, because this one is emptied first; the assignment operator
// checks for that.
void TZaDirArray::Assign(const TZaDirArray& source) {
  Clear();
  SetCount(source.Count());
  for (int i = 0; i < source.Count(); ++i) SetItem(i, source.items_[size_t(i)]);
}

// Looks the name up in the index. When it is not there, index is left negative and the result is
// false.
bool TZaDirArray::FindName(const std::string& name, int& index) {
  index = names_.IndexOf(name);
  return index >= 0;
}

void TZaDirArray::SetItemName(int index, const std::string& name) {
  TDirItem& item = ItemRef(index);
  // The index is searched by the old name, so item.Name may change only at the end. If another
  // entry with the same name is found instead of this one, the rename raises rather than changing
  // the wrong slot.
  int found = names_.IndexOf(item.Name);
  if (found < 0)
    names_.Add(name);
  else if (found != index)
    throw EZaException(zerr::kHashedListRename);
  else
    names_.Replace(index, name);
  item.Name = name;
}

// Size of the Zip64 extra field, including its 4-byte id and length, or 0 when no header field is
// saturated. With both sizes saturated and the rest in range it is 8 + 8 + 4 = 20.
uint16_t TZaDirManager::Zip64ExtraSize(const TDirItem& item) {
  uint16_t size = 0;
  if (item.uncompressedSize == kSaturated32) size += 8;
  if (item.compressedSize == kSaturated32) size += 8;
  if (item.localHeaderOffset == kSaturated32) size += 8;
  if (item.diskNumberStart == kSaturated16) size += 4;
  return size ? uint16_t(size + 4) : 0;
}

// Stored Zip64 fields are skipped here, because the writer builds a new one from the entry's
// current values. Other fields cost 4 bytes plus their data.
uint16_t TZaDirManager::CentralExtraSize(const TDirItem& item) {
  size_t size = Zip64ExtraSize(item);
  for (const auto& field : item.ExtraFields)
    if (field.id != kZip64ExtraId) size += 4 + field.data.size();
  return uint16_t(size);
}

namespace {

// The single-file target: everything in one stream, written in large pieces.
class StreamTarget : public DirectoryTarget {
 public:
  // The writer is held by reference and must outlive the target. Nothing is flushed on
  // destruction, so the owner has to call Flush after the last Write.
  StreamTarget(uint64_t start, const DirectoryWriter& write) : position_(start), write_(write) {}
  void KeepTogether(size_t) override {}
  void Write(const std::string& bytes) override {
    out_ += bytes;
    // The position counts bytes as soon as they are accepted, so offsets recorded from it are
    // right even while the bytes still wait in out_.
    position_ += bytes.size();
    // Pieces are collected until at least 1 MiB is pending, which spares the writer one call per
    // header.
    if (out_.size() >= (1 << 20)) Flush();
  }
  uint64_t Position() override { return position_; }
  uint32_t Volume() override { return 0; }
  void Flush() {
    if (out_.empty()) return;
    write_(out_);
    out_.clear();
  }

 private:
  uint64_t position_;
  std::string out_;
  const DirectoryWriter& write_;
};

// Numbers above 0xFFFE become 0xFFFF, the value the reader takes as "not held here"; volume 70000
// gives 0xFFFF, volume 3 stays 3.
uint16_t Volume16(uint32_t volume) { return volume > 0xFFFE ? 0xFFFF : uint16_t(volume); }

}  // namespace

void TZaDirManager::WriteCentralDirectory(uint64_t start, const CentralDirectoryOptions& options,
                                          const DirectoryWriter& write) {
  StreamTarget target(start, write);
  WriteCentralDirectory(options, target);
  // Hands over the rest, which includes the end record unless the last Write happened to reach the
  // limit.
  target.Flush();
}

// Writes one header per entry, then the end records, and updates the lengths and the UTF-8 flag in
// Dir on the way. DirOffset, DirSize, the volume numbers and the end record fields are left
// describing what was written.
void TZaDirManager::WriteCentralDirectory(const CentralDirectoryOptions& options, DirectoryTarget& target) {
  std::string out;
  uint64_t total = 0;
  bool started = false;
  // Runs before each block that must stay whole. KeepTogether may move on to the next volume, so
  // the directory's start is taken after it and not before.
  auto begin = [&](size_t size) {
    target.KeepTogether(size);
    if (!started) {
      // The directory starts where its first header lands.
      started = true;
      DirOffset = target.Position();
      StartVolume = target.Volume();
    }
  };
  for (int i = 0; i < Dir.Count(); ++i) {
    TDirItem& item = Dir.ItemRef(i);
    std::string name;
    // An entry that has raw header name bytes keeps them and its UTF-8 flag unchanged. Otherwise
    // the name is encoded now, and the flag has to follow the encoding chosen, or a reader would
    // decode the name wrongly.
    if (!item.HeaderName.empty()) {
      name = item.HeaderName;
    } else if (EncodeEntryName(item.Name, options.oemFileNames, name)) {
      item.flags |= kFlagUtf8;
    } else {
      item.flags &= uint16_t(~kFlagUtf8);
    }
    // The three lengths stand in the fixed part ahead of the data they describe, so they are
    // settled before anything is put out.
    item.nameLength = uint16_t(name.size());
    item.extraLength = CentralExtraSize(item);
    // The length field has 16 bits, so a longer comment is cut to 65535 bytes; the same length
    // limits what is written below.
    item.commentLength = uint16_t(std::min<size_t>(item.Comment.size(), 0xFFFF));
    out.clear();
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
    // Holds just the values whose header field is saturated, in the order in which ReadExtraFields
    // takes them. The length leaves out the 4-byte id and length: with both sizes saturated, z is
    // 20 and 16 is written.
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
    // A header never straddles two volumes; a long comment may.
    begin(out.size());
    target.Write(out);
    total += out.size();
    if (item.commentLength) {
      target.Write(item.Comment.substr(0, item.commentLength));
      total += item.commentLength;
    }
  }
  // The directory's size is fixed here, before the end records, which do not count towards it.
  DirSize = total;
  const uint64_t count = uint64_t(Dir.Count());
  const size_t commentSize = std::min<size_t>(ArchiveComment.size(), 0xFFFF);
  // 65535 entries already need Zip64: ReadCentralDirectory treats 0xFFFF in the end record without
  // a locator as unusable and rebuilds. 65534 entries still fit.
  const bool zip64 = count >= 0xFFFF;
  // The end records stay together on the last volume.
  size_t tail = kEndRecordSize + commentSize + kZip64EndSize + kZip64LocatorSize;
  // Reserves room for the Zip64 records even if they turn out not to be needed. For an empty
  // directory this is also the call that sets DirOffset and StartVolume. Volume and position are
  // read after it, since it may change both.
  begin(tail);
  out.clear();
  const uint32_t volume = target.Volume();
  const uint64_t position = target.Position();
  const uint64_t dirStart = DirOffset;
  // In a single stream the position here is at least as large as both the directory's start and
  // its size, so testing it covers all three.
  if (zip64 || position >= kSaturated32) {
    IsZip64 = true;
    Zip64End = {volume, StartVolume, count, count, DirSize, dirStart};
    // The locator points at the Zip64 end record, which is written first, and gives the number of
    // volumes, one more than the last volume's number.
    Zip64Locator = {volume, position, volume + 1};
    Put32(out, kZip64EndSignature);
    // The size field does not count the 4-byte signature or its own 8 bytes.
    Put64(out, kZip64EndSize - 12);
    Put16(out, kVersionZip64);
    Put16(out, kVersionZip64);
    Put32(out, volume);
    Put32(out, StartVolume);
    Put64(out, count);
    Put64(out, count);
    Put64(out, DirSize);
    Put64(out, dirStart);
    Put32(out, kZip64LocatorSignature);
    Put32(out, volume);
    Put64(out, position);
    Put32(out, volume + 1);
  } else {
    IsZip64 = false;
  }
  EndRecord.thisVolume = Volume16(volume);
  EndRecord.dirStartVolume = Volume16(StartVolume);
  // A count that does not fit is stored as 0xFFFF; 70000 entries give 0xFFFF here and 70000 in the
  // Zip64 record.
  EndRecord.entriesHere = EndRecord.entriesTotal = uint16_t(count > 0xFFFE ? 0xFFFF : count);
  EndRecord.dirSize = DirSize >= kSaturated32 ? kSaturated32 : uint32_t(DirSize);
  EndRecord.dirOffset = dirStart >= kSaturated32 ? kSaturated32 : uint32_t(dirStart);
  EndRecord.commentLength = uint16_t(commentSize);
  // At this point out holds the Zip64 records or nothing, so its length is the distance from
  // position to the end record.
  EndRecordPosition = position + out.size();
  LastVolume = volume;
  Put32(out, kEndRecordSignature);
  Put16(out, EndRecord.thisVolume);
  Put16(out, EndRecord.dirStartVolume);
  Put16(out, EndRecord.entriesHere);
  Put16(out, EndRecord.entriesTotal);
  Put32(out, EndRecord.dirSize);
  Put32(out, EndRecord.dirOffset);
  Put16(out, EndRecord.commentLength);
  out.append(ArchiveComment, 0, commentSize);
  target.Write(out);
}

// ---------------------------------------------------------------- reading

namespace {

// Covers the 22-byte end record with the longest comment, 65535 bytes, which makes 65557 together.
constexpr uint64_t kEndSearchWindow = 65600;
constexpr size_t kRecoveryWindow = 65535;
constexpr size_t kStubSearchWindow = 10000;

// Reads at most size bytes and cuts the request at the end of the stream. The result may be
// shorter than asked for, or empty when position lies at or past the end, so callers that need a
// whole record compare its size.
std::string ReadBlock(ZipSink& stream, uint64_t position, uint64_t size) {
  const uint64_t length = stream.Size();
  if (position >= length) return {};
  size = std::min(size, length - position);
  std::string bytes(size_t(size), '\0');
  bytes.resize(stream.ReadAt(position, bytes.data(), bytes.size()));
  return bytes;
}

const uint8_t* U(const std::string& s, size_t at = 0) { return reinterpret_cast<const uint8_t*>(s.data()) + at; }

// Finds `signature` at or after `from`, in windows of `window` bytes that
// overlap by the signature's length; -1 when there is none with at least
// `minFollowing` bytes from its start.
int64_t FindSignature(ZipSink& stream, uint64_t from, uint32_t signature, size_t window, size_t minFollowing) {
  const uint64_t size = stream.Size();
  while (from + 4 <= size) {
    std::string block = ReadBlock(stream, from, window);
    if (block.size() < 4) return -1;
    for (size_t i = 0; i + 4 <= block.size(); ++i)
      if (LittleEndianU32(U(block, i)) == signature && from + i + minFollowing <= size) return int64_t(from + i);
    // A block shorter than the window means the stream has no more to give.
    if (block.size() < window) return -1;
    // The next window starts three bytes before the end of this one. With 10000 bytes, offsets 0
    // to 9996 have been tested and the next window begins at 9997, so a signature split across the
    // border is seen whole.
    from += block.size() - 3;
  }
  return -1;
}

// Reads the extra fields of one header into the entry: the Zip64 values, the
// exact name of the NUCX field and the AES parameters.
void ReadExtraFields(const uint8_t* p, size_t size, TDirItem& item, bool central) {
  item.ExtraFields.clear();
  size_t at = 0;
  while (at + 4 <= size) {
    const uint16_t id = LittleEndianU16(p + at);
    size_t length = LittleEndianU16(p + at + 2);
    at += 4;
    length = std::min(length, size - at);  // a field running off the record is cut
    const uint8_t* data = p + at;
    at += length;
    if (id == kZip64ExtraId) {
      size_t k = 0;
      // The field stores values just for the saturated header fields, one after another, so the
      // order of the calls below matters. A value the field is too short for leaves the entry's
      // number as it was.
      auto take = [&](uint64_t& value) {
        if (k + 8 > length) return;
        value = LittleEndianU64(data + k);
        k += 8;
      };
      if (item.uncompressedSize == kSaturated32) take(item.UncompressedSize64);
      if (item.compressedSize == kSaturated32) take(item.CompressedSize64);
      // Offset and volume number belong to central headers; a local header's field holds the two
      // sizes.
      if (central && item.localHeaderOffset == kSaturated32) take(item.LocalHeaderOffset64);
      if (central && item.diskNumberStart == kSaturated16 && k + 4 <= length)
        item.DiskNumberStart32 = LittleEndianU32(data + k);
      item.IsZip64 = true;
      // The Zip64 field is not kept in ExtraFields, because writing produces a new one.
      continue;
    }
    item.ExtraFields.push_back({id, std::vector<uint8_t>(data, data + length)});
    // This name replaces the one decoded from the header, so the callers decode the header name
    // first.
    if (id == kNucxHeaderId) {
      TUnicodeExtendedInfo info;
      if (info.LoadFromBuffer(data, length)) item.Name = info.Name;
    } else if (id == kAesExtraId && item.versionNeeded < 0x4114 && length >= 7) {
      // Byte 4 holds the key strength, 1 to 3, and bytes 5 and 6 the real compression method. The
      // entry's method field keeps the header's value; ActualMethod takes the real one.
      const uint8_t strength = data[4];
      if (strength >= 1 && strength <= 3) item.EncryptionKind = strength;
      item.ActualMethod = LittleEndianU16(data + 5);
    }
  }
}

}  // namespace

// Clears the entries and what the end records gave. ArchiveComment, StubSize and DirOffset are not
// touched here; FindEndRecord clears the comment.
void TZaDirManager::ResetDirectory() {
  Dir.SetCount(0);
  EndRecord = {};
  EndRecordPosition = 0;
  IsZip64 = false;
  Rebuilt = false;
  Zip64End = {};
  Zip64Locator = {};
  StartVolume = LastVolume = 0;
}

bool TZaDirManager::FindEndRecord(ZipSink& stream) {
  ArchiveComment.clear();
  EndRecord = {};
  EndRecordPosition = 0;
  const uint64_t size = stream.Size();
  const uint64_t n = std::min(size, kEndSearchWindow);
  const uint64_t base = size - n;
  const std::string buffer = ReadBlock(stream, base, n);
  if (buffer.size() < kEndRecordSize) return false;
  // Goes backwards from the last place where four bytes fit, so the valid record nearest the end
  // of the file wins.
  for (size_t i = buffer.size() - 4 + 1; i-- > 0;) {
    if (LittleEndianU32(U(buffer, i)) != kEndRecordSignature) continue;
    if (i + kEndRecordSize > buffer.size()) continue;
    const uint8_t* r = U(buffer, i);
    EndRecordFields e{LittleEndianU16(r + 4),  LittleEndianU16(r + 6),  LittleEndianU16(r + 8), LittleEndianU16(r + 10),
                      LittleEndianU32(r + 12), LittleEndianU32(r + 16), LittleEndianU16(r + 20)};
    const uint64_t position = base + i;
    // The signature may also turn up inside a comment or file data, so the fields must fit the
    // record's place. With the record at 1000, after is 1022: a directory of 100 bytes at offset
    // 900 passes, one at 950 does not. Saturated values pass, as the Zip64 record holds the real
    // ones.
    const uint64_t after = position + kEndRecordSize;
    // A directory that starts on an earlier volume may be larger than what
    // precedes the record on this one.
    const bool valid =
        e.thisVolume >= e.dirStartVolume && e.entriesTotal >= e.entriesHere &&
        (e.dirSize == kSaturated32 || e.dirSize < after || e.dirStartVolume < e.thisVolume) &&
        (e.dirStartVolume < e.thisVolume || e.dirOffset == kSaturated32 || uint64_t(e.dirOffset) + e.dirSize < after) &&
        after + e.commentLength <= size;
    if (!valid) continue;
    EndRecord = e;
    EndRecordPosition = position;
    ArchiveComment = buffer.substr(i + kEndRecordSize, e.commentLength);
    return true;
  }
  return false;
}

void TZaDirManager::ReadCentralDirectory(ZipSink& stream, const DirectoryReadOptions& options) {
  ResetDirectory();
  StubSize = 0;
  if (!FindEndRecord(stream)) {
    RebuildDirectory(stream, options);
    return;
  }
  // Must run before the volume numbers and the directory are read, since it sets IsZip64, which
  // decides where their values come from.
  const uint64_t zip64EndPosition = ReadZip64Records(stream, options);
  if (!IsZip64 && EndRecord.entriesTotal == 0xFFFF) {
    RebuildDirectory(stream, options);
    return;
  }
  // 0xFFFF in the end record refers to the Zip64 records. The locator gives a count of volumes, so
  // the last volume's number is one less.
  StartVolume = EndRecord.dirStartVolume != 0xFFFF ? EndRecord.dirStartVolume : IsZip64 ? Zip64End.dirStartVolume : 0;
  LastVolume = EndRecord.thisVolume != 0xFFFF             ? EndRecord.thisVolume
               : IsZip64 && Zip64Locator.totalVolumes > 0 ? Zip64Locator.totalVolumes - 1
                                                          : 0;
  try {
    ReadDirectoryEntries(stream, options, zip64EndPosition);
  } catch (const EZaException&) {
    if (!options.allowDamaged) throw;
    RebuildDirectory(stream, options);
    return;
  }
  // The order matters: stub detection needs the parsed first entry, shifting the offsets needs
  // StubSize, and the range check needs the shifted offsets.
  if (LastVolume == 0) DetectStubSize(stream, EndRecordPosition);
  MakeOffsetsAbsolute();
  if (!options.multiVolume && !EntriesLieInside(stream.Size())) {
    // An entry whose data lies outside the file cannot be what the directory
    // says: the directory is damaged.
    if (!options.allowDamaged) throw EZaException(zerr::kArchiveDamaged);
    RebuildDirectory(stream, options);
  }
}

// Drops entries a failed read may have left and scans for local headers instead. That scan works
// on one stream, so a multi-volume archive raises.
void TZaDirManager::RebuildDirectory(ZipSink& stream, const DirectoryReadOptions& options) {
  Dir.SetCount(0);
  if (options.multiVolume) throw EZaException(zerr::kOpenAborted);
  RebuildFromLocalHeaders(stream, options);
  // With no usable directory, its start is set to the end of the file, behind all the entries
  // found.
  DirOffset = stream.Size();
  Rebuilt = true;
}

uint64_t TZaDirManager::ReadZip64Records(ZipSink& stream, const DirectoryReadOptions& options) {
  // The Zip64 records, when the end record is preceded by a locator.
  if (EndRecordPosition < kZip64LocatorSize) return 0;
  const std::string l = ReadBlock(stream, EndRecordPosition - kZip64LocatorSize, kZip64LocatorSize);
  if (l.size() != kZip64LocatorSize || LittleEndianU32(U(l)) != kZip64LocatorSignature) return 0;
  IsZip64 = true;
  Zip64Locator = {LittleEndianU32(U(l, 4)), LittleEndianU64(U(l, 8)), LittleEndianU32(U(l, 16))};
  ZipSink* holder = &stream;
  // The Zip64 end record may lie on another volume than its locator, in which case that volume is
  // opened for reading it.
  if (options.multiVolume && Zip64Locator.volume != EndRecord.thisVolume && EndRecord.thisVolume != 0xFFFF) {
    // The Zip64 end record lies on this volume or an earlier one.
    if (Zip64Locator.volume > EndRecord.thisVolume) throw EZaException(zerr::kArchiveDamaged);
    holder = &options.openVolume(Zip64Locator.volume);
  }
  // Where the locator says, or (when a stub in front shifts every offset)
  // right before the locator, where the record is always written.
  const uint64_t candidates[2] = {Zip64Locator.offset, EndRecordPosition >= kZip64LocatorSize + kZip64EndSize
                                                           ? EndRecordPosition - kZip64LocatorSize - kZip64EndSize
                                                           : UINT64_MAX};
  // The first place with the right signature is used. With the end record at 1000, a 20-byte
  // locator and a 56-byte record, the second place is 924. UINT64_MAX marks that there is no room
  // for one there.
  for (uint64_t at : candidates) {
    if (at == UINT64_MAX) continue;
    const std::string z = ReadBlock(*holder, at, kZip64EndSize);
    if (z.size() != kZip64EndSize || LittleEndianU32(U(z)) != kZip64EndSignature) continue;
    // The values start at 16, after the signature (4), the record's size (8) and two version
    // numbers (2 each).
    Zip64End = {LittleEndianU32(U(z, 16)), LittleEndianU32(U(z, 20)), LittleEndianU64(U(z, 24)),
                LittleEndianU64(U(z, 32)), LittleEndianU64(U(z, 40)), LittleEndianU64(U(z, 48))};
    return at;
  }
  throw EZaException(zerr::kZip64EndMissing);
}

void TZaDirManager::ReadDirectoryEntries(ZipSink& stream, const DirectoryReadOptions& options,
                                         uint64_t zip64EndPosition) {
  const uint64_t dirSize = IsZip64 ? Zip64End.dirSize : EndRecord.dirSize;
  const uint64_t count = IsZip64 ? Zip64End.entriesTotal : EndRecord.entriesTotal;
  // Checked before any volume is opened or anything allocated: every entry
  // takes 46 bytes and at most three 64 KiB fields more (a signature record
  // may follow them), and every volume the directory passes through before
  // the last holds at least one of its bytes.
  constexpr unsigned __int128 kLargestEntry = kCentralHeaderSize + 3 * 0xFFFFu;
  constexpr uint64_t kLargestSignature = 6 + 0xFFFFu;
  // Ten entries need a directory of at least 460 bytes and at most 10 * 196651 + 65541 = 2032051.
  // The 128-bit constant keeps the product from overflowing for a huge count, and the volume order
  // is tested first so that the subtraction cannot wrap.
  if (count > dirSize / kCentralHeaderSize || dirSize > count * kLargestEntry + kLargestSignature ||
      StartVolume > LastVolume || LastVolume - StartVolume > dirSize)
    throw EZaException(zerr::kArchiveDamaged);
  const std::string bytes = options.multiVolume
                                ? ReadSpannedDirectory(stream, options, dirSize)
                                : ReadDirectoryBefore(stream, IsZip64 ? zip64EndPosition : EndRecordPosition, dirSize);
  // A count the bytes actually read cannot hold is refused before anything
  // is allocated for it.
  if (count > bytes.size() / kCentralHeaderSize) throw EZaException(zerr::kArchiveDamaged);
  Dir.SetCount(int(count));
  size_t at = 0;
  // at is carried from header to header, so the entries have to be parsed in order.
  for (int i = 0; i < int(count); ++i) Dir.SetItem(i, ParseCentralHeader(bytes, at, options.oemFileNames));
  // When damage is not tolerated, the compressed sizes together may not exceed the file.
  if (!options.multiVolume && !options.allowDamaged) {
    uint64_t sum = 0;
    for (int i = 0; i < Dir.Count(); ++i) sum += Dir.GetItem(i).Compressed();
    if (sum > stream.Size()) throw EZaException(zerr::kCompressedSizesExceed);
  }
}

std::string TZaDirManager::ReadSpannedDirectory(ZipSink& stream, const DirectoryReadOptions& options,
                                                uint64_t dirSize) {
  std::string bytes;
  DirOffset = IsZip64 ? Zip64End.dirOffset : EndRecord.dirOffset;
  uint32_t volume = StartVolume;
  uint64_t at = DirOffset;
  // The recorded offset applies to the first volume; later ones continue from their start. If 5000
  // bytes begin 1000 bytes before the end of volume 2, 1000 come from there and 4000 from the
  // start of volume 3. Running past LastVolume before the size is reached raises.
  while (bytes.size() < dirSize) {
    if (volume > LastVolume) throw EZaException(zerr::kArchiveDamaged);
    ZipSink& v = volume == LastVolume ? stream : options.openVolume(volume);
    if (at > v.Size()) throw EZaException(zerr::kArchiveDamaged);
    bytes += ReadBlock(v, at, dirSize - bytes.size());
    ++volume;
    at = 0;
  }
  return bytes;
}

std::string TZaDirManager::ReadDirectoryBefore(ZipSink& stream, uint64_t dirEnd, uint64_t dirSize) {
  // The directory ends where the Zip64 end record or the end record
  // begins, so a stub in front does not matter.
  if (dirSize > dirEnd) throw EZaException(zerr::kArchiveDamaged);
  // The start is computed backwards, and the recorded offset is not used. With the end at 10000
  // and a size of 400 it is 9600, whatever lies in front.
  DirOffset = dirEnd - dirSize;
  std::string bytes = ReadBlock(stream, DirOffset, dirSize);
  if (bytes.size() != dirSize) throw EZaException(zerr::kArchiveDamaged);
  return bytes;
}

TDirItem TZaDirManager::ParseCentralHeader(const std::string& bytes, size_t& at, bool oemFileNames) {
  if (at + kCentralHeaderSize > bytes.size() || LittleEndianU32(U(bytes, at)) != kCentralHeaderSignature)
    throw EZaException(zerr::kArchiveDamaged);
  const uint8_t* h = U(bytes, at);
  TDirItem item;
  item.versionMadeBy = LittleEndianU16(h + 4);
  item.versionNeeded = LittleEndianU16(h + 6);
  item.flags = LittleEndianU16(h + 8);
  item.method = item.ActualMethod = LittleEndianU16(h + 10);
  item.time = LittleEndianU16(h + 12);
  item.date = LittleEndianU16(h + 14);
  item.crc32 = LittleEndianU32(h + 16);
  item.compressedSize = LittleEndianU32(h + 20);
  item.uncompressedSize = LittleEndianU32(h + 24);
  item.nameLength = LittleEndianU16(h + 28);
  item.extraLength = LittleEndianU16(h + 30);
  item.commentLength = LittleEndianU16(h + 32);
  item.diskNumberStart = LittleEndianU16(h + 34);
  item.internalAttributes = LittleEndianU16(h + 36);
  item.externalAttributes = LittleEndianU32(h + 38);
  item.localHeaderOffset = LittleEndianU32(h + 42);
  // The 64-bit fields start out with the header's values, and ReadExtraFields then replaces the
  // saturated ones, so this must come before it.
  item.UncompressedSize64 = item.uncompressedSize;
  item.CompressedSize64 = item.compressedSize;
  item.LocalHeaderOffset64 = item.localHeaderOffset;
  item.DiskNumberStart32 = item.diskNumberStart;
  item.Operation = TZaProcessOperation::poAdd;
  // Set before the extra fields are read, so that an AES field can replace it with its strength.
  if ((item.flags & kFlagEncrypted) && item.versionNeeded < 0x4114) item.EncryptionKind = 0;
  at += kCentralHeaderSize;
  // Added as size_t, since three 16-bit lengths can reach 196605. The check below covers the name,
  // extra field and comment taken after it.
  const size_t variable = size_t(item.nameLength) + item.extraLength + item.commentLength;
  if (at + variable > bytes.size()) throw EZaException(zerr::kArchiveDamaged);
  item.HeaderName = bytes.substr(at, item.nameLength);
  DecodeEntryName(item.HeaderName, (item.flags & kFlagUtf8) != 0, oemFileNames, item.Name);
  at += item.nameLength;
  ReadExtraFields(U(bytes, at), item.extraLength, item, true);  // a NUCX field gives the exact name
  at += item.extraLength;
  item.Comment = bytes.substr(at, item.commentLength);
  at += item.commentLength;
  return item;
}

void TZaDirManager::MakeOffsetsAbsolute() {
  // Offsets written without the stub in front are made absolute; every
  // entry's local header moved with the stub, folders' as well.
  bool includeStub = true;
  // The first entry with data decides for all. With a stub of 500 bytes, an offset of 0 means the
  // offsets leave out the stub and each entry is moved by 500; an offset of 500 means they are
  // already absolute. Without any such entry nothing is moved.
  for (int i = 0; i < Dir.Count(); ++i) {
    const TDirItem& item = Dir.GetItem(i);
    if (item.Compressed() == 0) continue;
    includeStub = item.LocalOffset() >= StubSize;
    break;
  }
  if (includeStub) return;
  for (int i = 0; i < Dir.Count(); ++i) {
    TDirItem& item = Dir.ItemRef(i);
    item.LocalHeaderOffset64 = item.LocalOffset() + StubSize;
    // The 32-bit field follows the new offset. If the shift takes it out of range, it becomes
    // saturated and the writer puts the offset into a Zip64 field.
    if (item.localHeaderOffset != kSaturated32) {
      if (item.LocalHeaderOffset64 >= kSaturated32) {
        item.localHeaderOffset = kSaturated32;
        item.IsZip64 = true;
      } else {
        item.localHeaderOffset = uint32_t(item.LocalHeaderOffset64);
      }
    }
  }
}

// Counts the fixed local header and the compressed data, but not the local name and extra field,
// so it is a lower bound on the room an entry needs.
bool TZaDirManager::EntriesLieInside(uint64_t size) const {
  for (int i = 0; i < Dir.Count(); ++i) {
    const TDirItem& item = Dir.GetItem(i);
    if (item.LocalOffset() > size || item.LocalOffset() + kLocalHeaderSize + item.Compressed() > size) return false;
  }
  return true;
}

void TZaDirManager::DetectStubSize(ZipSink& stream, uint64_t endPosition) {
  if (Dir.Count() == 0) {
    // Without entries, everything in front of the end record counts as stub.
    StubSize = endPosition;
    return;
  }
  const TDirItem& first = Dir.GetItem(0);
  // Data put in front can only move the header towards the end, so the search begins at the
  // recorded offset.
  uint64_t from = first.LocalOffset();
  while (true) {
    const int64_t p = FindSignature(stream, from, kLocalHeaderSignature, kStubSearchWindow, 4);
    if (p < 0) return;
    const std::string h = ReadBlock(stream, uint64_t(p), kLocalHeaderSize);
    if (h.size() == kLocalHeaderSize) {
      const uint8_t* r = U(h);
      // A header at position 0 is accepted once its name fits in the file. Further on, the
      // signature may be chance bytes, so the version, method, time, CRC and sizes must equal the
      // first directory entry's. If nothing matches, StubSize stays unchanged.
      const uint64_t nameEnd = uint64_t(p) + kLocalHeaderSize + LittleEndianU16(r + 26);
      const bool matches =
          nameEnd <= stream.Size() &&
          (p == 0 || (LittleEndianU16(r + 4) == first.versionNeeded && LittleEndianU16(r + 8) == first.method &&
                      LittleEndianU16(r + 10) == first.time && LittleEndianU16(r + 12) == first.date &&
                      LittleEndianU32(r + 14) == first.crc32 && LittleEndianU32(r + 18) == first.compressedSize &&
                      LittleEndianU32(r + 22) == first.uncompressedSize));
      if (matches) {
        StubSize = uint64_t(p);
        return;
      }
    }
    from = uint64_t(p) + 1;
  }
}

void TZaDirManager::RebuildFromLocalHeaders(ZipSink& stream, const DirectoryReadOptions& options) {
  const uint64_t size = stream.Size();
  int64_t p = FindSignature(stream, 0, kLocalHeaderSignature, kRecoveryWindow, kLocalHeaderSize);
  if (p < 0) throw EZaException(zerr::kNoLocalHeader);
  while (p >= 0) {
    const std::string h = ReadBlock(stream, uint64_t(p), kLocalHeaderSize);
    const uint8_t* r = U(h);
    // After a short read the header bytes are not looked at; the lengths count as 0 and the entry
    // is skipped.
    const bool whole = h.size() == kLocalHeaderSize;
    const uint32_t compressed = whole ? LittleEndianU32(r + 18) : 0;
    const uint16_t nameLength = whole ? LittleEndianU16(r + 26) : 0;
    const uint16_t extraLength = whole ? LittleEndianU16(r + 28) : 0;
    // A header whose name or extra field runs past the end of the file is no
    // entry: kept, its name would be read from the bytes of whatever an
    // update writes there next. (An entry whose data is cut short stays
    // listed, as the rest of a damaged archive.)
    const bool fits = uint64_t(p) + kLocalHeaderSize + nameLength + extraLength <= size;
    // Weeds out signatures that occur by chance inside data: the compressed size must be below the
    // file's size and the extra field at most 260 bytes long.
    if (whole && fits && compressed < size && extraLength <= 260) {
      const int index = Dir.Count();
      TDirItem item;
      item.versionMadeBy = item.versionNeeded = LittleEndianU16(r + 4);
      item.flags = LittleEndianU16(r + 6);
      item.method = item.ActualMethod = LittleEndianU16(r + 8);
      item.time = LittleEndianU16(r + 10);
      item.date = LittleEndianU16(r + 12);
      item.crc32 = LittleEndianU32(r + 14);
      item.compressedSize = item.CompressedSize64 = compressed;
      item.uncompressedSize = LittleEndianU32(r + 22);
      item.UncompressedSize64 = item.uncompressedSize;
      item.nameLength = nameLength;
      item.extraLength = extraLength;
      // A local header has no attributes, so they are derived: a size, or a data descriptor still
      // to come, gives 0x20, and neither gives 0x10.
      item.externalAttributes = item.uncompressedSize != 0 || (item.flags & kFlagDataDescriptor) ? 0x20 : 0x10;
      item.LocalHeaderOffset64 = uint64_t(p);
      if (uint64_t(p) >= kSaturated32) {
        item.localHeaderOffset = kSaturated32;
        item.IsZip64 = true;
      } else {
        item.localHeaderOffset = uint32_t(p);
      }
      if ((item.flags & kFlagEncrypted) && item.versionNeeded < 0x4114) item.EncryptionKind = 0;
      const uint64_t nameAt = uint64_t(p) + kLocalHeaderSize;
      const std::string nameBytes = ReadBlock(stream, nameAt, item.nameLength);
      item.HeaderName = nameBytes;
      DecodeEntryName(nameBytes, (item.flags & kFlagUtf8) != 0, options.oemFileNames, item.Name);
      const std::string extra = ReadBlock(stream, nameAt + item.nameLength, extraLength);
      // The length actually read is passed, not the recorded one, so parsing stays inside the
      // buffer.
      ReadExtraFields(U(extra), extra.size(), item, false);
      // With this flag the CRC and sizes follow the data, so they are taken from the next
      // descriptor signature after the header: CRC at 4, compressed size at 8, uncompressed size
      // at 12. If none is found, the header's own values stay.
      if (item.flags & kFlagDataDescriptor) {
        const int64_t d = FindSignature(stream, uint64_t(p), kDataDescriptorSignature, kRecoveryWindow, 16);
        if (d >= 0) {
          const std::string dd = ReadBlock(stream, uint64_t(d), 16);
          item.crc32 = LittleEndianU32(U(dd, 4));
          item.compressedSize = item.CompressedSize64 = LittleEndianU32(U(dd, 8));
          item.uncompressedSize = LittleEndianU32(U(dd, 12));
          item.UncompressedSize64 = item.uncompressedSize;
        }
      }
      Dir.SetCount(index + 1);
      Dir.SetItem(index, item);
    }
    // The scan goes on right behind this signature instead of jumping over the data, so a wrong
    // compressed size cannot make it miss later entries.
    p = FindSignature(stream, uint64_t(p) + 4, kLocalHeaderSignature, kRecoveryWindow, kLocalHeaderSize);
  }
}

}  // namespace vandrel::zip
