#pragma once

// The central unit's audio settings and the delegate units' level limits,
// one program-wide block. The start-up query fills the read-back part, the
// main window and the audio tab fill the values to use and raise a push flag
// per setting; the engine sends each flagged setting on its next push and
// clears the flag. Every member is a single atomic written by one side at a
// time, so no lock is needed.

#include <atomic>
#include <cstdint>

namespace vandrel {

// A level of the central unit with its read-back value and limits. For the
// four line and telephone levels the upper limit is also the "off" value.
struct CentralUnitLevel {
  std::atomic<std::uint8_t> value{0};
  std::atomic<std::uint8_t> read{0};
  std::atomic<std::uint8_t> lower{0};
  std::atomic<std::uint8_t> upper{0};
  std::atomic<bool> enabled{true};
  std::atomic<bool> push{false};
  // The value the push sends: the level when enabled, else the upper limit.
  std::uint8_t Sent() const { return enabled.load() ? value.load() : upper.load(); }
};

// A delegate-unit level pair (base and top) with its store flag.
struct DelegateUnitLevels {
  std::atomic<std::uint8_t> base{0}, baseRead{0};
  std::atomic<std::uint8_t> top{0}, topRead{0};
  std::atomic<std::uint8_t> upper{0}, lower{0};
  std::atomic<bool> store{false};
  std::atomic<bool> push{false};
};

struct CentralUnitParameters {
  std::atomic<std::uint16_t> CentralUnitVersion{0};  // firmware version x 100; 0 until read
  std::atomic<std::uint16_t> DelegateUnitVersion{0};
  std::atomic<std::uint32_t> CentralUnitSerialNumber{0};

  CentralUnitLevel eqLow, eqHigh;  // one push flag for both: eqPush
  std::atomic<bool> eqPush{false};
  CentralUnitLevel volume;
  CentralUnitLevel lineIn, lineToLine, teleIn, lineToTele;
  DelegateUnitLevels speaker, headphone;
  struct {
    std::atomic<std::uint8_t> value{5}, read{0}, upper{0}, lower{0};
    std::atomic<bool> store{false};
    std::atomic<bool> push{false};
  } looseTalk;
  std::atomic<std::uint8_t> roomType{0}, roomTypeRead{0};
  std::atomic<bool> roomTypePush{false};
  std::atomic<std::uint8_t> compression2{0}, compression2Read{0}, compression3{0}, compression3Read{0};
  std::atomic<bool> compressionPush{false};

  // The newer commands from firmware 2.06 on.
  bool NewerFirmware() const { return CentralUnitVersion.load() >= 206; }
  // The telephone line's commands and its status from firmware 2.14 on.
  bool TelephoneFirmware() const { return CentralUnitVersion.load() >= 214; }
  // Whether the start-up query has filled the read-back part.
  bool ReadBackDone() const { return CentralUnitVersion.load() != 0; }
  // First start with no stored audio values: the values to use become the
  // ones the central unit reported, and nothing is flagged for a push, so
  // the hardware keeps what it has instead of receiving zero levels.
  void TakeReadBackValues();
};

// The program-wide block.
CentralUnitParameters& ProgramCentralUnitParameters();

}  // namespace vandrel
