/*
 * Opens a store batch for a scope; Commit clears open_ before the store call, so a throw causes no
 * abandon.
 */
#include "platform/os/SettingsBatch.h"

namespace vandrel {

SettingsBatch::SettingsBatch(SettingsStore& store) : store_(store) { mark_ = store_.BeginBatch(outermost_); }

SettingsBatch::~SettingsBatch() {
  if (open_) store_.AbandonBatch(mark_, outermost_);
}

void SettingsBatch::Commit() {
  if (!open_) return;
  open_ = false;
  store_.CommitBatch(outermost_);
}

}  // namespace vandrel
