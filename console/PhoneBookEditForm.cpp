#include "console/PhoneBookEditForm.h"

#include <functional>
#include <utility>

#include "console/TelephoneRules.h"
#include "controls/ScDBEdit.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"

namespace vandrel {

namespace {

QString EditText(const TScDBEdit* edit) { return QString::fromStdString(edit->GetText()); }

}  // namespace

TPhoneBookEditForm::TPhoneBookEditForm(QWidget* owner) : Form(owner, QStringLiteral("PhoneBookEditForm")) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  SetPosition(Position::OwnerFormCenter);
  SetCaption(LoadStr(strEditDirectoryEntry));
  SetClientSize(kDesignedWidth, kDesignedHeight);

  struct Row {
    Label*& label;
    TScDBEdit*& edit;
    const char* labelName;
    const char* editName;
    int caption, hint;
    const char* field;
  } rows[] = {
      {NameFieldMessageLabel, EntryNameScDBEdit, "NameFieldMessageLabel", "EntryNameScDBEdit", strEntryNameCaption,
       strEntryNameHint, "EntryName"},
      {CountryCodeLabel, CountryCodeScDBEdit, "CountryCodeLabel", "CountryCodeScDBEdit", strCountryCodeCaption,
       strCountryCodeHint, "CountryCode"},
      {AreaCodeLabel, AreaCodeScDBEdit, "AreaCodeLabel", "AreaCodeScDBEdit", strAreaCodeCaption, strAreaCodeHint,
       "AreaCode"},
      {TelephoneNumberLabel, TelephoneNumberScDBEdit, "TelephoneNumberLabel", "TelephoneNumberScDBEdit",
       strTelephoneNumberCaption, strTelephoneNumberHint, "PhoneNumber"},
  };
  int top = 10;
  for (Row& r : rows) {
    r.label = formkit::MakeLabel(this, QString::fromLatin1(r.labelName), LoadStr(r.caption), 8, top + 3);
    r.edit = new TScDBEdit(this, QString::fromLatin1(r.editName));
    r.edit->setGeometry(110, top, kDesignedWidth - 118, 21);
    r.edit->setToolTip(LoadStr(r.hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    r.edit->State().SetDataField(r.field);
    top += 26;
  }
  Button1 = formkit::MakeButton(this, QStringLiteral("Button1"), LoadStr(strOk62), kDesignedWidth - 166, top + 6, 75);
  Button1->SetModalResult(1);
  Button1->SetDefault(true);
  Button2 =
      formkit::MakeButton(this, QStringLiteral("Button2"), LoadStr(strCancel63), kDesignedWidth - 83, top + 6, 75);
  Button2->SetModalResult(2);
  Button2->SetCancel(true);

  // Country code and area code: digits only, with their leading-zero rules;
  // the number: its dial characters. Enter is the dialog's, not a character
  // of the field: it goes on to press OK.
  auto keyRule = [](TScDBEdit* edit, std::function<bool(const QString&, int, char32_t&)> accept) {
    edit->State().OnKeyPress = [edit, accept = std::move(accept)](QObject*, char32_t& key) {
      if (key != U'\r' && !accept(EditText(edit), edit->State().SelStart(), key)) key = 0;
    };
  };
  keyRule(CountryCodeScDBEdit,
          [](const QString& text, int caret, char32_t& key) { return AcceptCountryCodeKey(text, caret, key); });
  keyRule(AreaCodeScDBEdit,
          [](const QString& text, int caret, char32_t& key) { return AcceptAreaCodeKey(text, caret, key); });
  keyRule(TelephoneNumberScDBEdit, [this](const QString& text, int caret, char32_t& key) {
    return AcceptPhoneNumberKey(text, caret, key, LettersOn && LettersOn());
  });
  // A paste or a drop is kept to what the keys allow. Only the operator's
  // edits: a stored number is shown as it is.
  TelephoneNumberScDBEdit->State().OnChange = [this](QObject*) {
    const QString after = EditText(TelephoneNumberScDBEdit);
    const QString before = std::exchange(numberShown_, after);
    if (!TelephoneNumberScDBEdit->isModified()) return;
    const NumberFieldEdit edit = EditPhoneNumberField(before, -1, 0, after, LettersOn && LettersOn());
    if (edit.shown == after) return;
    TelephoneNumberScDBEdit->SetText(edit.shown.toStdString());
    TelephoneNumberScDBEdit->setCursorPosition(static_cast<int>(edit.caret));
  };
  auto deleteRule = [](TScDBEdit* edit, bool (*accept)(const QString&, int)) {
    edit->State().OnKeyDown = [edit, accept](QObject*, int& key, Qt::KeyboardModifiers) {
      if (key == Qt::Key_Delete && !accept(EditText(edit), edit->State().SelStart())) key = 0;
    };
  };
  deleteRule(CountryCodeScDBEdit, AcceptCountryCodeDelete);
  deleteRule(AreaCodeScDBEdit, AcceptAreaCodeDelete);
  deleteRule(TelephoneNumberScDBEdit, AcceptCountryCodeDelete);
  OnCloseQuery = [this](QObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnShow = [this](QObject*) { FormShow(); };
}

void TPhoneBookEditForm::FormShow() {
  // The one dialog serves every add and edit: each use starts at the name,
  // its whole text selected so that what is typed replaces it, wherever the
  // last use left the focus (on the OK that closed it, where a space would
  // press OK again).
  SetActiveControl(EntryNameScDBEdit);
  EntryNameScDBEdit->selectAll();
}

void TPhoneBookEditForm::SetDataSource(DataSource* source) {
  for (TScDBEdit* edit : {EntryNameScDBEdit, CountryCodeScDBEdit, AreaCodeScDBEdit, TelephoneNumberScDBEdit})
    edit->State().SetDataSource(source);
}

void TPhoneBookEditForm::FormCloseQuery(QObject*, bool& canClose) {
  if (ModalResult() != kModalOk) return;
  if (!EditText(CountryCodeScDBEdit).isEmpty() && EditText(AreaCodeScDBEdit).isEmpty()) {
    formkit::MessageBox(LoadStr(strEnterValidAreaCode), MSGBOX_ICON_STOP);
    canClose = false;
  }
}

}  // namespace vandrel
