// The label and expression editors offscreen: what they read and write of
// their control, Cancel, OK in the report's units, a bad size refused before
// anything changes, the builder over the report's and the program's
// datasets, and the editors a control names through the viewer registry.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/forms/FormSeams.h"
#include "platform/tables/Dataset.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgPrintableEditor.h"
#include "reports/RgReport.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgExpBld.h"
#include "reportviewers/RgExprEd.h"
#include "reportviewers/RgExtra.h"
#include "reportviewers/RgLablEd.h"
#include "reportviewers/grimgctrl.h"
#include "tests/reportviewers/DesignDialogFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::designtest::DialogLog;

namespace {

// A millimetre report with a label and an expression in band 4. The units are set before the
// sizes, so 30 x 5 and 20 x 4 are millimetres. The starting values differ from those the tests
// enter, so a lost or unwanted write shows up.
struct LabelReport {
  TReport report;
  TRgLabel* label;
  TRgExpr* expr;
  LabelReport() {
    report.SetUnits(TRgUnit::MM);
    report.Bands.SetHasBand(4, true);
    TRgCustomBand* detail = report.Bands.GetBand(4);
    label = detail->AddPrintable<TRgLabel>();
    label->SetCaption("Name");
    label->Size.SetWidth(30);
    label->Size.SetHeight(5);
    label->AutoSize = false;
    expr = detail->AddPrintable<TRgExpr>();
    expr->SetExpression("1+1");
    expr->SetMask("#,##0.00");
    expr->Size.SetWidth(20);
    expr->Size.SetHeight(4);
  }
};

// Filled by position in braces, so the order of the members must match the order in FlagsOf and in
// the lambda that reads the check boxes.
struct Flags {
  bool autoSize, stretch, transparent;
};
Flags FlagsOf(const TRgCustomLabel& label) { return {label.AutoSize, label.AutoStretch, label.Transparent}; }

TEST(TRgLabelEditor, ReadsAndWritesItsControl) {
  LabelReport r;
  TRgLabelEditor editor(*r.label);
  EXPECT_EQ(editor.EditedControl(), r.label);
  EXPECT_EQ(editor.GetPrintableClass(), "TRgLabel");
  EXPECT_EQ(editor.GetGlyphResName(), "RGLABEL");
  EXPECT_EQ(editor.GetControlName(), "Text Control");
  EXPECT_EQ(editor.GetValue(), "Name");
  editor.SetValue("Other");
  EXPECT_EQ(r.label->Caption(), "Other");
  editor.SetColor(0x123456);
  EXPECT_EQ(editor.GetColor(), Color(0x123456));
  editor.SetAlignment(TRgAlignment::taCenter);
  EXPECT_EQ(editor.GetAlignment(), TRgAlignment::taCenter);
  // The font is copied, changed and handed back. Changing it through the pointer would not show
  // that SetFont writes anything.
  TRgExportFont font = *editor.GetFont();
  font.Points = 17;
  editor.SetFont(font);
  EXPECT_EQ(editor.GetFont()->Points, 17);

  TRgExprEditor exprEditor(*r.expr);
  EXPECT_EQ(exprEditor.GetPrintableClass(), "TRgExpr");
  EXPECT_EQ(exprEditor.GetGlyphResName(), "RGEXPR");
  EXPECT_EQ(exprEditor.GetControlName(), "Expression Control");
  EXPECT_EQ(exprEditor.GetValue(), "1+1");
  exprEditor.SetValue("2*3");
  EXPECT_EQ(r.expr->Expression(), "2*3");
}

TEST(TRgLabelEditor, CancelChangesNothing) {
  LabelReport r;
  // One answerer serves both dialogs: the shared fields are set through the base form, the mask
  // only where the form is the expression one. A cast to a reference throws on a wrong form, so a
  // wrong dialog cannot pass unnoticed.
  dialogseam::ScopedFormAnswerer answer([](QWidget& form) -> std::optional<int> {
    auto& dialog = dynamic_cast<TRgTextSettingsForm&>(form);
    dialog.Value->SetText("changed");
    dialog.Width->SetText("99");
    dialog.AutoSize->SetChecked(true);
    dialog.Stretch->SetChecked(true);
    dialog.Transparent->SetChecked(true);
    if (auto* expr = dynamic_cast<TRgExprEditorForm*>(&form)) expr->Mask->SetText("0");
    // Cancel comes after the fields have been changed, so the checks below prove that the edits
    // stayed in the dialog and did not reach the controls.
    return kModalCancel;
  });
  EXPECT_FALSE(TRgLabelEditor(*r.label).ShowEditor());
  EXPECT_FALSE(TRgExprEditor(*r.expr).ShowEditor());
  EXPECT_EQ(r.label->Caption(), "Name");
  EXPECT_NEAR(r.label->Size.Width(), 30, 0.01);
  EXPECT_FALSE(r.label->AutoSize || r.label->AutoStretch || r.label->Transparent);
  EXPECT_EQ(r.expr->Expression(), "1+1");
  EXPECT_EQ(r.expr->Mask(), "#,##0.00");
  EXPECT_NEAR(r.expr->Size.Width(), 20, 0.01);
}

TEST(TRgLabelEditor, OkSetsTheTextSizeAndFlags) {
  LabelReport r;
  // What the dialog shows at opening is copied out before the lambda overwrites the fields, and is
  // compared after ShowEditor has returned.
  QString shownWidth, shownHeight, caption;
  Flags shownFlags{};
  dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
    auto& dialog = dynamic_cast<TRgLabelEditorForm&>(form);
    caption = dialog.Caption();
    shownWidth = dialog.Width->Text();
    shownHeight = dialog.Height->Text();
    shownFlags = {dialog.AutoSize->Checked(), dialog.Stretch->Checked(), dialog.Transparent->Checked()};
    dialog.Value->SetText("Delegate");
    dialog.Width->SetText("42.5");
    dialog.Height->SetText("7");
    // Automatic sizing stays off so that the width typed in is the one that remains; 42.5 mm is
    // then stored as 425.
    dialog.AutoSize->SetChecked(false);
    dialog.Stretch->SetChecked(true);
    dialog.Transparent->SetChecked(true);
    return kModalOk;
  });
  EXPECT_TRUE(TRgLabelEditor(*r.label).ShowEditor());
  EXPECT_EQ(caption, "Text Settings");
  EXPECT_EQ(shownWidth, "30");
  EXPECT_EQ(shownHeight, "5");
  EXPECT_FALSE(shownFlags.autoSize || shownFlags.stretch || shownFlags.transparent);
  EXPECT_EQ(r.label->Caption(), "Delegate");
  EXPECT_NEAR(r.label->Size.Width(), 42.5, 0.01);
  EXPECT_NEAR(r.label->Size.Height(), 7, 0.01);
  EXPECT_NEAR(r.label->Size.Stored(TRgPrintableSize::kWidth), 425, 0.5);  // millimetres, stored in 0.1 mm
  const Flags flags = FlagsOf(*r.label);
  EXPECT_FALSE(flags.autoSize);
  EXPECT_TRUE(flags.stretch);
  EXPECT_TRUE(flags.transparent);
}

