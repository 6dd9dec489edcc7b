/*
 * Builds the expression dialog control by control, runs its pages through nested event waits and
 * hands the finished expression back as one line of text. GetExpression creates a builder, gives
 * it the report and environment, fills the lists and waits for MainResult. An insert button goes
 * through InsertFromPage, whose sub-page waits inside the click handler until its result field is
 * no longer 0; the text it yields lands at the caret of Expr. The button beside a function
 * argument calls GetExpression again with the builder as parent, so waits can nest and the
 * innermost must return first. Events run during a wait can destroy the builder, so the code
 * resuming after one relies on a QPointer check before it uses members.
 */
#include "reportviewers/RgExpBld.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <chrono>

#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/FormatText.h"
#include "platform/os/MainThread.h"
#include "reports/Rg5const.h"
#include "reports/RgExpr.h"
#include "reports/RgReport.h"
#include "reportviewers/RgEnvEd.h"
#include "reportviewers/RgExtra.h"

namespace vandrel::reportviewers {

using reports::RgLoadStr;

namespace {

// The window has a fixed size and its controls sit at absolute coordinates. Below the 44 pixel
// head a page is 360 - 44 = 316 high, which is what lets the button rows at y 266 fit. Changing
// one of these values means checking the coordinates in the Build methods.
constexpr int kBuilderWidth = 420;
constexpr int kBuilderHeight = 360;
constexpr int kPageTop = 44;

void ShowInformation(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_INFORMATION, MSGBOX_BUTTONS_OK, kModalOk, QString());
}

}  // namespace

// ---------------------------------------------------------------- helpers

TWordWrapEdit::TWordWrapEdit(QWidget* parent, const QString& name) : QPlainTextEdit(parent) {
  setObjectName(name);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Wrapping falls back to any position when a word is wider than the edit. With the horizontal
  // scroll bar off, a long unbroken expression could otherwise not be seen in full.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves to the next control instead of putting a tab character into the expression.
  setTabChangesFocus(true);
}

void TWordWrapEdit::InsertText(const QString& text) {
  // textCursor() returns a copy, so the edit's own caret follows the change only once
  // setTextCursor() hands the cursor back.
  QTextCursor cursor = textCursor();
  cursor.insertText(text);
  cursor.clearSelection();
  setTextCursor(cursor);
}

QString RemoveLineBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) {
      ++i;  // the character after it goes too
      continue;
    }
    // Besides the plain line feed, the two Unicode separators are dropped because Qt text
    // documents use them internally for paragraph and line ends. "a\nb" becomes "ab".
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) continue;
    out += c;
  }
  return out;
}

bool WaitForResult(QWidget* window, const std::function<bool()>& done) {
  const QPointer<QWidget> guard(window);
  // The order of the tests matters: done() comes first, and the guard is checked before
  // isVisible() is called through it. As done() can still be called after the window was
  // destroyed, a predicate that reads the window's members must test its own guard first.
  const auto finished = [&] { return done() || !guard || !guard->isVisible(); };
  // Each step is bounded; the wait as a whole lasts only as long as the
  // window it belongs to is open: closing or hiding it ends the wait.
  while (WaitProcessingEvents(finished, nullptr, std::chrono::minutes(1)) == WaitResult::TimedOut) {
  }
  // Asking done() once more separates a result from a vanished window. A result set in the same
  // step that hid the window still counts as a result.
  return done();
}

// ---------------------------------------------------------------- builder

Panel* TRgExpressionBuilder::MakePage(const QString& name) {
  auto* page = new Panel(this, name);
  page->setGeometry(0, kPageTop, kBuilderWidth, kBuilderHeight - kPageTop);
  page->setEnabled(false);
  page->hide();
  return page;
}

TRgExpressionBuilder::TRgExpressionBuilder(QWidget* owner) : Form(owner, QStringLiteral("RgExpressionBuilder")) {
  SetCaption(QStringLiteral("Expression Builder"));
  SetPosition(Position::ScreenCenter);
  setFixedSize(kBuilderWidth, kBuilderHeight);

  // The order counts: BuildArgumentPage copies the font of a label made by BuildFunctionPage,
  // WireHandlers dereferences buttons and lists from all the pages, and ShowEveryFunction needs
  // the category and function lists.
  BuildTopPanel();
  BuildMainPage();
  BuildFieldPage();
  BuildFunctionPage();
  BuildArgumentPage();
  BuildVariablePage();
  WireHandlers();
  ShowEveryFunction();
}

void TRgExpressionBuilder::BuildTopPanel() {
  TopPanel = new Panel(this, QStringLiteral("TopPanel"));
  TopPanel->setGeometry(0, 0, kBuilderWidth, kPageTop);
  Shape1 = new QFrame(TopPanel);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, kBuilderWidth, kPageTop);
  // A plain child widget does not paint its palette's Window colour by itself; without this the
  // white set below would not show.
  Shape1->setAutoFillBackground(true);
  QPalette white = Shape1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Shape1->setPalette(white);
  TopImage = new Image(TopPanel, QStringLiteral("TopImage"));
  TopImage->setGeometry(8, 6, 32, 32);
  Label8 = formkit::MakeLabel(TopPanel, QStringLiteral("Label8"), QStringLiteral("Expression Builder"), 52, 14);
  QFont bold = Label8->font();
  bold.setBold(true);
  Label8->setFont(bold);
}

