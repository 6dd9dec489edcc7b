/*
 * Keeps the seating views, the drawn objects of their seats and the camera presets in four tables,
 * and moves a view between its rows and a SeatMap in memory. The shared state is CurrentViewID:
 * the object table's filter compares rows with it, so it must follow the view cursor, which
 * ViewScrolled sees to. Loading, copying and deleting objects therefore act on the current view's
 * rows. The saves and the copying of objects run in a transaction and bring the tables back in
 * step before rethrowing. The VISCA methods work on the preset row under the cursor, so the
 * position is located first.
 */
#include "database/DataModule2.h"

#include <optional>
#include <system_error>

#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/tables/OpenAllOrNone.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

// Set by the constructor. The destructor clears it only while it still points at the module being
// destroyed, so a module created later keeps its pointer.
TDM2* DM2 = nullptr;

namespace {

// The stored fields of one object, in the order the rows hold them.
constexpr const char* kObjectFields[] = {"XSize",
                                         "YSize",
                                         "XPos",
                                         "YPos",
                                         "Angle",
                                         "Shape",
                                         "ONColor",
                                         "OFFColor",
                                         "ONOutlineThickness",
                                         "OFFOutlineThickness",
                                         "ONOutlineColor",
                                         "OFFOutlineColor"};
// The values index kObjectFields, so both lists must keep the same order: kXSize is 0 for "XSize"
// and kOFFOutlineColor is 11 for "OFFOutlineColor". A new field also needs its line in StoredField
// and FillObject.
enum ObjectField {
  kXSize,
  kYSize,
  kXPos,
  kYPos,
  kAngle,
  kShape,
  kONColor,
  kOFFColor,
  kONOutlineThickness,
  kOFFOutlineThickness,
  kONOutlineColor,
  kOFFOutlineColor
};

constexpr int kObjectFieldCount = static_cast<int>(std::size(kObjectFields));

// Gives the value WriteSeatRows stores under kObjectFields[field]. The default branch serves
// kOFFOutlineColor, so a field added without its own case would be stored with the OFF outline
// colour.
std::int32_t StoredField(const GEVrsSeat& seat, int object, int field) {
  switch (field) {
    case kXSize: return static_cast<std::int32_t>(seat.GetXSize(object));
    case kYSize: return static_cast<std::int32_t>(seat.GetYSize(object));
    case kXPos: return static_cast<std::int32_t>(seat.GetXPos(object));
    case kYPos: return static_cast<std::int32_t>(seat.GetYPos(object));
    case kAngle: return static_cast<std::int32_t>(seat.GetAngle(object));
    case kShape: return seat.GetShape(object);
    case kONColor: return static_cast<std::int32_t>(seat.GetONColor(object));
    case kOFFColor: return static_cast<std::int32_t>(seat.GetOFFColor(object));
    case kONOutlineThickness: return seat.GetONOutlineThickness(object);
    case kOFFOutlineThickness: return seat.GetOFFOutlineThickness(object);
    case kONOutlineColor: return static_cast<std::int32_t>(seat.GetONOutlineColor(object));
    default: return static_cast<std::int32_t>(seat.GetOFFOutlineColor(object));
  }
}

// Fills one object through the setters, shape first, so a square keeps its
// stored height as both sizes and out-of-range values keep the defaults.
void FillObject(GEVrsSeat& seat, int object, const std::int32_t (&v)[kObjectFieldCount]) {
  seat.SetShape(object, v[kShape]);
  seat.SetXSize(object, static_cast<std::uint32_t>(v[kXSize]));
  seat.SetYSize(object, static_cast<std::uint32_t>(v[kYSize]));
  seat.SetXPos(object, static_cast<std::uint32_t>(v[kXPos]));
  seat.SetYPos(object, static_cast<std::uint32_t>(v[kYPos]));
  seat.SetAngle(object, static_cast<std::uint32_t>(v[kAngle]));
  seat.SetONColor(object, static_cast<Color>(v[kONColor]));
  seat.SetOFFColor(object, static_cast<Color>(v[kOFFColor]));
  seat.SetONOutlineColor(object, static_cast<Color>(v[kONOutlineColor]));
  seat.SetONOutlineThickness(object, v[kONOutlineThickness]);
  seat.SetOFFOutlineColor(object, static_cast<Color>(v[kOFFOutlineColor]));
  seat.SetOFFOutlineThickness(object, v[kOFFOutlineThickness]);
}

}  // namespace

