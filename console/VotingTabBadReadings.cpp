// The voting tab's bad readings: Action and the grid's menu follow the
// current row, and a command settles only the seat it was chosen for, and
// only while that seat still holds a bad reading of a present voter.

#include <QAction>
#include <QPixmap>

#include "console/VoteControlRules.h"
#include "console/VotingTab.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolPictures.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/StringTable.h"
#include "engine/VoteResultTexts.h"
#include "platform/canvas/SystemColors.h"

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

// ---- How the voting grid draws a seat ----

namespace {
// The voting view's current row, when it has one.
Table* CurrentVoteRow(TDM3* dm3) {
  if (!dm3 || !dm3->SeatInfoForVoteControlTable.Active() || dm3->SeatInfoForVoteControlTable.IsEmpty()) return nullptr;
  return &dm3->SeatInfoForVoteControlTable;
}
}  // namespace

void VotingTab::VotingControlFilterGridScRadioGroupClick(QObject*) {
  if (Ignoring()) return;
  if (TDM3* dm3 = host_.DataModule3(); dm3 && dm3->SeatInfoForVoteControlTable.Active())
    dm3->SeatInfoForVoteControlTable.Refresh();
}

void VotingTab::DrawGridCell(TScDBGrid& grid, Canvas& canvas, const Rect& rect, int dataCol,
                             const TScGridColumn& column, int row, unsigned state) {
  if (!CurrentVoteRow(host_.DataModule3())) {
    grid.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    return;
  }
  auto value = [&](const char* field) { return grid.FieldValueAt(row, field); };
  const bool present =
      value("IsPresent").toInt() == 1 && value("DoesVote").toInt() == 1 && value("VoteWeight").toDouble() != 0.0;
  const bool readError = value("VoteResultReadError").toInt() != 0;
  const bool open = VoteType() == 0;
  // The buttons' own state, not whether the tab is shown.
  auto on = [](const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); };
  const bool resultsShown = on(VoteControlCancelVoteScToolButton) || on(VoteControlResetVoteResultScToolButton);
  Font font = canvas.GetFont();
  Brush brush = canvas.GetBrush();
  if (state & gdSelected) {
    brush.color = syscolor::Value(syscolor::kHighlight);
    font.color = syscolor::Value(syscolor::kHighlightText);
  } else {
    brush.color = syscolor::Value(syscolor::kWindow);
    font.color = present && readError ? MakeRGB(255, 0, 0) : syscolor::Value(syscolor::kWindowText);
  }
  font.italic = !present;
  canvas.SetBrush(brush);
  canvas.SetFont(font);
  const std::string& field = column.fieldName;
  if (field != "DoesVote" && field != "VoteResult" && field != "VoteResultManuallyEntered") {
    grid.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    return;
  }
  canvas.FillRect(rect);
  QString text = QStringLiteral("- - -");
  if (resultsShown && present) {
    if (field == "DoesVote") {
      // The unit's state: in vote mode or not, its reading faulty or not;
      // the picture sits centred at the cell's top.
      const bool inVoteMode = value("VotingUnitIsInVoteMode").toInt() != 0;
      const int index = readError ? (inVoteMode ? 4 : 6) : (inVoteMode ? 0 : 2);
      const QPixmap picture = VotingResultImageList->Get(index);
      canvas.Draw(rect.left + (rect.Width() - picture.width()) / 2, rect.top, Bitmap(picture.toImage()));
      return;
    } else if (field == "VoteResult") {
      text = open || readError ? GetVoteResultText(value("VoteResult").toInt(), false) : LoadStr(strClosedVote);
    } else {
      text = value("VoteResultManuallyEntered").toInt() != 0 ? LoadStr(strVoteYes) : LoadStr(strVoteNo);
    }
  }
  Rect r = rect;
  canvas.SetBkMode(BkMode::Transparent);
  canvas.DrawText(text.toStdString(), r, drawtext::kCenter | drawtext::kVCenter | drawtext::kSingleLine);
}

}  // namespace vandrel
