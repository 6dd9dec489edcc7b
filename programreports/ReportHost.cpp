/*
 * Answers the reports' questions about the main window, through an installed host or a default one
 * made on first use. Setting a null host brings the defaults back.
 */
#include "programreports/ReportHost.h"

#include <QCoreApplication>

#include "platform/forms/Application.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {
ReportHost* installed = nullptr;
}

QString DefaultApplicationTitle() {
  if (Application* application = Application::Instance()) return application->Title();
  return QCoreApplication::applicationName();
}

QString ReportHost::ApplicationTitle() const { return DefaultApplicationTitle(); }

std::optional<PrintChoice> ReportHost::RunPrintDialog() {
  TRgSystemPrinter* printer = TCustomReport::DefaultSystemPrinter;
  if (!printer) return std::nullopt;
  TRgPrintDialog dialog(printer);
  if (!dialog.Execute()) return std::nullopt;
  PrintChoice choice;
  // The index is read from the printer after the dialog has closed; copies and orientation come
  // from the dialog, where any orientation but 2 counts as portrait.
  choice.PrinterIndex = printer->PrinterIndex();
  choice.Copies = dialog.GetCopies();
  choice.Orientation = dialog.Orientation == 2 ? TRgOrientation::poLandscape : TRgOrientation::poPortrait;
  return choice;
}

ReportHost& CurrentReportHost() {
  static ReportHost defaults;
  return installed ? *installed : defaults;
}

void SetReportHost(ReportHost* host) { installed = host; }

}  // namespace vandrel::reports
