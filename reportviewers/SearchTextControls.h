#pragma once

// The controls the two search dialogs share (the preview's and the page
// document viewer's): a prompt, the text, "match case", Cancel and Search,
// in one layout on a 305 x 118 client area.

#include <QString>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers {

struct SearchTextControls {
  Label* prompt;
  Edit* text;
  CheckBox* matchCase;
  Button* cancel;
  Button* search;
};

inline SearchTextControls LayOutSearchTextControls(Form& form, const QString& promptText, const QString& caseText) {
  form.SetClientSize(305, 118);
  form.setWindowFlags(form.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  SearchTextControls c{};
  c.prompt = new Label(&form, QStringLiteral("Label1"));
  c.prompt->SetCaption(promptText);
  c.prompt->move(8, 8);
  c.text = new Edit(&form, QStringLiteral("Edit1"));
  c.text->setGeometry(8, 28, 289, 24);
  c.matchCase = new CheckBox(&form, QStringLiteral("CheckBox1"));
  c.matchCase->SetCaption(caseText);
  c.matchCase->setGeometry(8, 58, 200, 22);
  c.cancel = new Button(&form, QStringLiteral("SpeedButton1"));
  c.cancel->SetCaption(QStringLiteral("Cancel"));
  c.cancel->setGeometry(8, 86, 113, 25);
  c.cancel->SetCancel(true);
  c.search = new Button(&form, QStringLiteral("SpeedButton2"));
  c.search->SetCaption(QStringLiteral("Search"));
  c.search->setGeometry(184, 86, 113, 25);
  c.search->SetDefault(true);
  form.SetActiveControl(c.text);
  return c;
}

}  // namespace vandrel::reportviewers