// Camera numbers start at 1: camera 3 with "PanPosition" gives "VISCACamThreePanPosition". The
// number must lie in 1 to 7, as it indexes the array directly; the preset methods below check it
// with VISCAUsable first.
std::string VISCAFieldName(int camera, const char* part) {
  static const char* const kNames[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven"};
  return std::string("VISCACam") + kNames[camera - 1] + part;
}

// Names the tables and sets the filter before opening them. When the opening fails, viewList is
// left untouched and the module exists with no view current.
TDM2::TDM2(TableSession& session, const std::filesystem::path& dataRoot, const std::filesystem::path& programFolder,
           const QString& defaultViewName, std::int32_t selectedViewID, std::vector<vrsviews>& viewList)
    : VRSViewTable(session),
      VRSObjectTable(session),
      CameraPresetTable(session),
      VISCAPresetTable(session),
      session_(session),
      dataRoot_(dataRoot),
      programFolder_(programFolder) {
  VRSViewTable.SetTableName("VRSViews.DB");
  VRSViewTable.SetIndexName("byViewName");
  VRSObjectTable.SetTableName("VRSObjects.DB");
  CameraPresetTable.SetTableName("CameraNumberPreset.DB");
  CameraPresetTable.SetIndexName("byPosition");
  VISCAPresetTable.SetTableName("VISCAPresets.DB");
  VISCAPresetTable.SetIndexName("byPosition");
  VRSViewTable.AfterScroll = [this](Table&) { ViewScrolled(); };
  // CurrentViewID is read each time a row is tested, not when the filter is set, so after a change
  // of view the table must be refreshed to show the other view's objects.
  VRSObjectTable.OnFilterRecord = [this](Table& t) { return t.FieldByName("ViewID").toInt() == CurrentViewID; };
  VRSObjectTable.SetFiltered(true);
  DM2 = this;

  CurrentViewID = 0;
  if (OpenTables()) {
    // An empty view table gets one view here, so that there is a current view to draw and save
    // into.
    if (VRSViewTable.IsEmpty()) AddView(defaultViewName, false);
    LoadViewList(viewList, selectedViewID);
  }
}

TDM2::~TDM2() {
  CloseTables();
  if (DM2 == this) DM2 = nullptr;
}

void TDM2::SetDatabaseFolder(const std::filesystem::path& folder) {
  for (Table* t : {&VRSViewTable, &VRSObjectTable, &CameraPresetTable, &VISCAPresetTable}) t->SetDatabaseName(folder);
}

// Copies a preset table from the program's templates when the data root lacks it; a file already
// there is left alone with its stored presets. A failure does not end the loop, so the other file
// is still supplied, and lastError_ holds the last failure.
bool TDM2::EnsurePresetTables() {
  bool whole = true;
  for (const char* file : {"VISCAPresets.DB", "CameraNumberPreset.DB"}) {
    const std::filesystem::path target = dataRoot_ / file;
    std::error_code error;
    if (std::filesystem::exists(target, error)) continue;
    const std::filesystem::path source = programFolder_ / "DBTemplates2" / file;
    if (!std::filesystem::exists(source, error)) {
      lastError_ = "The camera table template " + source.string() + " is missing";
      whole = false;
      continue;
    }
    if ((error = CopyFileAtomically(source, target))) {
      lastError_ = "Cannot copy " + source.string() + " to " + target.string() + ": " + error.message();
      whole = false;
    }
  }
  return whole;
}

bool TDM2::OpenTables() {
  lastError_.clear();
  const bool templatesWhole = EnsurePresetTables();
  const std::string templateError = lastError_;
  SetDatabaseFolder(dataRoot_);
  // The views and their objects share one connection, so that a saved view's
  // row and its object rows commit together. A session that has one of the
  // files open already keeps its own connections.
  try {
    session_.Join(VRSViewTable.FilePath(), VRSObjectTable.FilePath());
  } catch (const DatabaseError&) {
  }
  if (std::optional<std::string> error =
          OpenAllOrNone({&VRSViewTable, &VRSObjectTable, &CameraPresetTable, &VISCAPresetTable})) {
    // The template failure came earlier and says which file could not be supplied, so it is
    // reported in preference to the error of the opening.
    lastError_ = templatesWhole ? *error : templateError;
    return false;
  }
  return true;
}

void TDM2::CloseTables() {
  for (Table* t : {&VRSViewTable, &VRSObjectTable, &CameraPresetTable, &VISCAPresetTable}) t->Close();
}

// Takes the current view from the cursor, 0 when there are no views, then refreshes the objects so
// the filter is applied with the new number. The order matters: refreshing first would show the
// previous view's objects. The Active test covers a scroll while the object table is closed.
void TDM2::ViewScrolled() {
  CurrentViewID = VRSViewTable.IsEmpty() ? 0 : VRSViewTable.FieldByName("ViewID").toInt();
  if (VRSObjectTable.Active()) VRSObjectTable.Refresh();
}

// Refills the list in the table's order and leaves the cursor on the wanted view, or on the first.
// False means a wanted view is gone: with views 3 and 5, asking for 7 gives false, while -1 asks
// for none and gives true.
bool TDM2::LoadViewList(std::vector<vrsviews>& list, std::int32_t selectedID) {
  list.clear();
  bool found = false;
  {
    ControlsOff quiet(VRSViewTable);
    Bookmark selected = kNoBookmark;
    const int idField = VRSViewTable.FieldIndex("ViewID");
    const int nameField = VRSViewTable.FieldIndex("ViewName");
    for (VRSViewTable.First(); !VRSViewTable.Eof(); VRSViewTable.Next()) {
      const std::int32_t id = VRSViewTable.Value(idField).toInt();
      list.push_back({id, VRSViewTable.Value(nameField).toString()});
      if (id == selectedID && !found) {
        selected = VRSViewTable.GetBookmark();
        found = true;
      }
    }
    if (found)
      VRSViewTable.GotoBookmark(selected);
    else
      VRSViewTable.First();
  }
  // The walk above passed over every view, so CurrentViewID and the objects are set again from the
  // row the cursor ended on.
  ViewScrolled();
  return found || selectedID < 0;
}

// Returns 0 when the view is missing, although the first view, if there is one, has then become
// current. The current view's number is in CurrentViewID, not in this result.
std::int32_t TDM2::SelectView(std::int32_t viewID) {
  std::int32_t result = 0;
  if (VRSViewTable.Locate("ViewID", viewID)) {
    result = viewID;
  } else {
    VRSViewTable.First();
  }
  ViewScrolled();
  return result;
}

// Adds a view, makes it current and returns its number. With copyCurrent it also takes over the
// size, the background and the object rows of the view that was current; a blank name throws
// before anything is written.
std::int32_t TDM2::AddView(const QString& name, bool copyCurrent) {
  if (name.trimmed().isEmpty()) throw DatabaseError("A seating view needs a name");
  ControlsOff quiet(VRSViewTable);
  const std::int32_t oldViewID = CurrentViewID;
  QVariant width, height, image, color;
  std::vector<std::vector<QVariant>> objects;
  // The source is read into memory now because the cursor moves to the new view's row below, and
  // the filter can then no longer be relied on to show the old view's objects.
  if (copyCurrent && !VRSViewTable.IsEmpty()) {
    width = VRSViewTable.FieldByName("Width");
    height = VRSViewTable.FieldByName("Height");
    image = VRSViewTable.FieldByName("BackgroundImage");
    color = VRSViewTable.FieldByName("BackgroundColor");
    // The old view's rows, read before any new row is written.
    for (int row = 0; row < VRSObjectTable.RecordCount(); ++row) {
      std::vector<QVariant> values;
      for (int field = 0; field < VRSObjectTable.FieldCount(); ++field)
        values.push_back(VRSObjectTable.ValueAt(row, field));
      objects.push_back(std::move(values));
    }
  }
  {
    ScopedEdit row(VRSViewTable, ScopedEdit::Mode::Insert);
    VRSViewTable.SetFieldValue("ViewName", name);
    if (copyCurrent) {
      VRSViewTable.SetFieldValue("Width", width);
      VRSViewTable.SetFieldValue("Height", height);
      VRSViewTable.SetFieldValue("BackgroundImage", image);
      VRSViewTable.SetFieldValue("BackgroundColor", color);
    }
    row.Commit();
  }
  // The insert sets no ViewID, so the number is read back from the posted row, on which the cursor
  // must still stand.
  const std::int32_t newViewID = VRSViewTable.FieldByName("ViewID").toInt();
  if (!objects.empty()) {
    const int viewField = VRSObjectTable.FieldIndex("ViewID");
    try {
      // Either all copied rows are stored or none. Values go over by field index, with only ViewID
      // replaced by the new number.
      TableTransaction transaction(session_, VRSObjectTable.FilePath());
      for (std::vector<QVariant>& values : objects) {
        ScopedEdit row(VRSObjectTable, ScopedEdit::Mode::Insert);
        for (int field = 0; field < static_cast<int>(values.size()); ++field)
          VRSObjectTable.SetFieldValue(field, field == viewField ? QVariant(newViewID) : values[field]);
        row.Commit();
      }
      transaction.Commit();
    } catch (...) {
      // No half-copied view: the rows rolled back, the view row goes too.
      VRSObjectTable.Refresh();
      if (VRSViewTable.Locate("ViewID", newViewID)) VRSViewTable.Delete();
      // If the view table was empty before, oldViewID is 0 and is not expected to match, so the
      // cursor falls back to the first row.
      if (!VRSViewTable.Locate("ViewID", oldViewID)) VRSViewTable.First();
      ViewScrolled();
      throw;
    }
  }
  VRSViewTable.Locate("ViewID", newViewID);
  ViewScrolled();
  return newViewID;
}

// The objects must go before the view row. Deleting the view first would move the cursor to
// another view, the filter would follow, and the loop would delete that view's objects instead.
void TDM2::DeleteCurrentView() {
  if (VRSViewTable.IsEmpty()) return;
  {
    ControlsOff quiet(VRSObjectTable);
    while (!VRSObjectTable.IsEmpty()) {
      VRSObjectTable.First();
      VRSObjectTable.Delete();
    }
  }
  VRSViewTable.Delete();
  ViewScrolled();
}

void TDM2::LoadSeatMap(SeatMap& seatMap, bool severalResults, Canvas* canvas) {
  seatMap.clear();
  ControlsOff quiet(VRSObjectTable);
  const int seatField = VRSObjectTable.FieldIndex("Seat");
  const int objectField = VRSObjectTable.FieldIndex("Object");
  int fields[kObjectFieldCount];
  for (int i = 0; i < kObjectFieldCount; ++i) fields[i] = VRSObjectTable.FieldIndex(kObjectFields[i]);
  const int count = VRSObjectTable.RecordCount();
  // Each row goes to the seat and object it names, so a missing or stray row
  // cannot shift the seats after it; an object without a row keeps its
  // defaults (not used), and a row for an object outside 0..3 is left out.
  for (int row = 0; row < count; ++row) {
    // The object number is tested at 64 bits before it is narrowed: 4294967296 cut to 32 bits
    // would become 0 and pass as the first object.
    const std::int64_t object = VRSObjectTable.ValueAt(row, objectField).toLongLong();
    if (object < 0 || object >= GEVrsSeat::kObjectCount) continue;
    const auto seatNumber = static_cast<std::uint32_t>(VRSObjectTable.ValueAt(row, seatField).toLongLong());
    // The seat is created by its first row and found again by later ones, so the rows of seat 12
    // for objects 0 to 3 fill one entry, in whatever order they come.
    auto seat = seatMap.try_emplace(seatNumber, canvas, severalResults).first;
    std::int32_t values[kObjectFieldCount];
    for (int i = 0; i < kObjectFieldCount; ++i)
      values[i] = static_cast<std::int32_t>(VRSObjectTable.ValueAt(row, fields[i]).toLongLong());
    FillObject(seat->second, static_cast<int>(object), values);
  }
  for (auto& [number, seat] : seatMap) seat.MarkLoaded();
}

// Replaces the current view's objects: deletes all rows the filter shows, then writes one row per
// object, used or not, so 10 seats give 40 rows. An empty map leaves the view without objects.
// Callers hold a transaction around it, since a stop halfway would otherwise lose seats.
void TDM2::WriteSeatRows(const SeatMap& seatMap) {
  while (!VRSObjectTable.IsEmpty()) {
    VRSObjectTable.First();
    VRSObjectTable.Delete();
  }
  for (const auto& [number, seat] : seatMap) {
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      ScopedEdit row(VRSObjectTable, ScopedEdit::Mode::Insert);
      VRSObjectTable.SetFieldValue("ViewID", CurrentViewID);
      VRSObjectTable.SetFieldValue("Seat", static_cast<qlonglong>(number));
      VRSObjectTable.SetFieldValue("Object", object);
      for (int i = 0; i < kObjectFieldCount; ++i)
        VRSObjectTable.SetFieldValue(kObjectFields[i], StoredField(seat, object, i));
      row.Commit();
    }
    VANDREL_KILL_POINT("seating.seat-written");
  }
}