TEST(TRgExprEditor, OkSetsTheExpressionSizeFlagsAndMask) {
  LabelReport r;
  // The fixture laid the controls out in millimetres; from here the report counts in inches. The
  // dialog's entries follow: 2 inches are 50.8 mm, stored as 508, and 0.5 inch is 12.7 mm, stored
  // as 127.
  r.report.SetUnits(TRgUnit::Inches);
  QString shownMask, caption;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
    auto& dialog = dynamic_cast<TRgExprEditorForm&>(form);
    caption = dialog.Caption();
    shownMask = dialog.Mask->Text();
    EXPECT_EQ(dialog.ControlForm, &r.report);
    EXPECT_EQ(dialog.Value->Text(), "1+1");
    dialog.Value->SetText("PAGENUMBER + 1");
    dialog.Width->SetText("2");
    dialog.Height->SetText("0.5");
    dialog.AutoSize->SetChecked(false);  // else the width follows the text
    dialog.Stretch->SetChecked(true);
    dialog.Mask->SetText("0.0");
    return kModalOk;
  });
  EXPECT_TRUE(TRgExprEditor(*r.expr).ShowEditor());
  EXPECT_EQ(caption, "Expression settings");
  EXPECT_EQ(shownMask, "#,##0.00");
  EXPECT_EQ(r.expr->Expression(), "PAGENUMBER + 1");
  EXPECT_EQ(r.expr->Mask(), "0.0");
  EXPECT_NEAR(r.expr->Size.Width(), 2, 0.001);
  EXPECT_NEAR(r.expr->Size.Stored(TRgPrintableSize::kWidth), 508, 0.5);
  EXPECT_NEAR(r.expr->Size.Stored(TRgPrintableSize::kHeight), 127, 0.5);
  EXPECT_TRUE(r.expr->AutoStretch);
  EXPECT_FALSE(r.expr->AutoSize);
}

