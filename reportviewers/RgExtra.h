#pragma once

// Services around the report engine: the text search over a page's
// metafile, run-time report builders (an empty framework, a list from a
// dataset's fields), a print-job skeleton and a page-file handler.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "reports/RgPageList.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"

namespace vandrel {
class Dataset;
}

namespace vandrel::reportviewers {

// True when text occurs within one text record of the page (the recorded
// EMF's text-out records, UTF-16): a text split over two records is not
// found, an empty text never. Unless caseSensitive both sides are compared
// upper-cased.
bool StrInMetafile(const QString& text, const reports::TRgPageImage& metafile, bool caseSensitive);

// Builds a report at run time: an empty report with an optional title and a
// page-number footer. While active it holds the report; FetchReport hands it
// over and makes the builder inactive.
class TRgBuilder {
 public:
  TRgBuilder();
  virtual ~TRgBuilder();
  TRgBuilder(const TRgBuilder&) = delete;
  TRgBuilder& operator=(const TRgBuilder&) = delete;

  bool BuildActive() const { return active_; }
  virtual void SetActive(bool active);
  virtual void SetOrientation(reports::TRgOrientation orientation);
  reports::TRgOrientation PageOrientation() const { return orientation_; }
  virtual void SetTitle(const QString& title);
  const QString& ReportTitleText() const { return title_; }
  reports::TRgReportFont ReportFont;

  // The report being built, none while inactive.
  reports::TCustomReport* BuiltReport() const { return report_; }
  // A report to extend instead of a new one (set before activating); the
  // caller keeps it: the builder never frees it.
  void SetBuiltReport(reports::TCustomReport* report);
  // When active: the report (the caller's now, for a report the builder
  // made) and the builder becomes inactive; none when inactive.
  std::unique_ptr<reports::TCustomReport> FetchReport();
  // base without its first letter, numbered per base: TRgLabel gives
  // RgLabel1, then RgLabel2.
  QString NewName(const QString& base);
  // Names every unnamed band and control of the report after its class.
  void RenameObjects();

 protected:
  virtual void BuildFramework();
  void DropReport();

 private:
  bool active_ = false;
  reports::TRgOrientation orientation_ = reports::TRgOrientation::poPortrait;
  QString title_;
  std::map<QString, int> baseNames_;
  std::unique_ptr<reports::TCustomReport> owned_;
  reports::TCustomReport* report_ = nullptr;
  // The caller's report, which the builder extends but never frees.
  reports::TCustomReport* given_ = nullptr;
};

// Builds a list: one column per field of a dataset, a header label over a
// detail expression. Becomes active only with a dataset.
class TRgListBuilder : public TRgBuilder {
 public:
  void SetActive(bool active) override;
  Dataset* SourceDataSet = nullptr;
  // Copies the names; empty means every field.
  void SetFields(const QStringList& names) { fieldNames_ = names; }
  void AddAllFields();
  const QStringList& FieldNames() const { return fieldNames_; }

 protected:
  // Throws ERgReportError naming a field the dataset lacks.
  virtual void BuildList();

 private:
  QStringList fieldNames_;
};

// Builds a list report of the dataset's fields (all when fieldNames is
// empty). report: none for a new report, which the caller gets in it; or the
// caller's report, which is extended and stays the caller's whatever
// happens. Without a dataset nothing is built and report stays as it was.
void RgCreateList(std::unique_ptr<reports::TCustomReport>& report, Dataset* dataset, const QString& title,
                  const QStringList& fieldNames = {});
// The same extending the caller's report in place.
void RgCreateList(reports::TCustomReport& report, Dataset* dataset, const QString& title,
                  const QStringList& fieldNames = {});

// Loads a report file: a JSON layout of the report and its components (see
// the README). None, after the message "Error loading report", when the file
// cannot be read, is not such a layout, names a class or a property this
// reader does not know (a query among them), or names a table that does not
// open; nothing it built stays then. The report belongs to its file's form
// (with the tables it names) until RgFreeReport.
reports::TReport* RgLoadReport(const QString& fileName);
// The same from the file's bytes; error receives the reason.
reports::TReport* RgLoadReportFromBytes(const QByteArray& bytes, QString* error = nullptr);
// Frees a loaded report with its form; none or another report: nothing.
void RgFreeReport(reports::TReport* report);

// A print job whose pages a descendant draws itself in CreateOutput.
class TRgPrintJob {
 public:
  virtual ~TRgPrintJob() = default;
  // Opens the preview and draws into it; returns when the window closes.
  void Preview();
  // Draws straight onto the system printer.
  void Print();

 protected:
  virtual void CreateOutput(reports::TRgPrinter& printer) { (void)printer; }

 private:
  void Run(bool preview);
};

// A report page file: load it, preview it, print it, choose the printer.
class TRgPHandler {
 public:
  TRgPHandler();
  ~TRgPHandler();
  // Loads the file (errors reach the caller, the handler then has none).
  void SetFilename(const QString& name);
  const QString& PageFileName() const { return fileName_; }
  reports::TRgPrinter* PagePrinter() const { return printer_.get(); }
  // Opens the preview; returns once it has been closed.
  void Preview();
  void Print();
  void HandlePrintSetup();

 private:
  QString fileName_;
  // Only carries the printer's settings; declared first, so it goes last.
  std::unique_ptr<reports::TReport> carrier_;
  std::unique_ptr<reports::TRgPrinter> printer_;
};

// Fills a font-size list with the sixteen usual sizes, 8 to 72 points.
void PopulateFontSizeCombo(QComboBox& combo);

// What the program offers every report's expressions besides a report's own
// datasets (its data modules' tables), each with its name. It is asked each
// time, since the tables come and go with the program's windows.
using ProgramDataSetSource = std::function<reports::TRgDataSetList()>;

// The program registers its source once at start-up; an empty source takes
// it back.
void RegisterProgramDataSets(ProgramDataSetSource source);

// The datasets an expression of the report may name, each with its name:
// those registered with the report (none without one) and, with
// includeProgramDataSets, those the program's source gives now, in its order.
reports::TRgDataSetList AllDataSets(const reports::TCustomReport* report, bool includeProgramDataSets);

}  // namespace vandrel::reportviewers
