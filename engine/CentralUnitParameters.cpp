// The parameter block and the engine's two pushes: the central unit's audio
// settings and the delegate units' levels, each sent only when flagged.

#include "engine/CentralUnitParameters.h"

#include "engine/confcont.h"

namespace vandrel {

CentralUnitParameters& ProgramCentralUnitParameters() {
  static CentralUnitParameters block;
  return block;
}

void CentralUnitParameters::TakeReadBackValues() {
  for (CentralUnitLevel* level : {&eqLow, &eqHigh, &volume, &lineIn, &lineToLine, &teleIn, &lineToTele}) {
    level->value = level->read.load();
    level->enabled = true;
    level->push = false;
  }
  eqPush = false;
  for (DelegateUnitLevels* du : {&speaker, &headphone}) {
    du->base = du->baseRead.load();
    du->top = du->topRead.load();
    du->store = false;
    du->push = false;
  }
  looseTalk.value = looseTalk.read.load();
  looseTalk.store = false;
  looseTalk.push = false;
  roomType = roomTypeRead.load();
  roomTypePush = false;
  compression2 = compression2Read.load();
  compression3 = compression3Read.load();
  compressionPush = false;
}

CentralUnitParameters& ConferenceController::Parameters() {
  return setup_.parameters ? *setup_.parameters : ProgramCentralUnitParameters();
}

// Sends one flagged setting; a missing acknowledge is recorded and the
// setting waits for the next change (its flag is already cleared).
void ConferenceController::PushSetting(std::atomic<bool>& flag, std::initializer_list<std::uint8_t> payload) {
  if (!flag.exchange(false)) return;
  if (!SendCommand(0, payload)) {
    Log("the central unit did not acknowledge the setting 0x" + [&] {
      static const char* hex = "0123456789ABCDEF";
      const std::uint8_t code = *payload.begin();
      return std::string{hex[code >> 4], hex[code & 15]};
    }());
    NoReply();
  }
}

void ConferenceController::PushAudioSettings() {
  CentralUnitParameters& p = Parameters();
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

void ConferenceController::PushUnitSettings() {
  CentralUnitParameters& p = Parameters();
  if (!p.ReadBackDone()) return;
  for (auto [levels, code] :
       {std::pair{&p.speaker, CU_CMD_SET_DU_SPEAKER_LEVELS}, std::pair{&p.headphone, CU_CMD_SET_DU_HEADPHONE_LEVELS}}) {
    if (!levels->push.exchange(false)) continue;
    const std::uint8_t store = levels->store.exchange(false) ? 1 : 0;
    std::atomic<bool> once{true};
    PushSetting(once, {code, levels->base.load(), levels->top.load(), store});
  }
  if (p.looseTalk.push.exchange(false)) {
    const std::uint8_t store = p.looseTalk.store.exchange(false) ? 1 : 0;
    std::atomic<bool> once{true};
    PushSetting(once, {CU_CMD_SET_DU_LOOSE_TALK_TIME, p.looseTalk.value.load(), store});
  }
}

}  // namespace vandrel