void TRgExpressionBuilder::BuildMainPage() {
  MainPage = MakePage(QStringLiteral("MainPage"));
  Heading = formkit::MakeLabel(MainPage, QStringLiteral("Heading"), QStringLiteral("Enter expression:"), 20, 14);
  Expr = new TWordWrapEdit(MainPage, QStringLiteral("Expr"));
  Expr->setGeometry(20, 36, 341, 91);
  GroupBox1 = formkit::MakeGroup(MainPage, QStringLiteral("GroupBox1"), QStringLiteral("Insert at cursor position"), 20,
                                 134, 380, 118);
  InsertDataFieldBtn = formkit::MakeButton(GroupBox1, QStringLiteral("InsertDataFieldBtn"),
                                           QStringLiteral("&Database field"), 10, 22, 116);
  InsertFunctionBtn =
      formkit::MakeButton(GroupBox1, QStringLiteral("InsertFunctionBtn"), QStringLiteral("&Function"), 132, 22, 116);
  InsertVariableBtn =
      formkit::MakeButton(GroupBox1, QStringLiteral("InsertVariableBtn"), QStringLiteral("&Variable"), 254, 22, 116);
  // Each row holds the address of the member that receives the button, so one loop can create all
  // of them. The caption is also the text that AddSomeClick inserts, so changing a caption changes
  // the expression that gets written.
  const struct {
    Button** button;
    const char* name;
    const char* caption;
  } operators[] = {{&AddPlus, "AddPlus", "+"},
                   {&AddMinus, "AddMinus", "-"},
                   {&AddMul, "AddMul", "*"},
                   {&AddDiv, "AddDiv", "/"},
                   {&AddEqual, "AddEqual", "="},
                   {&AddSmaller, "AddSmaller", "<"},
                   {&AddLarger, "AddLarger", ">"},
                   {&AddNotEqual, "AddNotEqual", "<>"},
                   {&AddLessEqual, "AddLessEqual", "<="},
                   {&AddGreaterEqual, "AddGreaterEqual", ">="},
                   {&AddNot, "AddNot", "Not"},
                   {&AddAnd, "AddAnd", "And"},
                   {&AddOr, "AddOr", "Or"}};
  int i = 0;
  for (const auto& op : operators) {
    // Seven buttons go in a row, 52 pixels apart, with rows 28 pixels apart. For "<=", i is 8, so
    // x = 10 + 1 * 52 = 62 and y = 56 + 1 * 28 = 84.
    const int x = 10 + (i % 7) * 52;
    const int y = 56 + (i / 7) * 28;
    *op.button =
        formkit::MakeButton(GroupBox1, QString::fromLatin1(op.name), QString::fromLatin1(op.caption), x, y, 48);
    Button* button = *op.button;
    // The button pointer is captured by value because the table and its loop variable are gone
    // when the click arrives.
    button->OnClick = [this, button](QObject*) { AddSomeClick(button); };
    ++i;
  }
  Clear = formkit::MakeButton(MainPage, QStringLiteral("Clear"), QStringLiteral("&Clear"), 20, 266, 80);
  ValidateBtn = formkit::MakeButton(MainPage, QStringLiteral("ValidateBtn"), QStringLiteral("Valida&te"), 108, 266, 80);
  OK = formkit::MakeButton(MainPage, QStringLiteral("OK"), QStringLiteral("OK"), 232, 266, 80);
  OK->SetDefault(true);
  Cancel = formkit::MakeButton(MainPage, QStringLiteral("Cancel"), QStringLiteral("Cancel"), 320, 266, 80);
  Cancel->SetCancel(true);
}

void TRgExpressionBuilder::BuildFieldPage() {
  DataFieldPage = MakePage(QStringLiteral("DataFieldPage"));
  DataFieldGroup = formkit::MakeGroup(DataFieldPage, QStringLiteral("DataFieldGroup"),
                                      QStringLiteral("Insert database field in expression"), 20, 10, 380, 240);
  DatasetLabel =
      formkit::MakeLabel(DataFieldGroup, QStringLiteral("DatasetLabel"), QStringLiteral("Select dataset"), 10, 22);
  AvailableDatasets = formkit::MakeList(DataFieldGroup, QStringLiteral("AvailableDatasets"), 10, 40, 175, 190);
  FieldsLabel =
      formkit::MakeLabel(DataFieldGroup, QStringLiteral("FieldsLabel"), QStringLiteral("Available fields"), 195, 22);
  AvailableFields = formkit::MakeList(DataFieldGroup, QStringLiteral("AvailableFields"), 195, 40, 175, 190);
  DataFieldOKBtn =
      formkit::MakeButton(DataFieldPage, QStringLiteral("DataFieldOKBtn"), QStringLiteral("OK"), 232, 266, 80);
  DataFieldCancelBtn =
      formkit::MakeButton(DataFieldPage, QStringLiteral("DataFieldCancelBtn"), QStringLiteral("Cancel"), 320, 266, 80);
}