void TDM2::SaveSeatMap(const SeatMap& seatMap) {
  if (VRSViewTable.IsEmpty() || CurrentViewID == 0) throw DatabaseError("There is no seating view to save into");
  ControlsOff quiet(VRSObjectTable);
  try {
    // Declared inside the try block, so an exception ends the transaction and rolls it back before
    // the handler refreshes the table from the stored rows.
    TableTransaction transaction(session_, VRSObjectTable.FilePath());
    WriteSeatRows(seatMap);
    transaction.Commit();
  } catch (...) {
    VRSObjectTable.Refresh();
    throw;
  }
}

void TDM2::SaveCurrentView(const SavedView& view, const SeatMap& seatMap) {
  if (VRSViewTable.IsEmpty() || CurrentViewID == 0) throw DatabaseError("There is no seating view to save into");
  if (view.name.trimmed().isEmpty()) throw DatabaseError("A seating view needs a name");
  // Kept apart because posting or locating a view row can run ViewScrolled, which overwrites
  // CurrentViewID.
  const std::int32_t viewID = CurrentViewID;
  ControlsOff quietObjects(VRSObjectTable);
  try {
    TableTransaction transaction(session_, VRSViewTable.FilePath());
    {
      ScopedEdit row(VRSViewTable);
      VRSViewTable.SetFieldValue("ViewName", view.name);
      VRSViewTable.SetFieldValue("Width", view.width);
      VRSViewTable.SetFieldValue("Height", view.height);
      VRSViewTable.SetFieldValue("BackgroundImage", view.backgroundImage);
      VRSViewTable.SetFieldValue("BackgroundColor", static_cast<qlonglong>(view.backgroundColor));
      row.Commit();
    }
    // The renamed row may have moved in the name order; the objects follow
    // the view, not the cursor.
    VRSViewTable.Locate("ViewID", viewID);
    // WriteSeatRows deletes and inserts by this number; a different one would put the seats into
    // another view.
    CurrentViewID = viewID;
    WriteSeatRows(seatMap);
    transaction.Commit();
    VANDREL_KILL_POINT("seating.view-saved");
  } catch (...) {
    VRSViewTable.Refresh();
    VRSViewTable.Locate("ViewID", viewID);
    VRSObjectTable.Refresh();
    CurrentViewID = viewID;
    throw;
  }
}

