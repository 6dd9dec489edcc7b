/*
 * Shows a table of named expressions, with a heading in row 0 and entry i of the environment in
 * row i + 1, and writes edits straight into that environment. WorkEnvironment picks the local or
 * the global set from the radio buttons, and the handlers go through it. Typed cells arrive by the
 * table's itemChanged signal and builder results by a direct call, but both end in
 * UDFGridSetEditText, which checks and then stores or restores. New entries are typed in a second
 * panel that GetNew waits on. The populating_ flag keeps the program's own cell writes from being
 * taken for user edits.
 */
#include "reportviewers/RgEnvEd.h"

#include <QHeaderView>
#include <QPointer>
#include <QSet>

#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "reports/Rg5const.h"
#include "reportviewers/RgExpBld.h"

namespace vandrel::reportviewers {

using reports::RgLoadStr;
using reports::TRgEvEnvironment;

namespace {

void RefuseEntry(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK, kModalOk, QString());
}

// The names an expression mentions outside its quoted texts.
QStringList NamesIn(const QString& expression) {
  // Splits on every character that is not a letter, digit, underscore or dot. For Price*Qty+'a b'
  // the list is Price, Qty. A number such as 2.5 comes out as an entry too.
  QStringList names;
  QString current;
  QChar quote;
  for (const QChar c : expression) {
    // Inside a quoted text only the same quote character ends it, so a double quote within single
    // quotes is skipped like other text. A text that is never closed swallows the rest of the
    // expression.
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      if (!current.isEmpty()) names << current;
      current.clear();
      continue;
    }
    if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')) {
      current += c;
      continue;
    }
    if (!current.isEmpty()) names << current;
    current.clear();
  }
  // The last name has no separator after it to push it, so it is added here.
  if (!current.isEmpty()) names << current;
  return names;
}

// Gives an empty text when the environment returns no function for the entry, so the search below
// simply finds no further names there.
QString ExpressionOf(TRgEvEnvironment& environment, const QString& name) {
  const int index = environment.IndexOf(name);
  const reports::TRgEvEmbeddedFunction* function = environment.Function(index);
  return function ? function->Expression() : QString();
}

}  // namespace

bool ExpressionRefersTo(const QString& expression, const QString& name, TRgEvEnvironment* local) {
  const QString target = name.toUpper();
  QStringList pending = NamesIn(expression);
  // Each name is expanded once. Without this set, variables that already refer to each other would
  // keep the loop running forever.
  QSet<QString> seen;
  while (!pending.isEmpty()) {
    // Both sides are compared in upper case, so the check ignores case. With A = B+1 and B = C*2,
    // testing the expression "A" for the name C takes A, then B, then meets C and gives true.
    const QString next = pending.takeLast().toUpper();
    if (next == target) return true;
    if (seen.contains(next)) continue;
    seen.insert(next);
    // A local variable hides a global one of the same name: once the name is found locally, the
    // global expression is not followed.
    if (local && local->IndexOf(next) >= 0)
      pending << NamesIn(ExpressionOf(*local, next));
    else if (reports::RgGlobalEnvironment().IndexOf(next) >= 0)
      pending << NamesIn(ExpressionOf(reports::RgGlobalEnvironment(), next));
  }
  return false;
}

