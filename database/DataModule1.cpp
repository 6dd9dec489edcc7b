#include "database/DataModule1.h"
#include "database/TableUpgrade.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "database/AttendanceReadRecord.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/StringTable.h"
#include "engine/vclsynch.h"
#include "platform/forms/FormKit.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogService.h"
#include "platform/os/KillPoint.h"
#include "platform/os/ScopedProgress.h"
#include "platform/tables/FieldValues.h"
#include "platform/tables/InOneWrite.h"
#include "platform/tables/OpenAllOrNone.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

TDM1* DM1 = nullptr;

namespace {

QString TextOf(const Dataset& table, const char* field) { return table.FieldByName(field).toString(); }

QString Format(int id, int value) { return QString::asprintf(LoadStr(id).toUtf8().constData(), value); }

// While one lives, the delegates posted go into a list of the caller's
// instead of being followed one by one.
class CollectedPosts {
 public:
  CollectedPosts(std::vector<std::int32_t>*& slot, std::vector<std::int32_t>& posted) : slot_(slot) { slot_ = &posted; }
  ~CollectedPosts() { slot_ = nullptr; }
  CollectedPosts(const CollectedPosts&) = delete;
  CollectedPosts& operator=(const CollectedPosts&) = delete;

 private:
  std::vector<std::int32_t>*& slot_;
};

void CalculateName(Table& table) {
  QString name;
  QVariant first = table.FieldByName("FirstName");
  QVariant last = table.FieldByName("LastName");
  if (!first.isNull()) name += first.toString();
  if (!last.isNull()) {
    if (!name.isEmpty()) name += ' ';
    name += last.toString();
  }
  if (!name.isEmpty()) table.SetFieldValue("FirstLastNameCalculated", name);
}

}  // namespace

TDM1::TDM1(TableSession& session, DataModuleHost& host, ConferenceEngineLink* engine, const DatabaseFolders& folders)
    : DelegateTable(session),
      DelegateLookupTable(session),
      DelegateSearchTable(session),
      AutoAttendanceDelegateTable(session),
      DelegateWorkInSeatingListTable(session),
      OrganisationTable(session),
      FunctionTable(session),
      SpeakingTimeTable(session),
      FeeTypeTable(session),
      FeeTable(session),
      SeatingTable(session),
      SeatingSearchTable(session),
      AgendaTable(session),
      RegionTable(session),
      DelegateLogTable(session),
      PhoneBookTable(session),
      AudioSettingsTable(session),
      host_(host),
      engine_(engine),
      folders_(folders),
      databaseFolder_(folders.DatabaseFolder),
      attendanceReadTable_(session) {
  FeeMethodHourText = LoadStr(strFeeMethodHour);
  FeeMethodPeriodText = LoadStr(strFeeMethodPeriod);
  PresentYesText = LoadStr(strYes);
  PresentNoText = LoadStr(strNo);
  DelegateWorkInSeatingListDS.AutoEdit = false;
  PhoneBookDataSource.AutoEdit = false;

  for (Table* t : {&DelegateTable, &DelegateLookupTable, &DelegateSearchTable, &AutoAttendanceDelegateTable,
                   &DelegateWorkInSeatingListTable})
    t->SetTableName("Delegate.DB");
  OrganisationTable.SetTableName("Organisation.db");
  FunctionTable.SetTableName("Function.db");
  SpeakingTimeTable.SetTableName("SpeakingTime.db");
  FeeTypeTable.SetTableName("FeeType.db");
  FeeTable.SetTableName("Fee.DB");
  SeatingTable.SetTableName("Seating.DB");
  SeatingSearchTable.SetTableName("Seating.DB");
  AgendaTable.SetTableName("Agenda.db");
  RegionTable.SetTableName("Region.db");
  DelegateLogTable.SetTableName("DelegateLog.DB");
  PhoneBookTable.SetTableName("PhoneBook.db");
  AudioSettingsTable.SetTableName("AudioSettings.db");

  AutoAttendanceDelegateTable.SetIndexName("byIDNumber");
  OrganisationTable.SetIndexName("byOrganisationName");
  FunctionTable.SetIndexName("byFunctionName");
  SpeakingTimeTable.SetIndexName("bySpeakingTimeData");
  FeeTypeTable.SetIndexName("byFeeName");
  FeeTable.SetIndexName("FeeTypeID");
  FeeTable.SetMasterSource(&FeeTypeTable, "FeeTypeID", "FeeTypeID");
  SeatingTable.SetIndexName("bySeatNumber");
  SeatingSearchTable.SetIndexName("bySeatNumber");
  AgendaTable.SetIndexName("byMatterNumber");
  AgendaTable.SetNumbersByValue(true);  // matter 2 before matter 10
  PhoneBookTable.SetIndexName("byEntryName");
  AudioSettingsTable.SetIndexName("byAudioPresetName");

  for (Table* t : {&DelegateTable, &DelegateLookupTable, &DelegateWorkInSeatingListTable}) {
    t->AddCalculatedField({"FirstLastNameCalculated", FieldType::String, 65, false});
    // The name of the delegate's fee type; empty when FeeID names none.
    t->AddLookupField({"FeeTypeLookup", FieldType::String, 16, false}, "FeeID", &FeeTypeTable, "FeeTypeID", "FeeName");
  }
  for (Table* t : {&SeatingTable, &SeatingSearchTable}) {
    t->AddLookupField({"OrdinaryDelegateNameLookup", FieldType::String, 65, false}, "OrdinaryDelegateID",
                      &DelegateLookupTable, "DelegateID", "FirstLastNameCalculated");
    t->AddLookupField({"OrdinaryDelegateOrganisationLookup", FieldType::String, 64, false}, "OrdinaryDelegateID",
                      &DelegateLookupTable, "DelegateID", "Organisation");
    t->AddLookupField({"DelegateNameLookup", FieldType::String, 65, false}, "DelegateID", &DelegateLookupTable,
                      "DelegateID", "FirstLastNameCalculated");
    t->AddLookupField({"DelegateOrganisationLookup", FieldType::String, 64, false}, "DelegateID", &DelegateLookupTable,
                      "DelegateID", "Organisation");
    t->AddLookupField({"DelegateFunctionLookup", FieldType::String, 40, false}, "DelegateID", &DelegateLookupTable,
                      "DelegateID", "DelFunction");
    t->AddLookupField({"DelegatePresentLookup", FieldType::String, 16, false}, "DelegateID", &DelegateLookupTable,
                      "DelegateID", "Present");
    t->AddLookupField({"VoteWeightLookup", FieldType::Float, 0, false}, "DelegateID", &DelegateLookupTable,
                      "DelegateID", "VoteWeight");
  }
  DelegateLogTable.SetFiltered(true);
  BindEvents();
  DM1 = this;
  OpenTables();
}

