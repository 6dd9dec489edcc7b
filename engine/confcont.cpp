#include "engine/confcont.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/CentralUnitConversation.h"
#include "engine/Regstri.h"
#include "engine/logging.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kListLimit = 1024;  // rows served or requests polled in one go, at most

template <EngineNotice N>
void DeliverNotice(void* host, std::int32_t arg1, std::int32_t arg2) {
  static_cast<ConferenceHost*>(host)->HandleEngineNotice(N, arg1, arg2);
}

UICallMethod NoticeMethod(EngineNotice notice) {
  switch (notice) {
    case EngineNotice::SpeakerListChanged: return &DeliverNotice<EngineNotice::SpeakerListChanged>;
    case EngineNotice::SpeakerRequestWithdrawn: return &DeliverNotice<EngineNotice::SpeakerRequestWithdrawn>;
    case EngineNotice::ReplyListChanged: return &DeliverNotice<EngineNotice::ReplyListChanged>;
    case EngineNotice::ReplyRequestWithdrawn: return &DeliverNotice<EngineNotice::ReplyRequestWithdrawn>;
    case EngineNotice::VoteProgress: return &DeliverNotice<EngineNotice::VoteProgress>;
    case EngineNotice::VoteTimeLeft: return &DeliverNotice<EngineNotice::VoteTimeLeft>;
    case EngineNotice::VoteFinished: return &DeliverNotice<EngineNotice::VoteFinished>;
    case EngineNotice::ChannelChanged: return &DeliverNotice<EngineNotice::ChannelChanged>;
    case EngineNotice::SpeakingTimeExpired: return &DeliverNotice<EngineNotice::SpeakingTimeExpired>;
    case EngineNotice::SpeakerListIdle: return &DeliverNotice<EngineNotice::SpeakerListIdle>;
    case EngineNotice::ReplyListIdle: return &DeliverNotice<EngineNotice::ReplyListIdle>;
    case EngineNotice::BatteryLevel: return &DeliverNotice<EngineNotice::BatteryLevel>;
    case EngineNotice::UnitReply: return &DeliverNotice<EngineNotice::UnitReply>;
    case EngineNotice::VoteModeProgress: return &DeliverNotice<EngineNotice::VoteModeProgress>;
    case EngineNotice::TelephoneStatus: return &DeliverNotice<EngineNotice::TelephoneStatus>;
  }
  return nullptr;
}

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

std::string Text(const QVariant& value) { return value.isNull() ? std::string() : value.toString().toStdString(); }

}  // namespace

const char* EngineNoticeName(EngineNotice notice) {
  switch (notice) {
    case EngineNotice::SpeakerListChanged: return "NotifySpeakerListChanged";
    case EngineNotice::SpeakerRequestWithdrawn: return "NotifySpeakerRequestWithdrawn";
    case EngineNotice::ReplyListChanged: return "NotifyReplyListChanged";
    case EngineNotice::ReplyRequestWithdrawn: return "NotifyReplyRequestWithdrawn";
    case EngineNotice::VoteProgress: return "NotifyVoteProgress";
    case EngineNotice::VoteTimeLeft: return "VoteTimeLeft";
    case EngineNotice::VoteFinished: return "NotifyVoteFinished";
    case EngineNotice::ChannelChanged: return "NotifyChannelChanged";
    case EngineNotice::SpeakingTimeExpired: return "NotifySpeakingTimeExpired";
    case EngineNotice::SpeakerListIdle: return "NotifySpeakerListIdle";
    case EngineNotice::ReplyListIdle: return "NotifyReplyListIdle";
    case EngineNotice::BatteryLevel: return "NotifyBatteryLevel";
    case EngineNotice::UnitReply: return "NotifyUnitReply";
    case EngineNotice::VoteModeProgress: return "NotifyVoteModeProgress";
    case EngineNotice::TelephoneStatus: return "NotifyTelephoneStatus";
  }
  return "Notify";
}

// ---------------------------------------------------------------------------
// Construction and life

ConferenceController::ConferenceController(bool createSuspended, ConferenceEngineSetup setup)
    : Thread("ConferenceController"),
      setup_(std::move(setup)),
      link_(*setup_.link),
      calls_(*setup_.calls),
      host_(*setup_.host),
      ownSpeakerListLock_(setup_.speakerListLock ? nullptr : std::make_unique<CriticalSection>()),
      ownReplyListLock_(setup_.replyListLock ? nullptr : std::make_unique<CriticalSection>()),
      speakerListLock_(setup_.speakerListLock ? *setup_.speakerListLock : *ownSpeakerListLock_),
      replyListLock_(setup_.replyListLock ? *setup_.replyListLock : *ownReplyListLock_),
      manager_(setup_.speakingChannelLock, setup_.host) {
  OpenTables();
  // A blocked channel counts as always on.
  if (SettingsRegistry) {
    for (int c = 1; c <= 3; ++c) {
      const std::string name = "BlockChannel_" + std::to_string(c);
      try {
        if (SettingsRegistry->ValueExists(name)) blocked_[c - 1] = SettingsRegistry->ReadInteger(name) != 0;
      } catch (const std::exception& e) {
        Log(std::string("setting ") + name + " unreadable: " + e.what());
      }
    }
  }
  if (setup_.startTimer) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kTickMs);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { TimerTick(); });
    timer_->start();
  }
  manager_.SetSwitchWaitTime(20);
  if (!createSuspended) Start();
}