void TRgExpressionBuilder::BuildFunctionPage() {
  FunctionPage = MakePage(QStringLiteral("FunctionPage"));
  FunctionGroup = formkit::MakeGroup(FunctionPage, QStringLiteral("FunctionGroup"), QStringLiteral("Select function"),
                                     20, 10, 380, 240);
  Categories = formkit::MakeList(FunctionGroup, QStringLiteral("Categories"), 10, 22, 120, 140);
  // The position in this list is the category number that GetFunctionsCat compares with the
  // leading digit of an entry's ArgumentCodes. 0 lists everything and 3 is "Statistical", so items
  // cannot be reordered without changing the library entries too.
  Categories->SetItems({QStringLiteral("All"), QStringLiteral("Date & time"), QStringLiteral("Math & trig"),
                        QStringLiteral("Statistical"), QStringLiteral("Database"), QStringLiteral("Logical"),
                        QStringLiteral("Information"), QStringLiteral("Other")});
  FunctionsLabel = formkit::MakeLabel(FunctionGroup, QStringLiteral("FunctionsLabel"),
                                      QStringLiteral("Available functions"), 140, 4);
  AvailableFunc = formkit::MakeList(FunctionGroup, QStringLiteral("AvailableFunc"), 140, 22, 230, 140);
  FuncName = formkit::MakeLabel(FunctionGroup, QStringLiteral("FuncName"), QString(), 10, 170, 360);
  QFont nameFont = FuncName->font();
  nameFont.setBold(true);
  FuncName->setFont(nameFont);
  FuncDescription = formkit::MakeLabel(FunctionGroup, QStringLiteral("FuncDescription"), QString(), 10, 190, 360);
  FunctionOKBtn =
      formkit::MakeButton(FunctionPage, QStringLiteral("FunctionOKBtn"), QStringLiteral("Continue"), 232, 266, 80);
  FunctionCancelBtn =
      formkit::MakeButton(FunctionPage, QStringLiteral("FunctionCancelBtn"), QStringLiteral("Cancel"), 320, 266, 80);
}

void TRgExpressionBuilder::BuildArgumentPage() {
  FuncParamsPage = MakePage(QStringLiteral("FuncParamsPage"));
  ParamsGroup = formkit::MakeGroup(FuncParamsPage, QStringLiteral("ParamsGroup"),
                                   QStringLiteral("Enter parameters for function"), 20, 10, 380, 240);
  CopyFuncName = formkit::MakeLabel(ParamsGroup, QStringLiteral("CopyFuncName"), QString(), 10, 20, 360);
  CopyFuncName->setFont(FuncName->font());  // the function page's bold name
  CopyFuncDescription = formkit::MakeLabel(ParamsGroup, QStringLiteral("CopyFuncDescription"), QString(), 10, 38, 360);
  FuncParamSB = new QScrollArea(ParamsGroup);
  FuncParamSB->setObjectName(QStringLiteral("FuncParamSB"));
  FuncParamSB->setGeometry(10, 90, 360, 140);
  FuncParamSB->setFrameShape(QFrame::NoFrame);
  FuncParamSB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FuncParamOkBtn =
      formkit::MakeButton(FuncParamsPage, QStringLiteral("FuncParamOkBtn"), QStringLiteral("OK"), 232, 266, 80);
  FuncArgCancelBtn =
      formkit::MakeButton(FuncParamsPage, QStringLiteral("FuncArgCancelBtn"), QStringLiteral("Cancel"), 320, 266, 80);
}

void TRgExpressionBuilder::BuildVariablePage() {
  VariablePage = MakePage(QStringLiteral("VariablePage"));
  VariableGroup = formkit::MakeGroup(VariablePage, QStringLiteral("VariableGroup"), QStringLiteral("Select variable"),
                                     20, 10, 380, 240);
  AvailableVariables = formkit::MakeList(VariableGroup, QStringLiteral("AvailableVariables"), 10, 22, 175, 208);
  Label1 = formkit::MakeLabel(VariableGroup, QStringLiteral("Label1"), QStringLiteral("Value :"), 195, 22);
  VariableValue = formkit::MakeLabel(VariableGroup, QStringLiteral("VariableValue"), QString(), 195, 40, 175);
  ModifyVariables = formkit::MakeButton(VariablePage, QStringLiteral("ModifyVariables"),
                                        QStringLiteral("&Modify variables"), 20, 266, 120);
  VariableOKBtn =
      formkit::MakeButton(VariablePage, QStringLiteral("VariableOKBtn"), QStringLiteral("OK"), 232, 266, 80);
  VariableCancelBtn =
      formkit::MakeButton(VariablePage, QStringLiteral("VariableCancelBtn"), QStringLiteral("Cancel"), 320, 266, 80);
}

