#pragma once

#include <cstddef>

#include "platform/os/SettingsStore.h"

namespace vandrel {

// Many settings writes committed as one write of the file. While a batch is
// open every write through its store (from any thread) goes to memory, and
// every read of the store sees the file as it was when the batch began with
// the batch's writes applied. Commit writes the file once, atomically and
// under the file lock, applying the batch's writes to the file as it is then
// (values another process wrote meanwhile are kept). A batch that ends
// without Commit, an exception's unwinding included, writes nothing.
//
// Batches nest as scopes: an inner batch's writes join the outer one, its
// Commit keeps them for the outer commit, and its end without Commit drops
// only its own writes.
class SettingsBatch {
 public:
  // Reads the file once; throws SettingsError when it cannot be read.
  explicit SettingsBatch(SettingsStore& store);
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

  // Writes the file (the outermost batch) and ends the batch. On failure the
  // file is as it was before the batch, the batch is over with nothing
  // written, and SettingsError (Io) names the file and the cause.
  void Commit();

 private:
  SettingsStore& store_;
  std::size_t mark_ = 0;
  bool outermost_ = false;
  bool open_ = true;
};

}  // namespace vandrel
