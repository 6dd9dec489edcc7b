#pragma once

// TDM2: the seating-picture data module.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/GEVrsSeat.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"

namespace vandrel {

// One entry of the view choosers: a seating picture's identity and name.
struct vrsviews {
  std::int32_t ViewID = 0;
  QString ViewName;
};

// The shared tables of the data root: the seating pictures (named views,
// four VRSObjects rows per seat) and the camera positions of both camera
// systems. Main thread only.
class TDM2 {
 public:
  static constexpr int kFirstCamera = 1;
  static constexpr int kLastCamera = 7;

  // Opens the tables, creates the default view when there is none and loads
  // the view list positioned on selectedViewID.
  TDM2(TableSession& session, const std::filesystem::path& dataRoot, const std::filesystem::path& programFolder,
       const QString& defaultViewName, std::int32_t selectedViewID, std::vector<vrsviews>& viewList);
  ~TDM2();
  TDM2(const TDM2&) = delete;
  TDM2& operator=(const TDM2&) = delete;

  void SetDatabaseFolder(const std::filesystem::path& folder);
  // False (every table closed) when a table cannot be opened; LastError
  // then names the table and what went wrong.
  bool OpenTables();
  void CloseTables();
  // Copies the camera tables from the templates into the data root when
  // they are missing there; never replaces a file. False when a template
  // is missing (LastError names it).
  bool EnsurePresetTables();
  const std::string& LastError() const { return lastError_; }

  bool LoadViewList(std::vector<vrsviews>& list, std::int32_t selectedID);
  std::int32_t SelectView(std::int32_t viewID);
  // Adds a view named name (copying the current view's settings and seats
  // with copyCurrent) and makes it current. Throws DatabaseError for an
  // empty name or a failed write; the tables are then as before.
  std::int32_t AddView(const QString& name, bool copyCurrent);
  void DeleteCurrentView();
  // The current view's seats, drawing on canvas (not owned) once loaded.
  void LoadSeatMap(SeatMap& seatMap, bool severalResults, Canvas* canvas = nullptr);
  // Replaces the current view's seats by those of the map, all or nothing:
  // a failure throws DatabaseError and leaves the old picture whole.
  void SaveSeatMap(const SeatMap& seatMap);

  // Writes the current view's row and replaces its seats in one transaction:
  // a failure throws DatabaseError and leaves row and picture as they were.
  struct SavedView {
    QString name;
    std::int32_t width = 0, height = 0;
    QString backgroundImage;
    Color backgroundColor = 0;
  };
  void SaveCurrentView(const SavedView& view, const SeatMap& seatMap);

  bool LocateVISCAPosition(std::int32_t position, bool keepPlace);
  void MoveVISCAPresetForward(int n);
  void MoveVISCAPresetBack(int n);
  void StoreVISCAPreset(int camera, std::uint16_t zoom, std::int16_t pan, std::int16_t tilt);
  void ReadVISCAPreset(int camera, std::uint16_t& zoom, std::int16_t& pan, std::int16_t& tilt);
  void ClearVISCAPresetProgrammed(int camera);

  Table VRSViewTable, VRSObjectTable, CameraPresetTable, VISCAPresetTable;

  // The data sources the windows bind to, over the tables above.
  DataSource CameraPresetDS{&CameraPresetTable, "CameraPresetDS"};
  DataSource VISCAPresetDataSource{&VISCAPresetTable, "VISCAPresetDataSource"};
  std::int32_t CurrentViewID = 0;

 private:
  void ViewScrolled();
  void WriteSeatRows(const SeatMap& seatMap);
  bool VISCAUsable(int camera) const;

  TableSession& session_;
  std::filesystem::path dataRoot_;
  std::filesystem::path programFolder_;
  std::string lastError_;
};

// The program's one seating-picture data module, while it exists.
extern TDM2* DM2;

// The VISCA presets' field of a camera (1..7): "VISCACamOne" + part.
std::string VISCAFieldName(int camera, const char* part);

}  // namespace vandrel
