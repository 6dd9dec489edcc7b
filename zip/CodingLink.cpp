/*
 * Runs data through a chain of coding links, from a buffer, stream, file or string. Each link may
 * hold another as its protection, and the base versions of StartCoding, CodeData and FinishCoding
 * just pass the call along, so a derived link adds its own work around them. The Process functions
 * bracket the CodeData calls with one start and one finish. The progress event and the cipher list
 * are shared by the whole process.
 */
#include "zip/CodingLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/os/AsciiCase.h"
#include "platform/os/TemporaryFile.h"
#include "zip/TextCoding.h"

namespace vandrel::zip {
namespace {

// A local static is built on first use, so the event may be set from other static initialisers.
CodingProgressEvent& ProgressEvent() {
  static CodingProgressEvent event;
  return event;
}

// className is the key for registering again; text is the "name=description" shown in the list.
struct CipherEntry {
  std::string className, text;
};

std::vector<CipherEntry>& Ciphers() {
  static std::vector<CipherEntry> ciphers = {{"TCipher_AES", "Rijndael="}};
  return ciphers;
}

std::unique_ptr<FileSink> OpenFile(const std::string& name, int flags) {
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, kDataFileMode);
  if (fd < 0) throw std::runtime_error("Cannot open file \"" + name + "\". " + std::strerror(errno));
  return std::make_unique<FileSink>(fd, name);
}

}  // namespace

void SetCodingProgressEvent(CodingProgressEvent event) { ProgressEvent() = std::move(event); }

// A loop in the chain would make StartCoding and the other forwarded calls recurse without end.
// The check comes before the assignment, so a refused value leaves the old protection in place.
// Null removes the protection.
void TCodingLink::SetProtection(std::shared_ptr<TCodingLink> value) {
  for (const TCodingLink* link = value.get(); link; link = link->protection_.get())
    if (link == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  protection_ = std::move(value);
}

void TCodingLink::StartCoding(int action) {
  if (protection_) protection_->StartCoding(action);
}

void TCodingLink::FinishCoding(int action) {
  if (protection_) protection_->FinishCoding(action);
}

void TCodingLink::CodeData(uint8_t* buffer, size_t size, int action) {
  if (protection_) protection_->CodeData(buffer, size, action);
}

// Codes in place. FinishCoding follows every successful StartCoding, even when CodeData throws; if
// StartCoding itself throws, it is not called.
size_t TCodingLink::ProcessBuffer(uint8_t* buffer, size_t size, int action) {
  StartCoding(action);
  try {
    CodeData(buffer, size, action);
  } catch (...) {
    FinishCoding(action);
    throw;
  }
  FinishCoding(action);
  return size;
}

// A negative size means the whole source from its beginning, otherwise size bytes from its current
// position. Without dest the result overwrites the source.
void TCodingLink::ProcessStream(ZipSink* source, ZipSink* dest, int action, int64_t size) {
  if (!source) return;
  if (!dest) dest = source;
  uint64_t readAt = source->Position();
  if (size < 0) {
    readAt = 0;
    size = int64_t(source->Size());
  }
  // Reading and writing keep separate offsets, so one sink can serve as both: each piece is
  // written back where it was read.
  uint64_t writeAt = dest == source ? readAt : dest->Position();
  StartCoding(action);
  try {
    // 4096 is a multiple of the 16-byte AES block, so only the last piece can end in a partial
    // block. 10000 bytes run as 4096, 4096 and 1808.
    std::vector<uint8_t> block(4096);
    for (int64_t done = 0; done < size;) {
      const size_t n = size_t(std::min<int64_t>(int64_t(block.size()), size - done));
      const size_t got = source->ReadAt(readAt, block.data(), n);
      if (got != n) throw std::runtime_error("Stream read error");
      readAt += n;
      CodeData(block.data(), n, action);
      if (action != kActionCheck) {
        dest->Seek(writeAt);
        if (dest->Write(block.data(), n) != n) throw std::runtime_error("Stream write error");
        writeAt += n;
      }
      done += int64_t(n);
      ReportProgress(done, size);
    }
    // Reports 0 of 0 as the end signal, on success only.
    ReportProgress(0, 0);
  } catch (...) {
    FinishCoding(action);
    throw;
  }
  source->Seek(readAt);
  if (dest != source && action != kActionCheck) dest->Seek(writeAt);
  // Stands outside the try block, so an exception from here does not lead to a second
  // FinishCoding.
  FinishCoding(action);
}

void TCodingLink::ProcessFile(const std::string& sourceName, const std::string& destName, int action) {
  // A blank destName, or one equal to sourceName apart from ASCII case, means coding in place. A
  // check needs no destination, so a blank one still takes the read-only path.
  const bool separate = !EqualsAsciiNoCase(sourceName, destName) &&
                        (destName.find_first_not_of(' ') != std::string::npos || action == kActionCheck);
  if (separate) {
    auto source = OpenFile(sourceName, O_RDONLY);
    if (action == kActionCheck) {
      ProcessStream(source.get(), source.get(), action, int64_t(source->Size()));
      return;
    }
    // Opened after the source, so a source that cannot be opened does not cost the destination its
    // contents.
    auto dest = OpenFile(destName, O_RDWR | O_CREAT | O_TRUNC);
    ProcessStream(source.get(), dest.get(), action, int64_t(source->Size()));
    dest->Truncate(dest->Position());
    return;
  }
  auto file = OpenFile(sourceName, O_RDWR);
  ProcessStream(file.get(), file.get(), action, int64_t(file->Size()));
}

// The text format wraps the coded side: decryption decodes it before coding, other actions encode
// it afterwards. An empty source returns at once, without starting the chain.
std::string TCodingLink::ProcessString(const std::string& source, int action, int formatId) {
  if (source.empty()) return {};
  std::string bytes = action == kActionDecrypt ? DecodeFromFormat(source, formatId) : source;
  ProcessBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), action);
  return action == kActionDecrypt ? bytes : EncodeToFormat(bytes, formatId);
}

void TCodingLink::ReportProgress(int64_t done, int64_t total) const {
  if (ProgressEvent()) ProgressEvent()(this, done, total);
}

const std::vector<std::string>& CipherRegistry() {
  static std::vector<std::string> texts;
  // The list is rebuilt in the same vector on each call, so a reference from an earlier call shows
  // the new contents and its elements do not stay valid.
  texts.clear();
  for (const auto& e : Ciphers()) texts.push_back(e.text);
  return texts;
}

bool RegisterCipherClass(const std::string& className, const std::string& name, const std::string& description) {
  std::string shown = name;
  // A blank name is derived from the class name: TCipher_AES loses its T, then everything up to
  // the first underscore, and is shown as AES.
  if (shown.find_first_not_of(' ') == std::string::npos) {
    shown = className;
    if (!shown.empty() && shown[0] == 'T') shown.erase(0, 1);
    const size_t underscore = shown.find('_');
    if (underscore != std::string::npos) shown.erase(0, underscore + 1);
  }
  const std::string text = shown + "=" + description;
  // Registering a known class replaces its text and keeps its place in the list.
  for (auto& e : Ciphers())
    if (e.className == className) {
      e.text = text;
      return true;
    }
  Ciphers().push_back({className, text});
  return true;
}

}  // namespace vandrel::zip