TRgEnvironmentEditor::TRgEnvironmentEditor(QWidget* owner) : Form(owner, QStringLiteral("RgEnvironmentEditor")) {
  SetCaption(QStringLiteral("User Defined Functions Edtor"));
  SetPosition(Position::ScreenCenter);
  setFixedSize(440, 400);

  AvailableGB = new QGroupBox(QStringLiteral("Available User Defined Functions"), this);
  AvailableGB->setObjectName(QStringLiteral("AvailableGB"));
  AvailableGB->setGeometry(10, 10, 420, 340);
  UDFGrid = new QTableWidget(AvailableGB);
  UDFGrid->setObjectName(QStringLiteral("UDFGrid"));
  UDFGrid->setGeometry(10, 22, 400, 270);
  UDFGrid->setColumnCount(2);
  UDFGrid->horizontalHeader()->hide();
  UDFGrid->verticalHeader()->hide();
  UDFGrid->setColumnWidth(0, 120);
  UDFGrid->horizontalHeader()->setStretchLastSection(true);
  UDFGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  LocalCB = new RadioButton(AvailableGB, QStringLiteral("LocalCB"));
  LocalCB->SetCaption(QStringLiteral("&Local defines"));
  LocalCB->setGeometry(10, 304, 150, 20);
  GlobalCB = new RadioButton(AvailableGB, QStringLiteral("GlobalCB"));
  GlobalCB->SetCaption(QStringLiteral("&Global defines"));
  GlobalCB->setGeometry(170, 304, 150, 20);
  LocalCB->SetChecked(true);

  AddBtn = formkit::MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"), 10, 362, 80);
  EditBtn = formkit::MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit"), 98, 362, 80);
  DeleteBtn = formkit::MakeButton(this, QStringLiteral("DeleteBtn"), QStringLiteral("&Delete"), 186, 362, 80);
  VariableOKBtn = formkit::MakeButton(this, QStringLiteral("VariableOKBtn"), QStringLiteral("Close"), 350, 362, 80);
  VariableOKBtn->SetDefault(true);
  VariableOKBtn->SetModalResult(kModalOk);

  // This panel covers the same rectangle as AvailableGB and starts hidden; GetNew swaps the two
  // while an entry is being typed.
  NewEntryGB = new QGroupBox(QStringLiteral("New entry"), this);
  NewEntryGB->setObjectName(QStringLiteral("NewEntryGB"));
  NewEntryGB->setGeometry(10, 10, 420, 340);
  Label1 = formkit::MakeLabel(NewEntryGB, QStringLiteral("Label1"), QStringLiteral("Name :"), 10, 30);
  Name = new Edit(NewEntryGB, QStringLiteral("Name"));
  Name->setGeometry(100, 26, 200, 21);
  Label2 = formkit::MakeLabel(NewEntryGB, QStringLiteral("Label2"), QStringLiteral("Expression :"), 10, 62);
  Expression = new Edit(NewEntryGB, QStringLiteral("Expression"));
  Expression->setGeometry(100, 58, 280, 21);
  SpeedButton1 =
      formkit::MakeButton(NewEntryGB, QStringLiteral("SpeedButton1"), QStringLiteral("..."), 386, 58, 24, 21);
  NewOKBtn = formkit::MakeButton(NewEntryGB, QStringLiteral("NewOKBtn"), QStringLiteral("&OK"), 240, 300, 80);
  NewCancelBtn =
      formkit::MakeButton(NewEntryGB, QStringLiteral("NewCancelBtn"), QStringLiteral("&Cancel"), 330, 300, 80);
  NewEntryGB->hide();

  AddBtn->OnClick = [this](QObject*) { AddBtnClick(); };
  EditBtn->OnClick = [this](QObject*) { EditBtnClick(); };
  LocalCB->OnClick = [this](QObject*) { LocalCBClick(); };
  GlobalCB->OnClick = [this](QObject*) { LocalCBClick(); };
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  NewOKBtn->OnClick = [this](QObject*) { NewOKBtnClick(); };
  NewCancelBtn->OnClick = [this](QObject*) { NewCancelBtnClick(); };
  VariableOKBtn->OnClick = [this](QObject*) { VariableOKBtnClick(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  // The signal also fires when the program fills or restores cells. Without the flag each such
  // write would come back as an edit and be checked and stored again.
  QObject::connect(UDFGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!populating_) UDFGridSetEditText(item->column(), item->row(), item->text());
  });
  QObject::connect(UDFGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // A double click on an entry opens the builder instead of the cell editor.
    if (row >= 1) EditBtnClick();
  });
  // DoubleClicked is left out of the triggers, since a double click already goes to EditBtnClick
  // and would otherwise open the cell editor as well.
  UDFGrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);

  // FormCreate: the heading row, no environment yet.
  PopulateGrid();
}

// Null when the local set is chosen but none was given, as during construction; callers must check
// before use.
TRgEvEnvironment* TRgEnvironmentEditor::WorkEnvironment() const {
  return LocalCB->Checked() ? EditedEnvironment : &reports::RgGlobalEnvironment();
}

