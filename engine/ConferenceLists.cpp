#include "engine/ConferenceLists.h"

#include <algorithm>

#include "engine/ConferenceExchange.h"
#include "engine/ConferenceSettings.h"
#include "engine/GEConferenceManager.h"
#include "engine/PlatformTurn.h"
#include "engine/UnitPlacements.h"
#include "engine/WorkTables.h"
#include "platform/os/KillPoint.h"
#include "platform/tables/Dataset.h"
#include "platform/tables/Table.h"

namespace vandrel {

namespace {

constexpr int kListLimit = 1024;  // rows served or requests polled in one go, at most

std::string Text(const QVariant& value) { return value.isNull() ? std::string() : value.toString().toStdString(); }

}  // namespace

ConferenceLists::ConferenceLists(ConferenceExchange& exchange, WorkTables& tables, GEConferenceManager& manager,
                                 const ConferenceSettings& settings, UnitPlacements& placements, PlatformTurn& platform)
    : exchange_(exchange),
      tables_(tables),
      manager_(manager),
      settings_(settings),
      placements_(placements),
      platform_(platform) {}

// ---------------------------------------------------------------------------
// The delegates' requests

// While the conference stops nobody is privileged: the stop takes the floor
// from everybody.
bool ConferenceLists::IsPrivileged(std::uint32_t unit) const {
  const int state = exchange_.Status().ConferenceState();
  if (unit == 0 || state == ConferenceStatus::kStopping) return false;
  if (placements_.Includes(unit)) return true;
  return settings_.AllowUnitsPreConference() && state == ConferenceStatus::kNotStarted &&
         (unit == settings_.ChairmanUnit() || unit == settings_.PriorityUnit() ||
          unit == settings_.PreConferenceUnit());
}

void ConferenceLists::PollRequests() {
  for (int round = 0; round < kListLimit; ++round) {
    // A start-over asked meanwhile clears the requests at the units and the
    // lists: one read now would be listed only to be cleared with them.
    if (settings_.RestartRequested()) return;
    // A request reported after an earlier poll had given up on it comes
    // first: the central unit has forgotten it, so it is now or never. The
    // exchange itself may set one aside, found in the queue ahead of its own
    // "no request".
    if (!exchange_.Link().TakeLateRequest(reply_)) {
      if (!exchange_.Exchange(0, {CU_CMD_NEXT_REQUEST}, reply_, CU_CMD_NEXT_REQUEST)) {
        exchange_.NoReply();
        return;
      }
      if (reply_.Address == 0 && !exchange_.Link().TakeLateRequest(reply_)) return;
    }
    const std::uint32_t unit = reply_.Address;
    const std::uint8_t key = reply_.Data[0];
    const std::uint8_t status = reply_.Data[1];
    exchange_.Post(EngineNotice::BatteryLevel, static_cast<std::int32_t>(unit), status);
    const bool privileged = IsPrivileged(unit);
    const ConferenceStatus& meeting = exchange_.Status();
    bool taken = false;
    if (!meeting.FloorClosed() && !meeting.VoteModeActive() && !settings_.RollCallActive() &&
        !settings_.UnitTestActive() && (meeting.ConferenceState() == ConferenceStatus::kRunning || privileged)) {
      const bool right = (key & 0x80) != 0;
      const bool withdrawn = (key & 0x40) != 0;
      const std::int32_t function = settings_.ReplyFunction();
      if (right && function == 0) {
        if (withdrawn) {
          taken = true;
          Withdraw(ListKind::Reply, unit);
        } else {
          if (!settings_.ReplyListLocked() || privileged) taken = AddToReplyList(unit);
          placements_.Take(UnitPlacements::ReplyList, unit);
          exchange_.Post(EngineNotice::ReplyListChanged);
        }
      } else if (!right || function == 2) {
        if (withdrawn) {
          taken = true;
          Withdraw(ListKind::Speaker, unit);
        } else {
          if (!settings_.SpeakerListLocked() || privileged) taken = AddToSpeakerList(unit);
          placements_.Take(UnitPlacements::SpeakerList, unit);
          exchange_.Post(EngineNotice::SpeakerListChanged);
        }
      }
    }
    exchange_.Post(EngineNotice::UnitReply, static_cast<std::int32_t>(unit), status);
    if (!taken) {
      exchange_.ClearUnitRequest(unit);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Adding to the lists

bool ConferenceLists::AddToSpeakerList(std::uint32_t unit) { return AddToList(ListKind::Speaker, unit); }
bool ConferenceLists::AddToReplyList(std::uint32_t unit) { return AddToList(ListKind::Reply, unit); }

// Another program's lock on the seat table (a reader holding it exclusively)
// refuses the re-read: the press is still listed, by the rows read last,
// which a refused read leaves as they were, and the change is read at the
// next use instead of being forgotten.
void ConferenceLists::ReadSeatChanges() {
  try {
    tables_.ReadSeatChanges();
  } catch (const DatabaseError& e) {
    exchange_.Log(std::string("seat information not read again, the rows read last serve: ") + e.what());
  }
}

bool ConferenceLists::AddToList(ListKind kind, std::uint32_t unit) {
  if (!tables_.Open() || unit == 0 || unit > ConferenceSettings::kMaxUnit) return false;
  const bool speaker = kind == ListKind::Speaker;
  Table& list = speaker ? tables_.Speakers() : tables_.Replies();
  CriticalSection& lock = speaker ? tables_.SpeakerListLock() : tables_.ReplyListLock();
  const int size = speaker ? settings_.SpeakerListSize() : settings_.ReplyListSize();
  CriticalSectionGuard guard(lock);
  try {
    // Read the table as it is now, under its lock: the main window may have
    // moved or deleted rows.
    list.Refresh();
    if (speaker) tables_.speakerReread = false;
    if (list.RecordCount() >= size) return false;
    if (list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) {
      list.Edit();
      list.SetFieldValue("ListPlaceActive", 1);
      list.Post();
      return true;
    }
    std::int64_t order = 1;
    if (list.RecordCount() > 0) {
      list.Last();
      bool ok = false;
      const qlonglong last = list.FieldByName("EntryOrderNumber").toLongLong(&ok);
      order = ok ? last + 1 : 1;
    }
    Table& seats = tables_.Seats();
    ReadSeatChanges();
    const Bookmark saved = seats.GetBookmark();
    const bool found = seats.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)));
    QVariant speakingTime = 0, replyTime = 0, seatNumber, name, organisation, function;
    if (found) {
      const std::string org = Text(seats.FieldByName("Organisation"));
      ConferenceHost& host = exchange_.Host();
      if (host.UseGroupSpeakingTime() && host.UseGroupSpeakingTimePreventSpeaker() &&
          unit != settings_.ChairmanUnit() && unit != settings_.PriorityUnit() && manager_.GetGroupTimeLeft(org) == 0) {
        seats.GotoBookmark(saved);
        return false;
      }
      speakingTime = seats.FieldByName("SpeakingTime").toInt();
      replyTime = seats.FieldByName("ReplyTime").toInt();
      seatNumber = seats.FieldByName("SeatNumber").isNull() ? QVariant() : seats.FieldByName("SeatNumber").toString();
      const std::string first = Text(seats.FieldByName("FirstName"));
      const std::string lastName = Text(seats.FieldByName("LastName"));
      name = QString::fromStdString(first.empty() ? lastName : first + " " + lastName);
      organisation = QString::fromStdString(org);
      function = seats.FieldByName("Function");
    } else {
      seatNumber = QString("0");
      name = QString::number(unit);
      organisation = QString("- - - -");
      function = QString("- - - -");
    }
    list.Append();
    list.SetFieldValue("EntryOrderNumber", static_cast<qlonglong>(order));
    list.SetFieldValue("DelegateUnitID", static_cast<qlonglong>(unit));
    list.SetFieldValue("ListPlaceActive", 1);
    list.SetFieldValue("SpeakingTime", speakingTime);
    list.SetFieldValue("ReplyTime", replyTime);
    list.SetFieldValue("SeatNumber", seatNumber);
    list.SetFieldValue("DelegateName", name);
    list.SetFieldValue("DelegateOrganisation", organisation);
    list.SetFieldValue("DelegateFunction", function);
    if (speaker) VANDREL_KILL_POINT("speaker-list.before-post");
    list.Post();
    if (speaker) VANDREL_KILL_POINT("speaker-list.posted");
    exchange_.TableWriteSucceeded();
    seats.GotoBookmark(saved);
    return true;
  } catch (const std::exception& e) {
    if (list.GetState() == Table::State::Edit || list.GetState() == Table::State::Insert) list.Cancel();
    exchange_.TableWriteFailed(std::string(speaker ? "Speaker list" : "Reply list") + ": unit " + std::to_string(unit) +
                               " not listed: " + e.what());
    return false;
  }
}

// A withdrawn request leaves its list here, on the engine thread, in the
// order the central unit reported the key presses. Left to the main window's
// notice, the row would go only when the main thread got to it: a new press
// of the same unit read in between re-activates that very row, and the
// window's late delete then takes the new request with it. The window is told
// to refresh; only when the row cannot be deleted here is it told the unit,
// so it tries itself.
void ConferenceLists::Withdraw(ListKind kind, std::uint32_t unit) {
  const bool speaker = kind == ListKind::Speaker;
  const EngineNotice notice = speaker ? EngineNotice::SpeakerRequestWithdrawn : EngineNotice::ReplyRequestWithdrawn;
  bool removed = false;
  if (tables_.Open()) {
    Table& list = speaker ? tables_.Speakers() : tables_.Replies();
    CriticalSectionGuard guard(speaker ? tables_.SpeakerListLock() : tables_.ReplyListLock());
    try {
      list.Refresh();
      if (speaker) tables_.speakerReread = false;
      while (list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) list.Delete();
      removed = true;
    } catch (const std::exception& e) {
      exchange_.Log(std::string(speaker ? "speaker" : "reply") + " list: withdrawn request of unit " +
                    std::to_string(unit) + " left to the window: " + e.what());
    }
  }
  exchange_.Post(notice, removed ? 0 : static_cast<std::int32_t>(unit));
}

// ---------------------------------------------------------------------------
// Serving the lists

bool ConferenceLists::ReadRow(Table& table, ListRow& row) {
  if (table.Eof() && table.Bof()) return false;
  row.entryId = table.FieldByName("EntryID").toLongLong();
  row.unit = static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong());
  row.speakingTime = table.FieldByName("SpeakingTime").toInt();
  row.replyTime = table.FieldByName("ReplyTime").toInt();
  row.organisation = Text(table.FieldByName("DelegateOrganisation"));
  return true;
}

