#pragma once

// PreDefListsHost: what the predefined-lists editor uses of the main window
// and the engine.

#include <QString>
#include <cstdint>

namespace vandrel {

class TDM1;

class PreDefListsHost {
 public:
  virtual ~PreDefListsHost() = default;
  // The open database's data module; the editor is only opened with one.
  virtual TDM1& DataModule() = 0;
  // A conference is running (the main window's ConferenceState is 1).
  virtual bool ConferenceRunning() const = 0;
  // ConferenceController::GetGroupTimeLeft by organisation name, in tenths of
  // a second; negative when the organisation has no group time.
  virtual std::int32_t GroupTimeLeft(const QString& organisation) = 0;
  // TMainForm::BuildFeeCache, after the lists were edited.
  virtual void BuildFeeCache() {}
};

}  // namespace vandrel
