#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "controls/ScDBEdit.h"
#include "platform/forms/Application.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"
#include "tests/controls/DataControlRig.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using test::SendKey;
using test::SendText;

TableDef PhoneTable() {
  return TableDef{"Phone.db",
                  {{"Id", FieldType::AutoInc},
                   {"Name", FieldType::String, 20, true},
                   {"Code", FieldType::String, 10},
                   {"Units", FieldType::SmallInt}},
                  {}};
}

// A phone-book style entry: two rows, an edit bound to one field and a
// second control to leave it for.
class TScDBEditTest : public test::DataControlTest {
 protected:
  void SetUp() override {
    folder_ = test::MakeTables({PhoneTable()}, "dbedit");
    test::SqlScript(folder_ / "Phone.db",
                    "INSERT INTO Phone(Name, Code, Units) VALUES('Ada', 'A1', 3);"
                    "INSERT INTO Phone(Name, Code, Units) VALUES('Bob', 'B2', 4);");
    table_.SetDatabaseName(folder_);
    table_.SetTableName("Phone.db");
    table_.Open();
    table_.First();
    edit_ = new TScDBEdit(&form_, "NameEdit");
    PlaceOnForm(edit_);
    edit_->State().SetDataSource(&source_);
    edit_->State().SetDataField("Name");
    ShowForm(edit_);
  }

  std::string Sql(const std::string& query) const { return test::Sqlite(folder_ / "Phone.db", query); }

  TScDBEdit* edit_ = nullptr;
};

TEST_F(TScDBEditTest, ShowsTheFieldAndFollowsTheRow) {
  TScCustomDBEdit& state = edit_->State();
  EXPECT_EQ(edit_->text(), QStringLiteral("Ada"));
  EXPECT_TRUE(edit_->isReadOnly());  // browsing
  table_.Next();
  EXPECT_EQ(edit_->text(), QStringLiteral("Bob"));
  state.SetDataField("Units");
  EXPECT_EQ(edit_->text(), QStringLiteral("4"));
  EXPECT_EQ(state.Alignment(), taRightJustify);
  state.SetDataField("Gone");  // no such field: empty
  EXPECT_EQ(edit_->text(), QString());
  table_.Close();
  state.SetDataField("Name");
  EXPECT_EQ(edit_->text(), QString());
  SendText(*edit_, "x");  // nothing to edit: the key does nothing
  EXPECT_EQ(edit_->text(), QString());
}

TEST_F(TScDBEditTest, MaxLengthFollowsTheFieldSize) {
  TScCustomDBEdit& state = edit_->State();
  EXPECT_EQ(state.MaxLength(), 20);
  EXPECT_EQ(edit_->maxLength(), 20);
  edit_->selectAll();
  SendText(*edit_, QString(25, QLatin1Char('n')));
  EXPECT_EQ(edit_->text(), QString(20, QLatin1Char('n')));
  table_.Cancel();
  state.SetDataField("Code");
  EXPECT_EQ(state.MaxLength(), 10);
  EXPECT_EQ(edit_->maxLength(), 10);
  // A limit set by the window stays.
  state.SetMaxLength(5);
  state.SetDataField("Name");
  EXPECT_EQ(state.MaxLength(), 5);
}

TEST_F(TScDBEditTest, TypingEditsTheRecordAndAPostIsReadBack) {
  edit_->selectAll();
  SendText(*edit_, "Grace Hopper");
  EXPECT_EQ(table_.GetState(), Table::State::Edit);
  EXPECT_FALSE(edit_->isReadOnly());
  EXPECT_TRUE(edit_->State().Modified());
  other_->setFocus();  // leaving writes the record being edited
  QApplication::processEvents();
  EXPECT_TRUE(other_->hasFocus());
  EXPECT_EQ(table_.FieldByName("Name").toString(), QStringLiteral("Grace Hopper"));
  table_.Post();
  EXPECT_EQ(Sql("SELECT Name FROM Phone WHERE Units = 3;"), "Grace Hopper\n");
  EXPECT_TRUE(edit_->isReadOnly());
  EXPECT_TRUE(errors_.empty());

  // Automation sets a value as typed.
  EXPECT_TRUE(edit_->SetValue(QStringLiteral("Ada L")).ok);
  EXPECT_EQ(table_.GetState(), Table::State::Edit);
  edit_->State().SetReadOnly(true);
  EXPECT_FALSE(edit_->SetValue(QStringLiteral("x")).ok);
}

