#pragma once

// TSaveAttendanceForm: the dialog at conference stop that prints and exports
// the attendance and fee lists, the last chance before the delegate log is
// emptied.

#include <QMenu>
#include <functional>

#include "controls/ScBitBtn.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "programreports/ProgramReport.h"
#include "programreports/ReportAction.h"

namespace vandrel {

class TDM1;

// True when reports have a printer to print on (the program's system
// printer with at least one queue, or PDF output).
bool SystemHasPrinter();

class TSaveAttendanceForm : public Form {
 public:
  // The caller has marked the attending delegates and filtered the delegate
  // table of database to them, by last name; the lists walk that database
  // (none: they list no one).
  TSaveAttendanceForm(QWidget* owner, TDM1* database);

  void FormShow();
  void PrintPresencePopupMenuClick();
  void PrintFeePopupMenuClick();
  void ExportPresenceAsRTFPopupMenuClick();
  void ExportPresenceAsExcelPopupMenuClick();
  void ExportFeeAsRTFPopupMenuClick();
  void ExportFeeAsExcelPopupMenuClick();
  void CloseButtonClick();
  void FormCloseQuery(bool& canClose);

  // Set once the list has been printed or exported.
  bool AttendanceSaved = false;
  bool FeeSaved = false;

  // Given each report before its run (tests choose its printer here).
  std::function<void(reports::TProgramReport&)> PrepareReport;

  Label* SaveInformationLabel;
  TScMenuButtonWidget* PrintScMenuButton;
  QMenu* PrintPopupMenu;
  QAction* PrintPresencePopupMenu;
  QAction* PrintFeePopupMenu;
  TScMenuButtonWidget* ExportScMenuButton;
  QMenu* ExportPopupMenu;
  QAction* ExportPresenceAsRTFPopupMenu;
  QAction* ExportPresenceAsExcelPopupMenu;
  QAction* ExportFeeAsRTFPopupMenu;
  QAction* ExportFeeAsExcelPopupMenu;
  Button* CloseButton;

 private:
  enum class List { Attendance, Fee };
  void Run(List list, bool exportFile, reports::ReportFormat format);
  TDM1* database_ = nullptr;
};

}  // namespace vandrel
