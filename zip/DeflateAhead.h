#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/WorkerPool.h"
#include "zip/EntryEncoder.h"

// Reads and deflates the files of a commit's entries ahead of the entry
// writer, on a worker pool: every block of every file is a task of its own
// (DeflatePrimedBlock, primed with the 32 KiB of the file before it), so small
// files are deflated side by side as well as the blocks of a large one. The
// writer takes the blocks in order and writes them; a bounded number of
// blocks is ever ahead of it.
namespace vandrel::zip {

class DeflateAhead {
 public:
  struct Source {
    std::string fileName;
    int level = 6;
  };

  // The files in the order the writer will take them.
  DeflateAhead(WorkerPool& pool, std::vector<Source> sources);
  // One file alone, through a descriptor open on it (the object keeps a
  // copy of it).
  DeflateAhead(WorkerPool& pool, int fd, uint64_t size, int level);
  ~DeflateAhead();
  DeflateAhead(const DeflateAhead&) = delete;
  DeflateAhead& operator=(const DeflateAhead&) = delete;

  // Makes fileName's blocks the next ones NextBlock gives, when it was read
  // ahead and is still the same file as fd is open on (device, inode, size,
  // modification time). Files queued before it are given up. False when it
  // was not read ahead or changed since.
  bool Take(const std::string& fileName, int fd);
  // The next block of the file taken, once deflated; null after its last.
  // A block whose input came back short (the file shrank) has a smaller
  // inputSize than the rest of the file needs.
  DeflatedBlock* NextBlock();

 private:
  struct Descriptor;
  struct Job {
    std::shared_ptr<WorkerPool::Task> task;
    std::shared_ptr<DeflatedBlock> result;
  };
  struct File {
    std::string fileName;
    std::shared_ptr<Descriptor> fd;
    struct stat identity {};
    int level = 6;
    uint64_t size = 0;
    size_t blockSize = 0;
    uint64_t queuedBytes = 0;  // of the file handed to the pool
    std::deque<Job> jobs;
  };

  void Fill();
  bool OpenNextSource();
  void Queue(File& file);
  void Abandon(File& file);

  WorkerPool& pool_;
  std::vector<Source> sources_;
  size_t nextSource_ = 0;
  std::deque<File> files_;  // the front one is taken, or the next to be
  bool taken_ = false;
  size_t ahead_ = 0;  // blocks handed to the pool and not taken yet
  size_t maxAhead_;
  std::shared_ptr<DeflatedBlock> current_;
};

}  // namespace vandrel::zip