TEST(TRgLabelEditor, ABadSizeChangesNothing) {
  // No text, letters, a number with trailing characters and a negative number. Each gets a fresh
  // report and log, so the message count and the untouched values belong to that one entry.
  for (const char* bad : {"", "abc", "12,5x", "-3"}) {
    LabelReport r;
    DialogLog log;
    dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
      auto& dialog = dynamic_cast<TRgTextSettingsForm&>(form);
      dialog.Value->SetText("changed");
      dialog.Height->SetText(bad);
      dialog.Transparent->SetChecked(true);
      if (auto* expr = dynamic_cast<TRgExprEditorForm*>(&form)) expr->Mask->SetText("0");
      // OK keeps the dialog open on the bad value.
      dialog.OKBtnClick();
      // A modal result of 0 means that the click did not close the form.
      EXPECT_EQ(dialog.ModalResult(), 0);
      // Answering OK in spite of the refusal brings the size check on again. ShowEditor must then
      // return false and leave the control alone, even though the answer was OK.
      return kModalOk;
    });
    EXPECT_FALSE(TRgLabelEditor(*r.label).ShowEditor()) << bad;
    EXPECT_FALSE(TRgExprEditor(*r.expr).ShowEditor()) << bad;
    EXPECT_EQ(r.label->Caption(), "Name") << bad;
    EXPECT_FALSE(r.label->Transparent);
    EXPECT_EQ(r.expr->Expression(), "1+1");
    EXPECT_EQ(r.expr->Mask(), "#,##0.00");
    EXPECT_EQ(log.Texts().size(), 4) << bad;  // OK in the dialog and the check after it, twice
    EXPECT_TRUE(log.Last().contains("is not a valid floating point value")) << log.Last().toStdString();
  }
}

// The program's datasets as the program registers them at start-up, taken
// back when the test ends.
class ScopedProgramDataSets {
 public:
  // The lambda keeps its own copy of the list, but the entries point at the caller's datasets.
  // Those must outlive this object, so declare them before it.
  explicit ScopedProgramDataSets(TRgDataSetList list) {
    RegisterProgramDataSets([list] { return list; });
  }
  // An empty provider replaces the test's one, so no later test is offered datasets that have been
  // destroyed.
  ~ScopedProgramDataSets() { RegisterProgramDataSets({}); }
};

