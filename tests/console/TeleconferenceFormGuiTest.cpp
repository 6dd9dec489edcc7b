// The telephone window and its entry dialog offscreen: over a host double
// (and once over the engine on the central-unit simulator), with the phone
// book of a real delegate database.

#include "console/TeleconferenceForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <optional>

#include "console/OperatorStep.h"
#include "console/PhoneBookEditForm.h"
#include "console/TelephoneHost.h"
#include "controls/ScCheckBox.h"
#include "controls/ScDBEdit.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScSpinEdit.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/HeldCommand.h"
#include "platform/forms/StdControls.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {
using namespace std::chrono_literals;

struct FakeTelephone : TelephoneHost {
  std::vector<std::string> dialled;
  std::vector<int> hooks;
  bool hookAnswer = true;
  int ringTakes = 1000;
  TDM1* dm1 = nullptr;
  // As the engine: the dial characters are queued while the ring has room,
  // the others left out; the number queued.
  int DialDigits(const std::string& characters, float) override {
    dialled.push_back(characters);
    const auto dial = std::count_if(characters.begin(), characters.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'D') || c == '*' || c == '#';
    });
    return std::min<int>(ringTakes, static_cast<int>(dial));
  }
  bool SetHook(int offHook) override {
    hooks.push_back(offHook);
    const QCursor* cursor = QGuiApplication::overrideCursor();
    hookWaitsUnderBusyCursor.push_back(cursor && cursor->shape() == Qt::WaitCursor);
    return hookAnswer;
  }
  std::vector<bool> hookWaitsUnderBusyCursor;
  bool SetOutsideLine(const std::string&, float, float) override { return true; }
  TDM1* DataModule() override { return dm1; }
};

// Types text into an edit as the keyboard would.
void Type(TScEdit* edit, const QString& text) {
  for (QChar c : text) {
    const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}
std::string Status(TTeleconferenceForm& form) { return form.DialingStatusScEdit->GetText(); }

// A paste from the clipboard with the keys, where the caret or selection is.
void Paste(TScEdit* edit, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  QApplication::sendEvent(edit, &press);
}

// Text dragged from elsewhere and dropped into the edit before the character at position.
void Drop(TScEdit* edit, int position, const QString& text) {
  const int caret = edit->cursorPosition();
  edit->setCursorPosition(position);
  const QPointF at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center();
  edit->setCursorPosition(caret);
  QMimeData data;
  data.setText(text);
  // The drag comes in first: the drop goes to the widget that took it.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
}

TEST(TTeleconferenceForm, TextsStartStateAndTheSettingsPanel) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  EXPECT_EQ(form.objectName(), "TeleconferenceForm");
  EXPECT_EQ(form.Caption(), "Telephone conference");
  for (const char* name : {"OneKeySpeedButton",
                           "ZeroKeySpeedButton",
                           "PoundKeySpeedButton",
                           "DKeySpeedButton",
                           "DialSequenceEdit",
                           "DialButton",
                           "HookOffButton",
                           "HookOnButton",
                           "DialingStatusScEdit",
                           "SettingsScToolbarButton",
                           "PhoneBookScDBGrid",
                           "FilterScEdit",
                           "AddToPhoneBookButton",
                           "EditPhoneBookButton",
                           "DeleteFromPhoneBookButton",
                           "OutsideLineScEdit",
                           "OutsideLineDelayScSpinEdit",
                           "InternationalDialingScEdit",
                           "CountryCodeScEdit",
                           "AreaCodeScEdit",
                           "ShowLettersScCheckBox",
                           "DialSpeedScSpinEdit"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(Status(form), "Ready for call");
  EXPECT_TRUE(form.HookOffButton->isEnabled());
  EXPECT_FALSE(form.HookOnButton->isEnabled());
  EXPECT_FALSE(form.DialButton->isEnabled());
  EXPECT_TRUE(form.AKeySpeedButton->isHidden());
  // The settings panel: hidden, shown, hidden again.
  const int narrow = form.ClientWidth();
  EXPECT_LT(narrow, form.SettingsScGroupBox->x() + form.SettingsScGroupBox->width() / 2);
  form.SettingsScToolbarButtonClick(&form);
  EXPECT_EQ(form.ClientWidth(), form.SettingsScGroupBox->geometry().right() + 1 + 8);
  form.SettingsScToolbarButtonClick(&form);
  EXPECT_EQ(form.ClientWidth(), form.DialScGroupBox->geometry().right() + 1 + 8);
}

TEST(TTeleconferenceForm, LettersAreRefusedOrUpperCasedByTheOption) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  Type(form.DialSequenceEdit, "1b#E*");
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "1#*");
  form.ShowLettersScCheckBox->GlyphButton().SetChecked(true);
  EXPECT_FALSE(form.AKeySpeedButton->isHidden());
  Type(form.DialSequenceEdit, "bEa");
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "1#*BA");
  EXPECT_TRUE(form.DialButton->isEnabled());
  form.KeyButtons[13]->click();  // B
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "1#*BAB");
  // The codes: digits only, their leading zeros.
  Type(form.CountryCodeScEdit, "0a46");
  EXPECT_EQ(form.CountryCodeScEdit->GetText(), "46");
  Type(form.AreaCodeScEdit, "808");
  EXPECT_EQ(form.AreaCodeScEdit->GetText(), "08");
  form.AreaCodeScEdit->setCursorPosition(1);
  Type(form.AreaCodeScEdit, "\b");
  EXPECT_EQ(form.AreaCodeScEdit->GetText(), "08");
}

