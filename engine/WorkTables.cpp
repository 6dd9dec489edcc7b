/*
 * Opens the three run-time tables in one loop, each on its own session, and drops them all if one
 * fails, so they are open together or closed together. The list clears check that state first and
 * log their failures; the seat re-read does not check it and lets exceptions through, so call it
 * only while the tables are open.
 */
#include "engine/WorkTables.h"

#include <system_error>

#include "engine/EngineNames.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

namespace fs = std::filesystem;

namespace {

// Deletes only the regular files directly inside; subfolders stay. Errors reported through the
// error code are ignored, so a file that cannot be removed does not stop the opening.
void EmptyFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) {
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.is_regular_file(error)) fs::remove(entry.path(), error);
  } else {
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all, error);
  }
}

}  // namespace

// The class declares its own locks before the references, so they already exist when a reference
// binds to one.
WorkTables::WorkTables(const fs::path& dataRoot, CriticalSection* speakerListLock, CriticalSection* replyListLock,
                       std::function<void(const std::string&)> log)
    : log_(std::move(log)),
      ownSpeakerListLock_(speakerListLock ? nullptr : std::make_unique<CriticalSection>()),
      ownReplyListLock_(replyListLock ? nullptr : std::make_unique<CriticalSection>()),
      speakerListLock_(speakerListLock ? *speakerListLock : *ownSpeakerListLock_),
      replyListLock_(replyListLock ? *replyListLock : *ownReplyListLock_) {
  struct WorkTable {
    const char* file;
    const char* index;
    const char* session;
    const char* folder;
    std::unique_ptr<TableSession>* sessionOut;
    std::unique_ptr<Table>* tableOut;
  };
  const WorkTable workTables[] = {
      {kSpeakerListFile, "byEntryOrderNumber", "SpeakerListThreadTable", "SpkLstPrvDir", &speakerSession_,
       &speakerTable_},
      {kReplyListFile, "byEntryOrderNumber", "ReplyListThreadTable", "RplLstPrvDir", &replySession_, &replyTable_},
      {kSeatInformationFile, "bySeatNumber", "SeatInformationThreadTable", "SITablePrvDir", &seatSession_, &seatTable_},
  };
  // Declared outside the try block so that the catch can name the table that failed.
  const char* opening = nullptr;
  try {
    for (const WorkTable& s : workTables) {
      opening = s.file;
      EmptyFolder(dataRoot / s.folder);
      *s.sessionOut = std::make_unique<TableSession>(s.session);
      *s.tableOut = std::make_unique<Table>(**s.sessionOut);
      (*s.tableOut)->SetDatabaseName(dataRoot);
      (*s.tableOut)->SetTableName(s.file);
      (*s.tableOut)->SetIndexName(s.index);
      (*s.tableOut)->Open();
    }
    open_ = true;
  } catch (const std::exception& e) {
    openError_ = (dataRoot / (opening ? opening : "")).string() + ": " + e.what();
    log_("work tables not opened: " + openError_);
    Close();
  }
}

WorkTables::~WorkTables() { Close(); }

// Tables go before the sessions they were built on. Resetting an empty pointer does nothing, so
// this also serves a half-finished opening and the destructor's later call.
void WorkTables::Close() {
  open_ = false;
  speakerTable_.reset();
  replyTable_.reset();
  seatTable_.reset();
  speakerSession_.reset();
  replySession_.reset();
  seatSession_.reset();
}

void WorkTables::ClearSpeakerList() {
  if (!open_) return;
  CriticalSectionGuard guard(speakerListLock_);
  try {
    speakerTable_->EmptyTable();
    speakerTable_->Refresh();
  } catch (const std::exception& e) {
    log_(std::string("speaker list not emptied: ") + e.what());
  }
}

void WorkTables::ClearReplyList() {
  if (!open_) return;
  CriticalSectionGuard guard(replyListLock_);
  try {
    replyTable_->EmptyTable();
    replyTable_->Refresh();
  } catch (const std::exception& e) {
    log_(std::string("reply list not emptied: ") + e.what());
  }
}

bool WorkTables::ReadSeatChanges() {
  // Taken before the refresh: a change flagged while the refresh runs sets it again and is read at
  // the next call.
  if (!seatReread.exchange(false)) return false;
  Table& seats = Seats();
  const Bookmark at = seats.GetBookmark();
  try {
    seats.Refresh();
  } catch (...) {
    seatReread = true;
    throw;
  }
  // The bookmarked row may be gone after the refresh.
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  return true;
}

}  // namespace vandrel
