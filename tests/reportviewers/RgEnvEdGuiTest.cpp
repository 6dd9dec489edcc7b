// The variable editor offscreen: local and global lists, adding, renaming
// (upper case), editing expressions (not while prepared), the refused names
// and self-referring expressions, the builder over an entry, and
// EditEnvironment's choices.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/forms/FormSeams.h"
#include "reports/RgExprEnv.h"
#include "reportviewers/RgEnvEd.h"
#include "reportviewers/RgExpBld.h"
#include "tests/reportviewers/DesignDialogFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::designtest::DialogLog;
using vandrel::reportviewers::designtest::Script;

namespace {

// A cell without an item reads as an empty string, so a comparison with missing content fails
// cleanly instead of dereferencing null.
QString Cell(const TRgEnvironmentEditor& editor, int row, int column) {
  const QTableWidgetItem* item = editor.UDFGrid->item(row, column);
  return item ? item->text() : QString();
}

QString ExpressionOf(TRgEvEnvironment& environment, const QString& name) {
  const TRgEvEmbeddedFunction* function = environment.Function(environment.IndexOf(name));
  return function ? function->Expression() : QString("<none>");
}

// An editor over two entries where B depends on A, so that both direct and indirect
// self-references can be provoked. The environment is assigned before PopulateGrid, which reads
// it, and is declared before the editor so that it outlives it.
struct ShownEditor {
  TRgEvEnvironment local;
  TRgEnvironmentEditor editor;
  ShownEditor() {
    local.AddFunction("a", "1");
    local.AddFunction("b", "A+1");
    editor.EditedEnvironment = &local;
    editor.PopulateGrid();
    editor.show();
  }
};

TEST(TRgEnvironmentEditor, FormAndItsTwoLists) {
  ShownEditor shown;
  TRgEnvironmentEditor& e = shown.editor;
  EXPECT_EQ(e.Caption(), "User Defined Functions Edtor");
  EXPECT_EQ(e.AvailableGB->title(), "Available User Defined Functions");
  EXPECT_EQ(e.VariableOKBtn->Caption(), "Close");
  EXPECT_TRUE(e.LocalCB->Checked());
  // The grid has one heading row above the entries, so entry i stands in row i + 1 and two entries
  // make three rows.
  EXPECT_EQ(e.UDFGrid->rowCount(), 3);
  EXPECT_EQ(Cell(e, 0, 0), "Name");
  EXPECT_EQ(Cell(e, 0, 1), "Expression");
  EXPECT_EQ(Cell(e, 1, 0), "A");
  EXPECT_EQ(Cell(e, 2, 1), "A+1");
  // Checking a box switches the environment being worked on and refills the grid at once; no
  // further call is needed.
  e.GlobalCB->SetChecked(true);
  EXPECT_EQ(e.WorkEnvironment(), &RgGlobalEnvironment());
  EXPECT_EQ(e.UDFGrid->rowCount(), RgGlobalEnvironment().Count() + 1);
  // The global environment is shared by the whole program and may be empty, in which case there is
  // no first entry to compare.
  if (RgGlobalEnvironment().Count() > 0) {
    EXPECT_EQ(Cell(e, 1, 0), RgGlobalEnvironment().Name(0));
  }
  e.LocalCB->SetChecked(true);
  EXPECT_EQ(e.UDFGrid->rowCount(), 3);
}

TEST(TRgEnvironmentEditor, AddsANewEntryOrRefusesItsName) {
  // Names are compared in upper case, so "b" collides with the stored B. The entry "c" is refused
  // because its expression C+1 names the entry that is being added.
  const struct {
    const char* name;
    const char* expression;
    const char* message;  // "" when added
  } cases[] = {{"total", "A+2", ""},
               {"", "1", "A variable needs a name"},
               {"b", "1", "The name B is already used"},
               {"c", "C+1", "Recursive calls not allowed"}};
  // A new editor for each case keeps an entry added by one from changing the counts expected by
  // the next.
  for (const auto& c : cases) {
    ShownEditor shown;
    TRgEnvironmentEditor& e = shown.editor;
    Script script;
    bool buttonsHidden = false;
    // The script must be started before the Add button is clicked: the click returns only when the
    // entry box has been answered, so whatever fills in the box has to run from inside that wait.
    // The hidden state of the buttons is recorded there too, because they are visible again
    // afterwards.
    script.When([&] { return e.NewEntryGB->isVisible(); },
                [&] {
                  buttonsHidden = e.AddBtn->isHidden() && e.EditBtn->isHidden() && e.DeleteBtn->isHidden() &&
                                  e.VariableOKBtn->isHidden();
                  e.Name->SetText(c.name);
                  e.Expression->SetText(c.expression);
                  e.NewOKBtn->click();
                });
    script.Start();
    DialogLog log;
    e.AddBtn->click();
    EXPECT_TRUE(buttonsHidden);
    EXPECT_TRUE(e.AddBtn->isVisible() && e.AvailableGB->isVisible() && !e.NewEntryGB->isVisible());
    EXPECT_EQ(log.Last(), c.message) << c.name;
    // An accepted entry makes three of the original two; a refused one leaves the count alone.
    EXPECT_EQ(shown.local.Count(), QString(c.message).isEmpty() ? 3 : 2) << c.name;
    if (QString(c.message).isEmpty()) {
      EXPECT_EQ(ExpressionOf(shown.local, "TOTAL"), "A+2");
      EXPECT_EQ(Cell(e, 3, 0), "TOTAL");
    }
    // B must keep its own expression even in the case that tried to add a second B with the
    // expression 1.
    EXPECT_EQ(ExpressionOf(shown.local, "B"), "A+1");
  }
  // Cancel adds nothing.
  ShownEditor shown;
  Script script;
  script.When([&] { return shown.editor.NewEntryGB->isVisible(); },
              [&] {
                shown.editor.Name->SetText("x");
                shown.editor.NewCancelBtn->click();
              });
  script.Start();
  shown.editor.AddBtnClick();
  EXPECT_EQ(shown.local.Count(), 2);
}

TEST(TRgEnvironmentEditor, RenamesInUpperCaseAndRefusesBadNames) {
  // A name of blanks only counts as empty. Typing "a" over A is no collision, since an entry does
  // not clash with itself, so it passes without a message and is stored as A again.
  const struct {
    const char* typed;
    const char* stored;
    const char* message;
  } cases[] = {{"total", "TOTAL", ""},
               {"", "A", "A variable needs a name"},
               {"  ", "A", "A variable needs a name"},
               {"b", "A", "The name B is already used"},
               {"a", "A", ""}};
  for (const auto& c : cases) {
    ShownEditor shown;
    DialogLog log;
    // Changing the item's text goes through the grid's change handling like a finished cell edit,
    // so no separate commit step is needed. A refused name is put back in the cell.
    shown.editor.UDFGrid->item(1, 0)->setText(c.typed);
    EXPECT_EQ(shown.local.Name(0), c.stored) << c.typed;
    EXPECT_EQ(Cell(shown.editor, 1, 0), c.stored) << c.typed;
    EXPECT_EQ(log.Last(), c.message) << c.typed;
    // A rename must carry the expression along, whether or not the name was accepted.
    EXPECT_EQ(ExpressionOf(shown.local, c.stored), "1");
  }
}

TEST(TRgEnvironmentEditor, EditsAnExpressionUnlessPreparedOrSelfReferring) {
  ShownEditor shown;
  TRgEnvironmentEditor& e = shown.editor;
  // While the environment is prepared an edit is dropped and the cell goes back to the stored
  // text, so that the text shown and the expression in use cannot drift apart.
  shown.local.Prepare();
  e.UDFGrid->item(1, 1)->setText("5");
  EXPECT_EQ(ExpressionOf(shown.local, "A"), "1");
  EXPECT_EQ(Cell(e, 1, 1), "1");
  shown.local.Unprepare();

  e.UDFGrid->item(1, 1)->setText("5");
  EXPECT_EQ(ExpressionOf(shown.local, "A"), "5");
  EXPECT_EQ(shown.local.Value("B").IntValue, 0);  // unprepared: no value yet
  shown.local.Prepare();
  // B is A+1 and A is now 5, so preparing again yields 6; this shows that the edit reached the
  // environment and not just the grid.
  EXPECT_EQ(shown.local.Value("B").IntValue, 6);
  shown.local.Unprepare();

  // The three cases reach A in different ways: "A+1" names it directly, "b * 2" goes through B,
  // whose expression is A+1, and in "'A' + B" the quoted text is ignored but B still leads back to
  // A.
  for (const char* looping : {"A+1", "b * 2", "'A' + B"}) {
    DialogLog log;
    e.UDFGrid->item(1, 1)->setText(looping);
    EXPECT_EQ(ExpressionOf(shown.local, "A"), "5") << looping;
    EXPECT_EQ(Cell(e, 1, 1), "5") << looping;
    EXPECT_EQ(log.Last(), "Recursive calls not allowed") << looping;
  }
  // A name inside a quoted text is no reference.
  e.UDFGrid->item(1, 1)->setText("'A'");
  EXPECT_EQ(ExpressionOf(shown.local, "A"), "'A'");
}

TEST(TRgEnvironmentEditor, EditOpensTheBuilderInsideTheEditor) {
  ShownEditor shown;
  TRgEnvironmentEditor& e = shown.editor;
  // Returning no result leaves the form open to run its own wait, so the script can press its
  // buttons.
  dialogseam::ScopedFormAnswerer answer([](QWidget&) -> std::optional<int> { return std::nullopt; });
  // The builder is looked up afresh on each call because it exists only during the edit: it is
  // absent before the click and gone again after it.
  auto builder = [&] { return e.findChild<TRgExpressionBuilder*>(); };
  QString heading, offered;
  Script script;
  script.When([&] { return builder() && builder()->isVisible(); },
              [&] {
                // The editor's Close button is hidden while the builder is open, so the editor
                // cannot be closed from under it; it comes back at the end.
                EXPECT_TRUE(e.VariableOKBtn->isHidden());
                heading = builder()->Heading->Caption();
                offered = builder()->Expr->Text();
                // The line break is there to show that a multi-line text is stored joined:
                // "40\n+2" becomes "40+2".
                builder()->Expr->SetText("40\n+2");
                builder()->OK->click();
              });
  script.Start();
  // Edit works on the current row, and row 1 is A because row 0 holds the headings.
  e.UDFGrid->setCurrentCell(1, 0);
  e.EditBtn->click();
  EXPECT_EQ(heading, "A");
  EXPECT_EQ(offered, "1");
  EXPECT_EQ(ExpressionOf(shown.local, "A"), "40+2");
  EXPECT_EQ(Cell(e, 1, 1), "40+2");
  EXPECT_EQ(builder(), nullptr);
  EXPECT_TRUE(e.VariableOKBtn->isVisible());
}

TEST(EditEnvironment, LocalOrGlobalAsAllowed) {
  TRgEvEnvironment local;
  struct Seen {
    bool localEnabled, globalEnabled, globalChecked;
  } seen{};
  dialogseam::ScopedFormAnswerer answer([&](QWidget& form) -> std::optional<int> {
    // The cast to a reference throws if some other form appears, so a wrong dialog cannot pass
    // unnoticed.
    auto& editor = dynamic_cast<TRgEnvironmentEditor&>(form);
    seen = {editor.LocalCB->isEnabled(), editor.GlobalCB->isEnabled(), editor.GlobalCB->Checked()};
    return kModalOk;
  });
  EditEnvironment(&local, false, nullptr);
  EXPECT_TRUE(seen.localEnabled);
  EXPECT_FALSE(seen.globalEnabled);
  EXPECT_FALSE(seen.globalChecked);
  // Without a local environment the editor has to start on the global list, so that box is checked
  // as well as enabled.
  EditEnvironment(nullptr, true, nullptr);
  EXPECT_FALSE(seen.localEnabled);
  EXPECT_TRUE(seen.globalEnabled);
  EXPECT_TRUE(seen.globalChecked);
}

TEST(ExpressionRefersTo, FollowsTheVariablesItNames) {
  TRgEvEnvironment local;
  local.AddFunction("a", "B + 1");
  local.AddFunction("b", "C");
  local.AddFunction("c", "'A'");
  // The expression itself names A, in lower case, so the search succeeds without following any
  // variable.
  EXPECT_TRUE(ExpressionRefersTo("a", "A", &local));
  // The chain runs from B to C to 'A' and ends in a quoted text, which is no reference. The same
  // chain is why "X + B" below does reach C; the unknown name X simply leads nowhere.
  EXPECT_TRUE(ExpressionRefersTo("B", "A", &local) == false);
  EXPECT_TRUE(ExpressionRefersTo("X + B", "C", &local));
  EXPECT_FALSE(ExpressionRefersTo("'a' + \"A\"", "A", &local));
  // Names are matched whole: AB and BA contain the letter but are different identifiers.
  EXPECT_FALSE(ExpressionRefersTo("AB + BA", "A", &local));
  local.AddFunction("d", "E");
  local.AddFunction("e", "D");  // a loop among others does not hang the search
  EXPECT_FALSE(ExpressionRefersTo("D", "A", &local));
}

}  // namespace
