/*
 * Carries a request to the central unit and judges the reply, and carries notices and failure
 * texts the other way to the main window. SendCommand and the commands built on it go through
 * Exchange, which holds the conversation lock for the whole request and reply and then feeds
 * WatchLine, so the state of the line is a by-product of ordinary traffic. Post turns a notice
 * into a queued call; as that call holds just two integers, a table failure's text stays here and
 * the notice carries its number.
 */
#include "engine/ConferenceExchange.h"

#include <algorithm>
#include <mutex>

#include "engine/CentralUnitConversation.h"
#include "engine/EngineNames.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/os/Thread.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

using namespace std::chrono_literals;

namespace {

// A queued call has room for the host and two integers but not for the notice itself, so each
// notice gets its own instance of this function with the notice fixed at compile time.
template <EngineNotice N>
void DeliverNotice(void* host, std::int32_t arg1, std::int32_t arg2) {
  // The cast is valid because Post passes the address of a ConferenceHost, not of a derived class,
  // as the void pointer.
  static_cast<ConferenceHost*>(host)->HandleEngineNotice(N, arg1, arg2);
}

// A new notice needs a case here as well as in EngineNoticeName: without one, Post would queue a
// null method.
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
    case EngineNotice::TableWriteFailed: return &DeliverNotice<EngineNotice::TableWriteFailed>;
    case EngineNotice::CentralUnitLine: return &DeliverNotice<EngineNotice::CentralUnitLine>;
  }
  return nullptr;
}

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
    case EngineNotice::TableWriteFailed: return "NotifyTableWriteFailed";
    case EngineNotice::CentralUnitLine: return "NotifyCentralUnitLine";
  }
  return "Notify";
}

// The link, the call queue and the host are dereferenced here and must not be null; the other
// members of the wiring may be empty and are tested before use.
ConferenceExchange::ConferenceExchange(Wiring wiring)
    : wiring_(std::move(wiring)), link_(*wiring_.link), calls_(*wiring_.calls), host_(*wiring_.host) {}

bool ConferenceExchange::GivingUp() const {
  return (wiring_.deactivating && wiring_.deactivating->load()) || (wiring_.engine && wiring_.engine->Terminated());
}

void ConferenceExchange::Log(const std::string& text) {
  if (EventLogger) EventLogger->Log(kEngineLogCode, true, text);
  if (wiring_.onLog) wiring_.onLog(kEngineLogCode, text);
}

void ConferenceExchange::TableWriteFailed(const std::string& text) {
  Log(text);
  // A refused file is told once by the window, however many writes meet it;
  // nothing else would hold back the same other failure pass after pass.
  const bool namesRefusedFile = !RefusedTableWritesNamedIn(text).empty();
  std::int32_t number = 0;
  {
    CriticalSectionGuard guard(failureLock_);
    // With three failures in a row that name no refused file, the first sets failing_ and is
    // posted, and the next two end here, logged but not told, until TableWriteSucceeded clears the
    // flag.
    if (!namesRefusedFile) {
      if (failing_) return;
      failing_ = true;
    }
    number = ++lastFailure_;
    failures_.emplace_back(number, text);
    // Failure 65 pushes out number 1, and a lookup of 1 then gives an empty text.
    if (failures_.size() > kKeptFailures) failures_.pop_front();
  }
  // Posted after the lock is released: Post may wait for the main thread to drain the queue, and
  // that thread may itself be waiting for the lock in TableWriteFailure.
  Post(EngineNotice::TableWriteFailed, number);
}

void ConferenceExchange::TableWriteSucceeded() {
  CriticalSectionGuard guard(failureLock_);
  failing_ = false;
}

std::string ConferenceExchange::TableWriteFailure(std::int32_t number) const {
  CriticalSectionGuard guard(failureLock_);
  for (const auto& [told, text] : failures_)
    if (told == number) return text;
  return {};
}

void ConferenceExchange::NoReply() {
  link_.SetError(CU_LINK_ERROR_MESSAGE_TYPE);
  link_.ClearReplyQueue();
}

