// Whole reports of labels and field texts run into each export filter: every
// text arrives in its place in the file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "reports/RgCSVFilter.h"
#include "reports/RgRTFFilter.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgTextFilter.h"
#include "reports/RgXLSFilter.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// A title label over a detail band of two field texts: name and fee.
class ExportReport : public ::testing::Test, public ControlReport {
 protected:
  // The rows carry what is awkward in an export: a comma in a name, a comma in a number, quotes
  // and a letter outside ASCII.
  void SetUp() override {
    for (const auto& [name, fee] : std::vector<std::pair<QString, QString>>{
             {"Anna", "12.50"}, {"Bob, Jr.", "1,234.50"}, {"Chlo\u00e9 \"C\"", "3"}})
      data.AppendRow({name, fee});
    data.SetActive(true);
    report.SetDataSet(&data);
    // The title starts at the same left edge as the Name field, so both fall into the first
    // column, and the second cell of the title's row is empty in the grids expected below.
    auto* title = Place<TRgLabel>(Band(rbTitle, 80), 0, 0, 600, 50);
    title->SetCaption("Delegates");
    TRgBand* detail = Band(rbDetail, 60);
    for (const auto& [field, left] : {std::pair{"Name", 0.0}, std::pair{"Fee", 700.0}}) {
      auto* text = Place<TRgDBText>(detail, left, 0, 600, 50);
      text->SetDataSet(&data);
      text->SetDataField(field);
    }
  }
  // Returns the file's name, so a test can hand the finished file straight on to Python or
  // FileBytes.
  QString Export(TRgExportFilter& filter) {
    EXPECT_TRUE(report.ExportToFilter(filter));
    return filter.FileName();
  }

  // Both fields are strings, so the fees reach the filters as text; the XLS test relies on this.
  MemoryDataset data{{{"Name", FieldType::String, 30}, {"Fee", FieldType::String, 20}}};
};

TEST_F(ExportReport, CSVHoldsTheGrid) {
  TRgCommaSeparatedFilter filter(TempPath("report.csv"));
  const auto result = RunPython(R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)",
                                {Export(filter)});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const QJsonArray expected = {QJsonArray{"Delegates", ""}, QJsonArray{"Anna", "12.50"},
                               QJsonArray{"Bob, Jr.", "1,234.50"}, QJsonArray{"Chlo\u00e9 \"C\"", "3"}};
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array(), expected) << result.output;
}

// A text that reads as a number must arrive as a numeric cell: "12.50" becomes 12.5, and
// "1,234.50" becomes 1234.5 with its comma taken as a thousands separator. "Bob, Jr." stays text.
TEST_F(ExportReport, XLSHoldsTextsAndNumbers) {
  TRgXLSFilter filter(TempPath("report.xls"));
  const auto result = RunPython(R"(import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[sheet.cell(r, c).value for c in range(sheet.ncols)] for r in range(sheet.nrows)]))
)",
                                {Export(filter)});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const QJsonArray expected = {QJsonArray{"Delegates", ""}, QJsonArray{"Anna", 12.5}, QJsonArray{"Bob, Jr.", 1234.5},
                               QJsonArray{"Chlo\u00e9 \"C\"", 3}};
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array(), expected) << result.output;
}

TEST_F(ExportReport, RTFAndTextHoldEveryTextInOrder) {
  TRgRTFExportFilter rtf(TempPath("report.rtf"));
  const QByteArray document = FileBytes(Export(rtf));
  TRgAsciiExportFilter text(TempPath("report.txt"));
  const QByteArray plain = FileBytes(Export(text));
  // Each search starts where the previous text was found, which checks the order as well as the
  // presence of the texts.
  qsizetype inDocument = 0, inPlain = 0;
  for (const QByteArray& expected : {QByteArray("Delegates"), QByteArray("Anna"), QByteArray("12.50"),
                                     QByteArray("Bob, Jr."), QByteArray("1,234.50"), QByteArray("Chlo\xe9 \"C\"")}) {
    // In RTF a blank ends a control word, so the text is looked for right behind one. The accented
    // letter is expected as the single byte E9.
    inDocument = document.indexOf(" " + expected, inDocument);
    EXPECT_GE(inDocument, 0) << expected.toStdString();
    // The text file is UTF-8, so the same letter takes two bytes there and the expected bytes are
    // converted first.
    inPlain = plain.indexOf(QString::fromLatin1(expected).toUtf8(), inPlain);
    EXPECT_GE(inPlain, 0) << expected.toStdString() << " in " << plain.toStdString();
  }
  // Name and fee share a line in the text file.
  EXPECT_TRUE(plain.contains(QByteArray("Anna") + QByteArray(1, ' ')));
  // One line for the title and three for the rows, each ended by \r\n.
  EXPECT_EQ(plain.count("\r\n"), 4);
}

}  // namespace
