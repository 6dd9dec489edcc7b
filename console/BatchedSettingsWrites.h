#pragma once

#include <memory>

#include "platform/os/SettingsBatch.h"

namespace vandrel {

// The program's settings writes of one stretch of the start-up (the main
// window's making, the windows made after it) kept in memory and written as
// one write of the file: each window stores its defaults, column widths and
// places as it is made, and writing the file for each of them cost the start
// dozens of rewrites. Reads in the stretch see the batch's writes.
//
// Without an open settings registry, or when the file cannot be read as the
// batch begins, the writes go to the file one by one as without it. A failed
// write of the batch is shown in a box; a stretch that ends in an exception
// still writes what it stored.
class BatchedSettingsWrites {
 public:
  BatchedSettingsWrites();
  ~BatchedSettingsWrites();
  BatchedSettingsWrites(const BatchedSettingsWrites&) = delete;
  BatchedSettingsWrites& operator=(const BatchedSettingsWrites&) = delete;

  // Writes the file once with what the stretch stored.
  void Commit();

 private:
  std::unique_ptr<SettingsBatch> batch_;
};

}  // namespace vandrel