TEST(TTeleconferenceForm, ManualDiallingSendsKeysAndTheFieldEmptiesAsTheyAreDialled) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  form.HookOffButtonClick(&form);
  EXPECT_EQ(host.hooks, std::vector<int>{1});
  EXPECT_EQ(Status(form), "Dialing manually...");
  EXPECT_FALSE(form.OnHook());
  form.KeyButtons[4]->click();  // 5
  EXPECT_EQ(host.dialled, std::vector<std::string>{"5"});
  EXPECT_FALSE(form.DialButton->isEnabled());
  // Off hook: no backspace, no going back in the field.
  Type(form.DialSequenceEdit, "\b");
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "5");
  form.ShowLineStatus(0, 1, false, true);
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "");
  EXPECT_FALSE(form.HookOffButton->isEnabled());
  EXPECT_TRUE(form.HookOnButton->isEnabled());

  form.HookOnButtonClick(&form);
  EXPECT_EQ(host.hooks, (std::vector<int>{1, 0}));
  EXPECT_EQ(Status(form), "");
  form.ShowLineStatus(0, 0, false, false);
  EXPECT_EQ(Status(form), "Ready for call");
  EXPECT_TRUE(form.OnHook());

  // A refused hook request leaves the button disabled and nothing else changes.
  host.hookAnswer = false;
  form.HookOffButtonClick(&form);
  EXPECT_FALSE(form.HookOffButton->isEnabled());
  EXPECT_EQ(Status(form), "Ready for call");
}

// Off hook every digit keyed or typed reaches the line once, however fast
// they come and whatever the line reports between them; the program's own
// changes of the field (the line's reports, the hook) send nothing and take
// no step. What the operator puts anywhere in the field goes to the line;
// the digits it already has stay shown until dialled.
TEST(TTeleconferenceForm, OffHookEachDigitKeyedOrTypedIsSentOnceAndTheLineReportsSendNothing) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  form.HookOffButton->click();
  form.KeyButtons[4]->click();  // 5
  form.KeyButtons[5]->click();  // 6
  Type(form.DialSequenceEdit, "78");
  EXPECT_EQ(host.dialled, (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "5678");

  int steps = 0;
  OperatorStep::Watch([&](bool running) { steps += running ? 1 : 0; });
  form.ShowLineStatus(2, 2, false, true);  // the line dialled two, two to go
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "78");
  form.ShowLineStatus(1, 1, false, true);
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "8");
  EXPECT_EQ(steps, 0) << "a report took a step";
  EXPECT_EQ(host.dialled.size(), 4u) << "a report sent digits";
  OperatorStep::Watch({});

  form.KeyButtons[8]->click();  // 9, while 8 is still dialled
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "89");
  form.ShowLineStatus(0, 2, false, true);
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "");
  Type(form.DialSequenceEdit, "0");
  // A paste at the front: its digit goes, after the one sent before it.
  form.DialSequenceEdit->setCursorPosition(0);
  Paste(form.DialSequenceEdit, "*");
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "0*");
  EXPECT_EQ(host.dialled, (std::vector<std::string>{"5", "6", "7", "8", "9", "0", "*"}));

  form.HookOnButton->click();
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "");
  EXPECT_EQ(host.dialled.size(), 7u);
  EXPECT_EQ(host.hooks, (std::vector<int>{1, 0}));
}

