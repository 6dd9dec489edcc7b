/*
 * Reports reach the main window through one bare pointer, so SetReportHost(nullptr) must be called
 * before the installed host is destroyed; until a host is set, a shared default object answers.
 */
#include "reports/ReportHost.h"

#include <QCoreApplication>

#include "platform/forms/Application.h"

namespace vandrel::reports {

namespace {
ReportHost* installed = nullptr;
}

QString ReportHost::ApplicationTitle() const {
  if (Application* application = Application::Instance()) return application->Title();
  return QCoreApplication::applicationName();
}

ReportHost& CurrentReportHost() {
  static ReportHost defaults;
  return installed ? *installed : defaults;
}

void SetReportHost(ReportHost* host) { installed = host; }

}  // namespace vandrel::reports
