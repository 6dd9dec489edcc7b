/*
 * Keeps a run's pages as a chain of records in one byte stream and reads them back by walking that
 * chain. A record starts with its page number and the offset of its end, and closes with the
 * offset of its own start, so the chain can be followed both ways. Writing appends at the stream's
 * end and patches the end offset afterwards; reading finds the record, checks its frame, then
 * takes the body out. The header's size and the page count must be known before a page can be
 * found, so loading goes through ReadFileHeader first. Methods that need both locks take the
 * list's before the stream's.
 */
#include "reports/RgPageList.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <array>
#include <cstring>
#include <limits>

#include "platform/os/ByteOrder.h"
#include "platform/os/DataFile.h"
#include "reports/RgCompress.h"

namespace vandrel::reports {

namespace {

// Offsets are stored as signed 32-bit values, so a record may not end beyond this.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();
// Page number, next-record offset and record start: the least a record holds.
constexpr std::int64_t kRecordFrame = 12;
// The metafile header up to and with its total length (nBytes at 48).
constexpr std::int64_t kEmfLengthEnd = 52;
// Four area coordinates and the text's byte count, five 32-bit values, come before the text of a
// link.
constexpr std::int64_t kLinkFixed = 20;

// Whole days plus the part of the day gone by: noon on 1 January 1900 gives 2.5.
double DaysSince1899(const QDateTime& now) {
  return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// "EMF" and a zero byte: the signature's last three letters and the first
// byte of the version that follows it.
bool SignatureAt(TRgStream& stream, std::int64_t offset) {
  // A stream too short for the four bytes is a plain no, not a read error. Otherwise the stream
  // position moves, so callers set their own position afterwards.
  if (offset + 4 > stream.Size()) return false;
  std::array<char, 4> bytes{};
  stream.SetPosition(offset);
  stream.ReadBuffer(bytes.data(), 4);
  return std::memcmp(bytes.data(), "EMF\0", 4) == 0;
}

}  // namespace

TRgPageList::TRgPageList() = default;
TRgPageList::~TRgPageList() = default;

// The cursor holds offsets into the old stream and has to go with it. The header size falls back
// to today's 128 bytes until ReadFileHeader measures the new stream; the page count is left as it
// was.
void TRgPageList::SetStream(std::unique_ptr<TRgStream> stream) {
  std::lock_guard guard(lock_);
  stream_ = std::move(stream);
  cursor_.reset();
  headerSize_ = kRgPageFileHeaderSize;
}

// ReadI32, WriteI32 and Damaged use stream_ without a test, so a method has to come through here,
// or test stream_ itself, before it reaches them.
TRgStream& TRgPageList::Need() {
  if (!stream_) throw EStreamError(QStringLiteral("The page list has no page stream"));
  return *stream_;
}

void TRgPageList::Damaged(const QString& what) const {
  throw EStreamError(QStringLiteral("The report page file %1 is damaged: %2").arg(stream_->Name(), what));
}

// Reads at the current position and moves it on by four; callers that track their own offset must
// add the same four.
std::int32_t TRgPageList::ReadI32() {
  std::array<std::uint8_t, 4> bytes{};
  stream_->ReadBuffer(bytes.data(), 4);
  return LittleEndianI32(bytes.data());
}

void TRgPageList::WriteI32(std::int32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  PutLittleEndianI32(bytes.data(), value);
  stream_->WriteBuffer(bytes.data(), 4);
}

// The block starts out all zero, so the padding and the high bytes of the two small numbers need
// no writing. Afterwards the stream stands just behind the header, and whoever appends must seek
// to the end again. AddRecord calls this with the stream's lock already held, so that lock has to
// be re-entrant.
void TRgPageList::WriteFileHeader() {
  std::lock_guard guard(lock_);
  TRgStream& stream = Need();
  std::array<std::uint8_t, kRgPageFileHeaderSize> header{};
  header[0] = kRgPageFileMagic;
  header[2] = kRgPageFileVersion;
  PutLittleEndianI32(&header[8], pageCount_);
  const double date = DaysSince1899(QDateTime::currentDateTime());
  std::memcpy(&header[16], &date, sizeof date);
  header[25] = Compression ? 1 : 0;
  std::memset(&header[26], 'H', 100);
  std::lock_guard streamGuard(stream.Lock());
  stream.SetPosition(0);
  stream.WriteBuffer(header.data(), header.size());
}

void TRgPageList::Finish() { WriteFileHeader(); }

// The cursor must not outlive the count: SeekToPage would start its walk from a page that no
// longer exists.
void TRgPageList::Clear() {
  std::lock_guard guard(lock_);
  pageCount_ = 0;
  cursor_.reset();
  outline_.Clear();
}

void TRgPageList::AddPage(const TRgPageImage& page) { AddRecord(page, nullptr, false); }

void TRgPageList::AddPageEx(const TRgPageImage& page, const std::vector<THyperlink>* links) {
  AddRecord(page, links, true);
}

// Writes number, provisional end offset, body and start offset, then returns to fill in the real
// end. A first page of 1000 metafile bytes without links starts at 128, has its body at 136 to
// 1136 and its start offset at 1136, and ends at 1140; that 1140 goes into the field at 132.
void TRgPageList::AddRecord(const TRgPageImage& page, const std::vector<THyperlink>* links, bool withLinks) {
  std::lock_guard guard(lock_);
  TRgStream& stream = Need();
  std::lock_guard streamGuard(stream.Lock());
  ++pageCount_;
  // The header has to be in place before the seek to the end, or the first record would start at
  // 0. It says one page until Finish writes it again.
  if (pageCount_ == 1) WriteFileHeader();
  const std::int64_t start = stream.Seek(0, TRgStream::Origin::End);
  // Refuses an oversized page before any of its bytes go out. The links and the coded size are not
  // known yet, so the true end is checked again below.
  if (start + kRecordFrame + static_cast<std::int64_t>(page.size()) > kMaxOffset)
    throw EStreamError(QStringLiteral("%1 cannot hold more pages: a page file ends at 2 GB").arg(stream.Name()));
  WriteI32(pageCount_);
  // Holds the place of the end offset, which is known once the body is written.
  WriteI32(static_cast<std::int32_t>(start + 4));
  if (Compression) {
    // The reader needs the uncompressed length to know how many bytes to expand, since the coded
    // bits are followed directly by the start offset.
    WriteI32(static_cast<std::int32_t>(page.size()));
    // Coded in memory first, so the page stream takes the bytes in one write.
    TRgStream coded(std::numeric_limits<std::int32_t>::max());
    {
      TRgCompress coder(coded, true);
      for (std::uint8_t byte : page) coder.Compress(byte);
      coder.Flush();
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(coded.Size()));
    coded.SetPosition(0);
    coded.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } else {
    stream.WriteBuffer(page.data(), static_cast<std::int64_t>(page.size()));
    if (withLinks) {
      // Without links a zero count is still written, so a record from AddPageEx has the field
      // while one from AddPage has none.
      const std::size_t count = links ? links->size() : 0;
      WriteI32(static_cast<std::int32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        const THyperlink& link = (*links)[i];
        WriteI32(link.Area.left);
        WriteI32(link.Area.top);
        WriteI32(link.Area.right);
        WriteI32(link.Area.bottom);
        // The stored length counts UTF-8 bytes, not characters: a single "é" counts as 2.
        const QByteArray text = link.Link.toUtf8();
        WriteI32(static_cast<std::int32_t>(text.size()));
        stream.WriteBuffer(text.constData(), text.size());
      }
    }
  }
  // This last field lets SeekToPage step backwards, and lets SeekToLast find the last record from
  // the stream's final four bytes.
  WriteI32(static_cast<std::int32_t>(start));
  const std::int64_t end = stream.Position();
  if (end > kMaxOffset)
    throw EStreamError(QStringLiteral("%1 cannot hold more pages: a page file ends at 2 GB").arg(stream.Name()));
  // Fills in the end offset, then goes back to the end, so the stream does not stay inside the
  // record.
  stream.SetPosition(start + 4);
  WriteI32(static_cast<std::int32_t>(end));
  stream.SetPosition(end);
}

std::optional<TRgPageImage> TRgPageList::GetPage(int n) { return ReadPage(n, nullptr); }

// Emptied before the page is looked for, so links of an earlier page do not linger when n is out
// of range.
std::optional<TRgPageImage> TRgPageList::GetPageEx(int n, std::vector<THyperlink>& links) {
  links.clear();
  return ReadPage(n, &links);
}

// Finds the record, then moves through its body with at as the read offset; a length from the file
// is compared with what is left up to bodyEnd before memory is taken for it. Null links means the
// caller does not want them, and that part of the record is left unread.
std::optional<TRgPageImage> TRgPageList::ReadPage(int n, std::vector<THyperlink>* links) {
  std::lock_guard guard(lock_);
  // Page numbers run from 1: anything else is no page, and the stream stays put.
  if (n < 1 || n > pageCount_ || !stream_) return std::nullopt;
  TRgStream& stream = *stream_;
  std::lock_guard streamGuard(stream.Lock());
  try {
    const Record record = SeekToPage(n);
    // The last four bytes are the start offset and the first eight the number and end offset; a
    // record from 128 to 1140 has its body from 136 to 1136.
    const std::int64_t bodyEnd = record.next - 4;
    std::int64_t at = record.start + 8;
    stream.SetPosition(at);
    TRgPageImage page;
    if (Compression) {
      if (bodyEnd - at < 4) Damaged(QStringLiteral("page %1 has no length").arg(n));
      const std::int32_t length = ReadI32();
      at += 4;
      // Every value takes at least one bit, so the coded bytes bound the length.
      const std::int64_t codedBytes = bodyEnd - at;
      // Ten coded bytes, for example, allow a page of at most 80 bytes; more is refused before the
      // page is allocated.
      if (length < 0 || length > codedBytes * 8)
        Damaged(QStringLiteral("page %1 claims %2 bytes in %3 coded bytes").arg(n).arg(length).arg(codedBytes));
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(codedBytes));
      stream.ReadBuffer(bytes.data(), codedBytes);
      page.resize(static_cast<std::size_t>(length));
      try {
        TRgCompress coder(bytes.data(), bytes.size());
        for (auto& byte : page) byte = coder.Expand();
      } catch (const EStreamError&) {
        // The coder's own error knows neither file nor page, so it is replaced by one that names
        // both.
        Damaged(QStringLiteral("the coded data of page %1 is cut short or not coded data").arg(n));
      }
    } else {
      if (bodyEnd - at < kEmfLengthEnd) Damaged(QStringLiteral("page %1 is too short for a metafile").arg(n));
      std::array<std::uint8_t, kEmfLengthEnd> head{};
      stream.ReadBuffer(head.data(), kEmfLengthEnd);
      // Taken as unsigned, so a negative length turns into a huge one and fails the upper check:
      // -1 becomes 4294967295.
      const auto nBytes = static_cast<std::uint32_t>(LittleEndianI32(&head[48]));
      if (nBytes < kEmfLengthEnd || nBytes > static_cast<std::uint64_t>(bodyEnd - at))
        Damaged(QStringLiteral("the metafile of page %1 claims %2 bytes where %3 are left")
                    .arg(n)
                    .arg(nBytes)
                    .arg(bodyEnd - at));
      page.resize(nBytes);
      // The first 52 bytes have already been read from the stream to learn the length, so they are
      // copied and the rest is read behind them.
      std::memcpy(page.data(), head.data(), kEmfLengthEnd);
      stream.ReadBuffer(page.data() + kEmfLengthEnd, nBytes - kEmfLengthEnd);
      at += nBytes;
      // A record written without links has no room for a count: no links.
      if (links && bodyEnd - at >= 4) {
        const std::int32_t count = ReadI32();
        at += 4;
        // With 100 bytes left, at most 5 links can fit, even if all their texts are empty.
        if (count < 0 || count > (bodyEnd - at) / kLinkFixed)
          Damaged(QStringLiteral("page %1 claims %2 links").arg(n).arg(count));
        for (std::int32_t i = 0; i < count; ++i) {
          // The check on the count left the texts out; long ones may have used up the room of the
          // links that follow.
          if (bodyEnd - at < kLinkFixed) Damaged(QStringLiteral("the links of page %1 are cut short").arg(n));
          Rect area;
          area.left = ReadI32();
          area.top = ReadI32();
          area.right = ReadI32();
          area.bottom = ReadI32();
          const std::int32_t chars = ReadI32();
          at += kLinkFixed;
          if (chars < 0 || chars > bodyEnd - at)
            Damaged(QStringLiteral("a link text of page %1 claims %2 bytes").arg(n).arg(chars));
          QByteArray text(chars, '\0');
          stream.ReadBuffer(text.data(), chars);
          at += chars;
          links->emplace_back(area, QString::fromUtf8(text));
        }
      }
    }
    // Leaves the stream at the next record, where reading on costs no search.
    stream.SetPosition(record.next);
    // Set after the whole body has been read, so the next search starts from a record that proved
    // readable.
    cursor_ = std::make_pair(n, record);
    return page;
  } catch (...) {
    // After a failure the next search starts from the first or last record instead of a remembered
    // one.
    cursor_.reset();
    throw;
  }
}

// Accepts a record when it lies behind the header, carries the expected number, ends inside the
// stream and points back to its own start. The end is checked before the seek to next - 4: being
// at least 12 past the start, it keeps the back offset clear of the two leading fields.
TRgPageList::Record TRgPageList::RecordAt(std::int64_t offset, int n) {
  TRgStream& stream = *stream_;
  const std::int64_t size = stream.Size();
  if (offset < headerSize_ || offset + kRecordFrame > size)
    Damaged(QStringLiteral("the record of page %1 would lie at offset %2, outside the pages").arg(n).arg(offset));
  stream.SetPosition(offset);
  const std::int32_t number = ReadI32();
  if (number != n)
    Damaged(QStringLiteral("page %1 found at offset %2 where page %3 belongs").arg(number).arg(offset).arg(n));
  const std::int64_t next = ReadI32();
  if (next < offset + kRecordFrame || next > size)
    Damaged(QStringLiteral("the record of page %1 ends at offset %2, outside %3..%4")
                .arg(n)
                .arg(next)
                .arg(offset + kRecordFrame)
                .arg(size));
  stream.SetPosition(next - 4);
  if (ReadI32() != offset) Damaged(QStringLiteral("the record of page %1 does not point back to its start").arg(n));
  return Record{offset, next};
}

TRgPageList::Record TRgPageList::SeekToFirst() { return RecordAt(headerSize_, 1); }

// The stream's final four bytes are read as the last record's start offset, so nothing may follow
// that record. In a stream of 1140 bytes holding one page, the value at 1136 is 128.
TRgPageList::Record TRgPageList::SeekToLast() {
  TRgStream& stream = *stream_;
  if (stream.Size() < headerSize_ + kRecordFrame) Damaged(QStringLiteral("it holds no page record"));
  stream.SetPosition(stream.Size() - 4);
  return RecordAt(ReadI32(), pageCount_);
}

// Expects n within 1 to pageCount_, which ReadPage has checked. With 100 pages and the cursor on
// 40, page 45 is 44 steps from the first, 5 from the cursor and 55 from the last, so the walk
// starts at 40.
TRgPageList::Record TRgPageList::SeekToPage(int n) {
  // Walk from the nearest of the first record, the last one read and the
  // last one: reading in order, either way, costs one step per page.
  int page = 1;
  Record record{};
  bool fromFirst = true;
  int distance = n - 1;
  if (cursor_ && std::abs(cursor_->first - n) < distance) {
    page = cursor_->first;
    record = cursor_->second;
    distance = std::abs(page - n);
    fromFirst = false;
  }
  if (pageCount_ - n < distance) {
    page = pageCount_;
    record = SeekToLast();
    fromFirst = false;
  }
  // The first record is read once it is certain that the walk starts there; the other two starts
  // need no such read.
  if (fromFirst) record = SeekToFirst();
  // Each step moves strictly forward or backward through the stream and is
  // checked against its neighbour, so a damaged chain ends in an error.
  while (page < n) {
    record = RecordAt(record.next, page + 1);
    ++page;
  }
  while (page > n) {
    // The four bytes before a record are the start offset of the one before it. The loop runs for
    // page 2 and up, so there is such a record.
    stream_->SetPosition(record.start - 4);
    const std::int64_t previous = ReadI32();
    if (previous >= record.start) Damaged(QStringLiteral("the record before page %1 does not lie before it").arg(page));
    const Record before = RecordAt(previous, page - 1);
    // Both neighbours must agree on their border; otherwise bytes between them would go unnoticed.
    if (before.next != record.start)
      Damaged(QStringLiteral("page %1 does not lead to page %2").arg(page - 1).arg(page));
    record = before;
    --page;
  }
  return record;
}

std::int64_t TRgPageList::FindHeaderSize() {
  TRgStream& stream = Need();
  std::lock_guard streamGuard(stream.Lock());
  // The letter E lies 49 bytes past the header: 8 for the record's number and end offset and 41
  // into the metafile. A 128-byte header thus puts it at 177, a 96-byte one at 145.
  for (const auto& [offset, size] : {std::pair{173, 124}, {169, 120}, {145, 96}, {177, 128}})
    if (SignatureAt(stream, offset)) return size;
  // A header of today's form: compressed pages carry no readable signature.
  if (stream.Size() >= kRgPageFileHeaderSize) {
    std::array<std::uint8_t, kRgPageFileHeaderSize> header{};
    stream.SetPosition(0);
    stream.ReadBuffer(header.data(), header.size());
    if (header[0] == kRgPageFileMagic && header[1] == 0 && header[2] == kRgPageFileVersion && header[3] == 0 &&
        std::all_of(&header[26], &header[126], [](std::uint8_t b) { return b == 'H'; }))
      return kRgPageFileHeaderSize;
  }
  // Older files: wherever the first signature lies.
  const std::int64_t size = stream.Size();
  // Chunks overlap by three bytes so that a signature across a border is seen whole: one starting
  // at 65534 ends at 65537, still inside the first chunk. A match before offset 49 is passed over,
  // as it would give a negative header size.
  std::vector<std::uint8_t> chunk(65536 + 3);
  for (std::int64_t base = 0; base + 4 <= size; base += 65536) {
    const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), size - base);
    stream.SetPosition(base);
    stream.ReadBuffer(chunk.data(), want);
    for (std::int64_t i = 0; i + 4 <= want; ++i)
      if (std::memcmp(&chunk[static_cast<std::size_t>(i)], "EMF\0", 4) == 0 && base + i >= 49) return base + i - 49;
  }
  return kRgPageFileHeaderSize;
}