TEST_F(TScDBEditTest, TypingSurvivesAnotherFieldChangingButNotAMove) {
  edit_->setCursorPosition(3);
  SendText(*edit_, "line");
  table_.SetFieldValue("Code", QStringLiteral("Z9"));  // a window's code sets another field
  EXPECT_EQ(edit_->text(), QStringLiteral("Adaline"));
  other_->setFocus();
  QApplication::processEvents();
  table_.Post();
  EXPECT_EQ(Sql("SELECT Name || ':' || Code FROM Phone WHERE Units = 3;"), "Adaline:Z9\n");
  // Text longer than the field shows as the field keeps it.
  edit_->setFocus();
  edit_->State().SetMaxLength(40);
  edit_->selectAll();
  SendText(*edit_, QString(25, QLatin1Char('m')));
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit_->text(), QString(20, QLatin1Char('m')));
  table_.Cancel();
  table_.Next();
  EXPECT_EQ(edit_->text(), QStringLiteral("Bob"));
}

TEST_F(TScDBEditTest, APostWhileTypingTakesTheText) {
  // Enter on the dialog's default button posts with the focus still here.
  edit_->selectAll();
  SendText(*edit_, "Alan");
  ASSERT_TRUE(edit_->hasFocus());
  table_.Post();
  EXPECT_EQ(Sql("SELECT Name FROM Phone WHERE Units = 3;"), "Alan\n");
  EXPECT_FALSE(edit_->State().Modified());

  // A text the field refuses stops the post; nothing is written and the
  // text stays.
  edit_->State().SetDataField("Units");
  edit_->selectAll();
  SendText(*edit_, "99999");
  EXPECT_THROW(table_.Post(), DatabaseError);
  EXPECT_EQ(edit_->text(), QStringLiteral("99999"));
  EXPECT_EQ(Sql("SELECT Units FROM Phone WHERE Name = 'Alan';"), "3\n");
  table_.Cancel();
}

TEST_F(TScDBEditTest, EscapeRestoresAndSelectsTheText) {
  edit_->setCursorPosition(3);
  SendText(*edit_, "line");
  ASSERT_EQ(edit_->text(), QStringLiteral("Adaline"));
  SendKey(*edit_, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  EXPECT_EQ(edit_->text(), QStringLiteral("Ada"));
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("Ada"));
  EXPECT_EQ(edit_->State().SelLength(), 3);
  EXPECT_FALSE(edit_->State().Modified());
}

TEST_F(TScDBEditTest, AFailedWriteKeepsTheFocusAndPassesTheErrorOn) {
  TScCustomDBEdit& state = edit_->State();
  state.SetDataField("Units");
  // Characters a whole-number field cannot hold are refused at the key.
  SendText(*edit_, "x");
  EXPECT_EQ(edit_->text(), QStringLiteral("3"));
  edit_->selectAll();
  SendText(*edit_, "99999");  // beyond a short integer
  other_->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("out of range")) << errors_[0].toStdString();
  EXPECT_TRUE(edit_->hasFocus());
  EXPECT_TRUE(state.Focused());
  EXPECT_EQ(edit_->text(), QStringLiteral("99999"));
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("99999"));
  // Corrected, it goes.
  SendText(*edit_, "12");
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(other_->hasFocus());
  table_.Post();
  EXPECT_EQ(Sql("SELECT Units FROM Phone WHERE Name = 'Ada';"), "12\n");
}

TEST_F(TScDBEditTest, ReadOnlyRefusesEditingAndShowsItsColour) {
  TScCustomDBEdit& state = edit_->State();
  state.SetReadOnly(true);
  SendText(*edit_, "x");
  SendKey(*edit_, Qt::Key_Delete);
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(edit_->text(), QStringLiteral("Ada"));
  // Also while the dataset is being edited.
  table_.Edit();
  edit_->setCursorPosition(0);
  SendText(*edit_, "x");
  SendKey(*edit_, Qt::Key_Delete);
  EXPECT_EQ(edit_->text(), QStringLiteral("Ada"));
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(state.Color(), state.Frame().ReadOnlyColor);
  table_.Cancel();
  // A source that does not edit on its own refuses the same way.
  state.SetReadOnly(false);
  source_.AutoEdit = false;
  edit_->setFocus();
  SendText(*edit_, "x");
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  // Delete asks for edit mode.
  source_.AutoEdit = true;
  SendKey(*edit_, Qt::Key_Delete);
  EXPECT_EQ(table_.GetState(), Table::State::Edit);
}

}  // namespace
}  // namespace vandrel
