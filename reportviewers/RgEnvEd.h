#pragma once

// TRgEnvironmentEditor: lists, adds and edits the variables (named user
// expressions) of a report's environment or of the global one. Every change
// is effective at once; a name that is empty or already used and an
// expression that would refer to its own variable are refused with a
// message, the entry left as it was.

#include <QGroupBox>
#include <QTableWidget>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "reports/RgExprEnv.h"

namespace vandrel::reportviewers {

// True when the expression names the variable, directly or through the
// variables it names (looked up in local first, then in the global
// environment). Names inside quoted texts do not count.
bool ExpressionRefersTo(const QString& expression, const QString& name, reports::TRgEvEnvironment* local);

class TRgEnvironmentEditor : public Form {
 public:
  explicit TRgEnvironmentEditor(QWidget* owner = nullptr);

  // The local environment or none; not owned.
  reports::TRgEvEnvironment* EditedEnvironment = nullptr;
  bool Closed = false;
  int NewEntryResult = 0;

  reports::TRgEvEnvironment* WorkEnvironment() const;
  void PopulateGrid();
  // The new entry's name and expression when confirmed.
  bool GetNew(QString& name, QString& expression);

  // Handlers.
  void AddBtnClick();
  void EditBtnClick();
  void LocalCBClick();
  void SpeedButton1Click();
  void NewOKBtnClick() { NewEntryResult = 1; }
  void NewCancelBtnClick() { NewEntryResult = 2; }
  void VariableOKBtnClick();
  void FormCloseQuery(bool& canClose);
  // A cell of an entry row (from 1) was edited to value.
  void UDFGridSetEditText(int column, int row, const QString& value);

  QGroupBox* AvailableGB;
  QTableWidget* UDFGrid;
  RadioButton* LocalCB;
  RadioButton* GlobalCB;
  Button* AddBtn;
  Button* EditBtn;
  Button* DeleteBtn;
  Button* VariableOKBtn;
  QGroupBox* NewEntryGB;
  Label* Label1;
  Edit* Name;
  Label* Label2;
  Edit* Expression;
  Button* SpeedButton1;
  Button* NewOKBtn;
  Button* NewCancelBtn;

 private:
  void SetCell(int row, int column, const QString& text);
  bool populating_ = false;
};

// Edits the variables of environment (none: the global ones only); with
// allowGlobal false the global ones cannot be chosen. parent is not used.
void EditEnvironment(reports::TRgEvEnvironment* environment, bool allowGlobal, QWidget* parent);

}  // namespace vandrel::reportviewers
