// The expression builder offscreen: GetExpression modal and embedded, line
// breaks, the field, function, argument and variable pages with their
// nested waits (and a nested builder for one argument), operators, the
// category filter, Validate's messages, Escape and a typed blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <chrono>

#include "platform/forms/FormSeams.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Dataset.h"
#include "reports/RgExpr.h"
#include "reports/RgExprEnv.h"
#include "reports/RgReport.h"
#include "reportviewers/RgExpBld.h"
#include "tests/reportviewers/DesignDialogFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::designtest::DialogLog;
using vandrel::reportviewers::designtest::Script;

namespace {

// One row is enough for the tests: the field names fill the builder's lists, and the age 41 gives
// Validate a value to calculate with.
MemoryDataset People() {
  MemoryDataset people({FieldDef{"Name", FieldType::String, 20}, FieldDef{"Age", FieldType::Integer}});
  people.AppendRow({QString("Ann"), 41});
  return people;
}

// sendEvent delivers the key straight to the widget and returns when it has been handled, so the
// widget needs no keyboard focus and the event may live on the stack. No key release follows.
void Key(QWidget* target, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// The match is exact so that a short name such as "IF" cannot pick a longer entry containing it.
// The result is -1 if the text is not in the list.
int IndexOf(ListBox* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? -1 : list->row(found.first());
}

// A builder shown on its own (not modal), as a test drives it: once it is
// active, as a user finds it. Its first activation fills the lists again,
// which would undo a choice a script made before it (the window system's
// activation comes later than a script's first step on a busy machine).
struct ShownBuilder {
  TRgExpressionBuilder builder;
  explicit ShownBuilder(TCustomReport* report = nullptr, TRgEvEnvironment* environment = nullptr) {
    builder.FieldSourceForm = report;
    builder.ReportEnvironment = environment;
    builder.show();
    builder.activateWindow();
    // A constructor cannot use a fatal assertion, since those return from the function, so a
    // missing activation is recorded as a failure and construction goes on.
    EXPECT_EQ(WaitProcessingEvents([&] { return builder.isActiveWindow(); }, nullptr, std::chrono::seconds(10)),
              WaitResult::Done)
        << "the builder was never activated";
    // The lists are filled from the report and environment assigned above, which is why those
    // assignments come first.
    builder.PickDataSets();
    builder.PickVariables();
  }
};

TEST(RemoveLineBreaks, JoinsTheLines) {
  // A carriage return takes the character after it along, whatever that is, so "a\rXb" loses its
  // X; at the end of the text there is nothing more to take. A line feed on its own is removed
  // alone. Blanks are kept: "1 +\r\n\r\n2" becomes "1 +2".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a\r\nb", "ab"}, {"a\nb", "ab"}, {"a\rXb", "ab"}, {"ab\r", "ab"}, {"1 +\r\n\r\n2", "1 +2"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(RemoveLineBreaks(c.in), QString(c.out)) << c.in;
}

TEST(GetExpression, ModalReturnsTheTextJoinedOrEmptyWhenCancelled) {
  QString expression = "old";
  {
    dialogseam::ScopedFormAnswerer answer([](QWidget& form) -> std::optional<int> {
      auto& builder = dynamic_cast<TRgExpressionBuilder&>(form);
      EXPECT_EQ(builder.Heading->Caption(), "Total:");
      EXPECT_EQ(builder.Expr->Text(), "old");
      // The builder opens with the whole text selected, so the first thing typed or inserted
      // replaces it unless the caret is moved.
      EXPECT_EQ(builder.Expr->textCursor().selectedText(), "old");
      builder.Expr->SetText("a\r\nb");
      return kModalOk;
    });
    EXPECT_TRUE(GetExpression("Total:", expression, nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(expression, "ab");
  {
    dialogseam::ScopedFormAnswerer answer([](QWidget&) -> std::optional<int> { return kModalCancel; });
    // Cancelling empties the caller's string instead of leaving it as it was. A caller that wants
    // to keep the old expression must hold a copy or look at the return value before storing the
    // text.
    EXPECT_FALSE(GetExpression(QString(), expression, nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(expression, "");
  // Without an answerer, where nobody can see it, the builder is cancelled.
  expression = "x";
  EXPECT_FALSE(GetExpression(QString(), expression, nullptr, nullptr, nullptr));
  EXPECT_EQ(expression, "");
}

TEST(GetExpression, ModalBuilderRunsItsButtons) {
  QString expression = "1";
  // No result from the answerer means that the builder stays open and the script operates it, in
  // contrast to the test above, where the answerer itself ends it.
  dialogseam::ScopedFormAnswerer answer([](QWidget&) -> std::optional<int> { return std::nullopt; });
  Script script;
  TRgExpressionBuilder* seen = nullptr;
  auto builder = [&] {
    // With no parent given, the builder is a window of its own and is found among the top-level
    // widgets. Only a visible one counts, so the first step waits until it is shown.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<TRgExpressionBuilder*>(w); b && b->isVisible()) return b;
    return static_cast<TRgExpressionBuilder*>(nullptr);
  };
  // The steps are separate so that the insertion of "2" comes after the operator has been handled.
  // The caret is then behind " + ", which gives " + 2".
  script.When([&] { return (seen = builder()) != nullptr; }, [&] { seen->AddPlus->click(); }).Then([&] {
    seen->Expr->InsertText("2");
    seen->OK->click();
  });
  script.Start();
  EXPECT_TRUE(GetExpression(QString(), expression, nullptr, nullptr, nullptr));
  EXPECT_EQ(expression, " + 2");  // the whole text was selected, so the operator replaced it
}

TEST(GetExpression, EmbeddedEndsOnEscapeButNotOnABlank) {
  QWidget parent;
  parent.resize(500, 400);
  parent.show();
  dialogseam::ScopedFormAnswerer answer([](QWidget&) -> std::optional<int> { return std::nullopt; });
  auto nested = [&] { return parent.findChild<TRgExpressionBuilder*>(); };
  {
    Script script;
    bool stillWaiting = false;
    script
        .When([&] { return nested() && nested()->isVisible(); },
              [&] {
                TRgExpressionBuilder* b = nested();
                // Given a parent, the builder becomes a child widget in its top left corner and is
                // no longer a top-level window, hence the different lookup in this test.
                EXPECT_EQ(b->parentWidget(), &parent);
                EXPECT_EQ(b->pos(), QPoint(0, 0));
                // Moving the caret drops the initial selection; without it the blank would replace
                // "a" and the result could not be "a x".
                b->Expr->moveCursor(QTextCursor::End);
                Key(b->Expr, Qt::Key_Space, " ");
                Key(b->Expr, Qt::Key_X, "x");
              })
        .Then([&] {
          // A result of 0 means that the wait is still going on. It is read in a later step than
          // the key presses, so a blank that wrongly ended the builder would have taken effect by
          // then.
          stillWaiting = nested() && nested()->MainResult == 0 && !nested()->EscapePressed;
          nested()->OK->click();
        });
    script.Start();
    QString expression = "a";
    EXPECT_TRUE(GetExpression(QString(), expression, nullptr, nullptr, &parent));
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(expression, "a x");
  }
  // Pending events of the finished builder are handled first, so that the next script looks for a
  // new builder under the same parent with less left over from this one.
  QApplication::processEvents();
  {
    Script script;
    script.When([&] { return nested() && nested()->isVisible(); }, [&] { Key(nested()->Expr, Qt::Key_Escape); });
    script.Start();
    QString expression = "a";
    EXPECT_FALSE(GetExpression(QString(), expression, nullptr, nullptr, &parent));
    EXPECT_EQ(expression, "");
  }
  {
    // Closing the window the builder lives in ends its wait as cancelled.
    Script script;
    script.When([&] { return nested() && nested()->isVisible(); }, [&] { parent.hide(); });
    script.Start();
    QString expression = "a";
    EXPECT_FALSE(GetExpression(QString(), expression, nullptr, nullptr, &parent));
    EXPECT_EQ(expression, "");
  }
}

TEST(TRgExpressionBuilder, FieldPageGivesDatasetDotField) {
  // The report is given a pointer to the dataset. Declaring the dataset first, then the report,
  // then the builder means they are destroyed in the reverse order, users before what they use.
  MemoryDataset people = People();
  TReport report;
  report.RegisterDataSet("People", &people);
  ShownBuilder shown(&report);
  TRgExpressionBuilder& b = shown.builder;
  // The first dataset is chosen without a click, so its fields are already listed when the builder
  // is ready.
  EXPECT_EQ(b.AvailableDatasets->Items(), QStringList({"People"}));
  EXPECT_EQ(b.AvailableFields->Items(), QStringList({"Name", "Age"}));
  Script script;
  script.When([&] { return b.FrontPage() == b.DataFieldPage; },
              [&] {
                // The main page is disabled while a sub-page is in front, so a second insertion
                // cannot be started during the wait. The checks after the click show the two pages
                // swapping back.
                EXPECT_FALSE(b.MainPage->isEnabled());
                // Index 1 is Age, the second field; choosing something other than the default
                // shows that the selection is used.
                b.AvailableFields->SetItemIndex(1);
                b.DataFieldOKBtn->click();
              });
  script.Start();
  b.Expr->clear();
  // The click returns only after the script has confirmed the page, so the text can be checked on
  // the next line without further waiting.
  b.InsertDataFieldBtn->click();
  EXPECT_EQ(b.Expr->Text(), "People.Age");
  EXPECT_EQ(b.FrontPage(), b.MainPage);
  EXPECT_TRUE(b.MainPage->isEnabled());
  EXPECT_FALSE(b.DataFieldPage->isEnabled());

  Script cancel;
  cancel.When([&] { return b.FrontPage() == b.DataFieldPage; }, [&] { b.DataFieldCancelBtn->click(); });
  cancel.Start();
  b.InsertDataFieldBtnClick();
  // The text is still the one from the first insertion: a cancelled page adds nothing.
  EXPECT_EQ(b.Expr->Text(), "People.Age");
}

TEST(TRgExpressionBuilder, WithoutDatasetsTheFieldPageInsertsNothing) {
  ShownBuilder shown;
  TRgExpressionBuilder& b = shown.builder;
  EXPECT_EQ(b.AvailableDatasets->count(), 0);
  EXPECT_EQ(b.AvailableFields->count(), 0);
  Script script;
  script.When([&] { return b.FrontPage() == b.DataFieldPage; }, [&] { b.DataFieldOKBtnClick(); });
  script.Start();
  b.Expr->SetText("x");
  b.Expr->moveCursor(QTextCursor::End);
  // Confirming the page with nothing to choose must not leave a stray dot or blank behind "x".
  b.InsertDataFieldBtnClick();
  EXPECT_EQ(b.Expr->Text(), "x");
}

TEST(TRgExpressionBuilder, FunctionWithArgumentsAndANestedBuilder) {
  ShownBuilder shown;
  TRgExpressionBuilder& b = shown.builder;
  auto nested = [&] {
    // The nested builder is a child of the outer one, and the search goes through all levels below
    // it. A builder that is no longer visible counts as closed.
    for (auto* child : b.findChildren<TRgExpressionBuilder*>())
      if (child->isVisible()) return child;
    return static_cast<TRgExpressionBuilder*>(nullptr);
  };
  QString nestedHeading;
  QStringList argumentLabels;
  dialogseam::ScopedFormAnswerer answer([](QWidget&) -> std::optional<int> { return std::nullopt; });
  Script script;
  // The four steps follow the path of one insertion: choose the function, fill in the arguments,
  // let a nested builder edit the second one, then confirm. Each condition describes the state the
  // step before has to produce, so the steps cannot overtake each other.
  script
      .When([&] { return b.FrontPage() == b.FunctionPage; },
            [&] {
              b.AvailableFunc->SetItemIndex(IndexOf(b.AvailableFunc, "IF"));
              // Setting the index from code is followed by the click handler, so that the
              // signature label is brought up to date before it is checked.
              b.AvailableFuncClick();
              EXPECT_EQ(b.FuncName->Caption(), "IF(<Exp>, <X>, <Y>)");
              b.FunctionOKBtn->click();
            })
      .When([&] { return b.FrontPage() == b.FuncParamsPage && b.ParamEdits().size() == 3; },
            [&] {
              EXPECT_EQ(b.CopyFuncName->Caption(), "IF(<Exp>, <X>, <Y>)");
              for (int i = 1; i <= 3; ++i)
                argumentLabels << b.FuncParamSB->findChild<Label*>(QString("ParamLabel%1").arg(i))->Caption();
              b.ParamEdits()[0]->SetText("A");
              // The 9 is a value to be replaced: it shows that the nested builder starts from the
              // argument's present text, and the 1 entered there takes its place. The result is
              // therefore IF(A,1,2) and not IF(A,9,2).
              b.ParamEdits()[1]->SetText("9");
              b.ParamEdits()[2]->SetText("2");
              b.FuncParamSB->findChild<Button*>("ParamButton2")->click();  // a nested builder for the second
            })
      .When([&] { return nested() != nullptr; },
            [&] {
              TRgExpressionBuilder* inner = nested();
              nestedHeading = inner->Heading->Caption();
              EXPECT_EQ(inner->Expr->Text(), "9");
              inner->Expr->SetText("1");
              inner->OK->click();
            })
      .When([&] { return nested() == nullptr && b.ParamEdits().size() == 3 && b.ParamEdits()[1]->Text() == "1"; },
            [&] { b.FuncParamOkBtn->click(); });
  script.Start();
  b.Expr->clear();
  b.InsertFunctionBtn->click();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(b.Expr->Text(), "IF(A,1,2)");
  EXPECT_EQ(nestedHeading, "Enter 2. parameter for IF(<Exp>, <X>, <Y>)");
  EXPECT_EQ(argumentLabels, QStringList({"Argument 1 - logical value", "Argument 2 - value", "Argument 3 - value"}));
  // The argument edits exist only while their page is in use and are gone after the insertion, so
  // pointers to them must not be kept.
  EXPECT_TRUE(b.ParamEdits().empty());
  EXPECT_EQ(b.FrontPage(), b.MainPage);
}

TEST(TRgExpressionBuilder, FunctionStepsCancelledOrWithoutArguments) {
  ShownBuilder shown;
  TRgExpressionBuilder& b = shown.builder;
  // TIME and COUNT go into the text without brackets and without an argument page. UPPER takes an
  // argument, and cancelling there drops the whole function, so not even its name is inserted.
  const struct {
    const char* function;
    bool cancelArguments;
    const char* expected;
  } cases[] = {{"TIME", false, "TIME"}, {"COUNT", false, "COUNT"}, {"UPPER", true, ""}};
  for (const auto& c : cases) {
    Script script;
    script.When([&] { return b.FrontPage() == b.FunctionPage; },
                [&] {
                  b.AvailableFunc->SetItemIndex(IndexOf(b.AvailableFunc, c.function));
                  b.FunctionOKBtnClick();
                });
    // The second step is added only where an argument page will appear; for the other functions
    // its condition would not come true.
    if (c.cancelArguments)
      script.When([&] { return b.FrontPage() == b.FuncParamsPage; }, [&] { b.FuncArgCancelBtn->click(); });
    script.Start();
    b.Expr->clear();
    b.InsertFunctionBtnClick();
    EXPECT_EQ(b.Expr->Text(), c.expected) << c.function;
  }
  // Escape on a sub-page cancels that page only.
  Script escape;
  escape.When([&] { return b.FrontPage() == b.FunctionPage; }, [&] { Key(b.AvailableFunc, Qt::Key_Escape); });
  escape.Start();
  b.Expr->SetText("k");
  b.InsertFunctionBtnClick();
  EXPECT_EQ(b.Expr->Text(), "k");
  // Escape was used up by the sub-page: the main page has neither noted it nor got a result, so
  // the builder as a whole stays open.
  EXPECT_FALSE(b.EscapePressed);
  EXPECT_EQ(b.MainResult, 0);
}

TEST(TRgExpressionBuilder, OperatorsInsertWithBlanksAtTheCaret) {
  ShownBuilder shown;
  TRgExpressionBuilder& b = shown.builder;
  b.Expr->SetText("a");
  b.Expr->moveCursor(QTextCursor::End);
  // Each operator brings a blank on both sides, so neighbours are two blanks apart: "a", " And ",
  // " <= " and " Not " make "a And  <=  Not ".
  for (Button* button : {b.AddAnd, b.AddLessEqual, b.AddNot}) button->click();
  EXPECT_EQ(b.Expr->Text(), "a And  <=  Not ");
  b.Expr->selectAll();
  b.AddPlus->click();
  EXPECT_EQ(b.Expr->Text(), " + ");
  // With no selection left after the insertion, the next operator is added behind this one and
  // does not replace it.
  EXPECT_FALSE(b.Expr->textCursor().hasSelection());
  b.Clear->click();
  EXPECT_EQ(b.Expr->Text(), "");
  const QStringList captions = {
      b.AddPlus->Caption(),      b.AddMinus->Caption(),        b.AddMul->Caption(),    b.AddDiv->Caption(),
      b.AddEqual->Caption(),     b.AddSmaller->Caption(),      b.AddLarger->Caption(), b.AddNotEqual->Caption(),
      b.AddLessEqual->Caption(), b.AddGreaterEqual->Caption(), b.AddNot->Caption(),    b.AddAnd->Caption(),
      b.AddOr->Caption()};
  EXPECT_EQ(captions, QStringList({"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "Not", "And", "Or"}));
}

TEST(TRgExpressionBuilder, CategoriesFilterTheFunctions) {
  // This builder is not shown, since its function list is already filled by construction and the
  // handlers are called directly.
  TRgExpressionBuilder b;
  EXPECT_EQ(b.AvailableFunc->count(), RgFunctionLibrary().Count());
  // Positions in the category list and the numbers taken by GetFunctionsCat agree: 0 is all
  // functions, 3 statistical, 4 database and 5 logical. Reordering the captions would break the
  // filter.
  b.Categories->SetItemIndex(5);
  b.CategoriesClick();
  EXPECT_EQ(b.AvailableFunc->Items(), QStringList({"IF", "TRUE", "FALSE"}));
  // Filtering also chooses the first function left, so the signature shown belongs to IF. With an
  // empty list both labels have to be cleared, or they would describe a function that is not on
  // offer.
  EXPECT_EQ(b.FuncName->Caption(), "IF(<Exp>, <X>, <Y>)");
  b.GetFunctionsCat(3);
  EXPECT_EQ(b.AvailableFunc->Items(), QStringList({"SUM", "COUNT", "MAX", "MIN", "AVERAGE"}));
  b.GetFunctionsCat(4);  // no function of the database category
  EXPECT_EQ(b.AvailableFunc->count(), 0);
  EXPECT_EQ(b.FuncName->Caption(), "");
  EXPECT_EQ(b.FuncDescription->Caption(), "");
  // The category list taking its current item again (as on getting the
  // focus) keeps the function chosen.
  b.Categories->SetItemIndex(0);
  b.CategoriesClick();
  b.AvailableFunc->SetItemIndex(3);
  b.CategoriesClick();
  EXPECT_EQ(b.AvailableFunc->ItemIndex(), 3);
  EXPECT_EQ(b.Categories->Items(), QStringList({"All", "Date & time", "Math & trig", "Statistical", "Database",
                                                "Logical", "Information", "Other"}));
}

TEST(TRgExpressionBuilder, ValidateShowsTheResultOrTheError) {
  MemoryDataset people = People();
  // The dataset is placed on its row so that People.Age has the value 41, from which the case
  // below gets 42.
  people.First();
  TReport report;
  report.RegisterDataSet("People", &people);
  ShownBuilder shown(&report, &report.Functions);
  TRgExpressionBuilder& b = shown.builder;
  // The expected error text is taken from the evaluator itself, so the test checks that the
  // builder passes it on behind "ERROR: " and does not depend on the wording.
  const auto errorOf = [](const QString& expression) {
    TRgEvaluator evaluator;
    return evaluator.Calculate(expression).StrValue;
  };
  const struct {
    // The case with a line break shows that Validate calculates the joined text, 1+2, and so gives
    // the result for the expression the caller would receive.
    QString expression;
    QString message;
  } cases[] = {
      {"1+1", "There are no errors. The result is : 2"},
      {"1\r\n+2", "There are no errors. The result is : 3"},
      {"People.Age + 1", "There are no errors. The result is : 42"},
      {"2 > 1", "There are no errors. The result is : True"},
      {"'ab' + 'c'", "There are no errors. The result is : abc"},
      {"''", "ERROR: "},
      {"(1+2", "ERROR: " + errorOf("(1+2")},
      {"NOSUCH(1)", "ERROR: " + errorOf("NOSUCH(1)")},
      {"PAGENUMBER", "There are no errors. The result is : 0"},
  };
  for (const auto& c : cases) {
    DialogLog log;
    b.Expr->SetText(c.expression);
    b.ValidateBtn->click();
    // Comparing the whole list of texts also checks that one click shows exactly one message.
    EXPECT_EQ(log.Texts(), QStringList({c.message})) << c.expression.toStdString();
  }
  // Validate must not leave the report's functions prepared, because a prepared environment
  // refuses edits to its expressions in the variable editor.
  EXPECT_FALSE(report.Functions.Prepared());
}

TEST(TRgExpressionBuilder, VariablesOfTheReportThenTheGlobalOnes) {
  TRgEvEnvironment local;
  local.AddFunction("total", "1+2");
  ShownBuilder shown(nullptr, &local);
  TRgExpressionBuilder& b = shown.builder;
  // The report's own variables come first, followed by the global ones in their own order, so
  // index 0 below is TOTAL however many global ones there are.
  QStringList expected = {"TOTAL"};
  for (int i = 0; i < RgGlobalEnvironment().Count(); ++i) expected << RgGlobalEnvironment().Name(i);
  EXPECT_EQ(b.AvailableVariables->Items(), expected);
  // The label shows the expression as it was entered, not its value 3.
  EXPECT_EQ(b.VariableValue->Caption(), "1+2");
  Script script;
  script.When([&] { return b.FrontPage() == b.VariablePage; },
              [&] {
                b.AvailableVariables->SetItemIndex(0);
                b.VariableOKBtn->click();
              });
  script.Start();
  b.Expr->clear();
  b.InsertVariableBtn->click();
  EXPECT_EQ(b.Expr->Text(), "TOTAL");
}

TEST(TRgExpressionBuilder, ClosingEndsEveryWait) {
  // The test owns this builder and deletes it at the end; close() only hides it, which is why its
  // results can still be read after the wait.
  auto* b = new TRgExpressionBuilder;
  b->show();
  Script script;
  script.When([&] { return b->FrontPage() == b->FunctionPage; }, [&] { b->close(); });
  script.Start();
  QString text = "x";
  // GetFunc waits on the function page until the script closes the window. It then returns false
  // and empties the text, like a cancelled GetExpression.
  EXPECT_FALSE(b->GetFunc(text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(b->FunctionPageResult, 2);
  // Closing sets the result of the main page as well as that of the open sub-page, so an outer
  // wait ends together with the inner one.
  EXPECT_EQ(b->MainResult, 2);
  delete b;
}

}  // namespace
