/*
 * Builds the dialog that prints or exports the attendance and fee lists, and decides whether it
 * may close. The six menu items all end in Run, which produces one report while the delegate log
 * is filtered and raises AttendanceSaved or FeeSaved on success. FormCloseQuery reads those flags
 * later: the attendance flag alone decides whether the operator is questioned, and the fee flag
 * only changes the wording. Printing depends on a printer being found, exporting does not.
 */
#include "seating/SaveAttendanceForm.h"

#include "database/DataModule1.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "programreports/AttendingReport.h"
#include "programreports/FeeReport.h"
#include "reports/RgPrnSu.h"
#include "reports/RgReport.h"
#include "seating/NamedMenuItems.h"

namespace vandrel {

using reports::ReportAction;
using reports::ReportActionOutcome;
using reports::ReportFormat;

// A printer object with no queues counts as no printer. The null test must stay first, because the
// count is read through that pointer.
bool SystemHasPrinter() {
  return reports::TCustomReport::DefaultSystemPrinter != nullptr &&
         reports::TCustomReport::DefaultSystemPrinter->PrinterCount() > 0;
}

namespace {

// The delegate log's filter switch for one report run: the reports pick one
// delegate's rows through it. Put back however the run ends.
class LogFilterOn {
 public:
  // With no database, or with the log table closed, table_ stays null and the guard does nothing
  // at either end.
  explicit LogFilterOn(TDM1* database) {
    if (database && database->DelegateLogTable.Active()) {
      table_ = &database->DelegateLogTable;
      // The old state is read before the filter goes on; the destructor has nothing else to
      // restore from.
      was_ = table_->Filtered();
      table_->SetFiltered(true);
    }
  }
  // A table closed during the report is left alone, and a filter already back in its old state is
  // not set a second time.
  ~LogFilterOn() {
    if (table_ && table_->Active() && table_->Filtered() != was_) table_->SetFiltered(was_);
  }
  // A copy would restore the filter a second time, possibly in the middle of a report, so copying
  // is ruled out.
  LogFilterOn(const LogFilterOn&) = delete;
  LogFilterOn& operator=(const LogFilterOn&) = delete;

 private:
  Table* table_ = nullptr;
  bool was_ = false;
};

}  // namespace

// Widgets and menus are created first, then the handlers are bound to them, and the enabled states
// come last. The database is kept as a plain pointer and must outlive the dialog.
TSaveAttendanceForm::TSaveAttendanceForm(QWidget* owner, TDM1* database)
    : Form(owner, QStringLiteral("SaveAttendanceForm")), database_(database) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  SetPosition(Position::ScreenCenter);
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(380, 150);
  SetCaption(LoadStr(strSaveAttendance));

  SaveInformationLabel = new Label(this, QStringLiteral("SaveInformationLabel"));
  // The wrap width is the client width less a margin of 10 on either side: 380 - 20 = 360.
  SaveInformationLabel->SetWrapWidth(360);
  SaveInformationLabel->SetCaption(LoadStr(strSaveAttendanceInformation));
  SaveInformationLabel->move(10, 10);

  PrintPopupMenu = new QMenu(this);
  PrintPopupMenu->setObjectName(QStringLiteral("PrintPopupMenu"));
  PrintPresencePopupMenu = NamedMenuItem(PrintPopupMenu, "PrintPresencePopupMenu", strSaveAttendancePrintAttendance);
  PrintFeePopupMenu = NamedMenuItem(PrintPopupMenu, "PrintFeePopupMenu", strSaveAttendancePrintFee);
  PrintScMenuButton = new TScMenuButtonWidget(this, QStringLiteral("PrintScMenuButton"));
  PrintScMenuButton->MenuButton().SetCaption(LoadStr(strSaveAttendancePrint).toStdString());
  PrintScMenuButton->MenuButton().SetDropDownMenu(PrintPopupMenu);
  // The bottom row shares one line: Print covers 10 to 120, Export 130 to 240 and Close 295 to
  // 370, which leaves 10 free at the right edge of 380.
  PrintScMenuButton->setGeometry(10, 110, 110, 25);

  ExportPopupMenu = new QMenu(this);
  ExportPopupMenu->setObjectName(QStringLiteral("ExportPopupMenu"));
  ExportPresenceAsRTFPopupMenu =
      NamedMenuItem(ExportPopupMenu, "ExportPresenceAsRTFPopupMenu", strSaveAttendanceAttendanceRTF);
  ExportPresenceAsExcelPopupMenu =
      NamedMenuItem(ExportPopupMenu, "ExportPresenceAsExcelPopupMenu", strSaveAttendanceAttendanceExcel);
  ExportPopupMenu->addSeparator();
  ExportFeeAsRTFPopupMenu = NamedMenuItem(ExportPopupMenu, "ExportFeeAsRTFPopupMenu", strSaveAttendanceFeeRTF);
  ExportFeeAsExcelPopupMenu = NamedMenuItem(ExportPopupMenu, "ExportFeeAsExcelPopupMenu", strSaveAttendanceFeeExcel);
  ExportScMenuButton = new TScMenuButtonWidget(this, QStringLiteral("ExportScMenuButton"));
  ExportScMenuButton->MenuButton().SetCaption(LoadStr(strSaveAttendanceExport).toStdString());
  ExportScMenuButton->MenuButton().SetDropDownMenu(ExportPopupMenu);
  ExportScMenuButton->setGeometry(130, 110, 110, 25);

  CloseButton = new Button(this, QStringLiteral("CloseButton"));
  CloseButton->SetCaption(LoadStr(strSaveAttendanceClose));
  CloseButton->SetCancel(true);
  CloseButton->setGeometry(295, 110, 75, 25);

