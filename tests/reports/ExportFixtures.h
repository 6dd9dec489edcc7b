#pragma once

// What the export filter tests share: pages of positioned texts driven
// through a filter in the order a report run calls it, and the outside
// programs that read the files back.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "reports/RgExport.h"
#include "tests/support/Office.h"
#include "tests/support/TestSupport.h"

namespace vandrel::reports::test {

// One text of a page: position in 0.1 mm, the text, and what else a test
// needs to set.
struct Item {
  double x = 0;
  double y = 0;
  QString text;
  TRgAlignment alignment = TRgAlignment::taLeftJustify;
  TRgExportFont font = {};
  int xlColumn = 0;
};
using Page = std::vector<Item>;

// Start, the EndPage before the first page, then per page NewPage, the
// texts (through TextOutRec when the filter asks for records) and EndPage,
// then Finish.
inline void RunFilter(TRgExportFilter& filter, const std::vector<Page>& pages, double fontPoints = 10,
                      int paperWidth = 2100, int paperLength = 2970) {
  TRgExportFont font;
  font.Points = fontPoints;
  filter.Start(paperWidth, paperLength, &font);
  filter.EndPage();
  for (const Page& page : pages) {
    filter.NewPage();
    for (const Item& item : page) {
      if (filter.TakesTextOutRec() || item.xlColumn != 0) {
        TExportInfoRec record;
        record.X = item.x;
        record.Y = item.y;
        record.Font = item.font;
        record.Alignment = item.alignment;
        record.Text = item.text;
        record.XLColumn = item.xlColumn;
        filter.TextOutRec(record);
      } else {
        filter.TextOut(item.x, item.y, item.font, 0xFFFFFF, item.alignment, item.text);
      }
    }
    filter.EndPage();
  }
  filter.Finish();
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QString TempPath(const std::string& name) {
  return QString::fromStdString((vandrel::test::MakeTempFolder("export") / name).string());
}

// Runs a Python program with the arguments; its standard output (and error),
// and whether it ended with 0.
inline vandrel::test::CommandResult RunPython(const std::string& program, const std::vector<QString>& arguments) {
  const std::filesystem::path script = vandrel::test::MakeTempFolder("py") / "check.py";
  vandrel::test::WriteFileText(script, program);
  std::string command = "/usr/bin/python3 '" + script.string() + "'";
  for (const QString& argument : arguments) command += " '" + argument.toStdString() + "'";
  return vandrel::test::RunCommand(command + " 2>&1");
}

// Converts files with LibreOffice headless in one run (on the process's
// private profile, so runs never meet a user's or another process's); the
// converted files' paths, each empty when its conversion failed (the output
// is in log).
inline QStringList LibreOfficeConvert(const QStringList& files, const std::string& format, std::string& log) {
  const std::filesystem::path out = vandrel::test::MakeTempFolder("lo-out");
  std::string command =
      vandrel::test::OfficeCommand() + " --convert-to '" + format + "' --outdir '" + out.string() + "'";
  for (const QString& file : files) command += " '" + file.toStdString() + "'";
  const vandrel::test::CommandResult result = vandrel::test::RunCommand(command + " 2>&1");
  log = result.output;
  const std::string extension = format.substr(0, format.find(':'));
  QStringList converted;
  for (const QString& file : files) {
    const std::filesystem::path path =
        out / (std::filesystem::path(file.toStdString()).filename().string() + "." + extension);
    const std::filesystem::path stemPath =
        out / (std::filesystem::path(file.toStdString()).stem().string() + "." + extension);
    converted << (std::filesystem::exists(stemPath) ? QString::fromStdString(stemPath.string())
                  : std::filesystem::exists(path)   ? QString::fromStdString(path.string())
                                                    : QString());
  }
  return converted;
}

inline QString LibreOfficeConvert(const QString& file, const std::string& format, std::string& log) {
  return LibreOfficeConvert(QStringList{file}, format, log).value(0);
}

inline bool HaveProgram(const std::string& name) {
  return vandrel::test::RunCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
}

// The non-empty cells of a worksheet's first sheet (xlrd) or of a CSV file
// (Python's csv), row by row; whole numbers of a worksheet without a fraction.
inline QStringList SheetCells(const QString& file, bool worksheet) {
  const auto result = RunPython(R"(import csv, json, sys
def text(v):
    return str(int(v)) if isinstance(v, float) and v.is_integer() else str(v)
if sys.argv[2] == 'xls':
    import xlrd
    sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
    rows = [[sheet.cell(r, c).value for c in range(sheet.ncols)] for r in range(sheet.nrows)]
else:
    with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
        rows = list(csv.reader(f))
print(json.dumps([text(v) for row in rows for v in row if v != '']))
)",
                                {file, worksheet ? "xls" : "csv"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  QStringList cells;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array()) cells << v.toString();
  return cells;
}

inline QStringList XlsCells(const QString& file) { return SheetCells(file, true); }

}  // namespace vandrel::reports::test