// Every way the operator edits the dial field, and what goes to the line
// and what the field shows. Off hook the field holds the digits handed to
// the line and not yet dialled: what an edit puts in, wherever, goes to the
// line in its own order and shows after them; they cannot be taken back
// (no Backspace, a selection typed over stays). Characters that are no dial
// characters go to the line only to be left out there (and logged), and
// neither count nor show; a box says when a dial character was not taken.
TEST(TTeleconferenceForm, WhatEachEditOfTheDialFieldSendsAndShows) {
  enum How { kTyped, kPasted, kDropped };
  struct Case {
    const char* edit;
    bool offHook;
    const char* field;  // before the edit: off hook the digits handed
    int selStart, selLength;
    How how;
    const char* text;
    std::vector<std::string> toLine;
    const char* shown;
    int ringTakes = 1000;
    const char* box = "";
  };
  const Case cases[] = {
      {"typed at the end", true, "01", 2, 0, kTyped, "23", {"2", "3"}, "0123"},
      {"typed in the middle", true, "01", 1, 0, kTyped, "5", {"5"}, "015"},
      {"pasted at the start over pending digits", true, "01", 0, 0, kPasted, "0123", {"0123"}, "010123"},
      {"pasted in front of its own last digit", true, "1", 0, 0, kPasted, "12", {"12"}, "112"},
      {"dropped in the middle", true, "01", 1, 0, kDropped, "10", {"10"}, "0110"},
      {"pasted with a dash", true, "", 0, 0, kPasted, "1-2", {"1-2"}, "12"},
      {"pasted with a space after digits", true, "9", 1, 0, kPasted, "4 5", {"4 5"}, "945"},
      {"pasted letters without the letters option", true, "", 0, 0, kPasted, "1a*", {"1*"}, "1*"},
      {"Backspace", true, "012", 3, 0, kTyped, "\b", {}, "012"},
      {"a selection typed over", true, "0123", 1, 2, kTyped, "5", {"5"}, "01235"},
      {"a selection pasted over", true, "0123", 0, 4, kPasted, "77", {"77"}, "012377"},
      {"a dial character the line did not take",
       true,
       "",
       0,
       0,
       kPasted,
       "1-23",
       {"1-23"},
       "123",
       2,
       "Only 2 of the 3 digits could be dialled; the rest were not sent."},
      {"on hook, typed in the middle", false, "13", 1, 0, kTyped, "2", {}, "123"},
      {"on hook, pasted with separators", false, "12", 1, 0, kPasted, "(4) 5", {}, "1452"},
      {"on hook, Backspace", false, "123", 2, 0, kTyped, "\b", {}, "13"},
      {"on hook, a selection pasted over", false, "123", 0, 2, kPasted, "9", {}, "93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    FakeTelephone host;
    TTeleconferenceForm form(nullptr, host);
    TScEdit* field = form.DialSequenceEdit;
    if (c.offHook) form.HookOffButton->click();
    if (c.offHook)
      Type(field, c.field);
    else
      field->SetText(c.field);
    ASSERT_EQ(field->GetText(), c.field);
    host.dialled.clear();
    host.ringTakes = c.ringTakes;
    std::vector<QString> boxes;
    dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
      boxes.push_back(q.text);
      return kModalOk;
    });
    if (c.selLength > 0)
      field->setSelection(c.selStart, c.selLength);
    else
      field->setCursorPosition(c.selStart);
    switch (c.how) {
      case kTyped: Type(field, c.text); break;
      case kPasted: Paste(field, c.text); break;
      case kDropped: Drop(field, c.selStart, c.text); break;
    }
    EXPECT_EQ(host.dialled, c.toLine);
    EXPECT_EQ(field->GetText(), c.shown);
    EXPECT_EQ(boxes.empty() ? std::string() : boxes.front().toStdString(), c.box);
    EXPECT_LE(boxes.size(), 1u);
    EXPECT_EQ(form.DialButton->isEnabled(), !c.offHook && *c.shown) << "Dial dials on hook only";
  }
}

// Dial hands the whole number once and takes the line off hook: it is
// disabled from then on, a second press hands nothing, and it is offered
// again only on hook with a number in the field.
TEST(TTeleconferenceForm, DialHandsTheNumberOnceAndComesBackOnHook) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  Type(form.DialSequenceEdit, "0123");
  ASSERT_TRUE(form.DialButton->isEnabled());
  form.DialButton->click();
  EXPECT_EQ(host.dialled, std::vector<std::string>{"0123"});
  EXPECT_FALSE(form.DialButton->isEnabled());
  form.DialButton->click();
  EXPECT_EQ(host.dialled.size(), 1u) << "a second press handed the number again";
  form.ShowLineStatus(2, 2, false, true);  // the line dialled two
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "23");
  EXPECT_FALSE(form.DialButton->isEnabled());
  form.HookOnButton->click();
  form.ShowLineStatus(0, 0, false, false);
  EXPECT_TRUE(form.OnHook());
  EXPECT_FALSE(form.DialButton->isEnabled()) << "on hook with an empty field";
  Type(form.DialSequenceEdit, "9");
  EXPECT_TRUE(form.DialButton->isEnabled());
}

TEST(TTeleconferenceForm, IncomingCallAndReady) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  form.ShowLineStatus(0, 0, true, false);
  EXPECT_EQ(Status(form), "Incoming call, click 'Off-hook' to answer");
  form.ShowLineStatus(0, 0, false, false);
  EXPECT_EQ(Status(form), "Ready for call");
}

TEST(TTeleconferenceForm, ANumberLongerThanTheEngineTakesIsSaidNotLost) {
  FakeTelephone host;
  host.ringTakes = 63;
  TTeleconferenceForm form(nullptr, host);
  form.DialSequenceEdit->SetText(std::string(500, '7'));
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return kModalOk;
  });
  form.DialButtonClick(&form);
  ASSERT_EQ(host.dialled.size(), 1u);
  EXPECT_EQ(host.dialled[0].size(), 500u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].indexOf("63"), -1);
  EXPECT_NE(boxes[0].indexOf("500"), -1);
}

// The phone book of a real delegate database.
struct PhoneBookFixture : test::DelegateDatabase {
  FakeTelephone telephone;
  std::unique_ptr<TTeleconferenceForm> form;
  PhoneBookFixture() {
    Table& t = dm1->PhoneBookTable;
    for (auto [name, country, area, number] :
         {std::tuple{"Abbey", "46", "08", "1234"}, std::tuple{"ABC Radio", "", "031", "555"},
          std::tuple{"absent", "47", "022", "99"}, std::tuple{"Board", "", "08", "777"}}) {
      t.Append();
      t.SetFieldValue("EntryName", name);
      t.SetFieldValue("CountryCode", country);
      t.SetFieldValue("AreaCode", area);
      t.SetFieldValue("PhoneNumber", number);
      t.Post();
    }
    telephone.dm1 = dm1.get();
    form = std::make_unique<TTeleconferenceForm>(nullptr, telephone);
    form->InternationalDialingScEdit->SetText("00");
    form->CountryCodeScEdit->SetText("46");
    form->AreaCodeScEdit->SetText("08");
  }
  QStringList Names() {
    QStringList names;
    Table& t = dm1->PhoneBookTable;
    for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName("EntryName").toString();
    return names;
  }
};

