// The two search dialogs over their shared form: what each asks, what its
// buttons answer, and the one place they differ on purpose, a window closed
// without either button.
#include <gtest/gtest.h>

#include "platform/forms/FormSeams.h"
#include "reportviewers/RgSearchDlg.h"
#include "reportviewers/RgXSearchFrm.h"

using namespace vandrel;
using namespace vandrel::reportviewers;

namespace {

TEST(TSearchTextForm, EachDialogAsksInItsOwnWordsAndItsButtonsAnswer) {
  TSearchDlg preview(nullptr);
  TRgXSearchDlg viewer(nullptr);
  const struct {
    TSearchTextForm* form;
    const char* name;
    const char* caption;
    Form::Position position;
    const char* prompt;
    const char* matchCase;
    // The two dialogs keep their cancelled state under different names, so each row reads it
    // through a lambda. It is called anew after each click and sees the value of that moment.
    std::function<bool()> cancelled;
  } cases[] = {
      {&preview, "SearchDlg", "Search for Text", Form::Position::OwnerFormCenter, "Search Text", "Match case",
       [&] { return preview.CancelFlag; }},
      {&viewer, "RgXSearchDlg", "RGX Text Search", Form::Position::ScreenCenter, "Search for :", "Match Case",
       [&] { return viewer.Cancelled; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSearchTextForm& form = *c.form;
    EXPECT_EQ(form.objectName(), QLatin1String(c.name));
    EXPECT_EQ(form.Caption(), QLatin1String(c.caption));
    EXPECT_EQ(form.FormPosition(), c.position);
    EXPECT_EQ(form.Label1->Caption(), QLatin1String(c.prompt));
    EXPECT_EQ(form.CheckBox1->Caption(), QLatin1String(c.matchCase));
    EXPECT_EQ(form.SpeedButton1->Caption(), QStringLiteral("Cancel"));
    EXPECT_TRUE(form.SpeedButton1->Cancel());
    EXPECT_EQ(form.SpeedButton2->Caption(), QStringLiteral("Search"));
    EXPECT_TRUE(form.SpeedButton2->Default());
    form.CheckBox1->SetChecked(true);
    EXPECT_TRUE(form.GetCase());
    // The form is never shown, so the clicks alone set the result and the flag. Cancel goes first,
    // giving 2 and true; Search must then also clear the raised flag, giving 1 and false.
    form.SpeedButton1->click();
    EXPECT_EQ(form.ModalResult(), 2);
    EXPECT_TRUE(c.cancelled());
    form.SpeedButton2->click();
    EXPECT_EQ(form.ModalResult(), 1);
    EXPECT_FALSE(c.cancelled());
  }
}

TEST(TSearchTextForm, AWindowClosedWithoutAButtonSearchesInThePreviewOnly) {
  // Plays the user while in scope: it types Total and answers 2, the result Cancel gives, without
  // clicking a button. The static_cast holds because both dialogs opened in this test are
  // TSearchTextForm.
  dialogseam::ScopedFormAnswerer answerer([](QWidget& form) -> std::optional<int> {
    static_cast<TSearchTextForm&>(form).Edit1->SetText(QStringLiteral("Total"));
    return 2;
  });
  TSearchDlg preview(nullptr);
  preview.ShowModal();
  // The flag stays down although the result was 2, so a caller going by CancelFlag searches for
  // the text. The viewer, given the same answer, reports a cancel but still hands out its text.
  EXPECT_FALSE(preview.CancelFlag);
  QString text;
  preview.GetText(text);
  EXPECT_EQ(text, QStringLiteral("Total"));
  TRgXSearchDlg viewer(nullptr);
  EXPECT_FALSE(viewer.Execute());
  EXPECT_TRUE(viewer.Cancelled);
  EXPECT_EQ(viewer.GetText(), QStringLiteral("Total"));
}

}  // namespace
