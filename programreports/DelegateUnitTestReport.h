#pragma once

// TDelegateUnitTestReport: the results of a delegate unit test.

#include <QString>
#include <cstdint>

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// What the unit test window tells the report about the test it ran.
struct TDelegateUnitTestHeader {
  QString Tested;    // the chosen item of what was tested
  QString TestType;  // the chosen item of how it was tested
  std::int32_t ElapsedSeconds = 0;
  QString TestTime;
  QString RetryCount;
  QString TryTimeout;
  QString TestCount;
  QString FailCount;
  QString Summary;
};

// What the unit test's report lists, handed over by whoever makes it: the
// run-time tables' unit test results (none: no rows).
struct DelegateUnitTestReportInput {
  Table* results = nullptr;
};

// The rows of the unit test results under a header of the test's values.
// Exports keep the table's row.
class TDelegateUnitTestReport : public TProgramReport {
 public:
  using Input = DelegateUnitTestReportInput;
  explicit TDelegateUnitTestReport(const DelegateUnitTestReportInput& input);

  // The values the next run prints in its header.
  TDelegateUnitTestHeader Header;

  TRgBand* PageHeaderBand1 = nullptr;
  TRgBand* RgBand2 = nullptr;
  TRgBand* RgBand1 = nullptr;
  TRgLabel* TestedRgLabel = nullptr;
  TRgLabel* TestTypeRgLabel = nullptr;
  TRgLabel* TestTimeRgLabel = nullptr;
  TRgLabel* RunningTimeRgLabel = nullptr;
  TRgLabel* RetryRgLabel = nullptr;
  TRgLabel* TimeoutRgLabel = nullptr;
  TRgLabel* UnitsRgLabel = nullptr;
  TRgLabel* FailedRgLabel = nullptr;
  TRgLabel* CommentsRgLabel = nullptr;

 protected:
  void FillTexts() override;
};

// The report of the action in progress (RunReportAction), or null.
extern TDelegateUnitTestReport* DelegateUnitTestReport;

}  // namespace vandrel::reports
