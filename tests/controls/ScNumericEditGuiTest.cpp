#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <vector>

#include "controls/ScCalculatorWidget.h"
#include "controls/ScNumericEdit.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

void NumericKey(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

void NumericType(QWidget* target, const QString& text) {
  for (QChar c : text) NumericKey(target, c.unicode() >= 'a' ? Qt::Key_A + (c.unicode() - 'a') : c.unicode(), c);
}

// A window with a numeric edit (Min 1, Max 10) and a plain edit after it,
// shown and active, the numeric edit focused.
class NumericForm : public QWidget {
 public:
  NumericForm() {
    setObjectName("NumericForm");
    setGeometry(100, 100, 300, 200);
    Number = new TScNumericEdit(this, "UnitEdit");
    Number->move(10, 10);
    Other = new TScEdit(this, "OtherEdit");
    Other->setGeometry(10, 60, 100, 21);
    Number->State().SetSeparators(NumberFormat{u'.', u','});
    Number->State().SetMax(10);
    Number->State().SetMin(1);
    Number->OnEnter = [this](QObject*) { ++enters; };
    Number->OnExit = [this](QObject*) { ++exits; };
    test::ShowActive(*this);
    Number->setFocus();
    QApplication::processEvents();
  }
  // The edit's handlers point into this form and the test: none may run
  // while the window goes (the focused edit is left then).
  ~NumericForm() override {
    Number->OnEnter = nullptr;
    Number->OnExit = nullptr;
    Number->State().OnRangeError = nullptr;
  }
  // Moves the focus to the other edit as a click or Tab would, and lets
  // the queued work run.
  void LeaveNumber() {
    Other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
  }
  TScNumericEdit* Number;
  TScEdit* Other;
  int enters = 0;
  int exits = 0;
};

TEST(TScNumericEditTest, LeavingClampsIntoTheRange) {
  NumericForm form;
  ASSERT_TRUE(form.Number->hasFocus());
  EXPECT_EQ(form.enters, 1);
  EXPECT_EQ(form.Number->size(), QSize(65, 21));
  form.Number->selectAll();
  NumericType(form.Number, "25");
  EXPECT_EQ(form.Number->GetText(), "25");
  form.LeaveNumber();
  EXPECT_TRUE(form.Other->hasFocus());
  EXPECT_EQ(form.Number->text(), QStringLiteral("10"));
  EXPECT_EQ(form.Number->IntegerValue(), 10);
  EXPECT_EQ(form.exits, 1);
  EXPECT_FALSE(form.Number->State().Focused());
}

TEST(TScNumericEditTest, ARefusingRangeHandlerKeepsTheEntryAndTheFocus) {
  NumericForm form;
  int errors = 0;
  bool correct = false;
  form.Number->State().OnRangeError = [&](QObject* sender, long double entered, long double adjusted,
                                          bool& autoCorrect) {
    EXPECT_EQ(sender, form.Number);
    EXPECT_EQ(entered, 25);
    EXPECT_EQ(adjusted, 10);
    ++errors;
    autoCorrect = correct;
  };
  form.Number->selectAll();
  NumericType(form.Number, "25");
  form.LeaveNumber();
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(form.Number->hasFocus());
  EXPECT_EQ(form.Number->text(), QStringLiteral("25"));
  EXPECT_TRUE(form.Number->State().Focused());
  EXPECT_EQ(form.exits, 0);
  EXPECT_EQ(form.enters, 1) << "taking the focus back is no new entering";
  // Once the handler lets the correction happen, the edit can be left.
  correct = true;
  form.LeaveNumber();
  EXPECT_TRUE(form.Other->hasFocus());
  EXPECT_EQ(form.Number->text(), QStringLiteral("10"));
  EXPECT_EQ(form.exits, 1);
}

TEST(TScNumericEditTest, TypingGoesThroughTheKeyFilterAndPastingDoesNot) {
  test::BeepCounter beeps;
  NumericForm form;
  TScNumericEdit* edit = form.Number;
  edit->selectAll();
  NumericType(edit, "1a2");
  EXPECT_EQ(edit->GetText(), "12");
  EXPECT_EQ(beeps.count, 1);
  NumericKey(edit, Qt::Key_Period, ".");  // whole numbers only
  EXPECT_EQ(edit->GetText(), "12");
  edit->setCursorPosition(0);
  NumericKey(edit, Qt::Key_Minus, "-");
  EXPECT_EQ(edit->GetText(), "-12");
  edit->setCursorPosition(0);
  NumericKey(edit, Qt::Key_5, "5");  // nothing in front of the sign
  EXPECT_EQ(edit->GetText(), "-12");
  EXPECT_EQ(beeps.count, 3);

  // Pasted text is taken as it is; reading drops what is no number.
  QGuiApplication::clipboard()->setText(QStringLiteral("x1,234"));
  edit->selectAll();
  NumericKey(edit, Qt::Key_V, {}, Qt::ControlModifier);
  EXPECT_EQ(edit->GetText(), "x1,234");
  EXPECT_EQ(edit->IntegerValue(), 1234);
  // Read-only: neither pasting nor cutting changes the text.
  edit->State().SetReadOnly(true);
  QGuiApplication::clipboard()->setText(QStringLiteral("7"));
  edit->selectAll();
  NumericKey(edit, Qt::Key_V, {}, Qt::ControlModifier);
  NumericKey(edit, Qt::Key_X, {}, Qt::ControlModifier);
  EXPECT_EQ(edit->GetText(), "x1,234");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
}

// The main window's read-only counters: centred, ",0;(,0)", button-face
// colour, written with Value and read with IntegerValue, one change handler
// for several edits.
TEST(TScNumericEditTest, ReadOnlyCountersShareOneChangeHandler) {
  std::vector<QObject*> changed;
  QWidget window;
  std::vector<TScNumericEdit*> edits;
  for (const char* name : {"DelegatesEdit", "PresentEdit", "VotesEdit"}) {
    auto* edit = new TScNumericEdit(&window, name);
    TScCustomNumericEdit& s = edit->State();
    s.SetDisplayFormat(QStringLiteral(",0;(,0)"));
    s.SetAlignment(taCenter);
    s.SetReadOnly(true);
    s.SetReadOnlyColor(clBtnFace);
    s.SetColor(clBtnFace);
    s.SetSeparators(NumberFormat{u'.', u','});
    s.OnChange = [&](QObject* sender) { changed.push_back(sender); };
    edits.push_back(edit);
  }
  edits[0]->SetValue(1234567);
  edits[2]->SetValue(-42);
  edits[1]->SetIntegerValue(0);  // unchanged: the text already shows 0
  EXPECT_EQ(edits[0]->text(), QStringLiteral("1,234,567"));
  EXPECT_EQ(edits[2]->text(), QStringLiteral("(42)"));
  EXPECT_EQ(edits[0]->IntegerValue(), 1234567);
  EXPECT_EQ(edits[2]->IntegerValue(), -42);
  EXPECT_EQ(changed, (std::vector<QObject*>{edits[0], edits[2]}));
  EXPECT_TRUE(edits[0]->isReadOnly());
  EXPECT_EQ(edits[0]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(edits[0]->palette().color(QPalette::Base), ToQColor(clBtnFace));
  edits[0]->SetIntegerValue(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(edits[0]->IntegerValue(), std::numeric_limits<std::int64_t>::max());
}

// Runs the steps, one per turn of the drop-down's loop, after opening the
// calculator with F4; a late cancel (Escape) bounds every run.
void WithCalculator(NumericForm& form, std::vector<std::function<void()>> steps) {
  for (auto& step : steps) QTimer::singleShot(0, form.Number, step);
  bool timedOut = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    if (TScPopupPanel* panel = form.Number->CalculatorPanel()) panel->RunningPopup()->CancelPopup();
  });
  guard.start(5000);
  NumericKey(form.Number, Qt::Key_F4);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(form.Number->CalculatorPanel(), nullptr);
}

TEST(TScNumericEditTest, TheCalculatorDropDownHandsBackItsValue) {
  NumericForm form;
  form.Number->State().SetMax(1000);
  form.Number->SetValue(5);
  form.Number->State().SetCalculatorVisible(true);
  form.Number->State().SetCalculatorBoldButtons(true);
  form.Number->State().CalculatorColors().SetDisplay(TColor{0x00FFFF});
  int dropDowns = 0;
  form.Number->State().OnDropDown = [&](QObject*) { ++dropDowns; };
  TScCalculatorWidget* shown = nullptr;
  WithCalculator(form, {[&] {
                          TScPopupPanel* panel = form.Number->CalculatorPanel();
                          ASSERT_NE(panel, nullptr);
                          shown = dynamic_cast<TScCalculatorWidget*>(panel->RunningPopup()->KeyTarget());
                          ASSERT_NE(shown, nullptr);
                          EXPECT_TRUE(shown->State().IsPopup());
                          EXPECT_TRUE(shown->State().BoldButtons());
                          EXPECT_EQ(shown->State().CalculatorColors().Display(), TColor{0x00FFFF});
                          EXPECT_EQ(shown->State().DisplayText(), "5.");
                          // Keys typed at the edit reach the calculator.
                          NumericType(form.Number, "*3+");
                          EXPECT_EQ(shown->State().DisplayText(), "15.");
                          NumericType(form.Number, "7");
                        },
                        [&] { NumericKey(form.Number, Qt::Key_Return, "\r"); }});
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(form.Number->text(), QStringLiteral("22"));
  EXPECT_TRUE(form.Number->hasFocus());
  EXPECT_EQ(form.enters, 1);
  EXPECT_EQ(form.exits, 0);

  // Escape cancels: the value stays.
  WithCalculator(form, {[&] { NumericType(form.Number, "9"); }, [&] { NumericKey(form.Number, Qt::Key_Escape); }});
  EXPECT_EQ(form.Number->text(), QStringLiteral("22"));

  // A number typed and set without "=" is the one handed back; the
  // calculator writes in the edit's font.
  QFont font = form.Number->font();
  font.setPixelSize(20);
  form.Number->setFont(font);
  WithCalculator(form, {[&] {
                   auto* calculator =
                       dynamic_cast<TScCalculatorWidget*>(form.Number->CalculatorPanel()->RunningPopup()->KeyTarget());
                   ASSERT_NE(calculator, nullptr);
                   EXPECT_EQ(calculator->State().GetFont().height, -20);
                   EXPECT_EQ(calculator->width(), 5 * calculator->State().CharSize().cy + 84);
                   EXPECT_GT(calculator->width(), 149);
                   NumericType(form.Number, "64");
                   NumericKey(form.Number, Qt::Key_Return, "\r");
                 }});
  EXPECT_EQ(form.Number->text(), QStringLiteral("64"));

  // Read-only: no drop-down at all.
  form.Number->State().SetReadOnly(true);
  NumericKey(form.Number, Qt::Key_F4);
  EXPECT_EQ(dropDowns, 3);
}

}  // namespace
}  // namespace vandrel
