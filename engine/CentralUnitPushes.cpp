#include "engine/CentralUnitPushes.h"

#include <string>
#include <utility>

#include "engine/CentralUnitParameters.h"
#include "engine/ConferenceExchange.h"

namespace vandrel {

CentralUnitPushes::CentralUnitPushes(ConferenceExchange& exchange, CentralUnitParameters& parameters)
    : exchange_(exchange), parameters_(parameters) {}

void CentralUnitPushes::Pass() {
  if (audioDue_.Due()) {
    PushAudioSettings();
    audioDue_.Restart(kPushTicks);
  }
  if (unitDue_.Due()) {
    PushUnitSettings();
    unitDue_.Restart(kPushTicks);
  }
}

void CentralUnitPushes::Tick() {
  audioDue_.Down();
  unitDue_.Down();
}

// Sends one flagged setting. One the central unit refused waits for the next
// change (its flag is cleared); one that met a silent line keeps its flag and
// goes out once the line answers again, as does every setting flagged while
// it is silent: nothing set meanwhile is lost, and no pass waits out a reply
// per setting while the line is gone.
void CentralUnitPushes::PushSetting(std::atomic<bool>& flag, std::initializer_list<std::uint8_t> payload) {
  if (exchange_.LineSilent() || !flag.exchange(false)) return;
  if (exchange_.SendCommand(0, payload)) return;
  exchange_.Log("the central unit did not acknowledge the setting 0x" + [&] {
    static const char* hex = "0123456789ABCDEF";
    const std::uint8_t code = *payload.begin();
    return std::string{hex[code >> 4], hex[code & 15]};
  }());
  exchange_.NoReply();
  if (exchange_.LineSilent()) flag = true;
}

void CentralUnitPushes::PushAudioSettings() {
  CentralUnitParameters& p = parameters_;
  // Until the start-up query has read the central unit, its firmware (and
  // so the command set) and its limits are unknown: flags wait.
  if (!p.ReadBackDone()) return;
  if (p.eqPush.load()) {
    p.eqLow.push = false;
    p.eqHigh.push = false;
  }
  PushSetting(p.eqPush, {CU_CMD_SET_EQ, p.eqLow.value.load(), p.eqHigh.value.load()});
  PushSetting(p.volume.push, {CU_CMD_SET_VOLUME, p.volume.value.load()});
  PushSetting(p.lineIn.push, {CU_CMD_SET_LINE_IN, p.lineIn.Sent()});
  PushSetting(p.lineToLine.push,
              {p.NewerFirmware() ? CU_CMD_SET_LINE_TO_LINE_V206 : CU_CMD_SET_LINE_TO_LINE, p.lineToLine.Sent()});
  PushSetting(p.teleIn.push, {CU_CMD_SET_TELE_IN, p.teleIn.Sent()});
  PushSetting(p.lineToTele.push, {CU_CMD_SET_LINE_TO_TELE, p.lineToTele.Sent()});
  PushSetting(p.roomTypePush, {CU_CMD_SET_ROOM_TYPE, p.roomType.load()});
  PushSetting(p.compressionPush, {CU_CMD_SET_MIC_COMPRESSION, p.compression2.load(), p.compression3.load()});
}

void CentralUnitPushes::PushUnitSettings() {
  CentralUnitParameters& p = parameters_;
  if (!p.ReadBackDone()) return;
  for (auto [levels, code] :
       {std::pair{&p.speaker, CU_CMD_SET_DU_SPEAKER_LEVELS}, std::pair{&p.headphone, CU_CMD_SET_DU_HEADPHONE_LEVELS}}) {
    if (exchange_.LineSilent() || !levels->push.exchange(false)) continue;
    const bool store = levels->store.exchange(false);
    std::atomic<bool> once{true};
    PushSetting(once, {code, levels->base.load(), levels->top.load(), static_cast<std::uint8_t>(store ? 1 : 0)});
    if (once.load()) KeepFlagged(levels->push, levels->store, store);
  }
  if (!exchange_.LineSilent() && p.looseTalk.push.exchange(false)) {
    const bool store = p.looseTalk.store.exchange(false);
    std::atomic<bool> once{true};
    PushSetting(once,
                {CU_CMD_SET_DU_LOOSE_TALK_TIME, p.looseTalk.value.load(), static_cast<std::uint8_t>(store ? 1 : 0)});
    if (once.load()) KeepFlagged(p.looseTalk.push, p.looseTalk.store, store);
  }
}

// A levels push that met a silent line is flagged again with its store request.
void CentralUnitPushes::KeepFlagged(std::atomic<bool>& push, std::atomic<bool>& storeFlag, bool store) {
  if (store) storeFlag = true;
  push = true;
}

}  // namespace vandrel