TEST(TTeleconferenceForm, SearchShowsEntriesBeginningWithTheTextInAnyCase) {
  PhoneBookFixture f;
  f.host.phoneFilter = "ab";  // the main window answers with the window's search text
  f.form->FilterScEdit->SetText("ab");
  EXPECT_EQ(f.form->PhoneBookFilterText(), "ab");
  EXPECT_TRUE(f.dm1->PhoneBookTable.Filtered());
  EXPECT_EQ(f.Names(), (QStringList{"ABC Radio", "Abbey", "absent"}));
  f.host.phoneFilter.clear();
  f.form->FilterScEdit->SetText("");
  EXPECT_FALSE(f.dm1->PhoneBookTable.Filtered());
  EXPECT_EQ(f.Names().size(), 4);
}

TEST(TTeleconferenceForm, ARowClickOrAStoredEntryComposesItsNumberOnlyOnHook) {
  PhoneBookFixture f;
  Table& t = f.dm1->PhoneBookTable;
  const std::pair<const char*, const char*> rows[] = {
      {"Abbey", "1234"}, {"ABC Radio", "031555"}, {"absent", "00472299"}, {"Board", "777"}};
  for (auto [name, number] : rows) {
    ASSERT_TRUE(t.Locate("EntryName", QString(name)));
    f.form->PhoneBookScDBGridCellClick(f.form.get());
    EXPECT_EQ(f.form->DialSequenceEdit->GetText(), number) << name;
  }
  f.form->HookOffButtonClick(f.form.get());
  ASSERT_TRUE(t.Locate("EntryName", QString("Abbey")));
  f.form->PhoneBookScDBGridCellClick(f.form.get());
  EXPECT_EQ(f.form->DialSequenceEdit->GetText(), "");
  // Off hook an entry stored is only stored: nothing is composed or dialled.
  for (Button* button : {f.form->AddToPhoneBookButton, f.form->EditPhoneBookButton}) {
    SCOPED_TRACE(button->objectName().toStdString());
    dialogseam::ScopedFormAnswerer ok([&](QWidget&) -> std::optional<int> {
      t.SetFieldValue("EntryName", "Cafe");
      t.SetFieldValue("PhoneNumber", "42");
      return kModalOk;
    });
    f.form->AddToPhoneBookButtonClick(button);
    EXPECT_EQ(f.form->DialSequenceEdit->GetText(), "");
    EXPECT_EQ(f.telephone.dialled, std::vector<std::string>{});
  }
  EXPECT_TRUE(f.Names().contains("Cafe"));
}

// A stored entry may hold separators (a paste into the entry dialog of an
// older version kept them): the field shows, and Dial hands, only its
// digits, each once; the box comes only when the line did not take a digit.
TEST(TTeleconferenceForm, AStoredNumberWithSeparatorsIsDialledWithoutThemAndWithoutAFalseBox) {
  PhoneBookFixture f;
  Table& t = f.dm1->PhoneBookTable;
  t.Append();
  t.SetFieldValue("EntryName", "Dashes");
  t.SetFieldValue("AreaCode", "031");
  t.SetFieldValue("PhoneNumber", "12-34 5");
  t.Post();
  struct Case {
    int ringTakes;
    std::string box;
  };
  for (const Case& c : {Case{1000, ""}, Case{7, "Only 7 of the 8 digits could be dialled; the rest were not sent."}}) {
    SCOPED_TRACE(c.ringTakes);
    f.telephone.dialled.clear();
    f.telephone.ringTakes = c.ringTakes;
    f.form->ShowLineStatus(0, 0, false, false);
    ASSERT_TRUE(t.Locate("EntryName", QString("Dashes")));
    f.form->PhoneBookScDBGridCellClick(f.form.get());
    EXPECT_EQ(f.form->DialSequenceEdit->GetText(), "03112345");
    std::vector<QString> boxes;
    dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
      boxes.push_back(q.text);
      return kModalOk;
    });
    ASSERT_TRUE(f.form->DialButton->isEnabled());
    f.form->DialButton->click();
    EXPECT_EQ(f.telephone.dialled, std::vector<std::string>{"03112345"});
    EXPECT_EQ(boxes.empty() ? std::string() : boxes.front().toStdString(), c.box);
    EXPECT_LE(boxes.size(), 1u);
  }
}

