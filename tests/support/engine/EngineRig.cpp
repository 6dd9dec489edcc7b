/*
 * Sets up a conference engine for a test: a data root with copied tables, seat rows written
 * through short table sessions, an optional simulator and the core on top. StartSimulator has to
 * come before StartCore, which chooses the line by whether the simulator started. The core's log
 * hook fills a list that Logged and LogText search under the same mutex.
 */
#include "tests/support/engine/EngineRig.h"

#include <QString>

#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace fs = std::filesystem;

fs::path MakeEngineDataRoot() {
  fs::path root = MakeTempFolder("data");
  for (const char* file : {kSpeakerListFile, kReplyListFile, kSeatInformationFile})
    fs::copy_file(BinDir() / "DBWork" / file, root / file);
  return root;
}

EngineRig::EngineRig() : dataRoot_(MakeEngineDataRoot()) {}

EngineRig::~EngineRig() { Stop(); }

void EngineRig::FillSeats(const std::function<void(Table&)>& fill) {
  // Session and table live only for this call, so fill must not keep the reference.
  TableSession session;
  Table seats(session);
  seats.SetDatabaseName(dataRoot_);
  seats.SetTableName(kSeatInformationFile);
  seats.Open();
  fill(seats);
}

bool EngineRig::WriteSeatRow(int seat, std::initializer_list<std::pair<const char*, QVariant>> values) {
  bool found = false;
  FillSeats([&](Table& t) {
    if (!t.Locate("SeatNumber", QVariant(seat))) return;
    found = true;
    t.Edit();
    for (const auto& [name, value] : values) t.SetFieldValue(name, value);
    t.Post();
  });
  return found;
}

QVariant EngineRig::SeatField(int seat, const char* name) {
  QVariant value;
  FillSeats([&](Table& t) {
    if (t.Locate("SeatNumber", QVariant(seat))) value = t.FieldByName(name);
  });
  return value;
}

void EngineRig::AddVoters(const std::vector<VoterSeat>& seats) {
  FillSeats([&](Table& t) {
    // SeatInfoID counts from 1 in the order given, whatever the seat numbers are.
    int id = 0;
    for (const VoterSeat& s : seats) {
      t.Append();
      t.SetFieldValue("SeatInfoID", ++id);
      t.SetFieldValue("SeatNumber", s.seat);
      t.SetFieldValue("DelegateUnitID", s.unit);
      t.SetFieldValue("IsPresent", s.present);
      t.SetFieldValue("DoesVote", s.doesVote);
      t.SetFieldValue("VoteWeight", s.weight);
      t.Post();
    }
  });
}

bool EngineRig::StartSimulator(const std::vector<std::string>& options, std::string& error) {
  simLog_ = MakeTempFolder("sim") / "sim.log";
  // The rig's --log goes first because CuSimProcess::Start takes the first one it finds; it then
  // checks this file for refusals and makes no log of its own.
  std::vector<std::string> all{"--log", simLog_.string()};
  all.insert(all.end(), options.begin(), options.end());
  simulating_ = sim_.Start(all, error);
  return simulating_;
}

ConferenceCoreStatus EngineRig::StartCore(Mode mode) {
  // A started simulator overrides a linkPort set by the test; otherwise the port in memory only
  // fills a gap.
  if (simulating_) {
    setup_.linkPort = nullptr;
    setup_.portDevice = sim_.SlavePath();
    setup_.serialPort = &serialPort_;
  } else if (!setup_.linkPort) {
    setup_.linkPort = &fakePort_;
  }
  if (!setup_.host) setup_.host = &host_;
  if (setup_.dataRoot.empty()) setup_.dataRoot = dataRoot_;
  setup_.runEngineThread = mode == Running;
  setup_.startTimer = mode == Running;
  // The hook captures this, so the rig must outlive the core.
  setup_.onLog = [this](std::int32_t, const std::string& text) {
    std::lock_guard<std::mutex> hold(logMutex_);
    logged_.push_back(text);
  };
  core_ = std::make_unique<ConferenceCore>(setup_);
  return core_->Start();
}

ConferenceCoreStatus EngineRig::RestartCore(Mode mode) {
  if (core_) core_->Stop();
  // Destroys the old core before StartCore builds the next; its assignment alone would construct
  // the new one while the old still existed.
  core_.reset();
  return StartCore(mode);
}

void EngineRig::Stop() {
  if (core_) core_->Stop();
  if (simulating_) sim_.Stop();
}

bool EngineRig::Logged(const std::string& part) const {
  std::lock_guard<std::mutex> hold(logMutex_);
  for (const std::string& l : logged_)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string EngineRig::LogText() const {
  std::lock_guard<std::mutex> hold(logMutex_);
  std::string text = "the engine's log:\n";
  for (const std::string& l : logged_) text += l + '\n';
  return text;
}

}  // namespace vandrel::test
