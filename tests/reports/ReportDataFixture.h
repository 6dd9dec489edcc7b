#pragma once

// The program's reports over a delegate database made through the data
// modules, with the main window's values settable.
#include <QString>

#include "reports/ReportHost.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel::reports::test {

class TestReportHost : public ReportHost {
 public:
  QString title = QStringLiteral("Vandrel Control");
  QString header;
  QString ApplicationTitle() const override { return title; }
  QString ReportHeader() const override { return header; }
};

// A delegate database with DM1 (and on request DM3), and the report host
// installed while it lives.
struct ReportData : vandrel::test::DelegateDatabase {
  TestReportHost reportHost;

  ReportData() { SetReportHost(&reportHost); }
  ~ReportData() { SetReportHost(nullptr); }

  void AddMatter(const QString& order, const QString& matter) {
    Table& t = dm1->AgendaTable;
    t.Append();
    t.SetFieldValue("MatterOrderNumber", order);
    t.SetFieldValue("Matter", matter);
    t.Post();
  }
  void SetDelegateDetails(std::int32_t id, const QString& function, const QString& socSec) {
    Table& t = dm1->DelegateTable;
    EXPECT_TRUE(t.Locate("DelegateID", id));
    t.Edit();
    t.SetFieldValue("DelFunction", function);
    t.SetFieldValue("SocSecNumber", socSec);
    t.Post();
  }
};

}  // namespace vandrel::reports::test
