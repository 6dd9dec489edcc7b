// The voting tab's bad readings: Action and the grid's menu follow the
// current row, and a command settles only the seat it was chosen for, and
// only while that seat still holds a bad reading of a present voter.

#include <QAction>

#include "console/VoteControlRules.h"
#include "console/VotingTab.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"

namespace vandrel {

void VotingTab::VotingScDBGridColEnter(QObject*) { FollowCurrentRow(); }

void VotingTab::FollowCurrentRow() {
  // The link's dataset, not the host's data module: the link forgets a view
  // that is going away.
  const Dataset* rows = currentRowLink_->ActiveDataSet();
  const bool allowed = rows && BadReadingActionAllowed(*rows, BadReadingsOpen());
  gridPopupMenu_ = allowed ? VotingControlHandleBadReadingDropDownMenu : nullptr;
  VoteControlHandleBadReadingScMenuButton->setEnabled(allowed);
}

bool VotingTab::BadReadingsOpen() {
  // Once the engine has ended the vote its result is taken from the rows as
  // they stand: no hand entry may come between.
  return VoteUnderWay() && EndedVoteOutcome() == VOTE_OUTCOME_NONE;
}

std::optional<std::int32_t> VotingTab::CurrentSeat() const {
  const Dataset* rows = currentRowLink_->ActiveDataSet();
  if (!rows || rows->IsEmpty()) return std::nullopt;
  return rows->FieldByName("SeatNumber").toInt();
}

void VotingTab::VoteControlHandleBadReadingVoteYesClick(QObject* sender) {
  auto* item = dynamic_cast<QAction*>(sender);
  if (!item) return;
  const std::int32_t result = item->data().toInt();
  // Only a result: the item that reads again has a handler of its own.
  if (result == kReadAgain) return;
  SettleChosenBadReading(result);
}

void VotingTab::VoteControlHandleBadReadingTryAgainClick(QObject*) { SettleChosenBadReading(kReadAgain); }

void VotingTab::SettleChosenBadReading(std::int32_t choice) {
  const std::optional<std::int32_t> seat = menuSeat_ ? menuSeat_ : CurrentSeat();
  menuSeat_.reset();
  TDM3* dm3 = host_.DataModule3();
  if (!seat || !dm3 || !dm3->SeatInfoForVoteControlTable.Active()) return;
  if (!SettleBadReading(dm3->SeatInfoForVoteControlTable, *seat, choice, BadReadingsOpen())) return;
  RefreshSeatViews();
  if (ConferenceVerbs* engine = host_.Engine()) engine->RequestSeatInformationRefresh();
}

}  // namespace vandrel