void ConferenceLists::DeleteEntry(Table& table, std::int64_t entryId) {
  // By the row's own key: whatever the main window moved meanwhile, the
  // served row and only it goes.
  if (table.Locate("EntryID", QVariant(static_cast<qlonglong>(entryId)))) table.Delete();
}

bool ConferenceLists::SelectPrivileged(ListRow& row) {
  const int state = exchange_.Status().ConferenceState();
  if (state == ConferenceStatus::kStopping) return false;
  Table& list = tables_.Speakers();
  const std::uint32_t candidates[] = {placements_.Pending(UnitPlacements::Microphone), settings_.ChairmanUnit(),
                                      settings_.PriorityUnit()};
  for (std::uint32_t unit : candidates)
    if (unit != 0 && list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) return ReadRow(list, row);
  // The pre-conference unit only before the conference.
  if (state != ConferenceStatus::kNotStarted) return false;
  const std::uint32_t pre = settings_.PreConferenceUnit();
  if (pre != 0 && list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(pre)))) return ReadRow(list, row);
  return false;
}

bool ConferenceLists::SelectEntry(Table& table, std::int32_t entry, ListRow& row) {
  return table.Locate("EntryOrderNumber", QVariant(entry)) && ReadRow(table, row);
}

bool ConferenceLists::SelectAutomatic(Table& table, ListRow& row) {
  table.First();
  while (!table.Eof() && table.FieldByName("ListPlaceActive").toInt() == 0) {
    table.Delete();
    table.First();
  }
  if (table.Eof()) return false;
  return ReadRow(table, row);
}