void TRgExpressionBuilder::WireHandlers() {
  // The handlers. The buttons carry no modal results: an embedded builder's
  // window is its parent's, whose result they must not set.
  InsertDataFieldBtn->OnClick = [this](QObject*) { InsertDataFieldBtnClick(); };
  InsertFunctionBtn->OnClick = [this](QObject*) { InsertFunctionBtnClick(); };
  InsertVariableBtn->OnClick = [this](QObject*) { InsertVariableBtnClick(); };
  Clear->OnClick = [this](QObject*) { ClearClick(); };
  ValidateBtn->OnClick = [this](QObject*) { ValidateBtnClick(); };
  OK->OnClick = [this](QObject*) { OKClick(); };
  Cancel->OnClick = [this](QObject*) { CancelClick(); };
  Categories->OnClick = [this](QObject*) { CategoriesClick(); };
  AvailableFunc->OnClick = [this](QObject*) { AvailableFuncClick(); };
  AvailableDatasets->OnClick = [this](QObject*) { AvailableDatasetsClick(); };
  AvailableVariables->OnClick = [this](QObject*) { AvailableVariablesClick(); };
  ModifyVariables->OnClick = [this](QObject*) { ModifyVariablesClick(); };
  DataFieldOKBtn->OnClick = [this](QObject*) { DataFieldOKBtnClick(); };
  DataFieldCancelBtn->OnClick = [this](QObject*) { DataFieldCancelBtnClick(); };
  FunctionOKBtn->OnClick = [this](QObject*) { FunctionOKBtnClick(); };
  FunctionCancelBtn->OnClick = [this](QObject*) { FunctionCancelBtnClick(); };
  FuncParamOkBtn->OnClick = [this](QObject*) { FuncParamOkBtnClick(); };
  FuncArgCancelBtn->OnClick = [this](QObject*) { FuncArgCancelBtnClick(); };
  VariableOKBtn->OnClick = [this](QObject*) { VariableOKBtnClick(); };
  VariableCancelBtn->OnClick = [this](QObject*) { VariableCancelBtnClick(); };
  // A double click in these three lists does the same as the page's OK or Continue button: it sets
  // the page's result field, and the wait running that page sees it. For a function this leads on
  // to the argument page when the function takes arguments.
  QObject::connect(AvailableFields, &QListWidget::itemDoubleClicked, this, [this] { DataFieldOKBtnClick(); });
  QObject::connect(AvailableFunc, &QListWidget::itemDoubleClicked, this, [this] { FunctionOKBtnClick(); });
  QObject::connect(AvailableVariables, &QListWidget::itemDoubleClicked, this, [this] { VariableOKBtnClick(); });
  OnActivate = [this](QObject*) { FormActivate(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
}

// Fills the function list directly instead of through CategoriesClick, which would do nothing
// here: category_ already starts at 0, so it would see no change of category. MainPage is enabled
// here because MakePage left it disabled.
void TRgExpressionBuilder::ShowEveryFunction() {
  Categories->SetItemIndex(0);
  GetFunctionsCat(0);
  MainPage->setEnabled(true);
  BringToFront(MainPage);
}

TRgExpressionBuilder::~TRgExpressionBuilder() = default;

// Switches pages and records the new one in front_, which FormKeyDown reads to decide what Escape
// cancels. Showing a page by other means would leave Escape acting on the wrong one. The head is
// not among the pages and stays visible.
void TRgExpressionBuilder::BringToFront(QWidget* page) {
  for (QWidget* p :
       {static_cast<QWidget*>(MainPage), static_cast<QWidget*>(DataFieldPage), static_cast<QWidget*>(FunctionPage),
        static_cast<QWidget*>(FuncParamsPage), static_cast<QWidget*>(VariablePage)})
    if (p != page) p->hide();
  page->show();
  page->raise();
  front_ = page;
}

void TRgExpressionBuilder::FormActivate() {
  // The lists are filled before the builder is shown; the first activation
  // fills them again, later ones (after a message box) keep the choices.
  if (activated_) return;
  activated_ = true;
  PickDataSets();
  PickVariables();
  Expr->setFocus();
}

// Closing the window sets each sub-page result to 2, so a page still waiting inside a click
// handler ends as cancelled. An OK already given, MainResult 1, is kept; an undecided 0 becomes 2.
void TRgExpressionBuilder::FormCloseQuery(bool& canClose) {
  FieldPageResult = FunctionPageResult = ArgumentPageResult = VariablePageResult = 2;
  if (MainResult != 1) MainResult = 2;
  canClose = true;
}

void TRgExpressionBuilder::FormKeyDown(QKeyEvent& event) {
  if (event.key() != Qt::Key_Escape) return;
  // Escape cancels the page in front; on the main page it cancels the
  // builder. A blank is typed like any other character.
  if (front_ == DataFieldPage)
    DataFieldCancelBtnClick();
  else if (front_ == FunctionPage)
    FunctionCancelBtnClick();
  else if (front_ == FuncParamsPage)
    FuncArgCancelBtnClick();
  else if (front_ == VariablePage)
    VariableCancelBtnClick();
  else {
    // An embedded builder has no modal loop to end: GetExpression's wait watches this flag
    // instead. MainResult then stays 0, which counts as not confirmed because only 1 does.
    EscapePressed = true;
    if (InModal()) CancelClick();
  }
  // An accepted key is not passed on to the parent widget. For a nested builder the parent is the
  // outer builder, which would otherwise cancel its argument page with the same key press.
  event.accept();
}

void TRgExpressionBuilder::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that it does not matter, while Escape with Shift, Ctrl or
  // another modifier goes to the base class.
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    FormKeyDown(*event);
    return;
  }
  Form::keyPressEvent(event);
}