  // Ties a menu action to a member function. The form is also the connection's context object, so
  // Qt drops the connection when the form is destroyed.
  auto bind = [this](QAction* action, void (TSaveAttendanceForm::*handler)()) {
    QObject::connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  bind(PrintPresencePopupMenu, &TSaveAttendanceForm::PrintPresencePopupMenuClick);
  bind(PrintFeePopupMenu, &TSaveAttendanceForm::PrintFeePopupMenuClick);
  bind(ExportPresenceAsRTFPopupMenu, &TSaveAttendanceForm::ExportPresenceAsRTFPopupMenuClick);
  bind(ExportPresenceAsExcelPopupMenu, &TSaveAttendanceForm::ExportPresenceAsExcelPopupMenuClick);
  bind(ExportFeeAsRTFPopupMenu, &TSaveAttendanceForm::ExportFeeAsRTFPopupMenuClick);
  bind(ExportFeeAsExcelPopupMenu, &TSaveAttendanceForm::ExportFeeAsExcelPopupMenuClick);
  CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
  OnShow = [this](QObject*) { FormShow(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  // Sets the enabled states before the dialog is first shown. It must come after the widgets are
  // created, since it goes through their pointers.
  FormShow();
}

// Runs again at each show, so a printer added or removed since the last one is taken into account.
// Without a printer the button and both its menu items are disabled.
void TSaveAttendanceForm::FormShow() {
  const bool printer = SystemHasPrinter();
  PrintScMenuButton->setEnabled(printer);
  PrintPresencePopupMenu->setEnabled(printer);
  PrintFeePopupMenu->setEnabled(printer);
  for (QAction* item : {ExportPresenceAsRTFPopupMenu, ExportPresenceAsExcelPopupMenu, ExportFeeAsRTFPopupMenu,
                        ExportFeeAsExcelPopupMenu})
    item->setEnabled(true);
  ExportScMenuButton->setEnabled(true);
}

// Carries out one print or export and notes its success. A print request without a printer ends
// silently, even if it gets past the disabled menu. The format matters for exports only; a print
// run never reads it.
void TSaveAttendanceForm::Run(List list, bool exportFile, ReportFormat format) {
  if (!exportFile && !SystemHasPrinter()) return;
  ReportAction action;
  action.Export = exportFile;
  action.Owner = this;
  if (exportFile) {
    action.SaveTitle = LoadStr(list == List::Attendance ? strExportAttendance : strExportFee);
    action.SaveFilter = format == ReportFormat::Excel ? QStringLiteral("Excel (*.XLS)|*.XLS")
                                                      : QStringLiteral("Rich Text (*.RTF)|*.RTF");
    action.Formats = {format};
  }
  // Declared outside the block so that the outcome survives it, while the log filter is already
  // restored when the flags are set.
  reports::ReportActionResult result;
  {
    // Must live until the report has run. As a scoped object it restores the filter after an
    // exception too.
    LogFilterOn filter(database_);
    // Generic because the two reports are different types; PrepareReport sees either through their
    // common base. With no callback set, the report runs unprepared.
    auto prepare = [this](auto& report) {
      if (PrepareReport) PrepareReport(report);
    };
    const reports::DelegateLogReportInput input{database_};
    if (list == List::Attendance)
      result = reports::RunReportAction<reports::TAttendingReport>(
          action, reports::AttendingReport, input, std::function<void(reports::TAttendingReport&)>(prepare));
    else
      result = reports::RunReportAction<reports::TFeeReport>(action, reports::FeeReport, input,
                                                             std::function<void(reports::TFeeReport&)>(prepare));
  }
  // Any other outcome leaves the flags as they are, so a later failed run does not undo an earlier
  // success. Run never lowers a flag.
  if (result.Outcome != ReportActionOutcome::Done) return;
  (list == List::Attendance ? AttendanceSaved : FeeSaved) = true;
}

// The RTF given by the two print handlers only fills the parameter.
void TSaveAttendanceForm::PrintPresencePopupMenuClick() { Run(List::Attendance, false, ReportFormat::RTF); }
void TSaveAttendanceForm::PrintFeePopupMenuClick() { Run(List::Fee, false, ReportFormat::RTF); }
void TSaveAttendanceForm::ExportPresenceAsRTFPopupMenuClick() { Run(List::Attendance, true, ReportFormat::RTF); }
void TSaveAttendanceForm::ExportPresenceAsExcelPopupMenuClick() { Run(List::Attendance, true, ReportFormat::Excel); }
void TSaveAttendanceForm::ExportFeeAsRTFPopupMenuClick() { Run(List::Fee, true, ReportFormat::RTF); }
void TSaveAttendanceForm::ExportFeeAsExcelPopupMenuClick() { Run(List::Fee, true, ReportFormat::Excel); }

void TSaveAttendanceForm::CloseButtonClick() { close(); }

// Once attendance is saved, canClose keeps the value it came with and no question appears, even if
// the fee list was not saved. Otherwise only the answer Yes lets the dialog close.
void TSaveAttendanceForm::FormCloseQuery(bool& canClose) {
  if (AttendanceSaved) return;
  // The placeholder takes the extra words about the fee list while that is unsaved too, and
  // nothing once FeeSaved is set.
  const QString text = LoadStr(strSaveAttendanceNotSaved)
                           .replace(QStringLiteral("%s"), FeeSaved ? QString() : LoadStr(strSaveAttendanceAndFee));
  // Yes is the default: the operator asked to close, and a box nobody can
  // answer must not keep the conference from stopping.
  canClose = formkit::MessageBox(text, MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO) == kModalYes;
}

}  // namespace vandrel
