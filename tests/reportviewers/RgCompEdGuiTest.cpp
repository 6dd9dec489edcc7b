// The report settings dialog offscreen: loading and storing every value and
// band, Apply in new units, Custom paper, the steppers, the checks of the
// number fields on leaving and on storing, the options it leaves alone, the
// font sizes, the colour dialog, Preview and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "platform/forms/FormSeams.h"
#include "reports/RgBand.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reportviewers/RgAbout.h"
#include "reportviewers/RgCompEd.h"
#include "reportviewers/RgExtra.h"
#include "tests/reportviewers/DesignDialogFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::designtest::DialogLog;

namespace {

// A report in millimetres with a value in every field the dialog shows.
void FillReport(TReport& report) {
  // The unit comes first because the margins and heights below are meant as millimetres.
  report.SetUnits(TRgUnit::MM);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  report.Page.SetTopMargin(11);
  report.Page.SetBottomMargin(12);
  report.Page.SetLeftMargin(13);
  report.Page.SetRightMargin(14);
  report.Page.SetColumnSpace(5);
  report.Page.SetColumns(2);
  report.Font.size = 12;
  report.Frame.DrawTop = true;
  report.Frame.DrawRight = true;
  // The low byte is red, so this is pure red; ColourDialogTakesOnlyAConfirmedColour shows the same
  // order against QColor.
  report.Frame.FrameColor = 0x0000FF;
  report.Frame.Width = 3;
  // Bands go by number: 1 is the title, 4 the detail and 7 the summary. The others stay absent, so
  // the tests can tell a missing band from one that is present.
  report.Bands.SetHasBand(1, true);
  report.Bands.SetHasBand(4, true);
  report.Bands.SetHasBand(7, true);
  report.Bands.GetBand(1)->Size.SetHeight(30);
  report.Bands.GetBand(4)->Size.SetHeight(8);
  report.Bands.GetBand(7)->Size.SetHeight(15.5);
  report.Options = FirstPageHeader;
}

// Checks a dialog that has no report yet: its texts, its starting values and the child names that
// other code may look up.
TEST(TRgCompEd, FormHasItsComponentsAndTexts) {
  TRgCompEd dialog;
  EXPECT_EQ(dialog.Caption(), "Report Settings");
  EXPECT_EQ(dialog.Label16->Caption(), "Report Settings");
  EXPECT_EQ(dialog.Preview->Caption(), "&Preview");
  EXPECT_EQ(dialog.Apply1->Caption(), "&Apply");
  EXPECT_TRUE(dialog.OK1->Default());
  EXPECT_TRUE(dialog.Cancel1->Cancel());
  // The order matters as well as the words, since the unit is chosen by index: 0 is millimetres
  // and 1 is inches in the tests below.
  EXPECT_EQ(dialog.Units->Items(), QStringList({"MM", "Inches", "Pixes", "Characters", "Native"}));
  EXPECT_EQ(dialog.OrientationCB->Items(), QStringList({"Portrait", "Landscape"}));
  EXPECT_EQ(dialog.Columns->Text(), "1");
  EXPECT_EQ(dialog.PageFramePenWidth->Text(), "0");
  EXPECT_EQ(dialog.Detail->Caption(), "Detail band");
  EXPECT_EQ(dialog.FirstPageHeader->Caption(), "Print first page header");
  EXPECT_EQ(dialog.PaperSize->count(), kRgPaperSizeCount);
  QStringList papers = dialog.PaperSize->Items();
  // The paper names are in alphabetical order, so a position in the list says nothing about the
  // paper size's value; a paper has to be found by its name.
  QStringList sorted = papers;
  sorted.sort();
  EXPECT_EQ(papers, sorted);
  for (const char* name : {"PaperSizeGB", "MarginsGB", "OtherGB", "PageFrameGB", "BandsGB", "Topmargin", "ColumnMargin",
                           "SpeedButton4", "FrameColor", "SummaryLength", "Shape1", "Image1"})
    EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
}

// Compares each field with what FillReport put in. Lengths show two decimals, so 15.5 reads
// "15.50", while columns, pen width and font size are whole numbers. The length of a band the
// report lacks is empty, not "0.00".
TEST(TRgCompEd, LoadsEveryValueAndBand) {
  TReport report;
  FillReport(report);
  TRgCompEd dialog;
  dialog.SetReport(&report);
  EXPECT_EQ(dialog.EditedReport(), &report);
  const struct {
    Edit* edit;
    const char* text;
  } cases[] = {{dialog.PageWidth, "210.00"},   {dialog.PageLength, "297.00"}, {dialog.Topmargin, "11.00"},
               {dialog.BottomMargin, "12.00"}, {dialog.LeftMargin, "13.00"},  {dialog.RightMargin, "14.00"},
               {dialog.ColumnMargin, "5.00"},  {dialog.Columns, "2"},         {dialog.PageFramePenWidth, "3"},
               {dialog.TitleLength, "30.00"},  {dialog.DetailLength, "8.00"}, {dialog.SummaryLength, "15.50"},
               {dialog.PageHeaderLength, ""},  {dialog.PageFooterLength, ""}};
  for (const auto& c : cases) EXPECT_EQ(c.edit->Text(), c.text) << c.edit->objectName().toStdString();
  EXPECT_EQ(dialog.PaperSize->Text(), RgPaperName(TRgPaperSize::A4));
  EXPECT_EQ(dialog.OrientationCB->ItemIndex(), 0);
  EXPECT_EQ(dialog.FontName->Text(), report.Font.Name);
  EXPECT_EQ(dialog.FontSize->Text(), "12");
  EXPECT_TRUE(dialog.PageFrameTop->Checked());
  EXPECT_FALSE(dialog.PageFrameBottom->Checked());
  EXPECT_FALSE(dialog.PageFrameLeft->Checked());
  EXPECT_TRUE(dialog.PageFrameRight->Checked());
  // The text fields cannot show the frame colour, so the dialog gives it through its own accessor.
  EXPECT_EQ(dialog.FrameColorValue(), Color(0x0000FF));
  EXPECT_EQ(dialog.Units->ItemIndex(), 0);
  EXPECT_TRUE(dialog.Title->Checked());
  EXPECT_FALSE(dialog.PageHeader->Checked());
  EXPECT_FALSE(dialog.ColumnHeader->Checked());
  EXPECT_TRUE(dialog.Detail->Checked());
  EXPECT_FALSE(dialog.PageFooter->Checked());
  EXPECT_TRUE(dialog.Summary->Checked());
  EXPECT_TRUE(dialog.FirstPageHeader->Checked());
  EXPECT_FALSE(dialog.LastPageFooter->Checked());
}

// Changes nearly every field, stores once and reads the report back. A few values are left alone
// on purpose, such as the summary's height and the right frame line, to show that storing keeps
// them.
TEST(TRgCompEd, StoresEveryValueAndBand) {
  TReport report;
  FillReport(report);
  // Compression has no check box in the dialog; it is set here so that a store which rebuilt the
  // options from the boxes alone would lose it.
  report.Options = FirstPageHeader | Compression;
  TRgCompEd dialog;
  dialog.SetReport(&report);
  dialog.OrientationCB->SetItemIndex(1);
  dialog.Topmargin->SetText("21");
  dialog.BottomMargin->SetText("22.5");
  dialog.LeftMargin->SetText("23");
  dialog.RightMargin->SetText("24");
  dialog.ColumnMargin->SetText("2");
  dialog.Columns->SetText("3");
  dialog.FontSize->setEditText("14");
  dialog.PageFrameTop->SetChecked(false);
  dialog.PageFrameBottom->SetChecked(true);
  dialog.PageFrameLeft->SetChecked(true);
  dialog.PageFramePenWidth->SetText("5");
  dialog.SetFrameColorValue(0x00FF00);
  // Clearing a band's box removes the band from the report, and ticking one creates it: the title
  // goes, and the page header and page footer come.
  dialog.Title->SetChecked(false);
  dialog.PageHeader->SetChecked(true);
  dialog.PageHeaderLength->SetText("9");
  dialog.PageFooter->SetChecked(true);  // no length: the new band keeps its own
  dialog.DetailLength->SetText("6.25");
  dialog.FirstPageHeader->SetChecked(false);
  dialog.LastPageFooter->SetChecked(true);
  // Stops here on failure, as a refused store writes nothing and each check below would fail with
  // it.
  ASSERT_TRUE(dialog.SetValues());

  EXPECT_EQ(report.Page.Orientation(), TRgOrientation::poLandscape);
  const struct {
    double value, expected;
    const char* what;
  } values[] = {{report.Page.TopMargin(), 21, "top"},
                {report.Page.BottomMargin(), 22.5, "bottom"},
                {report.Page.LeftMargin(), 23, "left"},
                {report.Page.RightMargin(), 24, "right"},
                {report.Page.ColumnSpace(), 2, "column"},
                {double(report.Page.Columns()), 3, "columns"},
                {report.Font.size, 14, "font size"},
                {double(report.Frame.Width), 5, "frame width"},
                {report.Bands.GetBand(2)->Size.Height(), 9, "page header"},
                {report.Bands.GetBand(4)->Size.Height(), 6.25, "detail"},
                {report.Bands.GetBand(7)->Size.Height(), 15.5, "summary"}};
  // The tolerance leaves room for rounding in the stored lengths.
  for (const auto& v : values) EXPECT_NEAR(v.value, v.expected, 0.01) << v.what;
  EXPECT_FALSE(report.Frame.DrawTop);
  EXPECT_TRUE(report.Frame.DrawBottom);
  EXPECT_TRUE(report.Frame.DrawLeft);
  // Right was on in FillReport and its box was not touched.
  EXPECT_TRUE(report.Frame.DrawRight);
  EXPECT_EQ(report.Frame.FrameColor, Color(0x00FF00));
  EXPECT_FALSE(report.Bands.GetHasBand(1));
  // Band 6 is the page footer, which must exist although its length field was left empty.
  EXPECT_TRUE(report.Bands.GetHasBand(6));
  EXPECT_FALSE(report.Bands.GetHasBand(3));
  // The dialog's two options change; compression, which it does not show, stays.
  EXPECT_EQ(report.Options, unsigned(LastPageFooter | Compression));
}

TEST(TRgCompEd, ApplyShowsTheValuesInTheNewUnits) {
  TReport report;
  FillReport(report);
  // 25.4 mm is exactly one inch, which gives a round figure to expect after the change of units.
  report.Page.SetTopMargin(25.4);
  TRgCompEd dialog;
  dialog.SetReport(&report);
  dialog.Units->SetItemIndex(1);  // inches
  // The fields still hold millimetres when Apply runs, so they have to be stored in the old unit
  // before the report changes to the new one. Read as inches, the top margin would come back as
  // "25.40" instead of "1.00".
  dialog.Apply1Click();
  EXPECT_EQ(report.GetUnits(), TRgUnit::Inches);
  EXPECT_EQ(dialog.Topmargin->Text(), "1.00");
  // 210 / 25.4 is 8.268 and 8 / 25.4 is 0.315, shown with two decimals as 8.27 and 0.31.
  EXPECT_EQ(dialog.PageWidth->Text(), "8.27");
  EXPECT_EQ(dialog.DetailLength->Text(), QString("0.31"));
  EXPECT_EQ(dialog.Units->ItemIndex(), 1);
}

TEST(TRgCompEd, WidthAndLengthChangeThePageOnlyWithCustomPaper) {
  TReport report;
  FillReport(report);
  TRgCompEd dialog;
  dialog.SetReport(&report);
  dialog.PageWidth->SetText("100");
  dialog.PageLength->SetText("150");
  // The store succeeds and yet leaves the A4 size: with a named paper the two typed numbers are
  // passed over without a message.
  ASSERT_TRUE(dialog.SetValues());
  EXPECT_NEAR(report.Page.Width(), 210, 0.01);
  EXPECT_NEAR(report.Page.Length(), 297, 0.01);

  dialog.PaperSize->SetItemIndex(dialog.PaperSize->findText(RgPaperName(TRgPaperSize::Custom)));
  // Typed again, so that the test does not depend on what the store or the choice of paper left in
  // these fields.
  dialog.PageWidth->SetText("100");
  dialog.PageLength->SetText("150");
  ASSERT_TRUE(dialog.SetValues());
  EXPECT_EQ(report.Page.PaperSize(), TRgPaperSize::Custom);
  EXPECT_NEAR(report.Page.Width(), 100, 0.01);
  EXPECT_NEAR(report.Page.Length(), 150, 0.01);
}

// Works on the form's own starting values, 1 column and pen width 0, without a report.
// SpeedButton1 and SpeedButton2 step the columns up and down, SpeedButton3 and SpeedButton4 the
// pen width; columns stop at 1 and the width at 0.
TEST(TRgCompEd, SteppersStopAtTheirMinima) {
  TRgCompEd dialog;
  dialog.SpeedButton2Click();
  EXPECT_EQ(dialog.Columns->Text(), "1");
  dialog.SpeedButton1Click();
  dialog.SpeedButton1Click();
  EXPECT_EQ(dialog.Columns->Text(), "3");
  dialog.SpeedButton2Click();
  EXPECT_EQ(dialog.Columns->Text(), "2");
  dialog.SpeedButton4Click();
  EXPECT_EQ(dialog.PageFramePenWidth->Text(), "0");
  // Goes through the button, not the handler, so the connection between the two is tested too.
  dialog.SpeedButton3->click();
  EXPECT_EQ(dialog.PageFramePenWidth->Text(), "1");

  // A stepper over text that is no whole number says so and leaves it.
  DialogLog log;
  dialog.Columns->SetText("1.5");
  dialog.SpeedButton1Click();
  EXPECT_EQ(dialog.Columns->Text(), "1.5");
  EXPECT_EQ(log.Last(), "'1.5' is not a valid integer value");
}

// Each row plays one visit to a field: the old text is remembered on entry, new text is typed, and
// leaving either accepts it or puts the old text back with a message. Length fields may be left
// empty, whole-number fields may not. 1000 still passes as a length and 1500 does not.
TEST(TRgCompEd, LeavingAFieldChecksItsText) {
  TRgCompEd dialog;
  const struct {
    // A plain QLineEdit, because the font size is typed into the line edit inside a combo box.
    QLineEdit* edit;
    const char* saved;
    const char* typed;
    const char* after;
    const char* message;  // "" when accepted
  } cases[] = {
      {dialog.ColumnMargin, "5.00", "1500", "5.00", "Value too big"},
      {dialog.ColumnMargin, "5.00", "1000", "1000.00", ""},
      {dialog.Topmargin, "10.00", "7.5", "7.50", ""},
      {dialog.Topmargin, "10.00", "abc", "10.00", "'abc' is not a valid floating point value"},
      {dialog.Topmargin, "10.00", "1.2.3", "10.00", "'1.2.3' is not a valid floating point value"},
      {dialog.Topmargin, "10.00", "", "", ""},
      {dialog.DetailLength, "4.00", "-3", "4.00", "'-3' is not a valid floating point value"},
      {dialog.Columns, "2", "1.5", "2", "'1.5' is not a valid integer value"},
      {dialog.Columns, "2", "", "2", "'' is not a valid integer value"},
      {dialog.Columns, "2", "0", "2", "The value must be at least 1"},
      {dialog.Columns, "2", "4", "4", ""},
      {dialog.PageFramePenWidth, "1", "x", "1", "'x' is not a valid integer value"},
      {dialog.PageFramePenWidth, "1", "0", "0", ""},
      {dialog.FontSize->lineEdit(), "10", "", "10", "'' is not a valid integer value"},
      {dialog.FontSize->lineEdit(), "10", "9.5", "10", "'9.5' is not a valid integer value"},
      {dialog.FontSize->lineEdit(), "10", "14", "14", ""},
  };
  for (const auto& c : cases) {
    // A new log for each row, so that an accepted value finds no message left by the row before.
    DialogLog log;
    c.edit->setText(c.saved);
    // Entering must come between the old and the new text: it fills SavedText, which is what a
    // refused value goes back to.
    dialog.PageWidthEnter(c.edit);
    EXPECT_EQ(dialog.SavedText, c.saved);
    c.edit->setText(c.typed);
    dialog.PageWidthExit(c.edit);
    // An accepted length is also rewritten with two decimals, "7.5" to "7.50"; a whole number
    // stays as typed.
    EXPECT_EQ(c.edit->text(), c.after) << c.typed;
    EXPECT_EQ(log.Last(), c.message) << c.typed;
  }
}

// Sends key events to the field itself, so the filter on typed characters is what decides, not the
// check on leaving.
TEST(TRgCompEd, TypingTakesOnlyDigitsAndTheDecimalSeparator) {
  TRgCompEd dialog;
  dialog.Topmargin->clear();
  for (const QString& key : {QString("1"), QString("a"), QString("."), QString("-"), QString("5"), QString(" ")}) {
    // The key code is 0 and only the text is set, so the filter has to go by the character. Of the
    // six, "1", "." and "5" get through.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QApplication::sendEvent(dialog.Topmargin, &press);
  }
  EXPECT_EQ(dialog.Topmargin->Text(), "1.5");
  // Backspace carries the control character 8 as its text, which is no digit; a filter that
  // dropped it would make the field impossible to correct.
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QApplication::sendEvent(dialog.Topmargin, &back);
  EXPECT_EQ(dialog.Topmargin->Text(), "1.");

  // Enter checks the field as leaving it does.
  DialogLog log;
  // Remembers "1." as the text to go back to. It comes back below exactly as it was, without being
  // formatted to two decimals.
  dialog.PageWidthEnter(dialog.Topmargin);
  dialog.Topmargin->SetText("2000");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(dialog.Topmargin, &enter);
  EXPECT_EQ(dialog.Topmargin->Text(), "1.");
  EXPECT_EQ(log.Last(), "Value too big");
}

// Storing is all or nothing: every field has to be checked before the first value is written. Each
// row makes two good changes and one bad one, and the good ones must not reach the report either.
TEST(TRgCompEd, ABadFieldStoresNothing) {
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {{"Topmargin", "12x", "'12x' is not a valid floating point value"},
               {"RightMargin", "1500", "Value too big"},
               {"Columns", "0", "The value must be at least 1"},
               {"PageFramePenWidth", "2.5", "'2.5' is not a valid integer value"},
               {"FontSize", "", "'' is not a valid integer value"},
               {"DetailLength", "abc", "'abc' is not a valid floating point value"}};
  for (const auto& c : cases) {
    TReport report;
    FillReport(report);
    TRgCompEd dialog;
    dialog.SetReport(&report);
    dialog.LeftMargin->SetText("40");  // a good change before the bad one
    // The second good change, which would remove band 7 if the bands were stored before the check
    // failed.
    dialog.Summary->SetChecked(false);
    // The font size is a combo box, so the lookup for an Edit in the other branch is not meant for
    // it.
    if (QString(c.field) == "FontSize")
      dialog.FontSize->setEditText(c.text);
    else
      dialog.findChild<Edit*>(c.field)->SetText(c.text);
    // Created after the fields are filled, so it holds only what storing says.
    DialogLog log;
    EXPECT_FALSE(dialog.SetValues()) << c.field;
    // OK goes through the same checks; the modal result stays 0, which keeps the dialog open for a
    // correction.
    dialog.OK1Click();
    EXPECT_EQ(dialog.ModalResult(), 0) << c.field;
    EXPECT_EQ(log.Last(), c.message) << c.field;
    // 13 is the margin from FillReport; 40 here would mean a partial store.
    EXPECT_NEAR(report.Page.LeftMargin(), 13, 0.01) << c.field;
    EXPECT_TRUE(report.Bands.GetHasBand(7)) << c.field;
  }
}

TEST(TRgCompEd, PopulateFontSizeComboGivesTheSixteenSizes) {
  ComboBox combo(nullptr, "FontSize", true);
  // A leftover item, which must be gone afterwards: the function replaces the list and does not
  // add to it.
  combo.addItem("99");
  PopulateFontSizeCombo(combo);
  EXPECT_EQ(combo.Items(), QStringList({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                                        "36", "48", "72"}));
}

TEST(TRgCompEd, ColourDialogTakesOnlyAConfirmedColour) {
  TRgCompEd dialog;
  dialog.SetFrameColorValue(0x000080);
  QColor offered;
  {
    dialogseam::ScopedStdDialogAnswerer answer([&](const dialogseam::StdDialogRequest& request) {
      // Keeps the colour the dialog was opened with, to check that it starts from the current one.
      offered = request.color;
      dialogseam::StdDialogAnswer a;
      a.accepted = false;
      return std::optional(a);
    });
    dialog.ColorButtonClick();
  }
  // 0x000080 has its low byte as red, so it is offered as red 0x80 with no green or blue.
  EXPECT_EQ(offered, QColor(0x80, 0, 0));
  EXPECT_EQ(dialog.FrameColorValue(), Color(0x000080));
  {
    dialogseam::ScopedStdDialogAnswerer answer([&](const dialogseam::StdDialogRequest&) {
      dialogseam::StdDialogAnswer a;
      a.accepted = true;
      a.color = QColor(0x10, 0x20, 0x30);
      return std::optional(a);
    });
    dialog.ColorButton->click();
  }
  // Red 0x10 lands in the low byte and blue 0x30 in the high one, which gives 0x302010.
  EXPECT_EQ(dialog.FrameColorValue(), Color(0x302010));
}

TEST(TRgCompEd, OkStoresAndCancelLeavesTheReport) {
  TReport report;
  FillReport(report);
  {
    TRgCompEd dialog;
    dialog.SetReport(&report);
    dialog.Topmargin->SetText("30");
    // The typed margin must be dropped here, and the report still has 11 when the second dialog
    // reads it.
    dialog.Cancel1Click();
    EXPECT_EQ(dialog.ModalResult(), kModalCancel);
  }
  EXPECT_NEAR(report.Page.TopMargin(), 11, 0.01);
  TRgCompEd dialog;
  dialog.SetReport(&report);
  dialog.Topmargin->SetText("30");
  dialog.OK1Click();
  // The result is set only after a store that succeeded; ABadFieldStoresNothing covers the other
  // way.
  EXPECT_EQ(dialog.ModalResult(), kModalOk);
  EXPECT_NEAR(report.Page.TopMargin(), 30, 0.01);
}

TEST(TRgCompEd, PreviewRunsTheReportsPreview) {
  TReport report;
  FillReport(report);
  int previews = 0;
  // The handler counts the calls, so a click that ran the preview twice would show up as well as
  // one that did not run it.
  report.OnPreview = [&](TRgPrinter&) { ++previews; };
  TRgCompEd dialog;
  dialog.SetReport(&report);
  dialog.PreviewClick();
  EXPECT_EQ(previews, 1);
}

// The about box is shown by the dialog's own button, so its texts are read while the answerer
// holds the form and are checked after the click has returned.
TEST(TRgAboutBox, ShowsTheLibraryAndTheProjectsVersion) {
  TRgCompEd dialog;
  QString name, version;
  bool linkHidden = false;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
    auto* box = dynamic_cast<TRgAboutBox*>(&form);
    // Any other form is cancelled and leaves the name empty, so the checks after the click fail
    // and the test does not hang on an open window.
    if (!box) return kModalCancel;
    name = box->Label4->Caption();
    version = box->Label1->Caption();
    linkHidden = box->Label3->isHidden();
    return kModalOk;
  });
  dialog.About->click();
  EXPECT_EQ(name, "Vandrel Reports");
  // Looks for the version as part of the text, so words around it are allowed.
  EXPECT_TRUE(version.contains(QString(VANDREL_TEST_PROJECT_VERSION))) << version.toStdString();
  EXPECT_TRUE(linkHidden);
  // Built directly, as the button's properties need no shown window. Its single button is both the
  // default and the cancel button.
  TRgAboutBox box;
  EXPECT_TRUE(box.Button1->Default());
  EXPECT_TRUE(box.Button1->Cancel());
  EXPECT_EQ(box.Button1->ModalResult(), kModalOk);
}

}  // namespace