// With keepPlace the cursor returns to its row and the result only tells whether the position
// exists. Without it the cursor stays on the row found, ready for reading or storing a preset.
bool TDM2::LocateVISCAPosition(std::int32_t position, bool keepPlace) {
  if (VISCAPresetTable.IsEmpty()) return false;
  const Bookmark at = VISCAPresetTable.GetBookmark();
  LocateOptions options;
  options.partialKey = true;
  const bool found = VISCAPresetTable.Locate("VISCAPosition", position, options);
  if (keepPlace) VISCAPresetTable.GotoBookmark(at);
  return found;
}

// RecNo counts from 0, so the last row is RecordCount() - 1. With 10 rows, from row 7 with n = 5,
// it moves to 8 and 9 and stops there. A zero or negative n moves nothing.
void TDM2::MoveVISCAPresetForward(int n) {
  if (VISCAPresetTable.IsEmpty()) return;
  ControlsOff quiet(VISCAPresetTable);
  for (int i = 0; i < n && VISCAPresetTable.RecNo() < VISCAPresetTable.RecordCount() - 1; ++i) VISCAPresetTable.Next();
}

void TDM2::MoveVISCAPresetBack(int n) {
  if (VISCAPresetTable.IsEmpty()) return;
  ControlsOff quiet(VISCAPresetTable);
  for (int i = 0; i < n && VISCAPresetTable.RecNo() > 0; ++i) VISCAPresetTable.Prior();
}

