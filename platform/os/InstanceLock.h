#pragma once

// One running copy of the program per user session, and per data folder.

#include <filesystem>
#include <string>

namespace vandrel {

// An exclusive advisory lock on a file in the session's runtime folder. The
// kernel drops it when the process ends in any way, so a killed copy never
// leaves a stale lock behind. Held while the object lives.
class InstanceLock {
 public:
  // $XDG_RUNTIME_DIR/<name>.lock; without a runtime folder, a file in the
  // temporary folder that carries the user id.
  static std::filesystem::path DefaultFile(const std::string& name);
  // <folder>/<name>.lock: a lock on what lives in that folder, whichever
  // session or runtime folder a copy runs in. The folder is made (owner and
  // group only) when it is missing, so that the first start holds it too.
  static std::filesystem::path FolderFile(const std::filesystem::path& folder, const std::string& name);

  explicit InstanceLock(std::filesystem::path file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result { Acquired, HeldElsewhere, Failed };
  // Takes the lock without waiting.
  Result TryAcquire();
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace vandrel
