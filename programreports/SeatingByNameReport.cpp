/*
 * Prints the delegates' rows with a loop band that has no dataset of its own, so this code moves
 * the table's cursor itself. ReportBeforePrint rewinds it, the band's before-print handler fills
 * the two labels and steps to the next delegate, and its after-print handler adds the row's share
 * to the progress. The number of rounds is the band's print count, which the caller has to set.
 */
#include "programreports/SeatingByNameReport.h"

#include <cmath>

#include "engine/AppMessages.h"
#include "platform/os/MainThread.h"

namespace vandrel::reports {

TSeatingByNameReport* SeatingByNameReport = nullptr;

namespace {
constexpr int kMostBlanks = 100;
}

TSeatingByNameReport::TSeatingByNameReport(const SeatingListReportInput& input) : TSeatingListReport(input) {
  Name = QStringLiteral("SeatingByNameReport");
  RgLoopBand = Add<TRgLoopBand>();
  RgLoopBand->Name = QStringLiteral("RgLoopBand");
  RgLoopBand->Size.SetHeight(6);
  RgLoopBand->SetMaster(this);
  SeatNumberRgLabel = AddLabel(RgLoopBand, QStringLiteral("SeatNumberRgLabel"), kSeatLeft, 0);
  NameRgLabel = AddLabel(RgLoopBand, QStringLiteral("NameRgLabel"), kOrdinaryLeft, 0);
  TRgExportFont font;
  font.Name = Font.Name;
  font.Points = Font.size;
  NameRgLabel->SetFont(font);
  RgLoopBand->BeforePrint = [this](TRgCustomBand& band, bool& print) { RgLoopBandBeforePrint(band, print); };
  RgLoopBand->AfterPrint = [this](TRgCustomBand& band, bool printed) { RgLoopBandAfterPrint(band, printed); };
}

void TSeatingByNameReport::ReportBeforePrint(TCustomReport& report, bool& print) {
  TSeatingListReport::ReportBeforePrint(report, print);
  if (Table* delegates = Tables().delegates) delegates->First();
  // No seat with an ordinary delegate: no row prints and nothing moves.
  const int rows = RgLoopBand->PrintCount();
  // 250 rows give 0.4 each: the carry goes 0.4, 0.8, 1.2, so the third row moves the progress by 1
  // and about 0.2 stays for later rows.
  ProgressStep = rows > 0 ? 100.0f / static_cast<float>(rows) : 0.0f;
  ProgressCarry = 0;
  if (Printer()) Printer()->SetProgress(0);
}

void TSeatingByNameReport::RgLoopBandBeforePrint(TRgCustomBand&, bool& print) {
  Table* delegates = Tables().delegates;
  // More rounds than delegates (a print count the caller got wrong) print
  // nothing rather than the last delegate again.
  if (!delegates || !delegates->Active() || delegates->Eof()) {
    print = false;
    return;
  }
  if (PresentOnly && delegates->FieldByName("Present").toString() == Tables().presentNoText) {
    print = false;
    // The cursor moves on for a skipped row too, or every later round would meet the same
    // delegate.
    delegates->Next();
    return;
  }
  SeatNumberRgLabel->SetCaption(QString::number(delegates->FieldByName("VoteResultSeatNumber").toInt()));
  NameRgLabel->SetCaption(delegates->FieldByName("FirstLastNameCalculated").toString());

  TRgExportFont font = NameRgLabel->GetFont();
  const std::int32_t id = delegates->FieldByName("DelegateID").toInt();
  auto entry = std::find_if(Replacements.begin(), Replacements.end(),
                            [id](const replacementinfo& r) { return r.DelegateID == id; });
  if (entry != Replacements.end()) {
    QString name = NameRgLabel->Caption();
    // Blanks push the replacement's name to the column of CalledRgLabel; the label is measured
    // again after each one, and kMostBlanks ends the loop in any case.
    for (int blanks = 0;
         blanks < kMostBlanks && NameRgLabel->Size.Left() + NameRgLabel->Size.Width() < CalledRgLabel->Size.Left();
         ++blanks) {
      name += u' ';
      NameRgLabel->SetCaption(name);
    }
    NameRgLabel->SetCaption(name + entry->Name);
    font.Style |= fsUnderline;
    Replacements.erase(entry);
  } else {
    // One label serves all rows, so the underline of an earlier row must be taken off.
    font.Style &= ~fsUnderline;
  }
  NameRgLabel->SetFont(font);
  delegates->Next();
}

void TSeatingByNameReport::RgLoopBandAfterPrint(TRgCustomBand&, bool printed) {
  if (!printed) return;
  ProgressCarry += ProgressStep;
  if (ProgressCarry < 1) return;
  const float whole = std::floor(ProgressCarry);
  ProgressCarry -= whole;
  if (TRgReportPrinter* printer = Printer()) printer->SetProgress(printer->Progress() + static_cast<int>(whole));
  // Posted after SetProgress because the handler reads the printer's value; running the pending
  // messages lets the window repaint and Cancel be noticed during the run.
  PostAppMessage(WM_PRINT_PROGRESS, 0, 0);
  ProcessPendingMessages();
}

}  // namespace vandrel::reports