ConferenceController::~ConferenceController() {
  deactivateRequested_ = true;
  Terminate();
  WaitFor();
  if (timer_) timer_->stop();
  timer_.reset();
  CloseTables();
}

void ConferenceController::OpenTables() {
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
  try {
    for (const WorkTable& s : workTables) {
      EmptyFolder(setup_.dataRoot / s.folder);
      *s.sessionOut = std::make_unique<TableSession>(s.session);
      *s.tableOut = std::make_unique<Table>(**s.sessionOut);
      (*s.tableOut)->SetDatabaseName(setup_.dataRoot);
      (*s.tableOut)->SetTableName(s.file);
      (*s.tableOut)->SetIndexName(s.index);
      (*s.tableOut)->Open();
    }
    tablesOpen_ = true;
  } catch (const std::exception& e) {
    Log(std::string("work tables not opened: ") + e.what());
    CloseTables();
  }
}

void ConferenceController::CloseTables() {
  tablesOpen_ = false;
  speakerTable_.reset();
  replyTable_.reset();
  seatTable_.reset();
  speakerSession_.reset();
  replySession_.reset();
  seatSession_.reset();
}

void ConferenceController::Log(const std::string& text) {
  if (EventLogger) EventLogger->Log(kEngineLogCode, true, text);
  if (setup_.onLog) setup_.onLog(kEngineLogCode, text);
}

void ConferenceController::ResumeEngine() {
  if (!Started())
    Start();
  else
    Resume();
}

void ConferenceController::Activate() { active_ = true; }

void ConferenceController::Deactivate() {
  if (!active_.load()) return;
  if (EngineSuspended() || Finished() || IsCurrentThread()) {
    // Nobody runs a pass that could clear the request.
    active_ = false;
    return;
  }
  deactivateRequested_ = true;
  // The engine gives up on a full call queue once asked to deactivate, so
  // its pass ends without the main thread; a dead engine ends the wait.
  while (deactivateRequested_.load() && !Finished()) std::this_thread::sleep_for(1ms);
  if (Finished()) {
    active_ = false;
    deactivateRequested_ = false;
  }
}

void ConferenceController::Execute() {
  while (!Terminated()) {
    if (!WaitWhilePaused()) break;
    try {
      Pass();
    } catch (const std::exception& e) {
      Log(std::string("the engine stops: ") + e.what());
      break;
    }
    SleepFor(std::chrono::milliseconds(kPassSleepMs));
  }
  deactivateRequested_ = false;
}

void ConferenceController::Pass() {
  if (active_.load()) {
    if (reinitRequested_.exchange(false)) {
      AllMicrophonesOff();
      ClearUnitRequest(0);
      ClearSpeakerListTable();
      ClearReplyListTable();
    }
    const bool voteMode = host_.VoteModeActive();
    if (statusPollCounter_.load() == 0) {
      if (!voteMode) {
        StatusPoll();
        if (CentralUnitDTMFCapable.load()) TelephoneStatusPoll();
      }
      statusPollCounter_ = kStatusPollTicks;
    }
    if (requestPollCounter_.load() == 0) {
      RequestPoll();
      requestPollCounter_ = kRequestPollTicks;
    }
    if (voteMode) {
      VotePass();
    } else {
      ServiceLists();
      if (CameraTrackingActive.load() && setup_.camera) setup_.camera->ServiceCameras();
    }
    if (audioPushCounter_.load() == 0) {
      PushAudioSettings();
      audioPushCounter_ = kPushTicks;
    }
    if (unitPushCounter_.load() == 0) {
      PushUnitSettings();
      unitPushCounter_ = kPushTicks;
    }
    if (deactivateRequested_.load()) {
      active_ = false;
      deactivateRequested_ = false;
    }
  }
  ServeHookRequest();
  ServeOperatorRequests();
  DialStep();
}

void ConferenceController::TimerTick() {
  if (!active_.load()) return;
  auto down = [](std::atomic<int>& counter) {
    int v = counter.load();
    while (v > 0 && !counter.compare_exchange_weak(v, v - 1)) {
    }
  };
  down(statusPollCounter_);
  down(requestPollCounter_);
  manager_.CountDown();
  down(audioPushCounter_);
  down(unitPushCounter_);
  if (std::int32_t t = platformTime_.load(); t > 0) {
    platformTime_ = t - 1;
    if (t == 1) platformTimeOver_ = true;
  }
  {
    CriticalSectionGuard guard(manager_.Lock());
    if (platformHasGroup_) manager_.CountGroupTimeDown(platformGroupKey_);
  }
  VoteTimerTick();
  TelephoneTick();
  TickPending(pendingMic_);
  TickPending(pendingSpeakerPlace_);
  TickPending(pendingReplyPlace_);
}