TDM1::~TDM1() {
  CloseTables();
  if (DM1 == this) DM1 = nullptr;
}

std::vector<Table*> TDM1::OpenOrder() {
  return {&DelegateTable,     &DelegateLookupTable, &DelegateSearchTable, &AutoAttendanceDelegateTable,
          &OrganisationTable, &FunctionTable,       &SpeakingTimeTable,   &FeeTable,
          &FeeTypeTable,      &SeatingTable,        &SeatingSearchTable,  &DelegateWorkInSeatingListTable,
          &AgendaTable,       &RegionTable,         &DelegateLogTable,    &PhoneBookTable,
          &AudioSettingsTable};
}

std::vector<Table*> TDM1::DeclarationOrder() {
  return {&DelegateTable,
          &DelegateLookupTable,
          &DelegateSearchTable,
          &AutoAttendanceDelegateTable,
          &DelegateWorkInSeatingListTable,
          &OrganisationTable,
          &FunctionTable,
          &SpeakingTimeTable,
          &FeeTypeTable,
          &FeeTable,
          &SeatingTable,
          &SeatingSearchTable,
          &AgendaTable,
          &RegionTable,
          &DelegateLogTable,
          &PhoneBookTable,
          &AudioSettingsTable};
}

void TDM1::SetDatabaseFolder(const std::filesystem::path& folder) {
  databaseFolder_ = folder;
  for (Table* t : DeclarationOrder()) t->SetDatabaseName(folder);
}

void TDM1::UpgradeTables() {
  TableUpgrade upgrade;
  upgrade.DatabaseList = folders_.DatabaseList;
  upgrade.DataRoot = folders_.DataRoot;
  upgrade.DatabaseFolder = databaseFolder_;
  upgrade.ProgramFolder = folders_.ProgramFolder;
  upgrade.PresentNoText = PresentNoText.toStdString();
  upgrade.FeeMethodHourText = FeeMethodHourText.toStdString();
  upgrade.UpgradeTables();
  CloseTables();
  if (!upgrade.OtherDatabaseErrors.empty()) {
    QString text = QStringLiteral("These databases could not be brought up to date and were left as they were:");
    for (const std::string& error : upgrade.OtherDatabaseErrors) text += u'\n' + QString::fromStdString(error);
    ShowBox(text, MSGBOX_ICON_WARNING);
  }
}

bool TDM1::OpenTables() {
  lastError_.clear();
  // Tables open only in a database folder the program was given: an empty
  // or relative folder would name tables in whatever the working directory is.
  if (databaseFolder_.empty() || databaseFolder_.is_relative()) {
    lastError_ =
        "No database folder to open the tables in" +
        (databaseFolder_.empty() ? std::string(".") : " (\"" + databaseFolder_.string() + "\" is no full path).");
    CloseTables();
    return false;
  }
  try {
    UpgradeTables();
  } catch (const DatabaseError& error) {
    // The pass changes nothing it cannot finish, so the databases are as
    // they were; opening them in an older layout would only fail later.
    lastError_ = error.what();
    return false;
  }
  SeatValidationEnabled = true;
  AttendedOnlyFilter = false;
  LogFilterDelegateID = -1;
  lastError_.clear();
  SetDatabaseFolder(databaseFolder_);
  JoinAttendanceTables();
  if (std::optional<std::string> error = OpenAllOrNone(OpenOrder())) {
    lastError_ = *error;
    return false;
  }
  if (!attendanceReadTable_.TableName().empty()) {
    try {
      attendanceReadTable_.Open();
    } catch (const DatabaseError& error) {
      // The lines are applied all the same; only a start after a kill may
      // apply the last of them again.
      host_.LogEvent(kAttendanceFileFailedEvent, true,
                     std::string("The attendance read points are not kept: ") + error.what());
    }
  }
  return true;
}

void TDM1::JoinAttendanceTables() {
  attendanceReadTable_.SetTableName({});
  TableSession& session = DelegateTable.Session();
  try {
    session.Join(DelegateTable.FilePath(), DelegateLogTable.FilePath());
  } catch (const DatabaseError&) {
    return;  // open in this session already: it commits as it was opened (SharesTheDelegateWrite)
  }
  if (folders_.DataRoot.empty()) return;
  const std::filesystem::path file = folders_.DataRoot / tables::kAttendanceReadFile;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    // A data root of an older version has none yet.
    const std::filesystem::path source =
        folders_.ProgramFolder / WORK_TABLE_TEMPLATE_FOLDER / tables::kAttendanceReadFile;
    if (folders_.ProgramFolder.empty() || !std::filesystem::exists(source, error)) return;
    if ((error = CopyFileAtomically(source, file))) {
      host_.LogEvent(kAttendanceFileFailedEvent, true,
                     "The attendance read points are not kept: cannot copy " + source.string() + " to " +
                         file.string() + ": " + error.message());
      return;
    }
  }
  try {
    attendanceread::BringUpToDate(file);
  } catch (const DatabaseError& error) {
    host_.LogEvent(kAttendanceFileFailedEvent, true,
                   std::string("The attendance read points are not kept: ") + error.what());
    return;
  }
  try {
    session.Join(DelegateTable.FilePath(), file);
  } catch (const DatabaseError&) {
    return;
  }
  attendanceReadTable_.SetDatabaseName(folders_.DataRoot);
  attendanceReadTable_.SetTableName(tables::kAttendanceReadFile);
}

bool TDM1::SharesTheDelegateWrite(const Table& table) {
  if (!table.Active() || !DelegateTable.Active()) return false;
  TableSession& session = DelegateTable.Session();
  TableConnection& delegates = session.Acquire(DelegateTable.FilePath());
  TableConnection& other = session.Acquire(table.FilePath());
  const bool shared = delegates.Handle() == other.Handle();
  session.Release(other);
  session.Release(delegates);
  return shared;
}

void TDM1::CloseTables() {
  for (Table* t : OpenOrder()) t->Close();
  attendanceReadTable_.Close();
}

