#pragma once

// TPhoneBookEditForm: one phone-book row edited through data-aware fields;
// it guards what may be typed and refuses OK for a country code without an
// area code.

#include <QString>
#include <functional>

#include "platform/forms/Form.h"

namespace vandrel {

class Button;
class DataSource;
class Label;
class TScDBEdit;

class TPhoneBookEditForm : public Form {
 public:
  static constexpr int kDesignedWidth = 260, kDesignedHeight = 150;

  explicit TPhoneBookEditForm(QWidget* owner);

  // The phone book's data source (DM1's PhoneBookDataSource); null unbinds.
  void SetDataSource(DataSource* source);
  // Whether the telephone window's letters option is on (asked per key).
  std::function<bool()> LettersOn;

  void FormCloseQuery(QObject* sender, bool& canClose);
  // Each showing: the focus on the name field, its text selected.
  void FormShow();

  Label* NameFieldMessageLabel;
  TScDBEdit* EntryNameScDBEdit;
  Label* CountryCodeLabel;
  TScDBEdit* CountryCodeScDBEdit;
  Label* AreaCodeLabel;
  TScDBEdit* AreaCodeScDBEdit;
  Label* TelephoneNumberLabel;
  TScDBEdit* TelephoneNumberScDBEdit;
  Button* Button1;
  Button* Button2;

 private:
  // The number field's text as its last change left it.
  QString numberShown_;
};

}  // namespace vandrel
