// Camera tracking in the harness: the position files, the seats' camera
// positions, and the main window's camera calls at conference start and stop
// and around vote mode, with the system read from the settings store as the
// camera settings window reads it.

#include <QCoreApplication>
#include <fstream>
#include <iostream>
#include <sstream>

#include "camera/CameraTrackingSources.h"
#include "database/DataModule2.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/Table.h"
#include "tools/engine-harness/Harness.h"

namespace harness {

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

// The comma-separated numbers of a line; false when a field is no number or
// their count is not count.
bool Fields(const std::string& line, std::size_t count, std::vector<std::int64_t>& out) {
  out.clear();
  std::string field;
  std::istringstream in(line);
  // An empty field in the middle, as in "1,,3", reaches Number as an empty string and is rejected
  // there.
  while (std::getline(in, field, ',')) {
    std::int64_t v = 0;
    if (!Number(field, v)) return false;
    out.push_back(v);
  }
  // getline yields no empty field after a final comma, so "1,2,3," would otherwise count as three
  // good numbers.
  if (!line.empty() && line.back() == ',') return false;
  return out.size() == count;
}

bool CopyTemplate(const fs::path& from, const fs::path& to, std::vector<std::string>& problems) {
  std::error_code error;
  // A table that already exists is left as it is, so rows written in earlier runs survive.
  if (fs::exists(to, error)) return true;
  fs::create_directories(to.parent_path(), error);
  fs::copy_file(from, to, fs::copy_options::skip_existing, error);
  // The copy sets the error code anew, so a folder that could not be created shows up here as a
  // failed copy.
  if (error) problems.push_back("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
  return !error;
}

}  // namespace

bool Harness::EnsureSeatingTable(std::vector<std::string>& problems) {
  const fs::path program = QCoreApplication::applicationDirPath().toStdString();
  bool ok = CopyTemplate(program / "DBTemplates" / "Seating.DB", SeatingFolder() / "Seating.DB", problems);
  // The copy stands to the left of && so that it runs even after an earlier failure, and problems
  // collects the message for each table.
  for (const char* file : {"VISCAPresets.DB", "CameraNumberPreset.DB"})
    ok = CopyTemplate(program / "DBTemplates2" / file, dataRoot_ / file, problems) && ok;
  return ok;
}

void Harness::WriteSeatCameraPosition(std::int64_t seat, std::int64_t unit, std::int64_t position) {
  Table seating(*session_);
  seating.SetDatabaseName(SeatingFolder());
  seating.SetTableName("Seating.DB");
  seating.Open();
  // A seat that already has a row is edited, another gets a new row, so repeated calls for one
  // seat do not add rows.
  if (seating.Locate("SeatNumber", QVariant(static_cast<qlonglong>(seat))))
    seating.Edit();
  else
    seating.Append();
  seating.SetFieldValue("SeatNumber", static_cast<qlonglong>(seat));
  seating.SetFieldValue("DelegateUnitID", static_cast<qlonglong>(unit));
  // A position of zero or less is stored as an empty field, not as a number.
  seating.SetFieldValue("CameraPreset", position > 0 ? QVariant(static_cast<qlonglong>(position)) : QVariant());
  seating.Post();
}

bool Harness::LoadPositionFiles(std::vector<std::string>& errors) {
  struct File {
    const fs::path& path;
    const char* what;
    const char* table;
    std::size_t fields;
  };
  // The field count also tells the two formats apart below: 5 means a VISCA line and 3 a telemetry
  // line.
  const File files[] = {
      {options_.viscaPositions, "visca positions", "VISCAPresets.DB", 5},
      {options_.telemetryPositions, "telemetry positions", "CameraNumberPreset.DB", 3},
  };
  for (const File& f : files) {
    if (f.path.empty()) continue;
    std::ifstream in(f.path);
    // An unreadable file is an error, but the loop goes on so that the other file's problems are
    // reported in the same run.
    if (!in) {
      errors.push_back(std::string(f.what) + " file " + f.path.string() + " cannot be read");
      continue;
    }
    // Every line is checked before a row is written: a bad file writes nothing.
    std::vector<std::vector<std::int64_t>> rows;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      // Blank and comment lines count too, so the number in a message matches the line in the
      // file.
      ++number;
      // getline leaves the carriage return of a Windows line ending, which would spoil the last
      // number.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty() || text[0] == '#') continue;
      std::vector<std::int64_t> v;
      std::string why;
      // The range tests index v and so must follow Fields, which has then confirmed the count. The
      // line "12,2,16384,-300,40" passes them all: position 12, camera 2, zoom 16384, pan -300,
      // tilt 40.
      if (!Fields(text, f.fields, v))
        why = std::to_string(f.fields) + " numbers expected";
      else if (f.fields == 5 && (v[0] < -1 || v[0] > 1000))
        why = "position outside -1 to 1000";
      else if (f.fields == 5 && (v[1] < TDM2::kFirstCamera || v[1] > TDM2::kLastCamera))
        why = "camera outside 1 to 7";
      else if (f.fields == 5 && (v[2] < 0 || v[2] > 0xFFFF || v[3] < INT16_MIN || v[3] > INT16_MAX ||
                                 v[4] < INT16_MIN || v[4] > INT16_MAX))
        why = "zoom outside 0 to 65535 or pan or tilt outside 16 bits";
      else if (f.fields == 3 && (v[0] < 0 || v[0] > INT32_MAX || v[1] < INT32_MIN || v[1] > INT32_MAX ||
                                 v[2] < INT32_MIN || v[2] > INT32_MAX))
        why = "numbers outside 32 bits";
      if (!why.empty()) {
        errors.push_back(std::string(f.what) + " line " + std::to_string(number) + ": " + why);
        continue;
      }
      rows.push_back(v);
    }
    // The list is shared by both files, so a bad VISCA file also keeps the telemetry rows from
    // being written. A good VISCA file is already stored by the time the telemetry file is read.
    if (!errors.empty()) continue;
    try {
      Table table(*session_);
      table.SetDatabaseName(dataRoot_);
      table.SetTableName(f.table);
      table.Open();
      for (const std::vector<std::int64_t>& v : rows) {
        if (f.fields == 3) {
          // Telemetry rows stay as written, as the operator types them into the grid.
          table.Append();
          table.SetFieldValue("CameraPosition", static_cast<qlonglong>(v[0]));
          table.SetFieldValue("CameraNumber", static_cast<qlonglong>(v[1]));
          table.SetFieldValue("CameraPreset", static_cast<qlonglong>(v[2]));
          table.Post();
          continue;
        }
        const int camera = static_cast<int>(v[1]);
        // One row holds a position for all cameras. Lines for position 5 with cameras 1 and 3
        // therefore end in one row, and the second line leaves the fields of camera 1 alone.
        if (table.Locate("VISCAPosition", QVariant(static_cast<qlonglong>(v[0])))) {
          table.Edit();
        } else {
          table.Append();
          table.SetFieldValue("VISCAPosition", static_cast<qlonglong>(v[0]));
          // A new row starts with each camera marked as not programmed; only the camera named on
          // the line is then set to 1.
          for (int n = TDM2::kFirstCamera; n <= TDM2::kLastCamera; ++n)
            table.SetFieldValue(VISCAFieldName(n, "Programmed"), 0);
        }
        table.SetFieldValue(VISCAFieldName(camera, "Programmed"), 1);
        table.SetFieldValue(VISCAFieldName(camera, "ZoomPosition"), static_cast<qlonglong>(v[2]));
        table.SetFieldValue(VISCAFieldName(camera, "PanPosition"), static_cast<qlonglong>(v[3]));
        table.SetFieldValue(VISCAFieldName(camera, "TiltPosition"), static_cast<qlonglong>(v[4]));
        table.Post();
      }
    } catch (const std::exception& e) {
      // A table failure becomes an entry in the list, which makes the result false.
      errors.push_back(std::string(f.what) + ": " + e.what());
    }
  }
  return errors.empty();
}

