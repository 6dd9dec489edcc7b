#pragma once

// The program's reports over a delegate database made through the data
// modules, with the main window's values settable.
#include <QString>

#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "programreports/AgendaReport.h"
#include "programreports/DelegateLogReport.h"
#include "programreports/DelegateReport.h"
#include "programreports/DelegateUnitTestReport.h"
#include "programreports/ReportHost.h"
#include "programreports/SeatingListReport.h"
#include "programreports/VoteReport.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reports/RecordingPrinter.h"

namespace vandrel::reports::test {

class TestReportHost : public ReportHost {
 public:
  QString title = QStringLiteral("Vandrel Control");
  QString header;
  QString ApplicationTitle() const override { return title; }
  QString ReportHeader() const override { return header; }

  // The vote a test's vote reports are made with (HostVote); the reports
  // read none of it through the host.
  bool emphasize = true, excludeAbsent = false, wholeWeights = true;
  int summaryMode = 0, serial = 0, voteType = 0;
  QString matter, yesDescription, noDescription;
  VoteTally tally;

  int feeMethod = 0;
  QDateTime start, stop;
  std::int32_t conferenceMinutes = 0;
  std::vector<FeeCacheEntry> feeCache;
  int FeeMethod() const override { return feeMethod; }
  QDateTime ConferenceStartTime() const override { return start; }
  QDateTime ConferenceStopTime() const override { return stop; }
  std::int32_t ConferenceMinutes() const override { return conferenceMinutes; }
  std::vector<FeeCacheEntry> FeeCache() const override { return feeCache; }

  int conferenceState = 0;
  int ConferenceState() const override { return conferenceState; }

  // The print dialog's answer (nothing: cancelled) and how often it ran.
  std::optional<PrintChoice> printChoice = PrintChoice{};
  int printDialogs = 0;
  std::optional<PrintChoice> RunPrintDialog() override {
    ++printDialogs;
    return printChoice;
  }
};

// A recording printer that leaves its texts behind when the run frees it.
class KeptPrinter : public RecordingPrinter {
 public:
  KeptPrinter(EventLog& log, std::vector<std::string>& texts) : RecordingPrinter(log), texts_(texts) {}
  ~KeptPrinter() override { texts_ = AllTexts(*this); }

 private:
  std::vector<std::string>& texts_;
};

// The vote the installed test report host describes (without one, a vote
// of the defaults), over the voters of the seat table in seatFolder (none:
// no seat) in the index given.
inline VoteReportInput HostVote(const std::filesystem::path& seatFolder = {},
                                const std::string& index = "bySeatNumber") {
  const ReportHost& host = CurrentReportHost();
  static const TestReportHost kDefaults;
  const auto* installed = dynamic_cast<const TestReportHost*>(&host);
  const TestReportHost& described = installed ? *installed : kDefaults;
  VoteReportInput vote;
  vote.applicationTitle = host.ApplicationTitle();
  vote.reportHeader = host.ReportHeader();
  vote.emphasizeManualVoteResult = described.emphasize;
  vote.excludeAbsentFromVoteResult = described.excludeAbsent;
  vote.organisationSummaryMode = described.summaryMode;
  vote.wholeWeights = described.wholeWeights;
  vote.matter = described.matter;
  vote.yesDescription = described.yesDescription;
  vote.noDescription = described.noDescription;
  vote.serial = described.serial;
  vote.closed = described.voteType == 1;
  vote.tally = described.tally;
  vote.seatFolder = seatFolder;
  vote.index = index;
  return vote;
}

// A delegate database with DM1 (and on request DM3), and the report host
// installed while it lives.
struct ReportData : vandrel::test::DelegateDatabase {
  TestReportHost reportHost;

  ReportData() { SetReportHost(&reportHost); }
  ~ReportData() { SetReportHost(nullptr); }

  // The vote the report host describes, over the run-time seat table once
  // there is one.
  VoteReportInput Vote(const std::string& index = "bySeatNumber") const {
    return HostVote(dm3 ? dataRoot : std::filesystem::path(), index);
  }

  // The list reports' inputs over this database.
  AgendaReportInput AgendaInput() const { return {&dm1->AgendaTable}; }
  DelegateReportInput DelegatesInput() const { return {&dm1->DelegateTable}; }
  DelegateUnitTestReportInput UnitTestInput() const { return {dm3 ? &dm3->DelegateUnitTestTable : nullptr}; }
  DelegateLogReportInput LogInput() const { return {dm1.get()}; }
  SeatingListReportInput SeatingInput() const {
    return {&dm1->SeatingTable, &dm1->DelegateTable, &dm1->AgendaTable, dm1->PresentNoText};
  }

  // Prints the report on a recording printer; the texts of every page.
  static std::vector<std::string> PrintTexts(TReport& report) {
    EventLog log;
    std::vector<std::string> texts;
    report.PrinterFactory = [&] { return std::make_unique<KeptPrinter>(log, texts); };
    report.Print();
    report.PrinterFactory = nullptr;
    return texts;
  }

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
