#pragma once

// TRgAboutBox: the report library's about box: its name, the project's
// version and build, and its notices.

#include <QFrame>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers {

class TRgAboutBox : public Form {
 public:
  explicit TRgAboutBox(QWidget* owner = nullptr);

  void Button3Click();
  // The library has no web address of its own: the link label stays hidden
  // and a click on it does nothing.
  void Label3Click() {}

  QFrame* Shape1;
  Image* Image2;
  Image* Image3;
  Label* Label4;
  Label* Label1;
  Label* Label6;
  Label* Label2;
  Label* VisitLabel;
  Label* Label3;
  QFrame* Bevel1;
  Label* Label5;
  Button* Button1;
};

}  // namespace vandrel::reportviewers