void TRgExpressionBuilder::InsertText(const QString& text) {
  Expr->InsertText(text);
  Expr->setFocus();
}

void TRgExpressionBuilder::AddSomeClick(Button* button) {
  // The blanks keep word operators apart from their neighbours: "And" inserted between a and b
  // gives "a And b", not "aAndb".
  InsertText(QStringLiteral(" ") + button->Caption() + QStringLiteral(" "));
}

void TRgExpressionBuilder::ClearClick() { Expr->clear(); }

void TRgExpressionBuilder::OKClick() {
  // MainResult alone ends an embedded builder, as GetExpression's wait looks at it. Only a modal
  // run also needs the modal result to leave its loop.
  MainResult = 1;
  if (InModal()) SetModalResult(kModalOk);
}

void TRgExpressionBuilder::CancelClick() {
  MainResult = 2;
  if (InModal()) SetModalResult(kModalCancel);
}

// The code parameter refers to one of the page result members, which the page's button handlers or
// FormCloseQuery set while the wait processes events. The return value can also be 0, when the
// window was hidden without a choice, so callers must test for 1 rather than for 2.
int TRgExpressionBuilder::RunPage(Panel* page, int& code) {
  page->setEnabled(true);
  BringToFront(page);
  // The field still holds the answer of the page's previous run; without the reset the wait would
  // end at once with that old answer.
  code = 0;
  const QPointer<TRgExpressionBuilder> self(this);
  WaitForResult(this, [&] { return !self || code != 0; });
  // If the builder was destroyed during the wait, code refers to freed memory, so a fixed 2 is
  // returned and no member is touched.
  if (!self) return 2;
  page->setEnabled(false);
  return code;
}

bool TRgExpressionBuilder::GetDatafield(QString& text) {
  text.clear();
  const int result = RunPage(DataFieldPage, FieldPageResult);
  if (result != 1) return false;
  const int set = AvailableDatasets->ItemIndex();
  const int field = AvailableFields->ItemIndex();
  // The inserted form is dataset name, dot, field name: dataset "Orders" and field "Total" give
  // "Orders.Total". With no row selected in either list the text stays empty.
  if (set >= 0 && field >= 0) text = AvailableDatasets->item(set)->text() + "." + AvailableFields->item(field)->text();
  return true;
}

bool TRgExpressionBuilder::GetVariable(QString& text) {
  text.clear();
  const int result = RunPage(VariablePage, VariablePageResult);
  if (result != 1) return false;
  const int index = AvailableVariables->ItemIndex();
  if (index >= 0) text = AvailableVariables->item(index)->text();
  return true;
}

// Runs the function page and, for a function with arguments, the argument page on top of it.
// Cancelling the arguments cancels the whole choice, so the function name alone is never returned
// in that case.
bool TRgExpressionBuilder::GetFunc(QString& text) {
  text.clear();
  const QPointer<TRgExpressionBuilder> self(this);
  bool confirmed = RunPage(FunctionPage, FunctionPageResult) == 1;
  if (!self) return false;
  if (confirmed) {
    const int index = AvailableFunc->ItemIndex();
    // A list row is not a library index, because GetFunctionsCat leaves out entries of other
    // categories. funcEntries_ translates: if only library entries 3 and 7 are listed, row 1
    // stands for entry 7.
    const reports::TRgLibraryEntry* entry = index >= 0 && index < int(funcEntries_.size())
                                                ? reports::RgFunctionLibrary().GetEntry(funcEntries_[index])
                                                : nullptr;
    if (entry) {
      text = entry->Name;
      // The first character of ArgumentCodes is the category and each further one stands for an
      // argument. "2NS" is category 2 with the arguments N and S, so GetParams receives "NS"; "2"
      // alone has none, and the name is inserted without brackets.
      if (entry->ArgumentCodes.size() > 1) {
        FunctionPage->setEnabled(false);
        QString arguments;
        confirmed = GetParams(entry->ArgumentCodes.mid(1), arguments);
        if (!self) return false;
        if (confirmed) text += "(" + arguments + ")";
        FunctionPage->setEnabled(true);
        BringToFront(FunctionPage);
      }
    }
  }
  if (!confirmed) text.clear();
  FunctionPage->setEnabled(false);
  return confirmed;
}

