// The harness's vote operations and listings: the vote machine's operations
// as "call" lines, the tally and one seat's row as "name value" listings, and
// the main window's entry of a vote by hand.

#include <QVariant>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CentralUnitParameters.h"
#include "engine/VoteResultTexts.h"
#include "platform/tables/Table.h"
#include "tools/engine-harness/Harness.h"

namespace harness {

using namespace vandrel;

namespace {

// Turns commands, already split into words, into calls on the conference engine, changes to the
// central unit's parameter block and reads or edits of the seat table, and replies through Answer.
// VoteCall picks the operation by its second word, so it needs at least two words, and hands audio
// settings on to SetAudio. TallyListing and SeatListing print rows closed by "end", while
// EnterVote changes one seat row and then has the engine refresh. Whole numbers pass through
// Integer first, so a malformed one is answered before anything is changed.
bool Integer(const std::string& text, long long& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    // stoll throws both for text without a number and for a number beyond long long; the catch
    // turns either into a plain false.
    out = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    return false;
  }
  // Trailing characters make the number invalid: "12x" stops after 2 of 3 characters and gives
  // false, although out already holds 12. Callers must therefore not use out after a false.
  return used == text.size();
}

// A weight always shows a decimal point: 2.0, 3.5.
std::string WeightText(float value) {
  char buffer[64];
  // Up to seven significant digits, without trailing zeros: 2.0 prints as "2" and gets its ".0"
  // below, 3.5 stays as it is, and 10000000 becomes "1e+07". The search for 'n' or 'i' keeps "nan"
  // and "inf" from getting a ".0".
  std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
  std::string text = buffer;
  if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("ni") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

// Returns true once the operation's name is known, even if its arguments were refused or wrong,
// because an answer has then been given. False means that the name is not one of these and that
// nothing has been answered, so the caller still has to reply.
bool Harness::VoteCall(const Words& w) {
  ConferenceController& e = Engine();
  const std::string& name = w[1];
  auto result = [&](bool r) { Answer(r ? "ok" : "refused"); };
  long long n = 0;
  if (name == "EnterVoteMode") {
    // The count includes the two leading words, so three words mean one argument. The size is
    // tested first, which keeps w[2] from being read when it is absent.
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
    // The text was split into words, so it is put together again from the third word on with
    // single spaces between: the words "Vote" and "closed" give "Vote closed". No further words
    // give an empty text.
    for (std::size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + w[i];
    e.SetClosedVoteText(text);
    Answer("ok");
  } else if (name == "SetHook") {
    if (w.size() != 3 || !Integer(w[2], n) || (n != 0 && n != 1)) {
      Answer("error SetHook 0|1");
      return true;
    }
    result(e.SetHook(static_cast<int>(n)));
  } else if (name == "DialDigits" || name == "SetOutsideLine") {
    // DialDigits DIGITS SPEED; SetOutsideLine PREFIX|- SPEED DELAY (seconds)
    const std::size_t want = name == "DialDigits" ? 4 : 5;
    float speed = 0, delay = 0;
    try {
      // A wrong count is thrown so that it shares the catch with a number stof can't read. Both
      // end in the usage answer, and the words at 3 and 4 are read only when they exist.
      if (w.size() != want) throw std::invalid_argument("count");
      speed = std::stof(w[3]);
      if (want == 5) delay = std::stof(w[4]);
    } catch (const std::exception&) {
      Answer("error " + name + (want == 4 ? " DIGITS SPEED" : " PREFIX|- SPEED DELAY"));
      return true;
    }
    // delay stays 0 for DialDigits, so one range test serves both operations.
    if (speed < 0 || speed > 25 || delay < 0 || delay > 6000) {
      Answer("refused");
      return true;
    }
    // A lone "-" stands for no characters, which gives an empty prefix a word of its own on the
    // command line. The string lives until the end of the branch, so the pointer passed below
    // stays valid during the call.
    const std::string chars = w[2] == "-" ? std::string() : w[2];
    if (want == 4)
      Answer("ok " + std::to_string(e.DialDigits(chars.data(), static_cast<int>(chars.size()), speed)));
    else
      result(e.SetOutsideLine(chars.data(), static_cast<int>(chars.size()), speed, delay));
  } else if (name == "GetDialState") {
    Answer("ok " + std::to_string(e.GetDialState()));
  } else if (name == "SetCentralUnitDTMFCapable") {
    if (w.size() != 3 || !Integer(w[2], n) || (n != 0 && n != 1)) {
      Answer("error SetCentralUnitDTMFCapable 0|1");
      return true;
    }
    e.CentralUnitDTMFCapable = n == 1;
    Answer("ok");
  } else if (name == "SetAudio") {
    SetAudio(w);
  } else {
    return false;
  }
  return true;
}

// SetAudio SETTING VALUES...: sets the parameter block's values and raises
// the setting's push flag, as the audio tab does.
void Harness::SetAudio(const Words& w) {
  // A reference, so the assignments below change the program's own block and not a copy.
  CentralUnitParameters& p = ProgramCentralUnitParameters();
  std::vector<std::uint8_t> v;
  // The values are read in full, as bytes from 0 to 255, before the first one is stored. One bad
  // value thus refuses the command and leaves the block as it was.
  for (std::size_t i = 3; i < w.size(); ++i) {
    long long n = 0;
    if (!Integer(w[i], n) || n < 0 || n > 255) return Answer("refused");
    v.push_back(static_cast<std::uint8_t>(n));
  }
  const std::string setting = w.size() > 2 ? w[2] : "";
  // Checks the number of values and gives the error answer itself, so a branch only has to return
  // on false. It must come before v is indexed.
  auto need = [&](std::size_t count) {
    if (v.size() == count) return true;
    Answer("error SetAudio " + setting + " takes " + std::to_string(count) + " value(s)");
    return false;
  };
  // The four line and telephone levels share one layout, so their names are mapped to a pointer
  // and handled by a single branch below. For another setting the pointer is null and that branch
  // is passed over; du works alike for speaker and headphone.
  CentralUnitLevel* level = setting == "linein"       ? &p.lineIn
                            : setting == "linetoline" ? &p.lineToLine
                            : setting == "telein"     ? &p.teleIn
                            : setting == "linetotele" ? &p.lineToTele
                                                      : nullptr;
  DelegateUnitLevels* du = setting == "speaker" ? &p.speaker : setting == "headphone" ? &p.headphone : nullptr;
  if (setting == "version") {
    long long n = 0;
    if (w.size() != 4 || !Integer(w[3], n) || n < 0 || n > 9999) return Answer("error SetAudio version NUMBER");
    p.CentralUnitVersion = static_cast<std::uint16_t>(n);
  } else if (setting == "eq") {
    if (!need(2)) return;
    p.eqLow.value = v[0];
    p.eqHigh.value = v[1];
    p.eqPush = true;
  } else if (setting == "volume") {
    if (!need(1)) return;
    p.volume.value = v[0];
    p.volume.push = true;
  } else if (level) {
    if (!need(2)) return;
    level->value = v[0];
    level->enabled = v[1] != 0;
    level->push = true;
  } else if (setting == "upper" && v.size() == 4) {
    int i = 0;
    // The four values are taken in the order linein, linetoline, telein, linetotele, and no push
    // flag is raised here. With another number of values this branch is not entered and the
    // command ends in the error that lists the settings.
    for (CentralUnitLevel* l : {&p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele}) l->upper = v[i++];
  } else if (setting == "roomtype") {
    if (!need(1)) return;
    p.roomType = v[0];
    p.roomTypePush = true;
  } else if (setting == "compression") {
    if (!need(2)) return;
    p.compression2 = v[0];
    p.compression3 = v[1];
    p.compressionPush = true;
  } else if (du) {
    if (!need(3)) return;
    du->base = v[0];
    du->top = v[1];
    du->store = v[2] != 0;
    du->push = true;
  } else if (setting == "loosetalk") {
    if (!need(2)) return;
    p.looseTalk.value = v[0];
    p.looseTalk.store = v[1] != 0;
    p.looseTalk.push = true;
  } else {
    return Answer(
        "error SetAudio version|eq|volume|linein|linetoline|telein|linetotele|upper|roomtype|"
        "compression|speaker|headphone|loosetalk VALUES");
  }
  // Reached only by a branch that has stored its values; the others have answered and returned.
  Answer("ok");
}

// The engine fills one local tally and the lines are printed from that, in a fixed order, so the
// rows of a listing belong to the same reading.
void Harness::TallyListing() {
  VoteTally t;
  Engine().GetVoteTally(t);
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
  // Only the low byte counts, and the result is brought down to 0 or 1: 0x0001 prints 1, 0x0100
  // prints 0.
  line("FinalPhase", (t.FinalPhase & 0xFF) != 0 ? 1 : 0);
  line("SecondsLeft", t.SecondsLeft);
  line("VoteTime", t.VoteTime);
  line("Outcome", t.Outcome);
  Answer("end");
}

// Prints a row in the table's own field order, so a field added to the layout shows up without a
// change here. A failure gives a single error line without "end".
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
    // A null field still gets its line: the name, a space and nothing after it.
    std::string text = v.isNull() ? "" : v.toString().toStdString();
    // Float fields use the tally's form, so a weight of 1 reads "1.0" in both listings.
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
  // The range is tested before the table is opened, so a refused value touches no row.
  if (value < VOTE_RESULT_NONE || value > VOTE_RESULT_ABSENT) return Answer("refused");
  Table seats(*session_);
  seats.SetDatabaseName(dataRoot_);
  seats.SetTableName(kSeatInformationFile);
  seats.Open();
  if (!seats.Locate("SeatNumber", QVariant(seat))) return Answer("error no seat " + w[1]);
  // The three fields are changed between Edit and Post, so the result, its word and the manual
  // flag are stored together as one record.
  seats.Edit();
  seats.SetFieldValue("VoteResult", static_cast<int>(value));
  seats.SetFieldValue("VoteResultString", GetVoteResultText(static_cast<int>(value), false));
  seats.SetFieldValue("VoteResultManuallyEntered", 1);
  seats.Post();
  // Must follow Post: a refresh asked for earlier could read the row without the new vote.
  Engine().RequestSeatInformationRefresh();
  Answer("ok");
}

}  // namespace harness