void ConferenceController::TickPending(PendingUnit& pending) {
  if (pending.unit.load() == 0) {
    pending.counter = 0;
    return;
  }
  const int c = pending.counter.load();
  if (c == 0) {
    pending.counter = kOperatorPendingTicks;
  } else if (c > 0) {
    pending.counter = c - 1;
    if (c == 1) pending.unit = 0;
  }
}

// ---------------------------------------------------------------------------
// Exchanges with the central unit

void ConferenceController::NoReply() {
  link_.SetError(CU_LINK_ERROR_MESSAGE_TYPE);
  link_.ClearReplyQueue();
}

bool ConferenceController::Exchange(std::uint32_t unit, std::initializer_list<std::uint8_t> payload,
                                    CentralUnitMessage& reply, int wantedCode) {
  std::uint8_t bytes[CentralUnitFrame::kMaxPayload];
  const std::size_t length = std::min(payload.size(), sizeof bytes);
  std::copy_n(payload.begin(), length, bytes);
  // Wait for the conversation lock in short steps so that a deactivation or
  // the end of the thread is not held up by a main-thread sequence.
  std::unique_lock<ConversationLock> hold(CentralUnitConversationLock, std::defer_lock);
  for (int i = 0; !hold.try_lock_for(50ms); ++i) {
    if (deactivateRequested_.load() || Terminated() || i >= 40) {
      Log("the central-unit line is busy; exchange skipped");
      return false;
    }
  }
  link_.SendFrame(unit, bytes, static_cast<std::uint8_t>(length));
  return link_.WaitForReply(reply, CU_REPLY_TIMEOUT_MS, wantedCode);
}

bool ConferenceController::SendCommand(std::uint32_t unit, std::initializer_list<std::uint8_t> payload) {
  CentralUnitMessage reply;
  if (!Exchange(unit, payload, reply, CU_REPLY_ANY)) return false;
  if (reply.Code != CU_REPLY_ACK) return false;
  if (reply.Address != 0 && reply.Address != unit) {
    Log("acknowledge for unit " + std::to_string(reply.Address) + " while unit " + std::to_string(unit) +
        " was asked; ignored");
    return false;
  }
  return true;
}

bool ConferenceController::AllMicrophonesOff() {
  const bool ok = SendCommand(0, {CU_CMD_MIC_OFF, 0x00, 0x01});
  if (!ok) NoReply();
  return ok;
}

void ConferenceController::ClearUnitRequest(std::uint32_t unit) {
  if (!SendCommand(unit, {CU_CMD_CLEAR_REQUEST})) NoReply();
}

void ConferenceController::ReportUnitStatus(std::uint32_t unit, std::uint8_t status) {
  Post(EngineNotice::BatteryLevel, static_cast<std::int32_t>(unit), status);
}

void ConferenceController::GetChannelStatus(std::uint8_t (&out)[10]) {
  out[0] = manager_.IsChannelOn(1);
  out[1] = levels_[0].load();
  out[2] = blocked_[0];
  out[3] = manager_.IsChannelOn(2);
  out[4] = levels_[1].load();
  out[5] = blocked_[1];
  out[6] = manager_.IsChannelOn(3);
  out[7] = levels_[2].load();
  out[8] = levels_[3].load();
  out[9] = blocked_[2];
}

void ConferenceController::Post(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  const UICallMethod method = NoticeMethod(notice);
  while (!calls_.QueueUICall(arg1, arg2, method, &host_)) {
    // The main thread drains the queue; once it waits for the deactivation
    // it cannot, so the notice is given up rather than deadlock.
    if (deactivateRequested_.load() || Terminated()) {
      Log(std::string("call queue full; ") + EngineNoticeName(notice) + " dropped");
      return;
    }
    SleepFor(20ms);
  }
}

void ConferenceController::StatusPoll() {
  if (!Exchange(0, {CU_CMD_STATUS}, reply_, CU_CMD_STATUS)) {
    NoReply();
  } else {
    for (int c = 0; c < 3; ++c) {
      if (reply_.Data[static_cast<std::size_t>(c)] != 0 || blocked_[c])
        manager_.SetChannelOn(c + 1);
      else
        manager_.SetChannelOff(c + 1);
    }
    for (int i = 0; i < 4; ++i) levels_[i] = reply_.Data[static_cast<std::size_t>(3 + i)];
  }
  manager_.Tick();
  for (int c = 1; c <= 3; ++c) {
    std::uint32_t holder = 0;
    if (!manager_.TakeChannelChange(c, holder)) continue;
    Post(EngineNotice::ChannelChanged, c, static_cast<std::int32_t>(holder));
    if (CameraTrackingActive.load() && setup_.camera) {
      if (holder)
        setup_.camera->SpeakerStarted(c, holder);
      else
        setup_.camera->SpeakerStopped(c);
    }
  }
}

bool ConferenceController::IsPrivileged(std::uint32_t unit) const {
  if (unit == 0) return false;
  if (unit == pendingMic_.unit.load() || unit == pendingSpeakerPlace_.unit.load() ||
      unit == pendingReplyPlace_.unit.load())
    return true;
  return allowPreConference_.load() && host_.ConferenceState() == 0 &&
         (unit == chairmanUnit_.load() || unit == priorityUnit_.load() || unit == preConferenceUnit_.load());
}