// The camera range keeps VISCAFieldName inside its name array, and the table must be open with at
// least one row, as the callers read or edit the current one.
bool TDM2::VISCAUsable(int camera) const {
  return camera >= kFirstCamera && camera <= kLastCamera && VISCAPresetTable.Active() && !VISCAPresetTable.IsEmpty();
}

// Overwrites this camera's preset in the current row and marks it programmed, all in one edit. An
// unusable camera or table is passed over silently.
void TDM2::StoreVISCAPreset(int camera, std::uint16_t zoom, std::int16_t pan, std::int16_t tilt) {
  if (!VISCAUsable(camera)) return;
  ScopedEdit edit(VISCAPresetTable);
  VISCAPresetTable.SetFieldValue(VISCAFieldName(camera, "PanPosition"), static_cast<int>(pan));
  VISCAPresetTable.SetFieldValue(VISCAFieldName(camera, "TiltPosition"), static_cast<int>(tilt));
  VISCAPresetTable.SetFieldValue(VISCAFieldName(camera, "ZoomPosition"), static_cast<int>(zoom));
  VISCAPresetTable.SetFieldValue(VISCAFieldName(camera, "Programmed"), 1);
  edit.Commit();
}

// The outputs keep their previous values when the camera or table is unusable, so callers should
// initialise them. The Programmed flag is not consulted here.
void TDM2::ReadVISCAPreset(int camera, std::uint16_t& zoom, std::int16_t& pan, std::int16_t& tilt) {
  if (!VISCAUsable(camera)) return;
  zoom = static_cast<std::uint16_t>(VISCAPresetTable.FieldByName(VISCAFieldName(camera, "ZoomPosition")).toInt());
  pan = static_cast<std::int16_t>(VISCAPresetTable.FieldByName(VISCAFieldName(camera, "PanPosition")).toInt());
  tilt = static_cast<std::int16_t>(VISCAPresetTable.FieldByName(VISCAFieldName(camera, "TiltPosition")).toInt());
}

// Only the flag is reset; the stored positions stay, and ReadVISCAPreset still returns them.
void TDM2::ClearVISCAPresetProgrammed(int camera) {
  if (!VISCAUsable(camera)) return;
  ScopedEdit edit(VISCAPresetTable);
  VISCAPresetTable.SetFieldValue(VISCAFieldName(camera, "Programmed"), 0);
  edit.Commit();
}

}  // namespace vandrel