// Builds one row of label, edit and button per letter, waits for the page's result and joins the
// edits' texts with commas. The rows exist only for this call and are removed on confirm and
// cancel alike.
bool TRgExpressionBuilder::GetParams(const QString& letters, QString& text) {
  text.clear();
  FuncParamsPage->setEnabled(true);
  BringToFront(FuncParamsPage);
  CopyFuncName->SetCaption(FuncName->Caption());
  CopyFuncDescription->SetCaption(FuncDescription->Caption());

  // Created without a parent; setWidget() below passes ownership to the scroll area.
  paramHost_ = new QWidget();
  paramHost_->setObjectName(QStringLiteral("FuncParamHost"));
  const int width = FuncParamSB->width();
  for (int p = 0; p < letters.size(); ++p) {
    int id = -1;
    // Letters match in either case. An unknown letter, or one outside Latin-1, only leaves the
    // label empty; the argument still gets its edit, so the number of arguments stays right.
    switch (letters.at(p).toUpper().toLatin1()) {
      case 'B': id = reports::SrgExpBldLogical; break;
      case 'N': id = reports::SrgExpBldNumeric; break;
      case 'S': id = reports::SrgExpBldText; break;
      case 'V': id = reports::SrgExpBldValue; break;
      default: break;
    }
    const QString caption = id < 0 ? QString() : reports::RgFmtLoadStr(id, {p + 1});
    formkit::MakeLabel(paramHost_, QStringLiteral("ParamLabel%1").arg(p + 1), caption, 10, p * 40);
    auto* edit = new Edit(paramHost_, QStringLiteral("ParamEdit%1").arg(p + 1));
    edit->setGeometry(10, p * 40 + 15, width - 60, 21);
    // The position in paramEdits_, the button's Tag and the argument's place in the result are all
    // p. Captions and object names count from 1 instead.
    paramEdits_.push_back(edit);
    Button* button = formkit::MakeButton(paramHost_, QStringLiteral("ParamButton%1").arg(p + 1), QStringLiteral("..."),
                                         width - 40, p * 40 + 15, 20, 20);
    button->setProperty("Tag", p);
    button->OnClick = [this, button](QObject*) { GetParamExprClick(button); };
  }
  // The height must be set here, as the scroll area does not resize its widget by default. Three
  // arguments take 3 * 40 = 120 pixels and fit the 140 of the area; four take 160 and scroll. The
  // 20 pixels left at the right make room for the vertical bar.
  paramHost_->resize(width - 20, std::max<int>(int(letters.size()) * 40, 1));
  FuncParamSB->setWidget(paramHost_);
  FuncParamSB->verticalScrollBar()->setSingleStep(40);

  const QPointer<TRgExpressionBuilder> self(this);
  ArgumentPageResult = 0;
  WaitForResult(this, [&] { return !self || ArgumentPageResult != 0; });
  if (!self) return false;
  const bool confirmed = ArgumentPageResult == 1;
  if (confirmed) {
    QStringList texts;
    // Empty edits are kept, so the places of the other arguments do not shift: "a", "" and "b"
    // give "a,,b".
    for (Edit* edit : paramEdits_) texts << edit->Text();
    text = texts.join(QLatin1Char(','));
  }
  // The edits belong to the host widget, so their pointers are dropped before it is deleted.
  // takeWidget() hands ownership back to the caller, which is why the host is deleted here, along
  // with its labels, edits and buttons.
  paramEdits_.clear();
  delete FuncParamSB->takeWidget();
  paramHost_ = nullptr;
  FuncParamsPage->setEnabled(false);
  return confirmed;
}

// Opens a nested builder over this one to edit a single argument, starting from the text already
// in its edit.
void TRgExpressionBuilder::GetParamExprClick(Button* button) {
  const int tag = button->property("Tag").toInt();
  if (tag < 0 || tag >= int(paramEdits_.size())) return;
  Edit* edit = paramEdits_[std::size_t(tag)];
  QString value = edit->Text();
  const QString heading = reports::RgFmtLoadStr(reports::SrgExpBldEnterParam, {tag + 1, FuncName->Caption()});
  const QPointer<Edit> guard(edit);
  // A cancelled nested builder clears value, so the edit is written only on confirmation and
  // otherwise keeps its old text. The guard covers the edit being destroyed while the nested
  // builder was waiting.
  if (GetExpression(heading, value, FieldSourceForm, ReportEnvironment, this) && guard) guard->SetText(value);
  if (!guard) return;
  BringToFront(FuncParamsPage);
  guard->setFocus();
  guard->selectAll();
}

void TRgExpressionBuilder::InsertFromPage(bool (TRgExpressionBuilder::*page)(QString&), bool focusExpr) {
  // The sub-page runs inside this click handler while events go on being processed. Disabling the
  // main page prevents a second insert, or an OK click, from starting underneath it.
  MainPage->setEnabled(false);
  QString text;
  const QPointer<TRgExpressionBuilder> self(this);
  const bool confirmed = (this->*page)(text);
  if (!self) return;
  MainPage->setEnabled(true);
  if (confirmed) InsertText(text);
  BringToFront(MainPage);
  // InsertText focuses the edit only after a confirmed page; this also covers a cancelled one. The
  // variable button passes false and leaves the focus alone when cancelled.
  if (focusExpr) Expr->setFocus();
}