void Harness::ConferenceCameras(bool start) {
  // Stopping needs neither settings nor tables.
  if (!start) return tracker_->StopCameraSystem();
  CameraTrackingData data;
  try {
    // The window's copies: the settings store's values as it reads them.
    tracker_->SetSettings(ReadCameraSystemSettings());
    // The tables go out of scope with the try block, before the tracker starts. What it needs from
    // them travels in data.
    Table visca(*session_), presets(*session_), seating(*session_);
    visca.SetDatabaseName(dataRoot_);
    visca.SetTableName("VISCAPresets.DB");
    visca.SetIndexName("byPosition");
    presets.SetDatabaseName(dataRoot_);
    presets.SetTableName("CameraNumberPreset.DB");
    presets.SetIndexName("byPosition");
    seating.SetDatabaseName(SeatingFolder());
    seating.SetTableName("Seating.DB");
    seating.SetIndexName("bySeatNumber");
    for (Table* t : {&visca, &presets, &seating}) t->Open();
    data.presetPositions = LoadPresetPositions(visca);
    data.telemetryPositions = LoadTelemetryPositions(presets);
    data.unitPositions = LoadUnitPositions(seating);
  } catch (const std::exception& e) {
    // Settings or tables that cannot be read start nothing.
    std::cerr << "engine-harness: camera system: " << e.what() << std::endl;
    return;
  }
  // Reached only when the settings and all three tables were read. After a failure the tracker may
  // already have the new settings but is not started.
  tracker_->StartCameraSystem(data);
}

void Harness::VoteModeCameras(bool on) {
  if (on) {
    // Leaving vote mode reverses this order: the flag is cleared first here and set last there, so
    // it is false during each tracker call in this method. The move to the vote position comes
    // after tracking is suspended, and the move to neutral before it resumes.
    Engine().CameraTrackingActive = false;
    tracker_->SuspendTracking();
    tracker_->MoveAllCamerasToVotePosition();
  } else {
    tracker_->MoveAllCamerasToNeutral();
    tracker_->ResumeTracking();
    Engine().CameraTrackingActive = true;
  }
}

void Harness::CameraSlots() {
  const auto cameraSlots = tracker_->CameraSlots();
  // Slots are numbered from 1 in the answer, followed by state, ticks and channel. The closing
  // "end" is sent even when there are no slots, so a reader knows where the list stops.
  for (std::size_t n = 0; n < cameraSlots.size(); ++n)
    Answer("slot " + std::to_string(n + 1) + " " + std::to_string(cameraSlots[n].state) + " " +
           std::to_string(cameraSlots[n].ticks) + " " + std::to_string(cameraSlots[n].channel));
  Answer("end");
}

}  // namespace harness