bool ConferenceExchange::Exchange(std::uint32_t unit, std::initializer_list<std::uint8_t> payload,
                                  CentralUnitMessage& reply, int wantedCode) {
  std::uint8_t bytes[CentralUnitFrame::kMaxPayload];
  // A payload longer than a frame can hold is cut to kMaxPayload, not refused.
  const std::size_t length = std::min(payload.size(), sizeof bytes);
  std::copy_n(payload.begin(), length, bytes);
  // Wait for the conversation lock in short steps so that a deactivation or
  // the end of the thread is not held up by a main-thread sequence.
  lastHeard_ = false;
  std::unique_lock<ConversationLock> hold(CentralUnitConversationLock, std::defer_lock);
  // The tries run from i = 0 to 40, so a busy line is given up after 41 waits of 50 ms, about two
  // seconds. This way out skips WatchLine: a lock held elsewhere says nothing about whether the
  // central unit answers.
  for (int i = 0; !hold.try_lock_for(50ms); ++i) {
    if (GivingUp() || i >= 40) {
      Log("the central-unit line is busy; exchange skipped");
      return false;
    }
  }
  // Both counts are taken before sending, so a later difference shows that something came during
  // this exchange.
  const std::uint32_t heard = link_.FramesHeard();
  const std::uint32_t spoiled = link_.FramesSpoiled();
  link_.SendFrame(unit, bytes, static_cast<std::uint8_t>(length));
  // The link fills the reply only with one that answers this request.
  constexpr std::uint32_t kNoReply = 0xFFFFFFFF;
  reply.Address = kNoReply;
  const bool answered = link_.WaitForReply(reply, CU_REPLY_TIMEOUT_MS, wantedCode);
  WatchLine(unit, link_.FramesHeard() != heard);
  // Stricter than the test for WatchLine, where any frame will do. When unit 12 is asked, a reply
  // from 12 or 0 counts and one from 7 does not, but a frame spoiled meanwhile does, as it may
  // have been the answer.
  lastHeard_ =
      (reply.Address != kNoReply && (reply.Address == unit || reply.Address == 0)) || link_.FramesSpoiled() != spoiled;
  if (unit != 0) voteModeEnds_.Exchanged(unit, lastHeard_);
  return answered;
}

void ConferenceExchange::WatchLine(std::uint32_t unit, bool heard) {
  if (heard) {
    unanswered_ = 0;
    // The exchange returns the old value, so just the first frame after a silence is logged and
    // told.
    if (!silent_.exchange(false)) return;
    // What the link recorded while nothing came belongs to the silence.
    link_.TakeError();
    Log("the central unit answers again");
    Post(EngineNotice::CentralUnitLine, 0);
    return;
  }
  // A delegate unit may be away; the central unit itself always answers. Two
  // of its polls in a row with nothing at all on the line (a late answer
  // would have shown) is a line gone, not a slow one.
  if (unit != 0) return;
  // Counted before the test below, so the total keeps growing during a silence while unanswered_
  // stands still.
  pollsUnanswered_.fetch_add(1);
  // The first unanswered poll makes the count 1 and returns; the second makes it 2 and tells the
  // silence. A frame heard in between, even from a delegate unit, starts the count again at 0.
  if (silent_.load() || ++unanswered_ < kSilentPolls) return;
  silent_ = true;
  Log(std::string(StringText(strNoContactWithCentralUnit)));
  Post(EngineNotice::CentralUnitLine, 1);
}

bool ConferenceExchange::SendCommand(std::uint32_t unit, std::initializer_list<std::uint8_t> payload) {
  CentralUnitMessage reply;
  // Any code is accepted as the reply, so that one other than an acknowledge is judged here.
  if (!Exchange(unit, payload, reply, CU_REPLY_ANY)) return false;
  if (reply.Code != CU_REPLY_ACK) return false;
  if (reply.Address != 0 && reply.Address != unit) {
    Log("acknowledge for unit " + std::to_string(reply.Address) + " while unit " + std::to_string(unit) +
        " was asked; ignored");
    return false;
  }
  return true;
}

bool ConferenceExchange::AllMicrophonesOff() {
  const bool ok = SendCommand(0, {CU_CMD_MIC_OFF, 0x00, 0x01});
  // Any failure of the command comes here, a reply with another code or a busy line included, not
  // just a missing reply.
  if (!ok) NoReply();
  return ok;
}

void ConferenceExchange::ClearUnitRequest(std::uint32_t unit) {
  if (!SendCommand(unit, {CU_CMD_CLEAR_REQUEST})) NoReply();
}

void ConferenceExchange::Post(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  const UICallMethod method = NoticeMethod(notice);
  // The notice is tried at least once, even when the engine is already giving up. The caller is
  // held here while the queue is full, which keeps its notices in order.
  while (!calls_.QueueUICall(arg1, arg2, method, &host_)) {
    // The main thread drains the queue; should it stop draining, a
    // deactivation or the end of the thread gives the notice up rather than
    // wait on it.
    if (GivingUp()) {
      Log(std::string("call queue full; ") + EngineNoticeName(notice) + " dropped");
      return;
    }
    if (wiring_.sleep) wiring_.sleep(20ms);
  }
}

}  // namespace vandrel