void ConferenceController::RequestPoll() {
  for (int round = 0; round < kListLimit; ++round) {
    if (!Exchange(0, {CU_CMD_NEXT_REQUEST}, reply_, CU_CMD_NEXT_REQUEST)) {
      NoReply();
      return;
    }
    const std::uint32_t unit = reply_.Address;
    if (unit == 0) return;
    const std::uint8_t key = reply_.Data[0];
    const std::uint8_t status = reply_.Data[1];
    ReportUnitStatus(unit, status);
    const bool privileged = IsPrivileged(unit);
    bool taken = false;
    if (!host_.VoteModeActive() && !rollCallActive_.load() && !unitTestActive_.load() &&
        (host_.ConferenceState() == 1 || privileged)) {
      const bool right = (key & 0x80) != 0;
      const bool withdrawn = (key & 0x40) != 0;
      const std::int32_t function = replyFunction_.load();
      if (right && function == 0) {
        if (withdrawn) {
          taken = true;
          Post(EngineNotice::ReplyRequestWithdrawn, static_cast<std::int32_t>(unit));
        } else {
          if (!replyListLocked_.load() || privileged) taken = AddToReplyList(unit);
          std::uint32_t expected = unit;
          pendingReplyPlace_.unit.compare_exchange_strong(expected, 0);
          Post(EngineNotice::ReplyListChanged);
        }
      } else if (!right || function == 2) {
        if (withdrawn) {
          taken = true;
          Post(EngineNotice::SpeakerRequestWithdrawn, static_cast<std::int32_t>(unit));
        } else {
          if (!speakerListLocked_.load() || privileged) taken = AddToSpeakerList(unit);
          std::uint32_t expected = unit;
          pendingSpeakerPlace_.unit.compare_exchange_strong(expected, 0);
          Post(EngineNotice::SpeakerListChanged);
        }
      }
    }
    Post(EngineNotice::UnitReply, static_cast<std::int32_t>(unit), status);
    if (!taken) {
      ClearUnitRequest(unit);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// The lists

bool ConferenceController::AddToSpeakerList(std::uint32_t unit) { return AddToList(ListKind::Speaker, unit); }
bool ConferenceController::AddToReplyList(std::uint32_t unit) { return AddToList(ListKind::Reply, unit); }

bool ConferenceController::AddToList(ListKind kind, std::uint32_t unit) {
  if (!tablesOpen_ || unit == 0 || unit > kMaxUnit) return false;
  const bool speaker = kind == ListKind::Speaker;
  Table& list = speaker ? *speakerTable_ : *replyTable_;
  CriticalSection& lock = speaker ? speakerListLock_ : replyListLock_;
  const int size = speaker ? speakerListSize_.load() : replyListSize_.load();
  CriticalSectionGuard guard(lock);
  try {
    // Read the table as it is now, under its lock: the main window may have
    // moved or deleted rows.
    list.Refresh();
    if (speaker) speakerReread_ = false;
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
    Table& seats = *seatTable_;
    if (seatReread_.exchange(false)) seats.Refresh();
    const Bookmark saved = seats.GetBookmark();
    const bool found = seats.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)));
    QVariant speakingTime = 0, replyTime = 0, seatNumber, name, organisation, function;
    if (found) {
      const std::string org = Text(seats.FieldByName("Organisation"));
      if (host_.UseGroupSpeakingTime() && host_.UseGroupSpeakingTimePreventSpeaker() && unit != chairmanUnit_.load() &&
          unit != priorityUnit_.load() && manager_.GetGroupTimeLeft(org) == 0) {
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
    list.Post();
    seats.GotoBookmark(saved);
    return true;
  } catch (const std::exception& e) {
    if (list.GetState() == Table::State::Edit || list.GetState() == Table::State::Insert) list.Cancel();
    Log(std::string(speaker ? "speaker" : "reply") + " list: unit " + std::to_string(unit) +
        " not listed: " + e.what());
    return false;
  }
}

bool ConferenceController::ReadRow(Table& table, ListRow& row) {
  if (table.Eof() && table.Bof()) return false;
  row.entryId = table.FieldByName("EntryID").toLongLong();
  row.unit = static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong());
  row.speakingTime = table.FieldByName("SpeakingTime").toInt();
  row.replyTime = table.FieldByName("ReplyTime").toInt();
  row.organisation = Text(table.FieldByName("DelegateOrganisation"));
  return true;
}

void ConferenceController::DeleteEntry(Table& table, std::int64_t entryId) {
  // By the row's own key: whatever the main window moved meanwhile, the
  // served row and only it goes.
  if (table.Locate("EntryID", QVariant(static_cast<qlonglong>(entryId)))) table.Delete();
}

bool ConferenceController::SelectPrivileged(ListRow& row) {
  Table& list = *speakerTable_;
  const std::uint32_t candidates[] = {pendingMic_.unit.load(), chairmanUnit_.load(), priorityUnit_.load()};
  for (std::uint32_t unit : candidates)
    if (unit != 0 && list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) return ReadRow(list, row);
  if (host_.ConferenceState() == 1) return false;
  const std::uint32_t pre = preConferenceUnit_.load();
  if (pre != 0 && list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(pre)))) return ReadRow(list, row);
  return false;
}