std::uint16_t ConferenceLists::Tenths16(std::int64_t tenths) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(tenths, 0, 0xFFFF));
}

void ConferenceLists::ServeListPick(ListKind kind) {
  const bool speaker = kind == ListKind::Speaker;
  Pick& pick = speaker ? speakerPick_ : replyPick_;
  Table& list = speaker ? tables_.Speakers() : tables_.Replies();
  CriticalSectionGuard guard(speaker ? tables_.SpeakerListLock() : tables_.ReplyListLock());
  try {
    std::atomic<bool>& reread = speaker ? tables_.speakerReread : tables_.replyReread;
    if (reread.exchange(false)) list.Refresh();
    ListRow row;
    if (SelectEntry(list, pick.entry.load(), row)) {
      bool given;
      const std::int32_t forewarning = settings_.ForewarningTenths();
      if (pick.platform.load()) {
        given = platform_.Give(row.unit, speaker ? row.speakingTime : row.replyTime, row.organisation, speaker);
      } else if (speaker) {
        given = manager_.AssignUnit(row.unit, Tenths16(row.speakingTime), Tenths16(forewarning), row.organisation);
      } else {
        const bool limit = settings_.LimitReplyTime();
        given = manager_.AssignUnit(row.unit, limit ? Tenths16(row.replyTime) : 0, limit ? Tenths16(forewarning) : 0,
                                    row.organisation);
      }
      if (given) {
        DeleteEntry(list, row.entryId);
        exchange_.Post(speaker ? EngineNotice::SpeakerRequestWithdrawn : EngineNotice::ReplyRequestWithdrawn, 0);
      } else {
        exchange_.Post(speaker ? EngineNotice::SpeakerListIdle : EngineNotice::ReplyListIdle);
      }
    }
  } catch (const std::exception& e) {
    exchange_.Log(std::string("list pick not served: ") + e.what());
  }
  pick.pending = false;
}