// Measures the header, then takes count and compression from the places that size implies. The
// values are held in locals and reach the members after the last check, so a header refused here
// does not change the count or the compression flag.
void TRgPageList::ReadFileHeader() {
  std::lock_guard guard(lock_);
  TRgStream& stream = Need();
  std::lock_guard streamGuard(stream.Lock());
  cursor_.reset();
  const std::int64_t size = FindHeaderSize();
  if (stream.Size() < size) Damaged(QStringLiteral("it is shorter than its %1-byte header").arg(size));
  // A header found by a scan is read in today's form: it must reach the
  // compression flag.
  if (size != 96 && size != 120 && size != 124 && size < 26)
    Damaged(QStringLiteral("its first page lies inside the header (offset %1)").arg(size));
  std::vector<std::uint8_t> header(static_cast<std::size_t>(size));
  stream.SetPosition(0);
  stream.ReadBuffer(header.data(), size);
  if (size >= 124 &&
      !(header[0] == kRgPageFileMagic && header[1] == 0 && header[2] == kRgPageFileVersion && header[3] == 0))
    Damaged(QStringLiteral("it is not a report page file"));
  // Holds for the 96-byte header, from which no count is read: the list keeps the one it has.
  std::int64_t count = pageCount_;
  bool compressed = false;
  switch (size) {
    case 124:  // the same fields packed without padding
      count = LittleEndianI32(&header[5]);
      compressed = header[18] != 0;
      break;
    case 120: count = header[5] + 16 * header[6] + 256 * header[7] + 65536 * header[8]; break;
    case 96: break;
    default:
      count = LittleEndianI32(&header[8]);
      compressed = header[25] != 0;
      break;
  }
  // Each page takes at least a record's frame.
  if (count < 0 || count > (stream.Size() - size) / kRecordFrame)
    Damaged(QStringLiteral("it claims %1 pages in %2 bytes").arg(count).arg(stream.Size()));
  headerSize_ = size;
  pageCount_ = static_cast<int>(count);
  Compression = compressed;
  // Leaves the stream at the first page's record.
  stream.SetPosition(size);
}

