#include "zip/DeflateAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>

#include "zip/ZaUClasses.h"

namespace vandrel::zip {

// A file descriptor the tasks share: closed when the last of them is done.
struct DeflateAhead::Descriptor {
  int fd = -1;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

namespace {

// Reads up to size bytes at offset; fewer when the file ends or fails first.
size_t ReadFileAt(int fd, uint8_t* buffer, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

DeflateAhead::DeflateAhead(WorkerPool& pool, std::vector<Source> sources)
    : pool_(pool), sources_(std::move(sources)), maxAhead_(4 * size_t(std::max(1u, pool.Workers()))) {
  Fill();
}

DeflateAhead::DeflateAhead(WorkerPool& pool, int fd, uint64_t size, int level)
    : pool_(pool), maxAhead_(2 * size_t(std::max(1u, pool.Workers()))) {
  File file;
  file.fd = std::make_shared<Descriptor>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  file.level = level;
  file.size = size;
  file.blockSize = CompressionBufferSize(level);
  files_.push_back(std::move(file));
  taken_ = true;
  Fill();
}

DeflateAhead::~DeflateAhead() {
  for (File& file : files_) Abandon(file);
}

void DeflateAhead::Abandon(File& file) {
  for (Job& job : file.jobs) pool_.Abandon(*job.task);
  ahead_ -= file.jobs.size();
  file.jobs.clear();
}

bool DeflateAhead::OpenNextSource() {
  while (nextSource_ < sources_.size()) {
    const Source& source = sources_[nextSource_++];
    // A file that cannot be read here is left to the writer, which reports it.
    const int fd = ::open(source.fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    File file;
    file.fd = std::make_shared<Descriptor>(fd);
    if (::fstat(fd, &file.identity) != 0 || !S_ISREG(file.identity.st_mode) || file.identity.st_size == 0) continue;
    file.fileName = source.fileName;
    file.level = source.level;
    file.size = uint64_t(file.identity.st_size);
    file.blockSize = CompressionBufferSize(source.level);
    files_.push_back(std::move(file));
    return true;
  }
  return false;
}

void DeflateAhead::Queue(File& file) {
  const uint64_t offset = file.queuedBytes;
  const size_t size = size_t(std::min<uint64_t>(file.blockSize, file.size - offset));
  const bool last = offset + size == file.size;
  auto result = std::make_shared<DeflatedBlock>();
  auto task = pool_.Submit([fd = file.fd, offset, size, last, level = file.level, result] {
    // The block and the 32 KiB before it, which prime its deflate.
    const size_t before = size_t(std::min<uint64_t>(offset, kDeflateDictionarySize));
    // Each thread reads into the same buffer every time: touched once, it
    // costs no page faults again.
    thread_local std::vector<uint8_t> buffer;
    if (buffer.size() < before + size) buffer.resize(before + size);
    const size_t got = ReadFileAt(fd->fd, buffer.data(), before + size, offset - before);
    if (got < before + size) {
      result->inputSize = got > before ? got - before : 0;
      result->data.clear();
      return;  // short: the writer stops at this block
    }
    const std::span<const uint8_t> all(buffer.data(), before + size);
    *result = DeflatePrimedBlock(level, all.first(before), all.subspan(before), last);
  });
  file.jobs.push_back({std::move(task), std::move(result)});
  file.queuedBytes += size;
  ++ahead_;
}

void DeflateAhead::Fill() {
  while (ahead_ < maxAhead_) {
    auto open = std::find_if(files_.begin(), files_.end(), [](const File& f) { return f.queuedBytes < f.size; });
    if (open == files_.end()) {
      if (!OpenNextSource()) return;
      continue;
    }
    Queue(*open);
  }
}

bool DeflateAhead::Take(const std::string& fileName, int fd) {
  // A file taken before and not read to its end is given up.
  if (taken_ && !files_.empty()) {
    Abandon(files_.front());
    files_.pop_front();
  }
  taken_ = false;
  auto found = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.fileName == fileName; });
  if (found == files_.end()) {
    // Not opened yet: the writer is past everything queued, and past this file.
    for (File& file : files_) Abandon(file);
    files_.clear();
    for (size_t i = nextSource_; i < sources_.size(); ++i)
      if (sources_[i].fileName == fileName) {
        nextSource_ = i + 1;
        break;
      }
    Fill();
    return false;
  }
  while (files_.begin() != found) {
    Abandon(files_.front());
    files_.pop_front();
    found = files_.begin();
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !SameFile(now, files_.front().identity)) {
    Abandon(files_.front());
    files_.pop_front();
    Fill();
    return false;
  }
  taken_ = true;
  return true;
}

DeflatedBlock* DeflateAhead::NextBlock() {
  if (!taken_ || files_.empty()) return nullptr;
  File& file = files_.front();
  if (file.jobs.empty()) {
    if (file.queuedBytes >= file.size) return nullptr;
    Queue(file);
  }
  Job job = std::move(file.jobs.front());
  file.jobs.pop_front();
  --ahead_;
  Fill();
  pool_.Wait(*job.task);
  current_ = std::move(job.result);
  return current_.get();
}

}  // namespace vandrel::zip