// The chosen text travels from the builder to the expression dialog's field and, on that dialog's
// OK, into the control. Declaration order matters: the datasets come before the guard and the
// report that refer to them, and so are destroyed after them.
TEST(TRgExprEditorForm, TheBuilderOffersTheReportsAndTheProgramsDatasets) {
  MemoryDataset delegates({FieldDef{"Name", FieldType::String}});
  MemoryDataset seats({FieldDef{"Seat", FieldType::Integer}});
  ScopedProgramDataSets program({{"DelegateTable", &delegates}, {"SeatingTable", &seats}});
  MemoryDataset votes({FieldDef{"Yes", FieldType::Integer}});
  LabelReport r;
  r.report.RegisterDataSet("Votes", &votes);
  QStringList offered;
  bool modalBuilder = false;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
    // The answerer is entered a second time while the first call is still running, because the
    // click below opens the builder from within the expression dialog. The builder is therefore
    // tested for first, and anything else must be the expression form.
    if (auto* builder = dynamic_cast<TRgExpressionBuilder*>(&form)) {
      modalBuilder = builder->parentWidget() == nullptr;
      for (const auto& ref : builder->OfferedDataSets()) offered << ref.Name;
      EXPECT_EQ(builder->ReportEnvironment, nullptr);
      builder->Expr->SetText("Votes.Yes");
      return kModalOk;
    }
    auto& dialog = dynamic_cast<TRgExprEditorForm&>(form);
    // The click returns after the builder has been answered, so its text is already in the field
    // on the next line.
    dialog.ShowExprBuilder->click();
    EXPECT_EQ(dialog.Value->Text(), "Votes.Yes");
    return kModalOk;
  });
  EXPECT_TRUE(TRgExprEditor(*r.expr).ShowEditor());
  EXPECT_EQ(r.expr->Expression(), "Votes.Yes");
  EXPECT_TRUE(modalBuilder);
  // Stops here on an empty list, since first() needs an element.
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_EQ(offered.first(), "Votes");
  // The report's own dataset leads, followed by the program's in the order they were registered.
  EXPECT_EQ(offered, QStringList({"Votes", "DelegateTable", "SeatingTable"}));
}

TEST(GetEditorClass, ControlsReachTheirEditorsThroughTheRegistry) {
  // The registry is filled before the editors are asked for; the lookups below rely on it.
  RegisterReportViewers();
  LabelReport r;
  TRgHTMLLabel html;
  TRgShape shape;
  TRgMemo memo;
  TRgViewerRegistry& registry = RgViewerRegistry();
  auto labelEditor = registry.CreatePrintableEditor(*r.label);
  auto exprEditor = registry.CreatePrintableEditor(*r.expr);
  auto htmlEditor = registry.CreatePrintableEditor(html);
  // A cast of a null pointer gives null, so these checks fail both for a missing editor and for
  // one of the wrong class.
  ASSERT_NE(dynamic_cast<TRgLabelEditor*>(labelEditor.get()), nullptr);
  ASSERT_NE(dynamic_cast<TRgExprEditor*>(exprEditor.get()), nullptr);
  ASSERT_NE(dynamic_cast<TRgLabelEditor*>(htmlEditor.get()), nullptr);
  // The HTML label must get the plain label editor, not the expression one.
  EXPECT_EQ(dynamic_cast<TRgExprEditor*>(htmlEditor.get()), nullptr);
  EXPECT_EQ(labelEditor->EditedControl(), r.label);
  EXPECT_EQ(htmlEditor->EditedControl(), &html);
  // A control without an editor gives a null pointer, not an exception, so callers have to test
  // the result.
  EXPECT_EQ(registry.CreatePrintableEditor(shape), nullptr);
  EXPECT_EQ(registry.CreatePrintableEditor(memo), nullptr);

  // The HTML label's caption is edited like a label's.
  html.SetCaption("<b>Hi</b>");
  dialogseam::ScopedFormAnswerer answer([](QWidget& form) -> std::optional<int> {
    dynamic_cast<TRgLabelEditorForm&>(form).Value->SetText("<i>Bye</i>");
    return kModalOk;
  });
  EXPECT_TRUE(htmlEditor->ShowEditor());
  EXPECT_EQ(html.Caption(), "<i>Bye</i>");
}

}  // namespace
