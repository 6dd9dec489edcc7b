/*
 * Builds the agenda report's layout in the constructor: a title band, a band of column captions
 * and a detail band whose fields are bound to the agenda table. The report holds no row data of
 * its own; the detail fields name the table and the column they show.
 */
#include "programreports/AgendaReport.h"

#include "engine/StringTable.h"

namespace vandrel::reports {

TAgendaReport* AgendaReport = nullptr;

TAgendaReport::TAgendaReport(const AgendaReportInput& input) : TProgramReport(strAgendaReportTitle) {
  Name = QStringLiteral("AgendaReport");
  Table* agenda = input.agenda;
  SetDataSet(agenda);
  KeepRowOf(agenda);

  PageHeaderBand1 = AddBand(rbTitle, 16, QStringLiteral("PageHeaderBand1"));
  AddHeaderLabel(PageHeaderBand1);
  AddSysData(PageHeaderBand1, rgsDate, 0, 9);
  PageCaptionRgLabel =
      AddLabel(PageHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 160, 9, Caption(strAgendaReportPage));
  PlaceBeside(PageCaptionRgLabel, AddSysData(PageHeaderBand1, rgsPageNumber, 0, 9));

  ColumnHeaderBand1 = AddBand(rbColumnHeader, 7, QStringLiteral("ColumnHeaderBand1"));
  OrderNumberHeaderRgLabel =
      AddLabel(ColumnHeaderBand1, QStringLiteral("OrderNumberHeaderRgLabel"), 0, 1, Caption(strAgendaReportOrder));
  MatterRgLabel = AddLabel(ColumnHeaderBand1, QStringLiteral("MatterRgLabel"), 25, 1, Caption(strAgendaReportMatter));
  // The captions take the report's own font and size, so they differ from the rows in style only.
  TRgExportFont columnFont;
  columnFont.Name = Font.Name;
  columnFont.Points = Font.size;
  columnFont.Style = fsBold | fsUnderline;
  OrderNumberHeaderRgLabel->SetFont(columnFont);
  MatterRgLabel->SetFont(columnFont);

  RgBand1 = AddBand(rbDetail, 6, QStringLiteral("RgBand1"));
  // Each field starts at its caption's left edge: the order number covers 0 to 20 and the matter
  // 25 to 190, which leaves a gap of 5.
  AddField(RgBand1, agenda, QStringLiteral("MatterOrderNumber"), 0, 0, 20, TRgAlignment::taCenter);
  // A matter wider than the column wraps, and the row grows to hold it.
  TRgDBText* matter = AddField(RgBand1, agenda, QStringLiteral("Matter"), 25, 0, 165);
  matter->WordWrap = true;
  matter->AutoStretch = true;
}

}  // namespace vandrel::reports