void TRgExpressionBuilder::InsertDataFieldBtnClick() { InsertFromPage(&TRgExpressionBuilder::GetDatafield, true); }

void TRgExpressionBuilder::InsertFunctionBtnClick() { InsertFromPage(&TRgExpressionBuilder::GetFunc, true); }

void TRgExpressionBuilder::InsertVariableBtnClick() { InsertFromPage(&TRgExpressionBuilder::GetVariable, false); }

// Rebuilds the function list together with funcEntries_. Both must be filled in step, since list
// rows are used as indexes into funcEntries_.
void TRgExpressionBuilder::GetFunctionsCat(int category) {
  category_ = category;
  AvailableFunc->clear();
  funcEntries_.clear();
  const reports::TRgFunctionLibrary& library = reports::RgFunctionLibrary();
  for (int i = 0; i < library.Count(); ++i) {
    const reports::TRgLibraryEntry* entry = library.GetEntry(i);
    if (!entry) continue;
    if (category != 0) {
      // An entry whose category is no digit belongs to no category.
      bool ok = false;
      const int own = entry->ArgumentCodes.left(1).toInt(&ok);
      if (!ok || own != category) continue;
    }
    AvailableFunc->addItem(entry->Name);
    funcEntries_.push_back(i);
  }
  // Brings the name and description labels in line with the new list; for an empty category it
  // clears them.
  SelectFunc(0);
}

void TRgExpressionBuilder::SelectFunc(int index) {
  if (index < 0 || index >= AvailableFunc->count()) {
    FuncName->SetCaption(QString());
    FuncDescription->SetCaption(QString());
    return;
  }
  const reports::TRgLibraryEntry* entry = reports::RgFunctionLibrary().GetEntry(funcEntries_[std::size_t(index)]);
  const QString description = entry ? entry->Description : QString();
  // The library description holds two parts separated by a bar. "Heading|Text" has the bar at 7,
  // so left(7) gives "Heading" and mid(8) gives "Text". Without a bar the whole text is the
  // heading and the second label is empty.
  const qsizetype bar = description.indexOf(QLatin1Char('|'));
  FuncName->SetCaption(bar < 0 ? description : description.left(bar));
  FuncDescription->SetCaption(bar < 0 ? QString() : description.mid(bar + 1));
}

void TRgExpressionBuilder::CategoriesClick() {
  // The list takes its first item as current when it first gets the focus:
  // only a change of category fills the functions anew.
  const int category = std::max(0, Categories->ItemIndex());
  if (category != category_) GetFunctionsCat(category);
}

void TRgExpressionBuilder::AvailableFuncClick() { SelectFunc(AvailableFunc->ItemIndex()); }

// Rows of the dataset list are indexes into datasets_, so the two are refreshed together. The
// field list is then refreshed as well, which empties it when no dataset is offered.
void TRgExpressionBuilder::PickDataSets() {
  datasets_ = AllDataSets(FieldSourceForm, true);
  QStringList names;
  for (const auto& ref : datasets_) names << ref.Name;
  AvailableDatasets->SetItems(names);
  if (!names.isEmpty()) AvailableDatasets->SetItemIndex(0);
  AvailableDatasetsClick();
}

void TRgExpressionBuilder::AvailableDatasetsClick() {
  AvailableFields->clear();
  const int index = AvailableDatasets->ItemIndex();
  // The fields were cleared above, so an entry without a dataset object shows an empty list rather
  // than the previous dataset's fields.
  if (index < 0 || index >= int(datasets_.size()) || !datasets_[std::size_t(index)].DataSet) return;
  Dataset* dataset = datasets_[std::size_t(index)].DataSet;
  QStringList fields;
  for (int i = 0; i < dataset->FieldCount(); ++i) fields << QString::fromStdString(dataset->Field(i).name);
  AvailableFields->SetItems(fields);
}

// Lists the report's variables first, then the global ones. A name present in both appears twice,
// and both rows show the report's value, because AvailableVariablesClick looks names up in the
// report's environment first.
void TRgExpressionBuilder::PickVariables() {
  QStringList names;
  if (ReportEnvironment)
    for (int i = 0; i < ReportEnvironment->Count(); ++i) names << ReportEnvironment->Name(i);
  reports::TRgEvEnvironment& global = reports::RgGlobalEnvironment();
  for (int i = 0; i < global.Count(); ++i) names << global.Name(i);
  AvailableVariables->SetItems(names);
  if (!names.isEmpty()) AvailableVariables->SetItemIndex(0);
  AvailableVariablesClick();
}

void TRgExpressionBuilder::AvailableVariablesClick() {
  const int index = AvailableVariables->ItemIndex();
  if (index < 0) return;
  const QString name = AvailableVariables->item(index)->text();
  reports::TRgEvEnvironment* environment = ReportEnvironment;
  // The report's variable hides a global one of the same name; the global environment is used only
  // when the report has none or does not know the name.
  if (!environment || environment->IndexOf(name) < 0) environment = &reports::RgGlobalEnvironment();
  const reports::TRgEvEmbeddedFunction* function = environment->Function(environment->IndexOf(name));
  VariableValue->SetCaption(function ? function->Expression() : QString());
}