TEST(TTeleconferenceForm, AddCancelledLeavesThePhoneBookAsItWasAndDeleteAsks) {
  PhoneBookFixture f;
  {
    dialogseam::ScopedFormAnswerer cancel([](QWidget&) { return kModalCancel; });
    f.form->AddToPhoneBookButtonClick(f.form->AddToPhoneBookButton);
  }
  EXPECT_EQ(f.Names(), (QStringList{"ABC Radio", "Abbey", "Board", "absent"}));
  {
    dialogseam::ScopedFormAnswerer ok([&](QWidget& w) -> std::optional<int> {
      auto* dialog = dynamic_cast<TPhoneBookEditForm*>(&w);
      EXPECT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->EntryNameScDBEdit->GetText(), "Choose a unique name");
      f.dm1->PhoneBookTable.SetFieldValue("EntryName", "Cafe");
      f.dm1->PhoneBookTable.SetFieldValue("AreaCode", "031");
      f.dm1->PhoneBookTable.SetFieldValue("PhoneNumber", "42");
      return kModalOk;
    });
    f.form->AddToPhoneBookButtonClick(f.form->AddToPhoneBookButton);
  }
  EXPECT_EQ(f.Names().size(), 5);
  EXPECT_EQ(f.form->DialSequenceEdit->GetText(), "03142");
  std::vector<QString> asked;
  int answer = kModalNo;
  dialogseam::ScopedAnswerer boxes([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    return answer;
  });
  ASSERT_TRUE(f.dm1->PhoneBookTable.Locate("EntryName", QString("Board")));
  f.form->DeleteFromPhoneBookButtonClick(f.form.get());
  EXPECT_EQ(asked.back(), "Delete phone book entry 'Board'?");
  EXPECT_EQ(f.Names().size(), 5);
  answer = kModalYes;
  ASSERT_TRUE(f.dm1->PhoneBookTable.Locate("EntryName", QString("Board")));
  f.form->DeleteFromPhoneBookButtonClick(f.form.get());
  EXPECT_FALSE(f.Names().contains("Board"));
}

// The window's commands that reach the line or the phone book, clicked
// while an operator's step runs: none is taken (no hook request, no digit,
// no entry window, no question), and each is taken once the step has ended.
TEST(TTeleconferenceForm, TheLineAndPhoneBookCommandsAreNotTakenInsideAStep) {
  PhoneBookFixture f;
  int windows = 0;
  dialogseam::ScopedFormAnswerer cancel([&](QWidget&) {
    ++windows;
    return kModalCancel;
  });
  std::vector<QString> asked;
  dialogseam::ScopedAnswerer boxes([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    return kModalNo;
  });
  f.form->DialSequenceEdit->SetText("12");
  Button* const commands[] = {f.form->HookOffButton,       f.form->HookOnButton,
                              f.form->DialButton,          f.form->AddToPhoneBookButton,
                              f.form->EditPhoneBookButton, f.form->DeleteFromPhoneBookButton};
  for (bool inStep : {true, false}) {
    SCOPED_TRACE(inStep ? "inside a step" : "after it");
    std::optional<OperatorStep> step;
    if (inStep) step.emplace();
    for (Button* command : commands) {
      command->setEnabled(true);
      command->click();
    }
    const bool taken = !f.telephone.hooks.empty() || !f.telephone.dialled.empty() || windows > 0 || !asked.empty();
    EXPECT_EQ(taken, !inStep) << f.telephone.hooks.size() << " hook requests, " << f.telephone.dialled.size()
                              << " dialled, " << windows << " windows, " << asked.size() << " questions";
  }
  EXPECT_EQ(f.telephone.hooks, (std::vector<int>{1, 0}));
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(asked.size(), 1u);
}

// The line's and the phone book's commands and the key pad show held while
// a step runs, over their own states.
TEST(TTeleconferenceForm, TheLineCommandsShowHeldInsideAStep) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  QWidget* const commands[] = {form.HookOffButton, form.HookOnButton, form.DialButton, form.DeleteFromPhoneBookButton,
                               form.KeyButtons[4]};
  for (QWidget* command : commands) command->setEnabled(true);
  {
    const OperatorStep step;
    for (QWidget* command : commands) {
      EXPECT_FALSE(ShownEnabled(*command)) << command->objectName().toStdString() << " shows enabled";
      EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    }
  }
  for (QWidget* command : commands) EXPECT_TRUE(ShownEnabled(*command)) << command->objectName().toStdString();
}

