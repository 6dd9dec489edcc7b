#pragma once

// TRgPageList: the stored pages of a run and the report page file.

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "reports/RgHyperlink.h"
#include "reports/RgOutline.h"
#include "reports/RgStream.h"

class QIODevice;

namespace vandrel::reports {

// One page: the canvas's enhanced-metafile record list, stored byte for byte.
using TRgPageImage = std::vector<std::uint8_t>;

// The page file's fixed numbers.
inline constexpr int kRgPageFileHeaderSize = 128;
inline constexpr std::uint16_t kRgPageFileMagic = 3;
inline constexpr std::uint16_t kRgPageFileVersion = 50;

// The pages of one run, appended one record each to a page stream whose bytes
// are the report page file (little-endian):
//
//   header, 128 bytes: u16 3, u16 50, 4 zero bytes, i32 page count at 8,
//     4 zero bytes, double date of the last header write at 16 (days since
//     30 December 1899), a zero byte, the compression flag at 25, 100 x 'H',
//     2 zero bytes;
//   per page: i32 page number (from 1); i32 absolute offset past the record;
//     the metafile bytes (compressed: i32 uncompressed length, then the
//     splay-coded bits ending on a byte); with links, i32 count and per link
//     left, top, right, bottom as i32 and an i32-counted UTF-8 text; i32
//     absolute offset of the record's start.
//
// Reading also takes the shorter headers of older files (124, 120 and 96
// bytes), found by where the first page's metafile signature lies. Every
// offset and length read is checked against the record and the stream: a
// damaged file gives EStreamError naming it, never a loop, an unbounded
// allocation or a read outside the stream.
class TRgPageList {
 public:
  TRgPageList();
  TRgPageList(const TRgPageList&) = delete;
  TRgPageList& operator=(const TRgPageList&) = delete;
  ~TRgPageList();

  // Pages are splay-coded when set; set before the first page of a run.
  bool Compression = false;
  int PageCount() const { return pageCount_; }

  // The page stream, owned; replacing it frees the earlier one.
  void SetStream(std::unique_ptr<TRgStream> stream);
  TRgStream* Stream() const { return stream_.get(); }

  void AddPage(const TRgPageImage& page);
  // With its links (none: count 0); a compressed list stores no links.
  void AddPageEx(const TRgPageImage& page, const std::vector<THyperlink>* links);
  // Page n (1-based); none outside 1..PageCount.
  std::optional<TRgPageImage> GetPage(int n);
  // Page n and its links, from a stream written with AddPageEx.
  std::optional<TRgPageImage> GetPageEx(int n, std::vector<THyperlink>& links);

  // Rewrites the header with the final page count.
  void Finish();
  // Forgets the pages (the stream keeps its bytes).
  void Clear();
  void LockList() { lock_.lock(); }
  void UnlockList() { lock_.unlock(); }

  void WriteFileHeader();
  // Reads the header: page count (where the header has one) and compression.
  void ReadFileHeader();
  // The header size the first page's signature points to (124, 120, 96, 128,
  // else where a scan finds it, else 128).
  std::int64_t FindHeaderSize();

  // Replaces the stream by one on the file (which is never deleted) and
  // checks the chain by reading the last page.
  void LoadFromFile(const QString& fileName);
  // Replaces the stream by an in-memory copy of bytes.
  void LoadFromStream(const QByteArray& bytes);
  void SaveToFile(const QString& fileName);
  void SaveToStream(QIODevice& dest);

  // The titled places the run marked, with their pages.
  void AddOutline(int level, const QString& title, const Rect& area, int pageNumber);
  TRgOutline& Outline() { return outline_; }

 private:
  struct Record {
    std::int64_t start = 0;  // offset of the page-number field
    std::int64_t next = 0;   // offset past the record
  };
  void AddRecord(const TRgPageImage& page, const std::vector<THyperlink>* links, bool withLinks);
  std::optional<TRgPageImage> ReadPage(int n, std::vector<THyperlink>* links);
  // The record of page n, walked to from the nearest known record.
  Record SeekToPage(int n);
  Record SeekToFirst();
  Record SeekToLast();
  // Reads and checks the record that starts at offset and should hold page n.
  Record RecordAt(std::int64_t offset, int n);
  [[noreturn]] void Damaged(const QString& what) const;
  std::int32_t ReadI32();
  void WriteI32(std::int32_t value);
  TRgStream& Need();

  std::recursive_mutex lock_;
  int pageCount_ = 0;
  std::unique_ptr<TRgStream> stream_;
  std::int64_t headerSize_ = kRgPageFileHeaderSize;
  // The last record read, for walking the chain from there.
  std::optional<std::pair<int, Record>> cursor_;
  TRgOutline outline_;
};

}  // namespace vandrel::reports