void TRgExpressionBuilder::ModifyVariablesClick() {
  EditEnvironment(ReportEnvironment, true, this);
  // The names are read again after editing, which also moves the selection back to the first
  // variable.
  PickVariables();
}

// Evaluates the expression once and shows its value or the error. The environments are prepared
// before the evaluation and unprepared in reverse order after it.
void TRgExpressionBuilder::ValidateBtnClick() {
  reports::TRgEvEnvironment& global = reports::RgGlobalEnvironment();
  global.Prepare();
  if (ReportEnvironment) ReportEnvironment->Prepare();
  // The evaluator receives a pointer to this copy, so datasets_, on which the list rows depend, is
  // not handed out. The copy is declared outside the block below and so outlives the evaluator.
  reports::TRgDataSetList datasets = datasets_;
  QString text;
  reports::TRgEvResult result;
  {
    // The inner block ends the evaluator's life before the environments it works with are
    // unprepared.
    reports::TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets);
    evaluator.Environment = ReportEnvironment;
    try {
      // Line breaks are removed just as GetExpression does on confirmation, so the text checked
      // here is the text the caller will get.
      result = evaluator.Calculate(RemoveLineBreaks(Expr->Text()));
    } catch (const reports::RgEvaluatorException& e) {
      // An evaluator exception is turned into an error result, so the code below still reaches the
      // Unprepare calls and shows the message.
      result = reports::TRgEvResult::Error(e.Message());
    }
  }
  switch (result.Kind) {
    case reports::resInt: text = QString::number(result.IntValue); break;
    case reports::resDouble: text = FloatToGeneralText(result.FloatValue); break;
    case reports::resString: text = result.StrValue; break;
    case reports::resBool: text = result.BoolValue ? QStringLiteral("True") : QStringLiteral("False"); break;
    case reports::resError: break;
  }
  if (ReportEnvironment) ReportEnvironment->Unprepare();
  global.Unprepare();
  if (!text.isEmpty())
    ShowInformation(RgLoadStr(reports::SrgExpBldNoError) + text);
  else
    ShowInformation(RgLoadStr(reports::SrgExpBldError) + result.StrValue);
}

// ---------------------------------------------------------------- entry

bool GetExpression(const QString& heading, QString& expression, reports::TCustomReport* report,
                   reports::TRgEvEnvironment* environment, QWidget* parent) {
  auto* builder = new TRgExpressionBuilder(nullptr);
  // The guard tells whether the builder survived its run: an embedded one is destroyed together
  // with its parent.
  const QPointer<TRgExpressionBuilder> guard(builder);
  builder->FieldSourceForm = report;
  builder->ReportEnvironment = environment;
  if (parent) {
    // The Qt::Widget flag makes the builder an ordinary child lying over its parent from the top
    // left corner, not a window of its own. setParent() also leaves a widget hidden, so it has to
    // be shown explicitly below.
    builder->setParent(parent, Qt::Widget);
    builder->SetPosition(Form::Position::Designed);
    builder->move(0, 0);
  }
  // Both calls read FieldSourceForm and ReportEnvironment, so those must be set first.
  builder->PickDataSets();
  builder->PickVariables();
  if (!heading.isEmpty()) builder->Heading->SetCaption(heading);
  builder->Expr->SetText(expression);
  // With everything selected, the first text typed or inserted replaces the old expression unless
  // the user moves the caret first.
  builder->Expr->SelectAll();
  // 0 means undecided. Setting it before the run lets the code below tell whether a handler has
  // already answered.
  builder->MainResult = 0;
  builder->BringToFront(builder->MainPage);
  builder->EscapePressed = false;

  if (parent) {
    // When the form seam supplies an answer, the builder is neither shown nor waited for; only
    // kModalOk counts as confirmed.
    if (const std::optional<int> answer = dialogseam::InterceptForm(*builder)) {
      builder->MainResult = *answer == kModalOk ? 1 : 2;
    } else {
      builder->show();
      builder->raise();
      builder->Expr->setFocus();
      // Ends on OK, Cancel or Escape, and through WaitForResult also when the builder is hidden or
      // destroyed. The guard is tested first because the other two conditions read members.
      WaitForResult(builder, [&] { return !guard || guard->MainResult != 0 || guard->EscapePressed; });
    }
  } else {
    const int result = builder->ShowModal();
    // An answer given by a handler takes precedence; the modal result decides only if MainResult
    // is still 0.
    if (guard && guard->MainResult == 0) guard->MainResult = result == kModalOk ? 1 : 2;
  }
  // A builder destroyed during its run counts as cancelled, and its edit can no longer be read.
  if (!guard) {
    expression.clear();
    return false;
  }
  const bool confirmed = builder->MainResult == 1;
  if (confirmed)
    expression = RemoveLineBreaks(builder->Expr->Text());
  else
    expression.clear();
  // Nothing of the builder is on the stack any more: its handlers ran inside
  // the wait, which has returned.
  delete builder;
  return confirmed;
}

}  // namespace vandrel::reportviewers