// Off hook, a key pad's click and a key typed into the dial field send their
// digit to the line (a digit the line does not take opens a box): inside a
// step neither is taken, and the field keeps what it had; after the step
// both send again. The hook waits for the central unit under the busy cursor.
TEST(TTeleconferenceForm, OffHookTheKeyPadAndTheDialFieldSendNothingInsideAStep) {
  FakeTelephone host;
  TTeleconferenceForm form(nullptr, host);
  form.HookOffButton->click();
  ASSERT_FALSE(form.OnHook());
  EXPECT_EQ(host.hookWaitsUnderBusyCursor, std::vector<bool>{true});
  {
    const OperatorStep step;
    form.KeyButtons[4]->click();  // 5
    Type(form.DialSequenceEdit, "7");
    EXPECT_EQ(host.dialled, std::vector<std::string>{});
    EXPECT_EQ(form.DialSequenceEdit->GetText(), "");
  }
  form.KeyButtons[4]->click();
  form.ShowLineStatus(0, 1, false, true);  // the line dialled it
  Type(form.DialSequenceEdit, "7");
  EXPECT_EQ(host.dialled, (std::vector<std::string>{"5", "7"}));
  form.HookOnButton->click();
  EXPECT_EQ(host.hookWaitsUnderBusyCursor, (std::vector<bool>{true, true}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// "+" clicked while the search shows some entries: the dialog is on the new
// entry whatever the search shows, Cancel takes only that away, nothing of a
// placeholder stays, and the entry stored is the one shown and current.
TEST(TTeleconferenceForm, PlusWithASearchEditsTheEntryItAdds) {
  const struct {
    const char* what;
    const char* typed;   // the name typed in the dialog; null: Cancel
    const char* names;   // the phone book afterwards
    const char* search;  // the search field afterwards
  } cases[] = {
      {"Cancel", nullptr, "ABC Radio|Abbey|Board|absent", "ab"},
      {"OK, a name the search shows", "Abacus", "ABC Radio|Abacus|Abbey|Board|absent", "ab"},
      {"OK, a name the search hides", "Cafe", "ABC Radio|Abbey|Board|Cafe|absent", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PhoneBookFixture f;
    f.form->show();
    f.host.phoneFilter = "ab";
    QTest::keyClicks(f.form->FilterScEdit, QStringLiteral("ab"));
    ASSERT_EQ(f.form->FilterScEdit->GetText(), "ab");
    Table& t = f.dm1->PhoneBookTable;
    ASSERT_TRUE(t.Filtered());
    std::string shown;
    {
      dialogseam::ScopedFormAnswerer answer([&](QWidget& w) -> std::optional<int> {
        shown = dynamic_cast<TPhoneBookEditForm&>(w).EntryNameScDBEdit->GetText();
        if (!c.typed) return kModalCancel;
        t.SetFieldValue("EntryName", QString::fromLatin1(c.typed));
        t.SetFieldValue("PhoneNumber", "42");
        return kModalOk;
      });
      QTest::mouseClick(f.form->AddToPhoneBookButton, Qt::LeftButton);
    }
    EXPECT_EQ(shown, "Choose a unique name");
    EXPECT_EQ(t.GetState(), Table::State::Browse);
    EXPECT_EQ(f.form->FilterScEdit->GetText(), c.search);
    if (c.typed) {
      EXPECT_EQ(t.FieldByName("EntryName").toString().toStdString(), c.typed) << "the new entry is current";
    }
    f.host.phoneFilter.clear();
    f.form->FilterScEdit->SetText("");
    EXPECT_EQ(f.Names().join(u'|').toStdString(), c.names);
    EXPECT_EQ(f.Db("PhoneBook.db", "SELECT PhoneNumber FROM PhoneBook WHERE EntryName = 'Abbey'"), "1234\n");
  }
}

TEST(TTeleconferenceForm, AnEntryTheTableCannotStoreLeavesNoHalfMadeRow) {
  // A failing write and a disk that fills half-way through the write.
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull}) {
    SCOPED_TRACE(fault == FileFault::DiskFull ? "disk full" : "write error");
    PhoneBookFixture f;
    std::vector<QString> boxes;
    dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
      boxes.push_back(q.text);
      return kModalOk;
    });
    int faults = 0;
    {
      dialogseam::ScopedFormAnswerer ok([&](QWidget&) -> std::optional<int> {
        f.dm1->PhoneBookTable.SetFieldValue("EntryName", "Cafe");
        // The next write of the phone book fails, once.
        SetFileFaultHook([&](const std::filesystem::path& target) {
          return target.filename() == "PhoneBook.db" && faults++ == 0 ? fault : FileFault::None;
        });
        return kModalOk;
      });
      f.form->AddToPhoneBookButtonClick(f.form->AddToPhoneBookButton);
    }
    SetFileFaultHook({});
    EXPECT_GT(faults, 0);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(fault == FileFault::DiskFull ? "disk is full" : "disk I/O error"))
        << boxes[0].toStdString();
    EXPECT_EQ(f.Names(), (QStringList{"ABC Radio", "Abbey", "Board", "absent"}));
    EXPECT_EQ(f.dm1->PhoneBookTable.GetState(), Table::State::Browse);
  }
}

TEST(TTeleconferenceForm, OnlyChangedSettingsAreWrittenBack) {
  const auto file = test::MakeTempFolder("telephone") / "QVControl.reg";
  std::string error;
  ASSERT_TRUE(OpenSettingsRegistry(file, error)) << error;
  OpenedSettingsRegistry().WriteString("LocalAreaCode", "08");
  {
    FakeTelephone host;
    TTeleconferenceForm form(nullptr, host);
    EXPECT_EQ(form.AreaCodeScEdit->GetText(), "08");
    EXPECT_NEAR(static_cast<double>(form.DialSpeedScSpinEdit->Value()), 0.5, 1e-9);
    OpenedSettingsRegistry().WriteString("LocalAreaCode", "031");  // changed elsewhere meanwhile
    form.CountryCodeScEdit->SetText("46");
    form.ShowLettersScCheckBox->GlyphButton().SetChecked(true);
    form.SaveSettings();
  }
  SettingsStore& store = OpenedSettingsRegistry();
  EXPECT_EQ(store.ReadString("LocalCountryCode"), "46");
  EXPECT_EQ(store.ReadInteger("ShowKeyboardLetters"), 1);
  EXPECT_EQ(store.ReadString("LocalAreaCode"), "031") << "an unchanged field is not written";
  EXPECT_TRUE(store.ValueExists("TeleconferenceFormLeft"));
  CloseSettingsRegistry();
}

