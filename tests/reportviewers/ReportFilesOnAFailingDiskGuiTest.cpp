// Every report file the program writes, on a disk that refuses its bytes: a
// child with its file-size limit lowered, and a child whose folder is a full
// disk of its own, runs each writer. Each must report the file as not
// written and leave the folder as it was: no file, or the earlier file
// whole, and no temporary file beside it.

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "reports/RgCSVFilter.h"
#include "reports/RgPrinter.h"
#include "reports/RgRTFFilter.h"
#include "reports/RgReport.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgTextFilter.h"
#include "reports/RgWMFFilter.h"
#include "reports/RgXLSFilter.h"
#include "reportviewers/RgPDFFilt.h"
#include "reportviewers/RgWebFilt.h"
#include "reportviewers/RgXDocument.h"
#include "reportviewers/RgXLSXFilt.h"
#include "reportviewers/RgXMLSFilt.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/support/FailingDisk.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::ControlReport;

namespace {

namespace fs = std::filesystem;

// A page of a vote's result: a title, a few lines of names and a picture,
// a few kilobytes in every format.
class ResultReport {
 public:
  ResultReport() {
    TRgBand* title = r.Band(rbTitle, 2000);
    auto* heading = r.Place<TRgLabel>(title, 100, 100, 1500, 60);
    heading->SetCaption(QStringLiteral("Budget - result of the vote"));
    for (int line = 0; line < 12; ++line) {
      auto* name = r.Place<TRgLabel>(title, 100, 200 + 70 * line, 1500, 60);
      name->Name = QStringLiteral("Line%1").arg(line);
      name->SetCaption(QStringLiteral("Delegate %1 of the assembly: Yes").arg(line + 1));
    }
    auto* picture = r.Place<TRgImage>(title, 1000, 1200, 400, 300);
    picture->Name = QStringLiteral("Photo");
    picture->Stretch = true;
    picture->SetPicture(Picture(Bitmap(20, 15, 0xFF0000)));
  }
  // A run into the page store, as a preview has it before an export of its pages.
  void RunInto(TRgPrinter& printer) {
    r.report.SetReportPrinter(&printer);
    r.report.CreateReport();
  }
  void Export(TRgExportFilter& filter) {
    if (!r.report.ExportToFilter(filter)) throw std::runtime_error("the export said it was not done");
  }
  ControlReport r;
};

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The page document of the report's run, loaded and handed to use.
void WithPageDocument(const std::function<void(TRgXDocument&)>& use) {
  ResultReport report;
  TRgXDocument document;
  document.LoadFromBytes(document.RunReport(report.r.report));
  use(document);
}

struct Writer {
  const char* name;
  std::function<void(const fs::path& target)> write;
};

template <typename Filter>
Writer ExportWriter(const char* name) {
  return {name, [](const fs::path& target) {
            ResultReport report;
            Filter filter(Q(target));
            report.Export(filter);
          }};
}

const Writer kWriters[] = {
    ExportWriter<TRgRTFExportFilter>("RTF export"),
    ExportWriter<TRgCommaSeparatedFilter>("CSV export"),
    ExportWriter<TRgXLSFilter>("Excel export"),
    ExportWriter<TRgAsciiExportFilter>("text export"),
    ExportWriter<TRgPDFDocumentFilter>("PDF export"),
    ExportWriter<TRgGHTMLDocumentFilter>("HTML export"),
    ExportWriter<TRgXMLSSDocumentFilter>("spreadsheet XML export"),
    ExportWriter<TRgXDocumentFilter>("page document export"),
    {"metafile pages",
     [](const fs::path& target) {
       ResultReport report;
       TRgPrinter printer(&report.r.report);
       report.RunInto(printer);
       TRgWMFExportFilter filter(Q(target));
       report.Export(filter);
     }},
    {"page file",
     [](const fs::path& target) {
       ResultReport report;
       TRgPrinter printer(&report.r.report);
       report.RunInto(printer);
       printer.PageList.SaveToFile(Q(target));
     }},
    {"page document saved",
     [](const fs::path& target) { WithPageDocument([&](TRgXDocument& d) { d.SaveToFile(Q(target)); }); }},
    {"page document as HTML",
     [](const fs::path& target) { WithPageDocument([&](TRgXDocument& d) { d.SaveAsHTMLFile(Q(target)); }); }},
};

TEST(ReportFilesOnAFailingDisk, EveryWriterReportsTheFileNotWrittenAndLeavesTheFolderAsItWas) {
  for (const vandrel::test::DiskFault fault :
       {vandrel::test::DiskFault::FileSizeLimit, vandrel::test::DiskFault::FullDisk}) {
    for (const Writer& writer : kWriters) {
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(writer.name) + " on " + vandrel::test::DiskFaultName(fault) +
                     (earlier ? ", over an earlier file" : ", a new file"));
        const fs::path folder = vandrel::test::MakeTempFolder("report-files");
        std::map<std::string, std::string> before;
        if (earlier) {
          vandrel::test::WriteFileText(folder / "result", "the earlier file");
          before["result"] = "the earlier file";
        }
        const vandrel::test::ChildWrite child =
            vandrel::test::WriteOnAFailingDisk(folder, fault, [&] { writer.write(folder / "result"); });
        if (!child.unavailable.empty()) GTEST_SKIP() << child.unavailable;
        ASSERT_TRUE(child.reported) << "the child did not report";
        EXPECT_FALSE(child.written) << "a refused write was reported as written";
        EXPECT_EQ(child.files, before);
      }
    }
  }
}

// The same writers with room write their files, so the failures above are
// the disk's.
TEST(ReportFilesOnAFailingDisk, WithRoomEveryWriterWritesItsFiles) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const fs::path folder = vandrel::test::MakeTempFolder("report-room");
    writer.write(folder / "result");
    const std::map<std::string, std::string> files = vandrel::test::FileTree(folder);
    ASSERT_FALSE(files.empty());
    for (const auto& [name, bytes] : files) {
      EXPECT_GT(static_cast<long>(bytes.size()), vandrel::test::kFileSizeLimit) << name;
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
    }
  }
}

}  // namespace