// The last page is read for its errors and then dropped. Its record must carry the header's page
// count as its number, so a count that does not match the chain's end shows up here. The methods
// called lock the list again, which its recursive lock permits.
void TRgPageList::LoadFromFile(const QString& fileName) {
  std::lock_guard guard(lock_);
  SetStream(std::make_unique<TRgStream>(fileName));
  ReadFileHeader();
  if (pageCount_ > 0) GetPage(pageCount_);
}

// Unlike LoadFromFile this reads no page, so a damaged record comes to light with the first
// GetPage that meets it.
void TRgPageList::LoadFromStream(const QByteArray& bytes) {
  std::lock_guard guard(lock_);
  auto stream = std::make_unique<TRgStream>(static_cast<std::int32_t>(std::min<qsizetype>(bytes.size(), kMaxOffset)));
  stream->WriteBuffer(bytes.constData(), bytes.size());
  SetStream(std::move(stream));
  ReadFileHeader();
}

// Nothing here renews the header: after adding pages, call Finish first, or the file carries the
// count of the last header write.
void TRgPageList::SaveToFile(const QString& fileName) {
  std::lock_guard guard(lock_);
  vandrel::DataFile file(fileName);
  if (!file.Open()) throw EStreamError(QStringLiteral("%1 cannot be created: %2").arg(fileName, file.errorString()));
  SaveToStream(file);
  if (!file.Commit()) throw EStreamError(QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString()));
}

// The outline lives in memory beside the pages; neither the header nor the records carry it, and
// loading a file does not change it.
void TRgPageList::AddOutline(int level, const QString& title, const Rect& area, int pageNumber) {
  std::lock_guard guard(lock_);
  outline_.AddNode(title, level, area, pageNumber);
}

void TRgPageList::SaveToStream(QIODevice& dest) {
  std::lock_guard guard(lock_);
  Need().SaveToStream(dest);
}

}  // namespace vandrel::reports