bool ConferenceController::SelectEntry(Table& table, std::int32_t entry, ListRow& row) {
  return table.Locate("EntryOrderNumber", QVariant(entry)) && ReadRow(table, row);
}

bool ConferenceController::SelectAutomatic(Table& table, ListRow& row) {
  table.First();
  while (!table.Eof() && table.FieldByName("ListPlaceActive").toInt() == 0) {
    table.Delete();
    table.First();
  }
  if (table.Eof()) return false;
  return ReadRow(table, row);
}

std::uint16_t ConferenceController::Tenths16(std::int64_t tenths) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(tenths, 0, 0xFFFF));
}

bool ConferenceController::GivePlatform(const ListRow& row, bool speakerList) {
  if (platformUnit_.load() != 0) return false;
  platformUnit_ = row.unit;
  platformChanged_ = true;
  if (speakerList) platformTimeOver_ = false;
  if (host_.UsePrioUnitAsPlatformMic() && priorityUnit_.load() != 0) {
    platformTime_ = 0;
    platformThreshold_ = 0;
    {
      CriticalSectionGuard guard(manager_.Lock());
      platformHasGroup_ = false;
      platformGroupKey_.clear();
    }
    if (!SendCommand(priorityUnit_.load(), {CU_CMD_UNIT_KEY, 0})) NoReply();
  } else {
    platformTime_ = speakerList ? row.speakingTime : row.replyTime;
    platformThreshold_ = forewarningTenths_.load();
    CriticalSectionGuard guard(manager_.Lock());
    platformHasGroup_ = manager_.GetGroupTimeLeft(row.organisation) > 0;
    platformGroupKey_ = platformHasGroup_ ? row.organisation : std::string();
  }
  return true;
}

void ConferenceController::ServeListPick(ListKind kind) {
  const bool speaker = kind == ListKind::Speaker;
  Pick& pick = speaker ? speakerPick_ : replyPick_;
  Table& list = speaker ? *speakerTable_ : *replyTable_;
  CriticalSectionGuard guard(speaker ? speakerListLock_ : replyListLock_);
  try {
    std::atomic<bool>& reread = speaker ? speakerReread_ : replyReread_;
    if (reread.exchange(false)) list.Refresh();
    ListRow row;
    if (SelectEntry(list, pick.entry.load(), row)) {
      bool given;
      if (pick.platform.load()) {
        given = GivePlatform(row, speaker);
      } else if (speaker) {
        given = manager_.AssignUnit(row.unit, Tenths16(row.speakingTime), Tenths16(forewarningTenths_.load()),
                                    row.organisation);
      } else {
        const bool limit = limitReplyTime_.load();
        given = manager_.AssignUnit(row.unit, limit ? Tenths16(row.replyTime) : 0,
                                    limit ? Tenths16(forewarningTenths_.load()) : 0, row.organisation);
      }
      if (given) {
        DeleteEntry(list, row.entryId);
        Post(speaker ? EngineNotice::SpeakerRequestWithdrawn : EngineNotice::ReplyRequestWithdrawn, 0);
      } else {
        Post(speaker ? EngineNotice::SpeakerListIdle : EngineNotice::ReplyListIdle);
      }
    }
  } catch (const std::exception& e) {
    Log(std::string("list pick not served: ") + e.what());
  }
  pick.pending = false;
}

void ConferenceController::ServiceLists() {
  manager_.Tick();
  if (tablesOpen_ && replyPick_.pending.load()) ServeListPick(ListKind::Reply);
  manager_.Tick();
  const std::int32_t control = speakerListControl_.load();
  if (tablesOpen_ && (control == 0 || privilegedAutomatic_.load() || pendingMic_.unit.load() != 0)) {
    CriticalSectionGuard guard(speakerListLock_);
    try {
      if (speakerReread_.exchange(false)) speakerTable_->Refresh();
      for (int i = 0; i < kListLimit && speakerTable_->RecordCount() > 0; ++i) {
        ListRow row;
        if (!SelectPrivileged(row) || !manager_.AssignUnit(row.unit, 0, 0, row.organisation)) break;
        std::uint32_t expected = row.unit;
        pendingMic_.unit.compare_exchange_strong(expected, 0);
        DeleteEntry(*speakerTable_, row.entryId);
        Post(EngineNotice::SpeakerRequestWithdrawn, 0);
      }
    } catch (const std::exception& e) {
      Log(std::string("privileged speakers not served: ") + e.what());
    }
  }
  manager_.Tick();
  if (tablesOpen_ && control == 0) {
    CriticalSectionGuard guard(speakerListLock_);
    try {
      if (speakerReread_.exchange(false)) speakerTable_->Refresh();
      for (int i = 0; i < kListLimit && speakerTable_->RecordCount() > 0; ++i) {
        ListRow row;
        if (!SelectAutomatic(*speakerTable_, row)) break;
        if (!manager_.AssignUnit(row.unit, Tenths16(row.speakingTime), Tenths16(forewarningTenths_.load()),
                                 row.organisation))
          break;
        DeleteEntry(*speakerTable_, row.entryId);
        Post(EngineNotice::SpeakerRequestWithdrawn, 0);
      }
    } catch (const std::exception& e) {
      Log(std::string("speaker list not served: ") + e.what());
    }
  } else if (tablesOpen_ && control == 1 && speakerPick_.pending.load()) {
    ServeListPick(ListKind::Speaker);
  }
  manager_.Tick();
  ChannelCommands();
  PlatformEvents();
}

