#pragma once

// A conference of 500 seats made through the data modules, with the vote
// just held: empty seats, replacements, absent voters, organisations "",
// "Zeta Union", "alpha group" and "Mid Party", weights that are no whole
// numbers and votes entered by hand. The tally is the seats' own sum.
#include <QString>
#include <array>
#include <optional>

#include "platform/tables/TableEngine.h"
#include "tests/programreports/ReportDataFixture.h"

namespace vandrel::reports::test {

struct ConferenceData : ReportData {
  static constexpr int kSeats = 500;
  // Each result of the vote (1 no, 2 abstain, 3 yes, 0 not voted), by seat.
  static int ResultOf(int seat) { return std::array{3, 1, 2, 3, 0}[seat % 5]; }
  static bool EmptySeat(int seat) { return seat % 50 == 0; }
  static bool Replaced(int seat) { return seat % 10 == 3; }
  static bool AbsentSeat(int seat) { return seat % 9 == 4; }
  static bool ManualSeat(int seat) { return seat % 13 == 0; }
  static double WeightOf(int seat) { return seat % 7 == 0 ? 1.5 : seat % 11 == 0 ? 0.25 : 1.0; }

  int manualYes = 0;

  ConferenceData() {
    const QString organisations[] = {QString(), QStringLiteral("Zeta Union"), QStringLiteral("alpha group"),
                                     QStringLiteral("Mid Party")};
    // Each table's rows are written through the data module as one
    // commit: the same rows and checks, without a disk flush per post.
    std::optional<TableTransaction> delegates(std::in_place, session, dm1->DelegateTable.FilePath());
    std::optional<TableTransaction> seats(std::in_place, session, dm1->SeatingTable.FilePath());
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (EmptySeat(seat)) {
        AddSeat(seat, 1000 + seat, QVariant(), QVariant(), dm1->PresentYesText);
        continue;
      }
      const std::int32_t ordinary =
          AddDelegate(QStringLiteral("First%1").arg(seat), QStringLiteral("Last%1").arg(seat, 3, 10, QLatin1Char('0')),
                      WeightOf(seat), {}, organisations[seat % 4]);
      std::int32_t sitter = ordinary;
      if (Replaced(seat))
        sitter = AddDelegate(QStringLiteral("Sub%1").arg(seat), QStringLiteral("Replacement%1").arg(seat),
                             WeightOf(seat), {}, organisations[(seat + 1) % 4]);
      dm1->SetDelegatePresent(sitter, AbsentSeat(seat) ? dm1->PresentNoText : dm1->PresentYesText);
      AddSeat(seat, 1000 + seat, ordinary, sitter, dm1->PresentYesText);
    }
    seats->Commit();
    delegates->Commit();
    seats.reset();
    delegates.reset();
    dm1->RefreshDelegateTables();
    dm1->SeatingTable.Refresh();
    StartRunTimeTables();

    VoteTally tally;
    Table& t = dm3->SeatInfoWorkTable;
    TableTransaction votes(session, t.FilePath());
    for (t.First(); !t.Eof(); t.Next()) {
      const int seat = t.FieldByName("SeatNumber").toInt();
      if (t.FieldByName("DoesVote").toInt() != 1 || t.FieldByName("VoteWeight").toDouble() == 0) continue;
      ++tally.EligibleVoters;
      const bool present = t.FieldByName("IsPresent").toInt() == 1;
      const int result = present ? ResultOf(seat) : 4;
      const bool manual = present && ManualSeat(seat);
      t.Edit();
      t.SetFieldValue("VoteResult", result);
      t.SetFieldValue("VoteResultManuallyEntered", manual ? 1 : 0);
      t.Post();
      const float weight = t.FieldByName("VoteWeight").toFloat();
      if (!present) ++tally.Absent;
      if (result == 3) tally.YesWeight += weight, ++tally.YesCount, manualYes += manual;
      if (result == 1) tally.NoWeight += weight, ++tally.NoCount;
      if (result == 2) tally.AbstainWeight += weight, ++tally.AbstainCount;
      if (result == 0 && present) ++tally.NotVoted;
    }
    votes.Commit();
    dm3->SeatInfoForVoteControlTable.Refresh();
    reportHost.tally = tally;
    reportHost.wholeWeights = false;
    reportHost.matter = QStringLiteral("Budget 2027");
    reportHost.serial = 4;
  }
};

}  // namespace vandrel::reports::test
