#pragma once

// TRgExpressionBuilder: the dialog in which a report expression is typed or
// assembled from database fields, functions with their arguments, variables
// and operators, and checked by evaluating it once. GetExpression runs it,
// modally or embedded in a parent widget (a nested builder for one argument
// of a function lives inside the builder that asked for it).
//
// The sub-pages wait for their result code (0 waiting, 1 OK, 2 cancelled)
// with the program's one event-processing wait; a wait also ends when the
// builder's window is closed or hidden, so no wait outlives its window.

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "reports/RgExprEnv.h"

namespace vandrel::reports {
class TCustomReport;
}

namespace vandrel::reportviewers {

// The expression edit: several lines, wrapping at words.
class TWordWrapEdit : public QPlainTextEdit {
 public:
  TWordWrapEdit(QWidget* parent, const QString& name);
  QString Text() const { return toPlainText(); }
  void SetText(const QString& text) { setPlainText(text); }
  void SelectAll() { selectAll(); }
  // Replaces the selection; the caret after the text, nothing selected.
  void InsertText(const QString& text);
};

// The text without its line breaks: a carriage return goes with the
// character after it (a CR LF pair vanishes), and a lone line feed goes too;
// the lines are joined without a blank.
QString RemoveLineBreaks(const QString& text);

// Processes events until done() holds or the window is gone or hidden;
// true when done() held.
bool WaitForResult(QWidget* window, const std::function<bool()>& done);

class TRgExpressionBuilder : public Form {
 public:
  explicit TRgExpressionBuilder(QWidget* owner = nullptr);
  ~TRgExpressionBuilder() override;

  // The report whose registered datasets are offered (with the data
  // modules' tables); not owned.
  reports::TCustomReport* FieldSourceForm = nullptr;
  // The report's environment or none; not owned.
  reports::TRgEvEnvironment* ReportEnvironment = nullptr;

  int MainResult = 0;
  int FieldPageResult = 0;
  int FunctionPageResult = 0;
  int ArgumentPageResult = 0;
  int VariablePageResult = 0;
  // Escape on the main page: ends an embedded builder as cancelled.
  bool EscapePressed = false;

  // Handlers.
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void FormKeyDown(QKeyEvent& event);
  void InsertDataFieldBtnClick();
  void InsertFunctionBtnClick();
  void InsertVariableBtnClick();
  void AddSomeClick(Button* button);
  void ClearClick();
  void ValidateBtnClick();
  void OKClick();
  void CancelClick();
  void CategoriesClick();
  void AvailableFuncClick();
  void AvailableDatasetsClick();
  void AvailableVariablesClick();
  void ModifyVariablesClick();
  void DataFieldOKBtnClick() { FieldPageResult = 1; }
  void DataFieldCancelBtnClick() { FieldPageResult = 2; }
  void FunctionOKBtnClick() { FunctionPageResult = 1; }
  void FunctionCancelBtnClick() { FunctionPageResult = 2; }
  void FuncParamOkBtnClick() { ArgumentPageResult = 1; }
  void FuncArgCancelBtnClick() { ArgumentPageResult = 2; }
  void VariableOKBtnClick() { VariablePageResult = 1; }
  void VariableCancelBtnClick() { VariablePageResult = 2; }

  // The sub-pages: each true when confirmed, with its text.
  bool GetDatafield(QString& text);
  bool GetFunc(QString& text);
  bool GetParams(const QString& letters, QString& text);
  void GetParamExprClick(Button* button);
  bool GetVariable(QString& text);
  void GetFunctionsCat(int category);
  void SelectFunc(int index);
  void InsertText(const QString& text);
  void PickDataSets();
  void PickVariables();

  // Brings a page to the front (the others hidden).
  void BringToFront(QWidget* page);
  // The page in front.
  QWidget* FrontPage() const { return front_; }
  // The edits of the argument page, in order.
  const std::vector<Edit*>& ParamEdits() const { return paramEdits_; }
  const reports::TRgDataSetList& OfferedDataSets() const { return datasets_; }

  Panel* TopPanel;
  QFrame* Shape1;
  Image* TopImage;
  Label* Label8;

  Panel* MainPage;
  Label* Heading;
  TWordWrapEdit* Expr;
  QGroupBox* GroupBox1;
  Button* InsertDataFieldBtn;
  Button* InsertFunctionBtn;
  Button* InsertVariableBtn;
  Button* AddPlus;
  Button* AddMinus;
  Button* AddMul;
  Button* AddDiv;
  Button* AddEqual;
  Button* AddSmaller;
  Button* AddLarger;
  Button* AddNotEqual;
  Button* AddLessEqual;
  Button* AddGreaterEqual;
  Button* AddNot;
  Button* AddAnd;
  Button* AddOr;
  Button* Clear;
  Button* ValidateBtn;
  Button* OK;
  Button* Cancel;

  Panel* DataFieldPage;
  QGroupBox* DataFieldGroup;
  Label* DatasetLabel;
  ListBox* AvailableDatasets;
  Label* FieldsLabel;
  ListBox* AvailableFields;
  Button* DataFieldOKBtn;
  Button* DataFieldCancelBtn;

  Panel* FunctionPage;
  QGroupBox* FunctionGroup;
  ListBox* Categories;
  Label* FunctionsLabel;
  ListBox* AvailableFunc;
  Label* FuncName;
  Label* FuncDescription;
  Button* FunctionOKBtn;
  Button* FunctionCancelBtn;

  Panel* FuncParamsPage;
  QGroupBox* ParamsGroup;
  Label* CopyFuncName;
  Label* CopyFuncDescription;
  QScrollArea* FuncParamSB;
  Button* FuncParamOkBtn;
  Button* FuncArgCancelBtn;

  Panel* VariablePage;
  QGroupBox* VariableGroup;
  ListBox* AvailableVariables;
  Label* Label1;
  Label* VariableValue;
  Button* ModifyVariables;
  Button* VariableOKBtn;
  Button* VariableCancelBtn;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The window is built part by part: the head, each page, then the handlers.
  void BuildTopPanel();
  void BuildMainPage();
  void BuildFieldPage();
  void BuildFunctionPage();
  void BuildArgumentPage();
  void BuildVariablePage();
  void WireHandlers();
  // Every function listed, the main page in front.
  void ShowEveryFunction();

  // Runs a sub-page: enabled and in front, its code 0, waiting until the
  // code is set (or, with stopOnEscape, Escape was pressed); disabled after.
  // The code it ended with.
  int RunPage(Panel* page, int& code);
  // An insert button's run: the main page disabled while the sub-page runs,
  // its confirmed text inserted, the main page in front again.
  void InsertFromPage(bool (TRgExpressionBuilder::*page)(QString&), bool focusExpr);
  Panel* MakePage(const QString& name);

  QWidget* front_ = nullptr;
  bool activated_ = false;
  int category_ = 0;
  reports::TRgDataSetList datasets_;
  std::vector<int> funcEntries_;
  std::vector<Edit*> paramEdits_;
  QWidget* paramHost_ = nullptr;
};

// Edits an expression: true when confirmed, the expression then holds the
// result without line breaks; false when cancelled, the expression then
// empty. report: whose datasets are offered; environment: the report's
// variables (none: the global ones only); parent: none for a modal builder,
// else the widget the builder is embedded in (it waits in its own loop).
// The builder passes the form seam either way.
bool GetExpression(const QString& heading, QString& expression, reports::TCustomReport* report,
                   reports::TRgEvEnvironment* environment, QWidget* parent);

}  // namespace vandrel::reportviewers