void ConferenceController::SoundWarning() {
  WarningSound* sound = setup_.sound;
  if (!sound) return;
  if (sound->HasSoundDevice()) {
    if (sound->TakeArmed()) sound->Play(GetSpeakerTimeWarningSound());
  } else {
    sound->Beep();
  }
}

void ConferenceController::ChannelCommands() {
  for (int c = 1; c <= 3; ++c) {
    const bool priority = manager_.IsPriorityChannel(c);
    if (std::uint32_t unit = manager_.TakeSwitchOnRequest(c)) {
      if (!SendCommand(unit, {CU_CMD_MIC_ON, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(priority)})) {
        NoReply();
        manager_.ResetChannel(c);
      } else if (CameraTrackingActive.load() && setup_.camera) {
        setup_.camera->AimCameraAtUnit(c, unit);
      }
    }
    bool lend = false;
    if (std::uint32_t unit = manager_.TakeSwitchOffRequest(c, lend)) {
      if (!SendCommand(unit, {CU_CMD_MIC_OFF, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(lend ? 0 : 1)}))
        NoReply();
    }
    if (manager_.TakeForewarningEvent(c) && useWarning_.load()) {
      Post(EngineNotice::SpeakingTimeExpired, c, 1);
      SoundWarning();
    }
    if (manager_.TakeTimeOverEvent(c)) {
      Post(EngineNotice::SpeakingTimeExpired, c, 0);
      if (interruptAutomatically_.load()) manager_.RequestRelease(c);
    }
    if (manager_.TakeGroupTimeOverEvent(c) && host_.UseGroupSpeakingTimeInterruptSpeaker()) manager_.RequestRelease(c);
  }
}

void ConferenceController::PlatformEvents() {
  if (platformChanged_.exchange(false)) {
    const std::uint32_t unit = platformUnit_.load();
    Post(EngineNotice::ChannelChanged, 4, static_cast<std::int32_t>(unit));
    if (unit != 0) {
      ClearUnitRequest(unit);
    } else if (!host_.UsePrioUnitAsPlatformMic()) {
      platformTime_ = 0;
      platformThreshold_ = 0;
      CriticalSectionGuard guard(manager_.Lock());
      platformHasGroup_ = false;
      platformGroupKey_.clear();
    }
  }
  if (platformUnit_.load() != 0) {
    const std::int32_t threshold = platformThreshold_.load();
    if (threshold != 0 && platformTime_.load() < threshold) {
      platformThreshold_ = 0;
      if (useWarning_.load()) {
        Post(EngineNotice::SpeakingTimeExpired, 4, 1);
        SoundWarning();
      }
    }
    if (platformTimeOver_.exchange(false)) Post(EngineNotice::SpeakingTimeExpired, 4, 0);
  }
}

void ConferenceController::ClearSpeakerListTable() {
  if (!tablesOpen_) return;
  CriticalSectionGuard guard(speakerListLock_);
  try {
    speakerTable_->EmptyTable();
    speakerTable_->Refresh();
  } catch (const std::exception& e) {
    Log(std::string("speaker list not emptied: ") + e.what());
  }
}

void ConferenceController::ClearReplyListTable() {
  if (!tablesOpen_) return;
  CriticalSectionGuard guard(replyListLock_);
  try {
    replyTable_->EmptyTable();
    replyTable_->Refresh();
  } catch (const std::exception& e) {
    Log(std::string("reply list not emptied: ") + e.what());
  }
}

bool ConferenceController::RequestSpeakerListTurn(std::int32_t entry, bool onPlatform) {
  if (speakerPick_.pending.load()) return false;
  speakerPick_.entry = entry;
  speakerPick_.platform = onPlatform;
  speakerPick_.pending = true;
  return true;
}

bool ConferenceController::RequestReplyListTurn(std::int32_t entry, bool onPlatform) {
  if (replyPick_.pending.load()) return false;
  replyPick_.entry = entry;
  replyPick_.platform = onPlatform;
  replyPick_.pending = true;
  return true;
}

bool ConferenceController::ClearPlatformSpeaker() {
  if (platformUnit_.load() == 0) return false;
  platformUnit_ = 0;
  platformChanged_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Settings

bool ConferenceController::SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly) {
  if (mode < 0 || mode > 1) return false;
  if (validateOnly) return true;
  speakerListControl_ = mode;
  privilegedAutomatic_ = privilegedAutomatic;
  reinitRequested_ = true;
  host_.ShowSpeakerListControl(mode);
  return true;
}

void ConferenceController::GetSpeakerListControl(std::int32_t& mode, bool& privilegedAutomatic) const {
  mode = speakerListControl_.load();
  privilegedAutomatic = privilegedAutomatic_.load();
}