void TDM1::RefreshDelegateTables() {
  for (Table* t : {&DelegateTable, &DelegateLookupTable, &DelegateSearchTable, &AutoAttendanceDelegateTable,
                   &DelegateWorkInSeatingListTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
}

int TDM1::CountAgendaMatters() const { return AgendaTable.RecordCount(); }
int TDM1::CountSeats() const { return SeatingTable.Active() ? SeatingTable.RecordCount() : 0; }

void TDM1::FillPickList(Table& table, QStringList& strings, bool addEmptyFirst, const std::string& fieldName) {
  PositionKeeper keep(table);
  strings.clear();
  if (addEmptyFirst) strings.append(QString());
  int field = table.FieldIndex(fieldName);
  if (field < 0) throw DatabaseError("field '" + fieldName + "' not found in " + table.TableName());
  for (int row = 0; row < table.RecordCount(); ++row) strings.append(table.DisplayTextAt(row, field));
}

void TDM1::ShowBox(const QString& text, int icon) { formkit::MessageBox(text, icon); }

void TDM1::TellAfterTheHandOff(const QString& text, int icon) {
  OpenAfterTheNotices(&boxes_, [text, icon] { formkit::MessageBox(text, icon); });
}

// ---------------------------------------------------------------------------
// Events

void TDM1::BindEvents() {
  for (Table* t : {&DelegateTable, &DelegateLookupTable, &DelegateWorkInSeatingListTable})
    t->OnCalcFields = CalculateName;

  DelegateTable.AfterInsert = [this](Table& t) {
    t.SetFieldValue("Present", PresentNoText);
    t.SetFieldValue("IDNumber", 0);
  };
  for (Table* t : {&DelegateTable, &DelegateSearchTable, &AutoAttendanceDelegateTable})
    t->AfterPost = [this](Table& posted) { DelegateTableAfterPost(posted); };
  DelegateTable.AfterCancel = [this](Table&) { host_.UpdateDelegateListButtons(); };
  DelegateTable.BeforeDelete = [this](Table& t) { DeletedRowID = IntOf(t, "DelegateID"); };
  DelegateTable.AfterDelete = [this](Table&) {
    // The other Delegate views and the seats' look-ups must not keep showing him.
    RefreshDelegateTables();
    for (Table* t : {&SeatingTable, &SeatingSearchTable})
      if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
    host_.UpdateDelegateListButtons();
    if (DM3) DM3->ClearDelegateFromSeatInformation(DeletedRowID);
  };
  DelegateTable.OnFilterRecord = [this](Table& t) { return DelegateTableFilterRecord(t); };

  DelegateWorkInSeatingListTable.OnFilterRecord = [this](Table& t) {
    return DelegateWorkInSeatingListTableFilterRecord(t);
  };
  DelegateWorkInSeatingListTable.AfterScroll = [this](Table& t) {
    if (t.RecNo() >= 0 && !TextOf(t, "FirstLastNameCalculated").isEmpty() && t.FieldByName("Present").isNull()) {
      {
        ScopedEdit edit(t);
        t.SetFieldValue("Present", LoadStr(strNo));
        edit.Commit();
      }
      RefreshDelegateTables();
    }
    if (host_.SeatingEditorExists()) host_.SeatingRowChanged();
  };

  for (Table* t : {&SeatingTable, &SeatingSearchTable}) {
    // A new seat does not vote until it is told to.
    t->AfterInsert = [this](Table& inserting) { inserting.SetFieldValue("Voting", PresentNoText); };
    t->BeforePost = [this](Table& posting) { SeatingTableBeforePost(posting); };
    t->AfterPost = [this](Table& posted) { SeatingTableAfterPost(posted); };
    t->AfterScroll = [this](Table&) {
      if (host_.SeatingEditorExists()) host_.SeatingRowChanged();
    };
  }
  SeatingTable.AfterCancel = [this](Table&) {
    if (SeatingSearchTable.Active()) SeatingSearchTable.Refresh();
  };
  SeatingTable.BeforeDelete = [this](Table& t) { DeletedRowID = IntOf(t, "SeatNumberID"); };
  SeatingTable.AfterDelete = [this](Table&) {
    if (SeatingSearchTable.Active()) SeatingSearchTable.Refresh();
    if (DM3) DM3->DeleteSeatInformationRow(DeletedRowID);
  };

  OrganisationTable.AfterOpen = [this](Table& t) {
    if (host_.SeatingEditorExists()) RefillPickLists(t, "OrganisationName", false);
  };
  FunctionTable.AfterOpen = [this](Table& t) {
    if (host_.SeatingEditorExists()) RefillPickLists(t, "FunctionName", false);
  };
  RegionTable.AfterOpen = [this](Table& t) {
    if (host_.SeatingEditorExists()) RefillPickLists(t, "RegionName", false);
  };
  OrganisationTable.BeforePost = [this](Table& t) { OrganisationTableBeforePost(t); };
  for (auto [table, field] :
       {std::pair{&OrganisationTable, "OrganisationName"}, std::pair{&FunctionTable, "FunctionName"},
        std::pair{&RegionTable, "RegionName"}, std::pair{&SpeakingTimeTable, "SpeakingTimeData"}}) {
    std::string name = field;
    auto refill = [this, name](Table& t) { RefillPickLists(t, name, true); };
    table->AfterPost = refill;
    table->AfterDelete = refill;
  }
  FeeTypeTable.BeforePost = [this](Table& t) { FeeTypeTableBeforePost(t); };

  auto agendaChanged = [this](Table&) { host_.UpdateAgendaButtons(); };
  AgendaTable.AfterPost = agendaChanged;
  AgendaTable.AfterCancel = agendaChanged;
  AgendaTable.AfterDelete = agendaChanged;

  auto audioChanged = [this](Table& t) {
    t.FlushBuffers();
    host_.UpdateAudioControls();
  };
  AudioSettingsTable.AfterPost = audioChanged;
  AudioSettingsTable.AfterDelete = audioChanged;
  AudioSettingsTable.AfterScroll = [this](Table& t) {
    if (t.ControlsDisabled()) return;
    host_.AudioPresetScrolled(TextOf(t, "AudioPresetName"));
  };

  DelegateLogTable.OnFilterRecord = [this](Table& t) {
    return LogFilterDelegateID < 0 || IntOf(t, "DelegateID") == LogFilterDelegateID;
  };
  PhoneBookTable.OnFilterRecord = [this](Table& t) { return PhoneBookTableFilterRecord(t); };
}

void TDM1::DelegateTableAfterPost(Table& posted) {
  // The posted row, whichever Delegate view posted it.
  const std::int32_t delegateID = IntOf(posted, "DelegateID");
  // A delegate without vote weight never votes from his seat. The change goes
  // through a Seating view that is not in the middle of an edit.
  Table* seats = SeatingTable.Active() && SeatingTable.GetState() == Table::State::Browse ? &SeatingTable
                 : SeatingSearchTable.Active() && SeatingSearchTable.GetState() == Table::State::Browse
                     ? &SeatingSearchTable
                     : nullptr;
  if (posted.FieldByName("VoteWeight").toDouble() == 0.0 && seats) {
    FlagRestorer checksOff(SeatValidationEnabled, false);
    PositionKeeper keep(*seats);
    if (seats->Locate("DelegateID", delegateID) && TextOf(*seats, "Voting") != PresentNoText) {
      ScopedEdit edit(*seats);
      seats->SetFieldValue("Voting", PresentNoText);
      edit.Commit();
    }
  }
  if (postedDelegates_) {
    postedDelegates_->push_back(delegateID);
    return;
  }
  RefreshAfterDelegatePosts();
  if (DM3) DM3->UpdateDelegateInSeatInformation(delegateID, posted);
}

void TDM1::RefreshAfterDelegatePosts() {
  // Only the rows written reach the other views: their filters and names
  // read the row alone, and the seats' names are looked up as they are read.
  for (Table* t : {&DelegateTable, &DelegateLookupTable, &DelegateSearchTable, &AutoAttendanceDelegateTable,
                   &DelegateWorkInSeatingListTable, &SeatingTable, &SeatingSearchTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->RefreshChanges();
  host_.UpdateDelegateListButtons();
}

void TDM1::SeatingTableBeforePost(Table& posting) {
  if (!SeatValidationEnabled) return;
  const QVariant ordinary = posting.FieldByName("OrdinaryDelegateID");
  const QVariant delegate = posting.FieldByName("DelegateID");
  const std::int32_t unit = IntOf(posting, "DelegateUnitID");
  if (posting.GetState() == Table::State::Insert && (!ordinary.isNull() || !delegate.isNull() || unit != 0)) {
    ShowBox(LoadStr(strSaveSeatBeforeEdit), MSGBOX_ICON_INFORMATION);
    throw DatabaseAbort();
  }
  const QVariant seat = posting.FieldByName("SeatNumber");
  if (!SeatNumberInRange(seat)) {
    ShowBox(Format(strSeatNumberRange, kHighestSeatNumber), MSGBOX_ICON_INFORMATION);
    throw DatabaseAbort();
  }
  const QVariant preset = posting.FieldByName("CameraPreset");
  if (preset.isNull() || preset.toInt() < 1) {
    ShowBox(LoadStr(strPositionNumberRange), MSGBOX_ICON_INFORMATION);
    throw DatabaseAbort();
  }

  // The other rows, read from the view that is not posting.
  Table& others = &posting == &SeatingTable ? SeatingSearchTable : SeatingTable;
  const QVariant ownID = posting.FieldByName("SeatNumberID");
  const int idField = others.FieldIndex("SeatNumberID");
  const int seatField = others.FieldIndex("SeatNumber");
  const int unitField = others.FieldIndex("DelegateUnitID");
  const int ordinaryField = others.FieldIndex("OrdinaryDelegateID");
  const int delegateField = others.FieldIndex("DelegateID");
  const std::int32_t ordinaryID = ordinary.toInt();
  const std::int32_t delegateID = delegate.toInt();
  std::int32_t seatConflict = 0, unitConflict = 0, ordinaryConflict = 0, delegateConflict = 0;
  bool any = false;
  const int count = others.RecordCount();
  for (int row = 0; row < count; ++row) {
    QVariant id = others.ValueAt(row, idField);
    if (!ownID.isNull() && !id.isNull() && id.toInt() == ownID.toInt()) continue;
    const std::int32_t otherSeat = others.ValueAt(row, seatField).toInt();
    auto note = [&](std::int32_t& slot) {
      if (slot == 0) slot = otherSeat == 0 ? -1 : otherSeat;
      any = true;
    };
    if (!others.ValueAt(row, seatField).isNull() && otherSeat == seat.toInt()) note(seatConflict);
    if (unit != 0 && others.ValueAt(row, unitField).toInt() == unit) note(unitConflict);
    if (ordinaryID != 0 && others.ValueAt(row, ordinaryField).toInt() == ordinaryID) note(ordinaryConflict);
    if (delegateID != 0 && others.ValueAt(row, delegateField).toInt() == delegateID) note(delegateConflict);
  }
  if (!any) return;
  if (seatConflict) ShowBox(LoadStr(strSeatNumberUsed), MSGBOX_ICON_STOP);
  if (unitConflict) ShowBox(Format(strUnitIdUsed, std::max(unitConflict, 0)), MSGBOX_ICON_STOP);
  if (ordinaryConflict) ShowBox(Format(strOrdinaryDelegateUsed, std::max(ordinaryConflict, 0)), MSGBOX_ICON_STOP);
  if (delegateConflict) ShowBox(Format(strDelegateUsed, std::max(delegateConflict, 0)), MSGBOX_ICON_STOP);
  throw DatabaseError(SeatingErrorText);
}

void TDM1::SeatingTableAfterPost(Table& posted) {
  // Everything is read from the row that was posted, before other views move.
  const std::int32_t seatNumberID = IntOf(posted, "SeatNumberID");
  const std::int32_t seatNumber = IntOf(posted, "SeatNumber");
  const bool seatedPresent = TextOf(posted, "DelegatePresentLookup") == PresentYesText;
  for (Table* t : {&SeatingSearchTable, &SeatingTable})
    if (t != &posted && t->Active() && t->GetState() == Table::State::Browse) t->Refresh();

  PendingSeatEvents* pending = host_.SeatingEditorPendingEvents();
  if (pending) {
    if (host_.Status().ConferenceState() == 1) {
      if (seatedPresent && pending->pendingLogTransfer)
        TransferDelegateLogEntries(pending->logTransferFromID, pending->logTransferToID);
      if (pending->pendingSeatChange) {
        const QString time = host_.GetTimeText();
        if (pending->departingDelegateID != 0) LogDelegateDeparted(pending->departingDelegateID, seatNumber, time);
        if (pending->arrivalCounts) {
          LogDelegateArrived(pending->arrivingDelegateID, seatNumber, time);
          SetDelegatePresent(pending->arrivingDelegateID, PresentYesText);
        }
      }
    }
    pending->pendingSeatChange = false;
    pending->pendingLogTransfer = false;
  }
  // Refreshes keep the posted row current, so the view still reads it.
  if (DM3) DM3->UpdateSeatInformationFromSeating(seatNumberID, posted);
}

bool TDM1::DelegateTableFilterRecord(Table& t) {
  if (AttendedOnlyFilter) return !t.FieldByName("VoteResultSeatNumber").isNull();
  for (auto [filter, field] :
       {std::pair{host_.DelegateFilterOrganisation(), "Organisation"},
        std::pair{host_.DelegateFilterFunction(), "DelFunction"}, std::pair{host_.DelegateFilterRegion(), "Region"}})
    if (!filter.isEmpty() && TextOf(t, field) != filter) return false;
  if (host_.DelegateFilterPresentOnly() && TextOf(t, "Present") != PresentYesText) return false;
  return true;
}

bool TDM1::DelegateWorkInSeatingListTableFilterRecord(Table& t) {
  for (auto [filter, field] : {std::pair{host_.SeatingEditorFilterOrganisation(), "Organisation"},
                               std::pair{host_.SeatingEditorFilterFunction(), "DelFunction"},
                               std::pair{host_.SeatingEditorFilterRegion(), "Region"}})
    if (!filter.isEmpty() && TextOf(t, field) != filter) return false;
  return true;
}

bool TDM1::PhoneBookTableFilterRecord(Table& t) {
  const QString filter = host_.PhoneBookFilterText();
  if (filter.isEmpty()) return true;
  const QString start = TextOf(t, "EntryName").left(filter.size());
  return QString::localeAwareCompare(start.toLower(), filter.toLower()) == 0;
}

void TDM1::RefillPickLists(Table& table, const std::string& fieldName, bool gridColumns) {
  // The delegate fields the lists fill.
  std::vector<std::string> columns;
  if (fieldName == "OrganisationName") columns = {"Organisation"};
  if (fieldName == "FunctionName") columns = {"DelFunction"};
  if (fieldName == "RegionName") columns = {"Region"};
  if (fieldName == "SpeakingTimeData") columns = {"SpeakingTime", "ReplyTime"};
  const bool filterBoxes = fieldName != "SpeakingTimeData";
  QStringList plain, withEmpty;
  FillPickList(table, plain, false, fieldName);
  withEmpty = plain;
  withEmpty.prepend(QString());
  for (const std::string& column : columns) {
    if (gridColumns) host_.PickListRefilled(PickListTarget::DelegateGridColumn, column, plain);
    if (gridColumns && filterBoxes) host_.PickListRefilled(PickListTarget::DelegateListFilter, column, withEmpty);
    if (filterBoxes && host_.SeatingEditorExists())
      host_.PickListRefilled(PickListTarget::SeatingEditorFilter, column, withEmpty);
  }
}

void TDM1::FeeTypeTableBeforePost(Table& t) {
  QVariant method = t.FieldByName("FeeMethod");
  if (method.isNull()) {
    t.SetFieldValue("FeeMethod", FeeMethodHourText);
    return;
  }
  if (method.toString() != FeeMethodHourText && method.toString() != FeeMethodPeriodText) {
    ShowBox(LoadStr(strInvalidFeeMethod), MSGBOX_ICON_STOP);
    throw DatabaseAbort();
  }
}

void TDM1::OrganisationTableBeforePost(Table& t) {
  if (!host_.EditingGroupTime()) return;
  const std::int32_t groupTime = IntOf(t, "GroupTime");
  const std::int32_t m = std::abs(groupTime);
  const int hours = m / 60;
  const int minutes = m - 60 * hours;
  const QString name = TextOf(t, "OrganisationName");
  const QByteArray nameBytes = name.toUtf8();
  auto ask = [](const QString& text) {
    return formkit::MessageBox(text, MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1);
  };
  if (host_.Status().ConferenceState() != 1) {
    if (ask(QString::asprintf(LoadStr(strPresetGroupTime).toUtf8().constData(), nameBytes.constData(), hours,
                              minutes)) == kModalNo)
      throw DatabaseError(OrganisationErrorText);
    return;
  }
  const int id = groupTime >= 0 ? strAddGroupTime : strReduceGroupTime;
  if (ask(QString::asprintf(LoadStr(id).toUtf8().constData(), hours, minutes, nameBytes.constData())) == kModalYes &&
      engine_) {
    if (!engine_->AdjustGroupTimeCounter(name, static_cast<std::int64_t>(groupTime) * 600) && groupTime >= 0)
      engine_->AddGroupTime(name, groupTime);
  }
  // During a conference the table keeps its preset: only the counter changes.
  throw DatabaseError(OrganisationErrorText);
}

// ---------------------------------------------------------------------------
// Attendance marks and the delegate log

bool TDM1::SetDelegatePresent(std::int32_t delegateID, const QString& text) {
  if (delegateID <= 0 || !DelegateSearchTable.Locate("DelegateID", delegateID)) return false;
  ScopedEdit edit(DelegateSearchTable);
  DelegateSearchTable.SetFieldValue("Present", text);
  edit.Commit();
  return true;
}

void TDM1::SetSeatedDelegatesPresent() {
  FlagRestorer checksOff(SeatValidationEnabled, false);
  std::vector<std::int32_t> ordinary;
  {
    PositionKeeper keep(SeatingTable);
    for (SeatingTable.First(); !SeatingTable.Eof(); SeatingTable.Next())
      if (!SeatingTable.FieldByName("DelegateID").isNull() && IntOf(SeatingTable, "DelegateUnitID") != 0)
        ordinary.push_back(IntOf(SeatingTable, "OrdinaryDelegateID"));
  }
  // The seat's ordinary delegate is marked, not a substitute sitting there.
  for (std::int32_t id : ordinary) SetDelegatePresent(id, PresentYesText);
  SeatingTable.Refresh();
  SeatingSearchTable.Refresh();
}

void TDM1::WriteLogRow(std::int32_t delegateID, std::int32_t seatNumber, const char* eventType,
                       const QString& timeText) {
  ScopedEdit row(DelegateLogTable, ScopedEdit::Mode::Insert);
  DelegateLogTable.SetFieldValue("DelegateID", delegateID);
  DelegateLogTable.SetFieldValue("SeatNumber", seatNumber);
  DelegateLogTable.SetFieldValue("EventType", QString(eventType));
  DelegateLogTable.SetFieldValue("EventTime", timeText);
  row.Commit();
  VANDREL_KILL_POINT("delegate-log.row-posted");
  host_.DelegateLogged();
}

void TDM1::LogDelegateArrived(std::int32_t delegateID, std::int32_t seatNumber, const QString& timeText) {
  WriteLogRow(delegateID, seatNumber, "Arrived", timeText);
}

void TDM1::LogDelegateDeparted(std::int32_t delegateID, std::int32_t seatNumber, const QString& timeText) {
  WriteLogRow(delegateID, seatNumber, "Departed", timeText);
}

void TDM1::EmptyDelegateLog() {
  const bool wasActive = DelegateLogTable.Active();
  DelegateLogTable.Close();
  DelegateLogTable.Open();
  DelegateLogTable.EmptyTable();
  if (!wasActive) DelegateLogTable.Close();
}

void TDM1::TransferDelegateLogEntries(std::int32_t fromID, std::int32_t toID) {
  FilterLifter lift(DelegateLogTable);
  for (DelegateLogTable.First(); !DelegateLogTable.Eof(); DelegateLogTable.Next()) {
    if (IntOf(DelegateLogTable, "DelegateID") != fromID) continue;
    ScopedEdit edit(DelegateLogTable);
    DelegateLogTable.SetFieldValue("DelegateID", toID);
    edit.Commit();
  }
}

void TDM1::DeleteDelegateLogEntries(std::int32_t delegateID) {
  FilterLifter lift(DelegateLogTable);
  DelegateLogTable.Refresh();
  DelegateLogTable.First();
  while (!DelegateLogTable.Eof() && !DelegateLogTable.IsEmpty()) {
    if (IntOf(DelegateLogTable, "DelegateID") == delegateID) {
      const bool last = DelegateLogTable.RecNo() == DelegateLogTable.RecordCount() - 1;
      DelegateLogTable.Delete();  // the row that followed becomes current
      if (last) break;
    } else {
      DelegateLogTable.Next();
    }
  }
}

void TDM1::CollectLoggedDelegateIDs(std::vector<std::int32_t>& ids) {
  FilterLifter lift(DelegateLogTable);
  ids.clear();
  const int field = DelegateLogTable.FieldIndex("DelegateID");
  for (int row = 0; row < DelegateLogTable.RecordCount(); ++row) {
    const std::int32_t id = DelegateLogTable.ValueAt(row, field).toInt();
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

void TDM1::FlagAttendingDelegates(const std::vector<std::int32_t>& ids) {
  if (!DelegateTable.Active()) return;  // no delegate to mark
  FilterLifter lift(DelegateTable);
  PositionKeeper keep(DelegateTable);
  if (Dialogs().ProgressOpen()) Dialogs().SetProgressMaximum(DelegateTable.RecordCount());
  PostDelegatesInOneWrite([&] {
    for (DelegateTable.First(); !DelegateTable.Eof(); DelegateTable.Next()) {
      if (std::find(ids.begin(), ids.end(), IntOf(DelegateTable, "DelegateID")) != ids.end()) {
        ScopedEdit edit(DelegateTable);
        DelegateTable.SetFieldValue("VoteResultSeatNumber", 1);
        edit.Commit();
      }
      if (Dialogs().ProgressOpen()) Dialogs().StepProgress();
    }
  });
}

void TDM1::ClearAttendanceFlags() {
  if (!DelegateTable.Active()) return;  // no delegate to mark
  FilterLifter lift(DelegateTable);
  PositionKeeper keep(DelegateTable);
  ScopedProgress progress(LoadStr(strUpdatingDatabase), DelegateTable.RecordCount());
  PostDelegatesInOneWrite([&] {
    for (DelegateTable.First(); !DelegateTable.Eof(); DelegateTable.Next()) {
      if (!DelegateTable.FieldByName("VoteResultSeatNumber").isNull()) {
        ScopedEdit edit(DelegateTable);
        DelegateTable.SetFieldValue("VoteResultSeatNumber", QVariant());
        edit.Commit();
      }
      progress.Step();
    }
  });
}

void TDM1::PostDelegatesInOneWrite(const std::function<void()>& work) {
  // The views, the seats' rows and the engine follow once, after the write:
  // followed after each row, the seats' rows were read again per delegate,
  // and marking the 500 delegates of a meeting held the window for a minute.
  std::vector<std::int32_t> posted;
  try {
    CollectedPosts collecting(postedDelegates_, posted);
    InOneWrite(DelegateTable, work);
  } catch (const DatabaseError&) {
    // Rolled back: the views read the rows as they are on disk.
    if (!posted.empty()) RefreshAfterDelegatePosts();
    throw;
  }
  if (posted.empty()) return;
  RefreshAfterDelegatePosts();
  if (DM3) DM3->UpdateDelegatesInSeatInformation(posted, DelegateTable);
}

namespace {

// The name a line's delegate is told by in boxes and the event log.
QString DelegateName(const Dataset& delegate) {
  return (delegate.FieldByName("FirstName").toString() + ' ' + delegate.FieldByName("LastName").toString()).trimmed();
}

QString LineTime(const line_information& line) {
  return QTime(line.hour, line.minute, line.second).toString("HH:mm:ss");
}

// The last log row of every delegate the log names (the log is in the order written).
std::map<std::int32_t, bool> LastLogRows(Table& log) {
  FilterLifter lift(log);
  std::map<std::int32_t, bool> last;
  const int delegateField = log.FieldIndex("DelegateID");
  const int typeField = log.FieldIndex("EventType");
  for (int row = 0; row < log.RecordCount(); ++row)
    last[log.ValueAt(row, delegateField).toInt()] = log.ValueAt(row, typeField).toString() == "Arrived";
  return last;
}

}  // namespace

void TDM1::ApplyAttendanceLine(const line_information& line, const QString& departure, LastLogged& last,
                               LatestAttendanceLines& times, std::vector<AttendanceNote>& notes) {
  Table& t = AutoAttendanceDelegateTable;
  // Only an exact, non-zero identity names a delegate; the field holds
  // 32-bit numbers, so a larger identity names nobody.
  const std::int64_t identity = line.identityNumber;
  const bool found = identity > 0 && identity <= std::numeric_limits<std::int32_t>::max() &&
                     t.Locate("IDNumber", static_cast<std::int32_t>(identity)) &&
                     AttendanceIdentityMatches(line, t.FieldByName("IDNumber").toLongLong());
  if (!found) return;
  const bool departing = QString::fromStdString(line.terminalName) == departure;
  const std::int32_t delegateID = IntOf(t, "DelegateID");
  // A line its writer ended late must not undo what a later line of the
  // delegate, read meanwhile (in this run or before a start), made of him.
  const QDateTime at(QDate(line.year, line.month, line.day), QTime(line.hour, line.minute, line.second));
  const auto latest = times.find(identity);
  if (line.late && latest != times.end() && at.isValid() && latest->second > at) {
    notes.push_back({kAttendanceSupersededEvent,
                     (departing ? "Departure of " : "Arrival of ") + DelegateName(t).toStdString() + " at " +
                         LineTime(line).toStdString() +
                         " read late and not applied: a later line of the delegate was applied before it"});
    return;
  }
  if (at.isValid() && (latest == times.end() || latest->second < at)) times[identity] = at;
  {
    ScopedEdit edit(t);
    t.SetFieldValue("Present", departing ? PresentNoText : PresentYesText);
    edit.Commit();
  }
  const QDate today = host_.CurrentDate();
  if (host_.Status().ConferenceState() != 1 || line.year != today.year() || line.month != today.month() ||
      line.day != today.day())
    return;
  // The attendance and fee lists pair a delegate's rows as arrival and
  // departure: a badge read twice, or a departure of a delegate who is not
  // there, would print as a stay that never was.
  const auto previous = last.find(delegateID);
  const bool there = previous != last.end() && previous->second;
  if (departing != there) {
    notes.push_back({kAttendanceRepeatNotLoggedEvent,
                     (departing ? "Departure of " : "Arrival of ") + DelegateName(t).toStdString() + " at " +
                         LineTime(line).toStdString() + " not logged: " +
                         (departing ? "the delegate has not arrived" : "the delegate has arrived already")});
    return;
  }
  // A line read whole only after the conference started (its writer ended
  // it late, or a kill kept it from the stopped one) counts as of the start:
  // logged at its own time it would end or begin a stay before the start's
  // own rows, which are logged at the start's time.
  const QDateTime start = host_.ConferenceStart();
  const QTime lineTime(line.hour, line.minute, line.second);
  const QString time = host_.TimeText(start.isValid() && at < start ? start.time() : lineTime);
  if (departing)
    LogDelegateDeparted(delegateID, 0, time);
  else
    LogDelegateArrived(delegateID, 0, time);
  last[delegateID] = !departing;
}

void TDM1::TellAttendanceWaits(const std::vector<line_information>& lines, const std::string& error) {
  Table& t = AutoAttendanceDelegateTable;
  const QString departure = host_.DepartureTerminalName();
  QStringList waiting;
  for (const line_information& line : lines) {
    const std::int64_t identity = line.identityNumber;
    if (identity <= 0 || identity > std::numeric_limits<std::int32_t>::max() ||
        !t.Locate("IDNumber", static_cast<std::int32_t>(identity)))
      continue;
    const bool departing = QString::fromStdString(line.terminalName) == departure;
    waiting << DelegateName(t) + (departing ? " (departed " : " (arrived ") + LineTime(line) + ')';
  }
  const QString text = waiting.join(", ");
  // Lines that name nobody change no presence, and hold no vote.
  host_.PresenceChangesWaiting(DataModuleHost::PresenceWaitSource::AttendanceLines, text);
  // Told once: the reader hands the same lines again until they are taken.
  if (waiting.isEmpty() || text == attendanceWaiting_) return;
  attendanceWaiting_ = text;
  host_.LogEvent(kAttendanceWaitsEvent, true, "Attendance waits for the tables: " + text.toStdString());
  TellAfterTheHandOff(QString::fromStdString(error) +
                          "\n\nThese arrivals and departures are applied as soon as the tables take writes: " + text,
                      MSGBOX_ICON_WARNING);
}

void TDM1::RecordWithNextLines(std::vector<AttendanceReadPoint> points) { nextReadPoints_ = std::move(points); }

std::vector<AttendanceReadPoint> TDM1::RecordedReadPoints() {
  Table& r = attendanceReadTable_;
  if (!r.Active()) return {};
  r.Refresh();
  return attendanceread::Points(r);
}

void TDM1::AttendanceLineDropped(const std::string& text) {
  TellAfterTheHandOff(QStringLiteral("A line of the access terminals was dropped: its writer never ended it.\n\n") +
                          QString::fromStdString(text),
                      MSGBOX_ICON_WARNING);
}

AttendanceApplied TDM1::ApplyAttendanceLines(std::vector<line_information>& lines) {
  const std::optional<std::vector<AttendanceReadPoint>> points = std::move(nextReadPoints_);
  nextReadPoints_.reset();
  const bool logShared = SharesTheDelegateWrite(DelegateLogTable);
  // The reader's record commits with the lines: the read points, and the
  // latest line of each badge, by which a line read late is judged also
  // after a start. Without it (no data root) that latest line is this run's.
  const bool keeping = logShared && SharesTheDelegateWrite(attendanceReadTable_);
  const bool recording = points && keeping;
  if (lines.empty() && !recording) return AttendanceApplied::Taken;
  // No click of the operator's: while another user holds one of the files
  // (or reads it, which holds the commit), the write is refused after a
  // moment and the lines wait for their next hand-off, the window serving
  // meanwhile; the re-read after the rollback waits no longer.
  const ShortLockWaits brief;
  Table& t = AutoAttendanceDelegateTable;
  const QString departure = host_.DepartureTerminalName();
  // The lines of one read are written in one commit, and the views, the seat
  // information and the engine follow once: a commit and a re-read of every
  // view per line held the window for seconds when a gate sent a hundred
  // lines. The delegate log joined to the delegate table, the marks, the log
  // rows and how far the reader's file was read commit together, so that a
  // kill at any moment leaves all or none of them and a start hands over
  // only the lines not applied.
  std::vector<std::int32_t> posted;
  LatestAttendanceLines times = lineTimes_;
  // Noted once the write is taken: a write refused and rolled back would
  // note the same lines again at every hand-off.
  std::vector<AttendanceNote> notes;
  try {
    CollectedPosts collecting(postedDelegates_, posted);
    // The only write that takes the three files' locks together: each
    // refused is named as itself.
    std::vector<std::filesystem::path> joined;
    if (logShared) joined.push_back(DelegateLogTable.FilePath());
    if (keeping) joined.push_back(attendanceReadTable_.FilePath());
    TableTransaction marks(t.Session(), t.FilePath(), joined);
    std::optional<TableTransaction> log;
    if (!logShared) log.emplace(DelegateLogTable.Session(), DelegateLogTable.FilePath());
    LastLogged last = LastLogRows(DelegateLogTable);
    if (keeping) {
      attendanceReadTable_.Refresh();
      times = attendanceread::LatestLines(attendanceReadTable_);
    }
    const LatestAttendanceLines before = times;
    for (const line_information& line : lines) ApplyAttendanceLine(line, departure, last, times, notes);
    if (keeping && (recording || times != before))
      attendanceread::Write(attendanceReadTable_, recording ? &*points : nullptr, times);
    marks.Commit();
    if (log) log->Commit();
  } catch (const DatabaseError& error) {
    // What was rolled back is read again as it is on disk.
    const auto reread = [&] {
      for (Table* table : {&t, &DelegateLogTable, &attendanceReadTable_})
        if (table->Active() && table->GetState() == Table::State::Browse) table->Refresh();
      if (!posted.empty()) RefreshAfterDelegatePosts();
    };
    if (error.Failure() != DatabaseFailure::Refused) {
      reread();
      // The reader drops these lines: they wait no more.
      WaitingLinesLeftToTheFile();
      throw;
    }
    try {
      reread();
    } catch (const DatabaseError& again) {
      // A disk that refused the rollback's own writes refuses the read that
      // would finish it: the views are read again with the lines' next hand-off.
      if (again.Failure() != DatabaseFailure::Refused) throw;
    }
    // A read point alone (lines passed over, a tail dropped) waits as lines
    // do, untold: taken without its commit, a kill would read those bytes again.
    if (!lines.empty()) TellAttendanceWaits(lines, error.what());
    return AttendanceApplied::Refused;
  }
  lineTimes_ = std::move(times);
  for (const AttendanceNote& note : notes) host_.LogEvent(note.code, false, note.text);
  const bool waited = !attendanceWaiting_.isEmpty();
  if (waited) {
    host_.LogEvent(kAttendanceAppliedAfterWaitEvent, false,
                   "Attendance applied after waiting: " + attendanceWaiting_.toStdString());
    attendanceWaiting_.clear();
  }
  lines.clear();
  for (std::int32_t delegateID : posted) ++attendanceMarks_[delegateID];
  if (!posted.empty()) FollowAppliedAttendance(posted);
  // Only now: seat rows the seat table refused wait from here on, so a vote
  // never sees neither waiting.
  if (waited) host_.PresenceChangesWaiting(DataModuleHost::PresenceWaitSource::AttendanceLines, {});
  return AttendanceApplied::Taken;
}

std::uint64_t TDM1::AttendanceMarks(std::int32_t delegateID) const {
  const auto found = attendanceMarks_.find(delegateID);
  return found == attendanceMarks_.end() ? 0 : found->second;
}

void TDM1::FollowAppliedAttendance(const std::vector<std::int32_t>& posted) {
  // The lines are applied: a view or a seat row that cannot follow now is
  // told, and the lines are neither handed again nor reported as lost.
  try {
    RefreshAfterDelegatePosts();
    if (DM3) DM3->UpdateDelegatesInSeatInformation(posted, AutoAttendanceDelegateTable, TDM3::Boxes::AfterThisCall);
  } catch (const DatabaseError& error) {
    TellAfterTheHandOff(QString::fromStdString(error.what()), MSGBOX_ICON_WARNING);
  }
}

void TDM1::WaitingLinesLeftToTheFile() {
  attendanceWaiting_.clear();
  host_.PresenceChangesWaiting(DataModuleHost::PresenceWaitSource::AttendanceLines, {});
}

// ---------------------------------------------------------------------------
// Whole-seat-list operations

SeatNumbersFound TDM1::FindSeatNumbers(std::int32_t ordinaryDelegateID, std::int32_t delegateID) {
  SeatNumbersFound result;
  const int seatField = SeatingSearchTable.FieldIndex("SeatNumber");
  const int ordinaryField = SeatingSearchTable.FieldIndex("OrdinaryDelegateID");
  const int delegateField = SeatingSearchTable.FieldIndex("DelegateID");
  bool ordinaryFound = false, delegateFound = false;
  for (int row = 0; row < SeatingSearchTable.RecordCount(); ++row) {
    // An owner id of 0 or below names nobody, not the seats without one.
    if (!ordinaryFound && ordinaryDelegateID > 0 &&
        SeatingSearchTable.ValueAt(row, ordinaryField).toInt() == ordinaryDelegateID) {
      result.ordinarySeat = SeatingSearchTable.ValueAt(row, seatField).toInt();
      ordinaryFound = true;
    }
    if (!delegateFound && delegateID > 0 && SeatingSearchTable.ValueAt(row, delegateField).toInt() == delegateID) {
      result.delegateSeat = SeatingSearchTable.ValueAt(row, seatField).toInt();
      delegateFound = true;
    }
  }
  result.found = result.ordinarySeat != 0 || result.delegateSeat != 0;
  return result;
}

void TDM1::SeatOrdinaryDelegates() {
  FlagRestorer checksOff(SeatValidationEnabled, false);
  {
    PositionKeeper keep(SeatingTable);
    for (SeatingTable.First(); !SeatingTable.Eof(); SeatingTable.Next()) {
      const QVariant ordinary = SeatingTable.FieldByName("OrdinaryDelegateID");
      ScopedEdit edit(SeatingTable);
      SeatingTable.SetFieldValue("DelegateID", ordinary.isNull() ? QVariant() : ordinary);
      edit.Commit();
    }
  }
  SeatingTable.Refresh();
  SeatingSearchTable.Refresh();
}

void TDM1::SetVotingForAllSeats(const QString& yesText, const QString& noText) {
  FlagRestorer checksOff(SeatValidationEnabled, false);
  const std::int32_t limit = host_.SeatBeginningThisNumberDoesNotVote();
  {
    PositionKeeper keep(SeatingTable);
    for (SeatingTable.First(); !SeatingTable.Eof(); SeatingTable.Next()) {
      QString voting = yesText;
      if (limit != 0 && IntOf(SeatingTable, "SeatNumber") >= limit)
        voting = noText;
      else if (SeatingTable.FieldByName("VoteWeightLookup").toDouble() == 0.0)
        voting = noText;
      ScopedEdit edit(SeatingTable);
      SeatingTable.SetFieldValue("Voting", voting);
      edit.Commit();
    }
  }
  SeatingTable.Refresh();
  SeatingSearchTable.Refresh();
}

bool TDM1::VerifySeatingView(bool silent, SeatMap seatMap, SeatPictureEditor* editor) {
  bool same = true;
  bool cancelled = false;
  std::vector<std::uint32_t> toAdd, toRemove;
  {
    PositionKeeper keep(SeatingTable);
    const int seatField = SeatingTable.FieldIndex("SeatNumber");
    const int count = SeatingTable.RecordCount();
    int row = 0;
    auto key = seatMap.begin();
    auto ask = [](const QString& text) {
      return formkit::MessageBox(text, MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL);
    };
    while (row < count || key != seatMap.end()) {
      const std::int64_t listSeat = row < count ? SeatingTable.ValueAt(row, seatField).toLongLong() : 0;
      if (key != seatMap.end() && row < count && listSeat == static_cast<std::int64_t>(key->first)) {
        ++row;
        ++key;
        continue;
      }
      same = false;
      if (key == seatMap.end() || (row < count && listSeat < static_cast<std::int64_t>(key->first))) {
        if (!silent) {
          int answer = ask(Format(strSeatNotInSeatingViewList, static_cast<int>(listSeat)));
          if (answer == kModalCancel) {
            cancelled = true;
            break;
          }
          if (answer == kModalYes) toAdd.push_back(static_cast<std::uint32_t>(listSeat));
        }
        ++row;
      } else {
        if (!silent) {
          int answer = ask(Format(strSeatNotInSeatingList, static_cast<int>(key->first)));
          if (answer == kModalCancel) {
            cancelled = true;
            break;
          }
          if (answer == kModalYes) toRemove.push_back(key->first);
        }
        ++key;
      }
    }
    if (!silent && !cancelled) {
      if (same) {
        ShowBox(LoadStr(strSeatingViewListVerified), MSGBOX_ICON_INFORMATION);
      } else {
        if (editor) {
          for (std::uint32_t seat : toAdd) editor->AddSeat(seat);
          for (std::uint32_t seat : toRemove) editor->RemoveSeat(seat);
          editor->MarkViewModified();
        }
        ShowBox(QString::asprintf(LoadStr(strSeatingViewListChanged).toUtf8().constData(),
                                  static_cast<int>(toAdd.size()), static_cast<int>(toRemove.size())),
                MSGBOX_ICON_INFORMATION);
      }
    }
  }
  SeatingTable.Refresh();
  SeatingSearchTable.Refresh();
  return same;
}

}  // namespace vandrel
