/*
 * Prints one detail row per seat of the seating table. RgBand1BeforePrint looks at the current
 * seat, drops the row or sets up the line and HideReplacementName, and DelegateRgDBTextPrint then
 * acts on that flag as the replacement column prints.
 */
#include "programreports/SeatingReport.h"

namespace vandrel::reports {

TSeatingReport* SeatingReport = nullptr;

TSeatingReport::TSeatingReport(const SeatingListReportInput& input) : TSeatingListReport(input) {
  Name = QStringLiteral("SeatingReport");
  Table* seats = Tables().seating;
  SetDataSet(seats);

  RgBand1 = AddBand(rbDetail, 6, QStringLiteral("RgBand1"));
  SeatRgDBText = AddField(RgBand1, seats, QStringLiteral("SeatNumber"), kSeatLeft, 0, 12);
  // The width is 100 - 16 - 2 = 82 mm, which leaves a gap of 2 mm before the replacement column.
  OrdinaryRgDBText = AddField(RgBand1, seats, QStringLiteral("OrdinaryDelegateNameLookup"), kOrdinaryLeft, 0,
                              kReplacementLeft - kOrdinaryLeft - 2);
  DelegateRgDBText = AddField(RgBand1, seats, QStringLiteral("DelegateNameLookup"), kReplacementLeft, 0, 90);
  SeatRgDBText->Name = QStringLiteral("SeatRgDBText");
  OrdinaryRgDBText->Name = QStringLiteral("OrdinaryRgDBText");
  DelegateRgDBText->Name = QStringLiteral("DelegateRgDBText");
  DelegateRgDBText->OnPrint = [this](TRgCustomLabel& control, QString& text) { DelegateRgDBTextPrint(control, text); };

  BottomLineRgShape = RgBand1->AddPrintable<TRgShape>();
  BottomLineRgShape->Name = QStringLiteral("BottomLineRgShape");
  BottomLineRgShape->Shape = rgsHorLine;
  BottomLineRgShape->Pen.width = 3;
  BottomLineRgShape->Size.SetLeft(kOrdinaryLeft);
  BottomLineRgShape->Size.SetTop(5.2);
  BottomLineRgShape->Size.SetHeight(0.8);
  BottomLineRgShape->Size.SetWidth(kReplacementLeft - kOrdinaryLeft);
  BottomLineRgShape->Enabled = false;

  RgBand1->BeforePrint = [this](TRgCustomBand& band, bool& print) { RgBand1BeforePrint(band, print); };
}

void TSeatingReport::RgBand1BeforePrint(TRgCustomBand&, bool& print) {
  Table* seats = Tables().seating;
  if (!seats) return;
  // Presence is compared as text, so presentNoText must be exactly the word the lookup field gives
  // for an absent delegate.
  if (PresentOnly && seats->FieldByName("DelegatePresentLookup").toString() == Tables().presentNoText) {
    print = false;
    return;
  }
  const QVariant ordinary = seats->FieldByName("OrdinaryDelegateID");
  const QVariant delegate = seats->FieldByName("DelegateID");
  if (ordinary.isNull() && delegate.isNull()) {
    print = false;
    return;
  }
  // Line and flag belong to the band, not to the row, so what the previous seat left is cleared
  // first. A seat with only one of the two delegates keeps this state: no line, and nothing
  // hidden.
  HideReplacementName = false;
  BottomLineRgShape->Enabled = false;
  if (!ordinary.isNull() && !delegate.isNull()) {
    if (ordinary.toInt() == delegate.toInt()) {
      HideReplacementName = true;
    } else {
      // Under the ordinary name and on under the front of the replacement's.
      BottomLineRgShape->Enabled = true;
      // In millimetres this is 100 - 16 = 84 plus 128 pixels (33.9), about 117.9 in all. Both
      // parts must be in the report's current units, hence PixelLength.
      BottomLineRgShape->Size.SetWidth(DelegateRgDBText->Size.Left() - BottomLineRgShape->Size.Left() +
                                       PixelLength(128));
    }
  }
}

// Uses the flag up, so it blanks a single print of the field.
void TSeatingReport::DelegateRgDBTextPrint(TRgCustomLabel&, QString& text) {
  if (!HideReplacementName) return;
  HideReplacementName = false;
  text.clear();
}

}  // namespace vandrel::reports
