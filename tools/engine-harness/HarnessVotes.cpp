// The harness's vote operations and listings: the vote machine's operations
// as "call" lines, the tally and one seat's row as "name value" listings, and
// the main window's entry of a vote by hand.

#include <QVariant>
#include <cstdio>
#include <string>

#include "engine/StringTable.h"
#include "platform/Table.h"
#include "tools/engine-harness/Harness.h"

namespace harness {

using namespace vandrel;

namespace {

bool Integer(const std::string& text, long long& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    out = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

// A weight always shows a decimal point: 2.0, 3.5.
std::string WeightText(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
  std::string text = buffer;
  if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("ni") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

bool Harness::VoteCall(const Words& w) {
  ConferenceController& e = *engine_;
  const std::string& name = w[1];
  auto result = [&](bool r) { Answer(r ? "ok" : "refused"); };
  long long n = 0;
  if (name == "EnterVoteMode") {
    if (w.size() != 3 || !Integer(w[2], n) || (n != 0 && n != 1)) {
      Answer("error EnterVoteMode 0|1 (single pass)");
      return true;
    }
    result(e.EnterVoteMode(n == 1));
  } else if (name == "StopVoteModeTransfer") {
    result(e.StopVoteModeTransfer());
  } else if (name == "StartVoting") {
    result(e.StartVoting());
  } else if (name == "StopVoteTimer") {
    result(e.StopVoteTimer());
  } else if (name == "LeaveVoteMode") {
    result(e.LeaveVoteMode());
  } else if (name == "CancelVote") {
    result(e.CancelVote());
  } else if (name == "ResetVote") {
    e.ResetVote();
    Answer("ok");
  } else if (name == "GetVoteState") {
    Answer("ok " + std::to_string(e.GetVoteState()));
  } else if (name == "RequestSeatInformationRefresh") {
    e.RequestSeatInformationRefresh();
    Answer("ok");
  } else if (name == "SetNoCastedVoteTreatment") {
    if (w.size() != 3 || !Integer(w[2], n) || n < 0 || n > 2) {
      Answer("refused");
      return true;
    }
    e.SetNoCastedVoteTreatment(static_cast<std::int32_t>(n));
    Answer("ok");
  } else if (name == "SetClosedVoteText") {
    std::string text;
    for (std::size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + w[i];
    e.SetClosedVoteText(text);
    Answer("ok");
  } else {
    return false;
  }
  return true;
}

void Harness::TallyListing() {
  VoteTally t;
  engine_->GetVoteTally(t);
  auto line = [&](const char* name, long long v) { Answer(std::string(name) + " " + std::to_string(v)); };
  auto weight = [&](const char* name, float v) { Answer(std::string(name) + " " + WeightText(v)); };
  line("EligibleVoters", t.EligibleVoters);
  line("PresentVoters", t.PresentVoters);
  line("VotesCast", t.VotesCast);
  line("Absent", t.Absent);
  line("BadReadings", t.BadReadings);
  line("ReadingsDone", t.ReadingsDone);
  line("YesCount", t.YesCount);
  weight("YesWeight", t.YesWeight);
  line("NoCount", t.NoCount);
  weight("NoWeight", t.NoWeight);
  line("AbstainCount", t.AbstainCount);
  weight("AbstainWeight", t.AbstainWeight);
  line("NotVoted", t.NotVoted);
  weight("TotalWeightRead", t.TotalWeightRead);
  line("FinalPhase", (t.FinalPhase & 0xFF) != 0 ? 1 : 0);
  line("SecondsLeft", t.SecondsLeft);
  line("VoteTime", t.VoteTime);
  line("Outcome", t.Outcome);
  Answer("end");
}

void Harness::SeatListing(const std::string& seatText) {
  long long seat = 0;
  if (!Integer(seatText, seat)) return Answer("error seat <SeatNumber>");
  Table seats(*session_);
  seats.SetDatabaseName(dataRoot_);
  seats.SetTableName(kSeatInformationFile);
  seats.Open();
  if (!seats.Locate("SeatNumber", QVariant(seat))) return Answer("error no seat " + seatText);
  for (int i = 0; i < seats.FieldCount(); ++i) {
    const FieldDef& field = seats.Field(i);
    const QVariant v = seats.Value(i);
    std::string text = v.isNull() ? "" : v.toString().toStdString();
    if (field.type == FieldType::Float && !v.isNull()) text = WeightText(v.toFloat());
    Answer(field.name + " " + text);
  }
  Answer("end");
}

// The main window's entry of a seat's vote by hand: the result, its word, the
// manual flag; the engine re-reads the table.
void Harness::EnterVote(const Words& w) {
  long long seat = 0, value = 0;
  if (w.size() != 3 || !Integer(w[1], seat) || !Integer(w[2], value)) return Answer("error enter-vote SEAT 0..4");
  if (value < VOTE_RESULT_NONE || value > VOTE_RESULT_ABSENT) return Answer("refused");
  Table seats(*session_);
  seats.SetDatabaseName(dataRoot_);
  seats.SetTableName(kSeatInformationFile);
  seats.Open();
  if (!seats.Locate("SeatNumber", QVariant(seat))) return Answer("error no seat " + w[1]);
  seats.Edit();
  seats.SetFieldValue("VoteResult", static_cast<int>(value));
  seats.SetFieldValue("VoteResultString", LoadStr(50 + static_cast<int>(value)));
  seats.SetFieldValue("VoteResultManuallyEntered", 1);
  seats.Post();
  engine_->RequestSeatInformationRefresh();
  Answer("ok");
}

}  // namespace harness