TEST(TPhoneBookEditForm, KeyRulesAndTheAreaCodeQuestion) {
  PhoneBookFixture f;
  TPhoneBookEditForm& dialog = *f.form->PhoneBookEditForm;
  EXPECT_EQ(dialog.Caption(), "Edit directory entry");
  EXPECT_EQ(dialog.Button1->Caption(), "OK");
  Table& t = f.dm1->PhoneBookTable;
  t.Append();
  Type(dialog.CountryCodeScDBEdit, "046");
  EXPECT_EQ(dialog.CountryCodeScDBEdit->GetText(), "46");
  Type(dialog.AreaCodeScDBEdit, "808");
  EXPECT_EQ(dialog.AreaCodeScDBEdit->GetText(), "08");
  dialog.AreaCodeScDBEdit->setCursorPosition(1);
  Type(dialog.AreaCodeScDBEdit, "\b");
  EXPECT_EQ(dialog.AreaCodeScDBEdit->GetText(), "08");
  Type(dialog.TelephoneNumberScDBEdit, "01b2");
  EXPECT_EQ(dialog.TelephoneNumberScDBEdit->GetText(), "12");
  f.form->ShowLettersScCheckBox->GlyphButton().SetChecked(true);
  Type(dialog.TelephoneNumberScDBEdit, "c");
  EXPECT_EQ(dialog.TelephoneNumberScDBEdit->GetText(), "12C");
  t.Cancel();

  // OK with a country code and no area code stays open with the message.
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return kModalOk;
  });
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  t.Append();
  t.SetFieldValue("EntryName", "Nordic");
  t.SetFieldValue("CountryCode", "46");
  bool stayed = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.Button1->click();
    stayed = dialog.isVisible();
    dialog.AreaCodeScDBEdit->SetText("");
    dialog.CountryCodeScDBEdit->SetText("");
    t.SetFieldValue("CountryCode", QVariant());
    dialog.Button1->click();
  });
  EXPECT_EQ(dialog.ShowModal(), kModalOk);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Enter a valid Area Code or remove the Country Code");
  t.Cancel();
}

// The entry dialog's number field keeps a paste to what its keys allow:
// each character pasted is taken as if typed where it lands.
TEST(TPhoneBookEditForm, APasteIntoTheNumberKeepsWhatItsKeysAllow) {
  PhoneBookFixture f;
  TPhoneBookEditForm& dialog = *f.form->PhoneBookEditForm;
  TScDBEdit* number = dialog.TelephoneNumberScDBEdit;
  Table& t = f.dm1->PhoneBookTable;
  struct Case {
    const char* name;
    const char* typed;  // the field before the paste
    int caret;
    const char* pasted;
    bool letters;
    const char* shown;
  };
  for (const Case& c : {
           Case{"separators", "", 0, "12-34 5", false, "12345"},
           Case{"a leading zero", "", 0, "0123", false, "123"},
           Case{"in front of a number", "5", 0, "(0) 9", false, "95"},
           Case{"at the end", "12", 2, "*#/0", false, "12*#0"},
           Case{"letters without the option", "1", 1, "2b", false, "12"},
           Case{"letters with the option", "1", 1, "b-c e", true, "1BC"},
       }) {
    SCOPED_TRACE(c.name);
    f.form->ShowLettersScCheckBox->GlyphButton().SetChecked(c.letters);
    t.Append();
    t.SetFieldValue("EntryName", QString("Paste %1").arg(c.name));
    Type(number, c.typed);
    ASSERT_EQ(number->GetText(), c.typed);
    number->setCursorPosition(c.caret);
    Paste(number, c.pasted);
    EXPECT_EQ(number->GetText(), c.shown);
    t.Post();
    EXPECT_EQ(t.FieldByName("PhoneNumber").toString().toStdString(), c.shown) << "the row stores another number";
  }
  // A stored number is shown as it is: only the operator's edits are kept.
  t.Append();
  t.SetFieldValue("EntryName", "Stored");
  t.SetFieldValue("PhoneNumber", "12-34");
  EXPECT_EQ(number->GetText(), "12-34");
  t.Cancel();
}

