#include "console/BatchedSettingsWrites.h"

#include <QString>
#include <cstdio>

#include "engine/Regstri.h"
#include "platform/forms/FormKit.h"

namespace vandrel {

BatchedSettingsWrites::BatchedSettingsWrites() {
  if (!SettingsRegistry) return;
  try {
    batch_ = std::make_unique<SettingsBatch>(*SettingsRegistry);
  } catch (const SettingsError&) {
    // Unreadable now: every write goes to the file itself, and the first
    // read or write that fails says so where it happens.
  }
}

BatchedSettingsWrites::~BatchedSettingsWrites() {
  if (!batch_) return;
  // Left by an exception: what was stored before it is written all the
  // same, as it was when every write went to the file at once.
  try {
    batch_->Commit();
  } catch (const SettingsError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

void BatchedSettingsWrites::Commit() {
  if (!batch_) return;
  std::unique_ptr<SettingsBatch> batch = std::move(batch_);
  try {
    batch->Commit();
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }
}

}  // namespace vandrel