void TRgEnvironmentEditor::SetCell(int row, int column, const QString& text) {
  // The former value is put back instead of false because PopulateGrid calls this with the flag
  // already set, and clearing it would let the rest of the filling through as edits.
  const bool was = populating_;
  populating_ = true;
  QTableWidgetItem* item = UDFGrid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem(text);
    UDFGrid->setItem(row, column, item);
  } else {
    item->setText(text);
  }
  // The heading row is an ordinary table row, so it has to be closed to editing. The change of
  // flags raises itemChanged too, which is why it comes before the flag is restored.
  if (row == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  populating_ = was;
}

void TRgEnvironmentEditor::PopulateGrid() {
  const bool was = populating_;
  populating_ = true;
  TRgEvEnvironment* environment = WorkEnvironment();
  // One row more than there are entries, for the heading; without an environment only the heading
  // remains.
  UDFGrid->setRowCount(environment ? environment->Count() + 1 : 1);
  SetCell(0, 0, RgLoadStr(reports::SrgName));
  SetCell(0, 1, RgLoadStr(reports::SrgExpression));
  if (environment) {
    for (int i = 0; i < environment->Count(); ++i) {
      SetCell(i + 1, 0, environment->Name(i));
      const reports::TRgEvEmbeddedFunction* function = environment->Function(i);
      SetCell(i + 1, 1, function ? function->Expression() : QString());
    }
  }
  populating_ = was;
}

void TRgEnvironmentEditor::UDFGridSetEditText(int column, int row, const QString& value) {
  TRgEvEnvironment* environment = WorkEnvironment();
  const int index = row - 1;
  // Drops edits of the heading (index -1) and of rows past the last entry.
  if (!environment || index < 0 || index >= environment->Count()) return;
  const reports::TRgEvEmbeddedFunction* function = environment->Function(index);
  const QString expression = function ? function->Expression() : QString();
  if (column == 0) {
    // Names are stored trimmed and in upper case, so " total " becomes TOTAL; the cell is
    // rewritten below to show the stored form.
    const QString name = value.trimmed().toUpper();
    QString refusal;
    if (name.isEmpty())
      refusal = QStringLiteral("A variable needs a name");
    else if (environment->IndexOf(name) >= 0 && environment->IndexOf(name) != index)
      refusal = QStringLiteral("The name %1 is already used").arg(name);
    else if (ExpressionRefersTo(expression, name, EditedEnvironment))
      refusal = RgLoadStr(reports::SrgExpRecursive);
    // The old name goes back into the cell before the message appears, so the grid agrees with the
    // environment while the message is open.
    if (!refusal.isEmpty()) {
      SetCell(row, 0, environment->Name(index));
      RefuseEntry(refusal);
      return;
    }
    environment->RenameFunction(index, name);
    SetCell(row, 0, name);
  } else if (column == 1) {
    if (environment->Prepared()) {
      // A prepared environment is being evaluated: its entries stay as they are.
      SetCell(row, 1, expression);
      return;
    }
    if (ExpressionRefersTo(value, environment->Name(index), EditedEnvironment)) {
      SetCell(row, 1, expression);
      RefuseEntry(RgLoadStr(reports::SrgExpRecursive));
      return;
    }
    environment->SetFunctionExpression(index, value);
  }
}

void TRgEnvironmentEditor::EditBtnClick() {
  TRgEvEnvironment* environment = WorkEnvironment();
  const int row = UDFGrid->currentRow();
  if (!environment || row < 1 || row > environment->Count()) return;
  const reports::TRgEvEmbeddedFunction* function = environment->Function(row - 1);
  QString expression = function ? function->Expression() : QString();
  // The editor may be destroyed while the builder is open. The guard is tested before any member
  // is touched again.
  const QPointer<TRgEnvironmentEditor> self(this);
  // The builder lies over the grid; the editor's own buttons wait with it.
  for (QWidget* button : {AddBtn, EditBtn, DeleteBtn, VariableOKBtn}) button->hide();
  const bool confirmed = GetExpression(environment->Name(row - 1), expression, nullptr, EditedEnvironment, this);
  if (!self) return;
  for (QWidget* button : {AddBtn, EditBtn, DeleteBtn, VariableOKBtn}) button->show();
  if (!confirmed) return;
  // SetCell raises no edit, so the new text must be handed to UDFGridSetEditText explicitly. If
  // that refuses it, the cell gets the old expression back.
  SetCell(row, 1, expression);
  UDFGridSetEditText(1, row, expression);
}