// Each time the entry dialog opens, to add or to edit, the name field has
// the focus with its whole text selected, wherever the last use left the
// focus (on OK or Cancel clicked, in a field closed by Enter or Escape), so
// the name typed replaces it. OK and Enter (from the number field too)
// store what the fields hold, Cancel and Escape nothing.
TEST(TPhoneBookEditForm, EachShowPutsTheFocusOnTheNameWithItsTextSelected) {
  PhoneBookFixture f;
  TPhoneBookEditForm& dialog = *f.form->PhoneBookEditForm;
  dialogseam::ScopedFormAnswerer shown([](QWidget&) { return std::nullopt; });
  enum class Close { ClickOk, Enter, ClickCancel, Escape };
  struct Use {
    const char* what;
    const char* edited;  // the entry edited; null: a new one
    const char* typed;
    const char* number;  // typed in the number field after the name; null: none
    Close close;
    const char* names;  // the phone book after it, by name
  };
  const std::vector<Use> uses = {
      {"add, OK clicked", nullptr, "Cafe", nullptr, Close::ClickOk, "ABC Radio|Abbey|Board|Cafe|absent"},
      {"add, Enter in the number", nullptr, "Dock", "5551234", Close::Enter, "ABC Radio|Abbey|Board|Cafe|Dock|absent"},
      {"edit, Cancel clicked", "Board", "Bay", "42", Close::ClickCancel, "ABC Radio|Abbey|Board|Cafe|Dock|absent"},
      {"add, Escape in the number", nullptr, "Quay", "42", Close::Escape, "ABC Radio|Abbey|Board|Cafe|Dock|absent"},
      {"edit, OK clicked", "Board", "Yard", nullptr, Close::ClickOk, "ABC Radio|Abbey|Cafe|Dock|Yard|absent"},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.what);
    if (use.edited) {
      ASSERT_TRUE(f.dm1->PhoneBookTable.Locate("EntryName", QString(use.edited)));
    }
    std::string focused, selected, shownText, typedText;
    bool closed = false;
    QTimer::singleShot(0, &dialog, [&] {
      const bool active = QTest::qWaitFor([&] { return dialog.isActiveWindow() && QApplication::focusWidget(); }, 5000);
      QWidget* focus = QApplication::focusWidget();
      focused = active && focus ? focus->objectName().toStdString() : "(none)";
      selected = dialog.EntryNameScDBEdit->selectedText().toStdString();
      shownText = dialog.EntryNameScDBEdit->text().toStdString();
      QTest::keyClicks(focus, QString::fromLatin1(use.typed));
      typedText = dialog.EntryNameScDBEdit->text().toStdString();
      if (use.number) {
        for (int field = 0; field < 3; ++field) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(use.number));
      }
      switch (use.close) {
        case Close::ClickOk: QTest::mouseClick(dialog.Button1, Qt::LeftButton); break;
        case Close::Enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        case Close::ClickCancel: QTest::mouseClick(dialog.Button2, Qt::LeftButton); break;
        case Close::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
      }
      closed = !dialog.isVisible();
      // A dialog a key left open is closed, so that the test goes on.
      if (!closed) dialog.Button2->click();
    });
    f.form->AddToPhoneBookButtonClick(use.edited ? f.form->EditPhoneBookButton : f.form->AddToPhoneBookButton);
    EXPECT_EQ(focused, "EntryNameScDBEdit");
    EXPECT_FALSE(shownText.empty());
    EXPECT_EQ(selected, shownText) << "the name is not selected whole";
    EXPECT_EQ(typedText, use.typed);
    EXPECT_TRUE(closed) << "the dialog stayed open";
    EXPECT_EQ(f.Names().join(u'|').toStdString(), use.names);
    if (use.number && use.close == Close::Enter) {
      ASSERT_TRUE(f.dm1->PhoneBookTable.Locate("EntryName", QString(use.typed)));
      EXPECT_EQ(f.dm1->PhoneBookTable.FieldByName("PhoneNumber").toString().toStdString(), use.number);
    }
  }
}

// The window over the engine on the central-unit simulator: a digit typed
// off hook is sent, and the field empties as the engine reports it dialled.
struct EngineTelephone : TelephoneHost {
  ConferenceController* engine = nullptr;
  int DialDigits(const std::string& c, float speed) override {
    return engine->DialDigits(c.data(), static_cast<int>(c.size()), speed);
  }
  bool SetHook(int offHook) override { return engine->SetHook(offHook); }
  bool SetOutsideLine(const std::string& code, float speed, float delay) override {
    return engine->SetOutsideLine(code.data(), static_cast<int>(code.size()), speed, delay);
  }
  TDM1* DataModule() override { return nullptr; }
};

TEST(TTeleconferenceForm, DigitsDialledOnTheSimulatorEmptyTheField) {
  CentralUnitParameters parameters;  // as the start-up query read them
  parameters.CentralUnitVersion = 214;
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({"--firmware", "2.14"}, error)) << error;
  rig.Setup().parameters = &parameters;
  const ConferenceCoreStatus started = rig.StartCore();
  ASSERT_TRUE(started.Ok()) << started.detail;
  rig.Engine().CentralUnitDTMFCapable = true;
  rig.Engine().Activate();
  EngineTelephone host;
  host.engine = &rig.Engine();
  TTeleconferenceForm form(nullptr, host);
  form.DialSpeedScSpinEdit->SetValue(0.1L);
  // The main window's handler: every telephone notice to ShowLineStatus.
  size_t seen = 0;
  auto deliver = [&] {
    auto statuses = rig.Host().Arguments(EngineNotice::TelephoneStatus);
    for (; seen < statuses.size(); ++seen) {
      const TelephoneLineStatus s = UnpackTelephoneStatus(statuses[seen].first, statuses[seen].second);
      form.ShowLineStatus(s.digitsToDial, s.digitsDialled, s.incomingCall, s.offHook);
    }
  };
  form.HookOffButtonClick(&form);
  ASSERT_FALSE(form.HookOffButton->isEnabled());
  form.KeyButtons[4]->click();  // 5
  EXPECT_EQ(form.DialSequenceEdit->GetText(), "5");
  const auto emptied = WaitProcessingEvents(
      [&] {
        deliver();
        return form.DialSequenceEdit->GetText().empty();
      },
      nullptr, 5s);
  EXPECT_EQ(emptied, WaitResult::Done);
  EXPECT_TRUE(form.HookOnButton->isEnabled());
  bool dialFrame = false;
  for (const auto& l : rig.Frames())
    if (l.direction == "in" && l.Code() == CU_CMD_DIAL) dialFrame = true;
  EXPECT_TRUE(dialFrame);
  form.HookOnButtonClick(&form);
}

}  // namespace
}  // namespace vandrel