bool ConferenceController::SetChairmanMode(std::int32_t mode, bool validateOnly) {
  if (mode < 0 || mode > 2) return false;
  if (validateOnly) return true;
  chairmanMode_ = mode;
  manager_.SetChairmanMode(mode);
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetChairmanUnit(std::int64_t unit, bool validateOnly) {
  if (unit < 0 || unit > kMaxUnit) return false;
  if (validateOnly) return true;
  chairmanUnit_ = static_cast<std::uint32_t>(unit);
  manager_.SetChairmanUnit(static_cast<std::uint32_t>(unit));
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetPriorityUnit(std::int64_t unit, bool validateOnly) {
  if (unit < 0 || unit > kMaxUnit) return false;
  if (validateOnly) return true;
  priorityUnit_ = static_cast<std::uint32_t>(unit);
  manager_.SetPriorityUnit(static_cast<std::uint32_t>(unit));
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetPreConferenceUnit(std::int64_t unit, bool validateOnly) {
  if (unit < 0 || unit > kMaxUnit) return false;
  if (!validateOnly) preConferenceUnit_ = static_cast<std::uint32_t>(unit);
  return true;
}

bool ConferenceController::SetVoteMode(std::int32_t mode, bool validateOnly) {
  if (mode < 0 || mode > 1) return false;
  if (validateOnly) return true;
  voteMode_ = mode;
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetVoteType(std::int32_t type, bool validateOnly) {
  if (type < 0 || type > 1) return false;
  if (!validateOnly) voteType_ = type;
  return true;
}

bool ConferenceController::SetSpeakerListSize(std::int32_t size, bool validateOnly) {
  if (size < 0 || size >= 512) return false;
  if (!validateOnly) speakerListSize_ = static_cast<std::uint16_t>(size);
  return true;
}

bool ConferenceController::SetReplyListSize(std::int32_t size, bool validateOnly) {
  if (size < 0 || size >= 64) return false;
  if (!validateOnly) replyListSize_ = static_cast<std::uint16_t>(size);
  return true;
}

void ConferenceController::SetSpeakerTimeWarningSound(const std::string& file) {
  CriticalSectionGuard guard(soundNameLock_);
  warningSound_ = file;
}

std::string ConferenceController::GetSpeakerTimeWarningSound() const {
  CriticalSectionGuard guard(soundNameLock_);
  return warningSound_;
}

bool ConferenceController::SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly) {
  // The threshold is counted in 16-bit tenths.
  if (seconds < 0 || seconds > 6553) return false;
  if (!validateOnly) forewarningTenths_ = seconds * 10;
  return true;
}

bool ConferenceController::SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly) {
  if (function < 0 || function > 2 || chairmanRightKey < 0 || chairmanRightKey > 1) return false;
  if (validateOnly) return true;
  replyFunction_ = function;
  chairmanRightKey_ = chairmanRightKey;
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly) {
  if (value < 0 || value > 2) return false;
  if (validateOnly) return true;
  concurrentSpeakers_ = value;
  manager_.SetChannelCount(value + 1);
  reinitRequested_ = true;
  return true;
}

bool ConferenceController::SetDelegateVoteTime(std::int32_t seconds, bool validateOnly) {
  if (seconds < 0 || seconds > 1800) return false;
  if (!validateOnly) delegateVoteTime_ = static_cast<std::uint16_t>(seconds);
  return true;
}

// ---------------------------------------------------------------------------
// Operator requests

bool ConferenceController::WaitForRequest(std::atomic<bool>& flag) {
  flag = true;
  const WaitResult result = WaitProcessingEvents([&] { return !flag.load(); }, this, kRequestBound);
  if (result == WaitResult::Done) return true;
  bool expected = true;
  flag.compare_exchange_strong(expected, false);
  return false;
}

bool ConferenceController::ClearSpeakersAndRequests() {
  if (clearAllRequest_.load() || EngineSuspended() || Finished() || Terminated()) return false;
  return WaitForRequest(clearAllRequest_);
}

bool ConferenceController::GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind) {
  if (channel < 0 || channel > 2) return false;
  if (occupantRequest_.load() || EngineSuspended() || Finished() || Terminated()) return false;
  occupantChannel_ = channel;
  if (!WaitForRequest(occupantRequest_)) return false;
  unit = occupantUnit_.load();
  kind = occupantKind_.load();
  return true;
}

bool ConferenceController::SendUnitKey(std::uint32_t unit, std::uint8_t key) {
  if (unit > kMaxUnit) return false;
  if (unitKeyRequest_.load() || EngineSuspended() || Finished() || Terminated()) return false;
  unitKeyUnit_ = unit;
  unitKeyKey_ = key;
  return WaitForRequest(unitKeyRequest_);
}

bool ConferenceController::ReadMuteLevels(std::uint8_t (&levels)[4]) {
  if (muteRequest_.load() || EngineSuspended() || Finished() || Terminated()) return false;
  muteRead_ = false;
  if (!WaitForRequest(muteRequest_)) return false;
  if (muteRead_.load()) std::copy(std::begin(muteLevels_), std::end(muteLevels_), std::begin(levels));
  return muteRead_.load();
}

bool ConferenceController::ClearUnitRequestAsync(std::uint32_t unit) {
  if (unit > kMaxUnit) return false;
  if (clearUnitRequest_.load() || EngineSuspended() || Finished() || Terminated()) return false;
  clearUnitUnit_ = unit;
  return WaitForRequest(clearUnitRequest_);
}

void ConferenceController::ServeOperatorRequests() {
  if (clearAllRequest_.load()) {
    ClearUnitRequest(0);
    ClearSpeakerListTable();
    ClearReplyListTable();
    Post(EngineNotice::SpeakerRequestWithdrawn, 0);
    Post(EngineNotice::ReplyRequestWithdrawn, 0);
    AllMicrophonesOff();
    clearAllRequest_ = false;
  }
  if (occupantRequest_.load()) {
    bool ordinary = false, chairman = false;
    const std::uint32_t unit = manager_.GetChannelOccupant(occupantChannel_.load() + 1, ordinary, chairman);
    occupantUnit_ = unit;
    occupantKind_ = unit == 0 ? 0 : chairman ? 1 : ordinary ? 0 : 2;
    occupantRequest_ = false;
  }
  if (unitKeyRequest_.load()) {
    if (!SendCommand(unitKeyUnit_.load(), {CU_CMD_UNIT_KEY, unitKeyKey_.load()})) NoReply();
    unitKeyRequest_ = false;
  }
  // The telephone hook request joins here.
  if (muteRequest_.load()) {
    CentralUnitMessage reply;
    if (Exchange(0, {CU_CMD_READ_MUTE_LEVELS}, reply, CU_CMD_READ_MUTE_LEVELS)) {
      for (int i = 0; i < 4; ++i) muteLevels_[i] = reply.Data[static_cast<std::size_t>(i)];
      muteRead_ = true;
    } else {
      NoReply();
    }
    muteRequest_ = false;
  }
  if (clearUnitRequest_.load()) {
    ClearUnitRequest(clearUnitUnit_.load());
    clearUnitRequest_ = false;
  }
}

bool ConferenceController::ActivateMicrophone(std::uint32_t unit) {
  if (unit == 0 || unit > kMaxUnit || pendingMic_.unit.load() != 0) return false;
  pendingMic_.counter = 0;
  pendingMic_.unit = unit;
  const std::uint8_t key = replyFunction_.load() == 2 && (unit & 0x7FFFFF) != 0 ? 1 : 0;
  return SendUnitKey(unit, key);
}

bool ConferenceController::PlaceInSpeakerList(std::uint32_t unit) {
  if (unit == 0 || unit > kMaxUnit || pendingSpeakerPlace_.unit.load() != 0) return false;
  pendingSpeakerPlace_.counter = 0;
  pendingSpeakerPlace_.unit = unit;
  const std::uint8_t key = replyFunction_.load() == 2 && (unit & 0x7FFFFF) != 0 ? 1 : 0;
  return SendUnitKey(unit, key);
}

bool ConferenceController::PlaceInReplyList(std::uint32_t unit) {
  if (unit == 0 || unit > kMaxUnit || pendingReplyPlace_.unit.load() != 0 || replyFunction_.load() != 0) return false;
  pendingReplyPlace_.counter = 0;
  pendingReplyPlace_.unit = unit;
  return SendUnitKey(unit, 1);
}

// ---------------------------------------------------------------------------
// Channels and group times

bool ConferenceController::ReleaseChannel(std::int32_t channel) {
  if (channel < 0 || channel > 2) return false;
  return manager_.RequestRelease(channel + 1);
}

void ConferenceController::GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform) {
  manager_.GetSpeakingTimesLeft(channels);
  const std::int32_t t = platformTime_.load();
  platform.speaking = t == 0 ? -1 : t / 10;
  CriticalSectionGuard guard(manager_.Lock());
  const std::int32_t group = platformHasGroup_ ? manager_.GetGroupTimeLeft(platformGroupKey_) : -1;
  platform.group = group < 0 ? -1 : group / 10;
}

void ConferenceController::ClearGroupTimes() {
  // The channels and the platform lose their references with the map.
  CriticalSectionGuard guard(manager_.Lock());
  manager_.ClearGroupTimes();
  platformHasGroup_ = false;
  platformGroupKey_.clear();
}

bool ConferenceController::AddGroupTime(const std::string& organisation, std::int32_t minutes) {
  if (minutes < 0 || minutes > 100000) return false;
  return manager_.AddGroupTime(organisation, minutes);
}

std::int32_t ConferenceController::GetGroupTimeLeft(const std::string& organisation) {
  return manager_.GetGroupTimeLeft(organisation);
}

bool ConferenceController::AdjustGroupTime(const std::string& organisation, std::int32_t tenths) {
  return manager_.AdjustGroupTime(organisation, tenths);
}

void ConferenceController::ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft) {
  if (channel == 4) {
    unit = platformUnit_.load();
    const std::int32_t t = platformTime_.load();
    tenthsLeft = unit == 0 || t == 0 ? -1 : t;
    return;
  }
  const SpeakingChannel c = manager_.Channel(channel);
  unit = c.On ? c.Holder : 0;
  tenthsLeft = c.On && c.Allowance != 0 ? c.TimeCounter : -1;
}

}  // namespace vandrel