bool TRgEnvironmentEditor::GetNew(QString& name, QString& expression) {
  for (QWidget* button : {AddBtn, EditBtn, DeleteBtn, VariableOKBtn}) button->hide();
  AvailableGB->hide();
  NewEntryGB->show();
  NewEntryGB->raise();
  // 0 means still waiting, 1 confirmed, 2 cancelled. A result left from an earlier entry would end
  // the wait at once.
  NewEntryResult = 0;
  const QPointer<TRgEnvironmentEditor> self(this);
  // The guard is tested first because NewEntryResult belongs to the form and must not be read once
  // the form is gone.
  WaitForResult(this, [&] { return !self || NewEntryResult != 0; });
  if (!self) return false;
  const bool confirmed = NewEntryResult == 1;
  if (confirmed) {
    name = Name->Text();
    expression = Expression->Text();
  }
  for (QWidget* button : {AddBtn, EditBtn, DeleteBtn, VariableOKBtn}) button->show();
  NewEntryGB->hide();
  AvailableGB->show();
  AvailableGB->raise();
  return confirmed;
}

void TRgEnvironmentEditor::AddBtnClick() {
  QString name, expression;
  const QPointer<TRgEnvironmentEditor> self(this);
  // GetNew also gives false when the form was destroyed during the wait, so nothing after this
  // line runs on a dead object.
  if (!GetNew(name, expression) || !self) return;
  TRgEvEnvironment* environment = WorkEnvironment();
  if (!environment) return;
  name = name.trimmed();
  if (name.isEmpty()) {
    RefuseEntry(QStringLiteral("A variable needs a name"));
  } else if (environment->IndexOf(name) >= 0) {
    RefuseEntry(QStringLiteral("The name %1 is already used").arg(name.toUpper()));
  } else if (ExpressionRefersTo(expression, name, EditedEnvironment)) {
    RefuseEntry(RgLoadStr(reports::SrgExpRecursive));
  } else {
    environment->AddFunction(name, expression);
  }
  PopulateGrid();
}

// Serves both radio buttons, as the grid is always rebuilt from whichever set WorkEnvironment
// gives.
void TRgEnvironmentEditor::LocalCBClick() { PopulateGrid(); }

void TRgEnvironmentEditor::SpeedButton1Click() {
  QString expression = Expression->Text();
  const QPointer<TRgEnvironmentEditor> self(this);
  // The order matters: the guard is tested after the builder returns and before the Expression
  // field is written.
  if (GetExpression(Name->Text(), expression, nullptr, EditedEnvironment, this) && self)
    Expression->SetText(expression);
}

void TRgEnvironmentEditor::VariableOKBtnClick() { Closed = true; }

void TRgEnvironmentEditor::FormCloseQuery(bool& canClose) {
  Closed = true;
  // Closing the window during a new entry counts as cancelling it, which lets the wait in GetNew
  // end. A result already chosen is kept.
  NewEntryResult = NewEntryResult == 0 ? 2 : NewEntryResult;
  canClose = true;
}

void EditEnvironment(TRgEvEnvironment* environment, bool allowGlobal, QWidget* /*parent*/) {
  TRgEnvironmentEditor editor;
  if (!allowGlobal) editor.GlobalCB->setEnabled(false);
  if (environment) {
    editor.EditedEnvironment = environment;
  } else {
    editor.LocalCB->setEnabled(false);
    editor.GlobalCB->SetChecked(true);
  }
  // The constructor filled the grid before EditedEnvironment was set, so it is filled again here
  // with the entries.
  editor.PopulateGrid();
  editor.Closed = false;
  editor.ShowModal();
  // The modal loop has ended, however it ended: the editor is done.
  editor.Closed = true;
}

}  // namespace vandrel::reportviewers