void ConferenceLists::DropPicks() {
  if (speakerPick_.pending.exchange(false)) exchange_.Post(EngineNotice::SpeakerListIdle);
  if (replyPick_.pending.exchange(false)) exchange_.Post(EngineNotice::ReplyListIdle);
}

void ConferenceLists::Serve() {
  // While the floor is closed no turn is given: the lists wait, and a pick
  // of the operator's is dropped as one that found no free channel.
  const bool closed = exchange_.Status().FloorClosed();
  if (closed) DropPicks();
  const bool open = tables_.Open() && !closed;
  manager_.Tick();
  if (open && replyPick_.pending.load()) ServeListPick(ListKind::Reply);
  manager_.Tick();
  const std::int32_t control = settings_.SpeakerListControl();
  Table* speakers = open ? &tables_.Speakers() : nullptr;
  if (open &&
      (control == 0 || settings_.PrivilegedAutomatic() || placements_.Pending(UnitPlacements::Microphone) != 0)) {
    CriticalSectionGuard guard(tables_.SpeakerListLock());
    try {
      if (tables_.speakerReread.exchange(false)) speakers->Refresh();
      for (int i = 0; i < kListLimit && speakers->RecordCount() > 0; ++i) {
        ListRow row;
        if (!SelectPrivileged(row) || !manager_.AssignUnit(row.unit, 0, 0, row.organisation)) break;
        placements_.Take(UnitPlacements::Microphone, row.unit);
        DeleteEntry(*speakers, row.entryId);
        exchange_.Post(EngineNotice::SpeakerRequestWithdrawn, 0);
      }
    } catch (const std::exception& e) {
      exchange_.Log(std::string("privileged speakers not served: ") + e.what());
    }
  }
  manager_.Tick();
  if (open && control == 0) {
    CriticalSectionGuard guard(tables_.SpeakerListLock());
    try {
      if (tables_.speakerReread.exchange(false)) speakers->Refresh();
      for (int i = 0; i < kListLimit && speakers->RecordCount() > 0; ++i) {
        ListRow row;
        if (!SelectAutomatic(*speakers, row)) break;
        if (!manager_.AssignUnit(row.unit, Tenths16(row.speakingTime), Tenths16(settings_.ForewarningTenths()),
                                 row.organisation))
          break;
        DeleteEntry(*speakers, row.entryId);
        exchange_.Post(EngineNotice::SpeakerRequestWithdrawn, 0);
      }
    } catch (const std::exception& e) {
      exchange_.Log(std::string("speaker list not served: ") + e.what());
    }
  } else if (open && control == 1 && speakerPick_.pending.load()) {
    ServeListPick(ListKind::Speaker);
  }
  manager_.Tick();
}

bool ConferenceLists::RequestTurn(Pick& pick, std::int32_t entry, bool onPlatform) {
  if (pick.pending.load()) return false;
  pick.entry = entry;
  pick.platform = onPlatform;
  pick.pending = true;
  return true;
}

bool ConferenceLists::RequestSpeakerListTurn(std::int32_t entry, bool onPlatform) {
  return RequestTurn(speakerPick_, entry, onPlatform);
}

bool ConferenceLists::RequestReplyListTurn(std::int32_t entry, bool onPlatform) {
  return RequestTurn(replyPick_, entry, onPlatform);
}

}  // namespace vandrel
