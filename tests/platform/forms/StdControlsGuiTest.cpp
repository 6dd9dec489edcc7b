/*
 * Exercises the form controls and standard dialogs through calls in code and through imitated user
 * actions, and checks both their values and how often their handlers run. The control tests hang a
 * Counter on an event member, change the control, then compare the count, which shows whether a
 * change made in code raises the event too. The dialog tests install an answerer that replies in
 * the user's place for as long as it is in scope. Controls made on the stack are declared after
 * the widget given as their parent, so they are destroyed before it.
 */
#include "platform/forms/StdControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPrinter>
#include <QTabBar>

#include "platform/forms/FormSeams.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/StdDialogs.h"

namespace vandrel {
namespace {

// Sends the press straight to the widget, past the window system. The event carries no text, which
// is enough for keys handled by their code, such as Backspace and Down, but a letter sent this way
// would insert nothing into an edit.
void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// Counts the raises of one event and checks the sender.
struct Counter {
  QObject* expected = nullptr;
  int count = 0;
  // The handler holds the address of this counter, so the counter has to stay where it is for as
  // long as the event can be raised. Copying it after this call would leave the copy at zero.
  NotifyEvent Handler() {
    return [this](QObject* sender) {
      EXPECT_EQ(sender, expected);
      ++count;
    };
  }
};

TEST(StdControls, EditAndCheckControlsRaiseTheirEvents) {
  QWidget parent;
  Edit edit(&parent, "NameEdit");
  Counter changes{&edit};
  edit.OnChange = changes.Handler();
  // Text set in code raises OnChange as typing does: this call and the Backspace after it make the
  // two changes expected below.
  edit.SetText("abc");
  PressKey(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), "ab");
  EXPECT_EQ(changes.count, 2);
  edit.SetMaxLength(3);
  edit.SetText("abcdef");
  EXPECT_EQ(edit.Text(), "abc");
  edit.SetPasswordChar(u'*');
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);

  CheckBox check(&parent, "LoggingCheckBox");
  Counter clicks{&check};
  check.OnClick = clicks.Handler();
  check.SetChecked(true);  // in code: raised
  check.SetChecked(true);  // no change: not raised
  check.click();           // by the user
  EXPECT_FALSE(check.Checked());
  EXPECT_EQ(clicks.count, 2);

  RadioButton current(&parent, "SelectCurrentRadioButton");
  RadioButton custom(&parent, "SelectCustomRadioButton");
  Counter currentClicks{&current}, customClicks{&custom};
  current.OnClick = currentClicks.Handler();
  custom.OnClick = customClicks.Handler();
  current.SetChecked(true);
  // Radio buttons under one parent exclude each other, so this click also unchecks the first
  // button without any call to it.
  custom.click();
  EXPECT_FALSE(current.Checked());
  EXPECT_EQ(currentClicks.count, 1);  // raised when checked, not when unchecked
  EXPECT_EQ(customClicks.count, 1);
}

TEST(StdControls, ListsRaiseChangeOnlyForTheUser) {
  QWidget parent;
  ComboBox combo(&parent, "SortComboBox");
  Counter changes{&combo};
  combo.OnChange = changes.Handler();
  combo.SetItems({"", "Name", "Seat"});
  // Filling the list selects nothing, whereas a plain QComboBox takes its first item when it is
  // filled from empty. The blank first item is a real one at index 0, distinct from -1.
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), "Name");
  // Index 7 lies past the three items and clears the selection; it is neither clamped to the last
  // item nor ignored, which would have left 1.
  combo.SetItemIndex(7);
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetText("Seat");
  EXPECT_EQ(combo.ItemIndex(), 2);
  EXPECT_EQ(changes.count, 0);
  // Starting from item 0, the Down key moves to item 1. The count goes from 0 to 1 through the key
  // alone, as setting the index stays silent.
  combo.SetItemIndex(0);
  PressKey(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(combo.Items(), (QStringList{"", "Name", "Seat"}));

  ListBox list(&parent, "ViewListBox");
  Counter clicks{&list};
  list.OnClick = clicks.Handler();
  list.SetItems({"a", "b", "c"});
  list.SetItemIndex(0);
  // An index below -1 reads back as -1, the value for no selection.
  list.SetItemIndex(-5);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(clicks.count, 0);
  list.SetItemIndex(0);
  list.setFocus();
  // Moving the selection by keyboard counts as a click, so OnClick is raised once here although no
  // mouse is involved.
  PressKey(&list, Qt::Key_Down);
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(clicks.count, 1);
}

// Labels in a row of a layout, as the windows build their sentence rows and
// filter bars: whatever their captions and however narrow the window, each
// label's place holds its whole text and no neighbour lies over it.
TEST(Label, InALayoutHoldsItsWholeTextApartFromItsNeighbours) {
  struct Case {
    const char* what;
    QStringList before;  // the captions the row is shown with
    QStringList after;   // the captions set while it is shown ("" keeps one)
    int windowWidth;
  } cases[] = {
      {"panes filled after the row is shown",
       {"Place", "", "as delegate in seat", ""},
       {"", "Anna Berg", "", "12"},
       600},
      {"a caption that grows", {"Seat", "1"}, {"Delegate database", "1234"}, 600},
      {"a window narrower than its labels", {"Delegate database", "Organisation:", "Function:"}, {}, 60},
      {"a new font", {"Sorting", "Region:"}, {"font", "font"}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setSpacing(4);
    std::vector<Label*> labels;
    for (int i = 0; i < c.before.size(); ++i) {
      // The window owns the labels. The vector only refers to them, in the order of the captions,
      // so that an index into the later captions finds its label.
      labels.push_back(new Label(&window, QStringLiteral("Label%1").arg(i)));
      labels.back()->SetCaption(c.before[i]);
      row->addWidget(labels.back());
      // A combo box after each label gives it a close neighbour, so a label whose place does not
      // grow with its text is caught by the overlap check.
      row->addWidget(new QComboBox(&window));
    }
    row->addStretch();
    window.resize(c.windowWidth, 40);
    window.show();
    // The row is laid out with its first captions here, so the changes below meet a layout that is
    // already settled and has to be redone.
    QApplication::processEvents();
    for (int i = 0; i < c.after.size(); ++i) {
      if (c.after[i] == "font") {
        QFont font = labels[static_cast<size_t>(i)]->font();
        font.setPointSize(font.pointSize() * 2);
        labels[static_cast<size_t>(i)]->setFont(font);
      } else if (!c.after[i].isEmpty()) {
        labels[static_cast<size_t>(i)]->SetCaption(c.after[i]);
      }
    }
    // A changed size hint reaches the layout through a posted event, so the geometry is right only
    // after the queue has been worked off.
    QApplication::processEvents();
    // Only direct children are compared: the inner widgets of a combo box have geometry relative
    // to that box, which cannot be set against a label's.
    const QList<QWidget*> parts = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (Label* label : labels) {
      const QSize text = Label::MeasureText(label->font(), label->Caption(), 0);
      EXPECT_GE(label->width(), text.width()) << label->Caption().toStdString();
      EXPECT_GE(label->height(), text.height()) << label->Caption().toStdString();
      for (QWidget* other : parts) {
        if (other == label || !other->isVisible()) continue;
        EXPECT_FALSE(label->geometry().intersects(other->geometry()))
            << label->Caption().toStdString() << " under " << other->metaObject()->className() << " "
            << other->objectName().toStdString();
      }
    }
  }
}

TEST(StdControls, PageControlRaisesChangeForTheUserAndShowForEveryPage) {
  QWidget parent;
  PageControl pages(&parent, "MainPageControl");
  auto* speakers = new TabSheet(&pages, "SpeakerListTabSheet", "Speakers");
  auto* voting = new TabSheet(&pages, "VotingTabSheet", "Voting");
  auto* audio = new TabSheet(&pages, "AudioTabSheet", "Audio");
  Counter changes{&pages}, votingShows{voting};
  pages.OnChange = changes.Handler();
  voting->OnShow = votingShows.Handler();
  EXPECT_EQ(pages.ActivePage(), speakers);
  // A page change made in code raises the sheet's OnShow but not the control's OnChange, which is
  // kept for the user's changes.
  pages.SetActivePage(voting);
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(votingShows.count, 1);
  pages.tabBar()->setCurrentIndex(audio->PageIndex());  // as a click on the tab
  EXPECT_EQ(pages.ActivePage(), audio);
  EXPECT_EQ(changes.count, 1);
  voting->SetCaption("Vote");
  EXPECT_EQ(voting->Caption(), "Vote");
  // Hiding a tab does not renumber the pages: voting keeps index 1 and audio stays at 2. Index 3
  // is one past the end and gives null.
  voting->SetTabVisible(false);
  EXPECT_FALSE(voting->TabVisible());
  EXPECT_EQ(voting->PageIndex(), 1);
  EXPECT_EQ(pages.Page(2), audio);
  EXPECT_EQ(pages.Page(3), nullptr);
}

TEST(StdControls, MenusStatusBarAndImageList) {
  QWidget window;
  MainMenu menu(&window, "MainMenu");
  MenuItem* file = menu.Add("FileMenu", "File");
  MenuItem* exit = file->Add("ExitMenu", "Exit");
  MenuItem* line = file->Add("N1", "-");
  MenuItem* status = file->Add("SoftwareStatusMenu", "System status");
  ASSERT_NE(file->SubMenu(), nullptr);
  // The separator counts as an action like the others, hence three.
  EXPECT_EQ(file->SubMenu()->actions().size(), 3);
  EXPECT_TRUE(line->isSeparator());
  Counter exits{exit};
  exit->OnClick = exits.Handler();
  exit->trigger();
  EXPECT_EQ(exits.count, 1);
  status->SetChecked(true);
  EXPECT_TRUE(status->Checked());
  exit->SetEnabled(false);
  exit->trigger();
  EXPECT_EQ(exits.count, 1);  // a disabled item does nothing

  PopupMenu popup(&window, "GridPopupMenu");
  Counter popups{&popup};
  popup.OnPopup = popups.Handler();
  popup.Add("CopyMenu", "Copy");
  popup.Popup(QPoint(10, 10));
  popup.close();
  EXPECT_EQ(popups.count, 1);

  StatusBar bar(&window, "StatusBar");
  EXPECT_EQ(bar.AddPanel(100), 0);
  EXPECT_EQ(bar.AddPanel(0), 1);
  bar.SetPanelText(1, "0 in speaker list");
  // Only panels 0 and 1 exist. Writing to panel 4 is harmless, and reading it gives an empty text.
  bar.SetPanelText(4, "ignored");
  EXPECT_EQ(bar.PanelText(1), "0 in speaker list");
  EXPECT_EQ(bar.PanelText(4), "");

  ImageList images(&window, "ToolImages", 16, 16);
  // Larger than the list's 16 by 16 on purpose: the image has to come back at the list's size.
  QPixmap red(32, 32);
  red.fill(Qt::red);
  EXPECT_EQ(images.Add(red), 0);
  EXPECT_EQ(images.Get(0).size(), QSize(16, 16));
  EXPECT_TRUE(images.Get(1).isNull());
  QImage canvas(20, 20, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  // Drawn from (2, 2), the 16 pixel image covers 2 to 17 each way, so (10, 10) turns red and (0,
  // 0) stays white. Index 9 names no image, and drawing it at (0, 0) must leave that corner
  // untouched.
  images.Draw(painter, 2, 2, 0);
  images.Draw(painter, 0, 0, 9);
  painter.end();
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
}

// A filter text alternates names and patterns, parted by "|". Each pair becomes one Qt filter with
// the patterns in brackets, and ";" between patterns becomes a space: "Spreadsheets|*.xls;*.csv"
// gives "Spreadsheets (*.xls *.csv)". A last name without patterns stands alone.
TEST(StdDialogs, FilterTextsBecomeQtFilters) {
  struct Case {
    const char* filter;
    QStringList filters;
  } cases[] = {
      {"Rich text (*.rtf)|*.rtf|All files|*.*", {"Rich text (*.rtf) (*.rtf)", "All files (*.*)"}},
      {"Spreadsheets|*.xls;*.csv", {"Spreadsheets (*.xls *.csv)"}},
      {"", {}},
      {"Odd|*.a|Dangling", {"Odd (*.a)", "Dangling"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDialog::QtFilters(c.filter), c.filters) << c.filter;
}

// A saved name's extension picks the file type where the filter offers it.
TEST(StdDialogs, TheExtensionOfASavedNamePicksTheFileType) {
  // File types count from 1, so CSV is type 2 here. The patterns are in capitals while the names
  // below mix cases, as the match ignores case.
  const QString filter = "Rich Text (*.RTF)|*.RTF|Comma Separated Variables (*.CSV)|*.CSV|Excel (*.XLS)|*.XLS";
  const struct {
    const char* filter;
    const char* name;
    int current;
    int expected;
  } cases[] = {
      {nullptr, "/tmp/result.csv", 1, 2},
      {nullptr, "/tmp/result.XLS", 1, 3},
      {nullptr, "/tmp/result.Rtf", 3, 1},
      {nullptr, "/tmp/result", 3, 3},                 // no extension: the type shown
      {nullptr, "/tmp/result.txt", 2, 2},             // not offered: the type shown
      {nullptr, "/tmp/result.csv.rtf", 2, 1},         // the last extension counts
      {"Text|*.txt;*.csv|CSV|*.csv", "a.csv", 2, 2},  // the type shown has it: kept
      {"Text|*.txt;*.csv|CSV|*.csv", "a.csv", 3, 1},
      {"All files|*.*|Text|*.t?t", "a.txt", 2, 2},  // wildcards offer no extension
      {"", "a.csv", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from type " + std::to_string(c.current));
    // A null filter in a case means the three-type text above. In the two-type list "a.csv" fits
    // both types: from type 2 it stays there, but from 3, which that list does not have, the first
    // match wins and gives 1.
    EXPECT_EQ(FileDialog::FilterIndexForName(c.filter ? QString(c.filter) : filter, c.name, c.current), c.expected);
  }

  // The dialog answered with a ".csv" name while it showed RTF (as under
  // automation, where `file` gives only the path): the type follows the name.
  SaveDialog save(nullptr, "VoteResultSaveDialog");
  save.SetFilter(filter);
  save.SetFilterIndex(1);
  // The answer repeats the type it was asked with, so the change from 1 to 2 checked below can
  // come only from the name.
  dialogseam::ScopedStdDialogAnswerer answerer([](const dialogseam::StdDialogRequest& r) {
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = "/tmp/result.csv";
    a.filterIndex = r.filterIndex;
    return std::optional(a);
  });
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FilterIndex(), 2);
  EXPECT_EQ(save.FileName(), "/tmp/result.csv");
  // An open dialog's type is the one shown: nothing is written by type there.
  OpenDialog open(nullptr, "OpenDialog");
  open.SetFilter(filter);
  // The same answerer is still in place and gives this dialog the ".csv" name too, yet its type
  // stays at 1.
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FilterIndex(), 1);
}

TEST(StdDialogs, AnsweredInProcessOrCancelledWhereNobodyCanSee) {
  QElapsedTimer timer;
  timer.start();
  SaveDialog save(nullptr, "VoteResultSaveDialog");
  save.SetFilter("Rich text|*.rtf|Text|*.csv");
  save.SetDefaultExt("rtf");
  save.SetFileName("before");
  OpenDialog open(nullptr, "OpenDialog");
  ColorDialog colour(nullptr, "ColorDialog");
  PrintDialog print(nullptr, "PrintDialog");
  QPrinter printer;
  // No answerer on the offscreen display: every dialog is cancelled at once.
  EXPECT_FALSE(save.Execute());
  // A cancelled dialog leaves the name it was given as it was.
  EXPECT_EQ(save.FileName(), "before");
  EXPECT_FALSE(open.Execute());
  EXPECT_FALSE(colour.Execute());
  EXPECT_FALSE(print.Execute(printer));
  // The time limit shows that none of the four dialogs waited for someone to close it.
  EXPECT_LT(timer.elapsed(), 2000);

  std::vector<dialogseam::StdDialogKind> asked;
  // One answer serves each kind of dialog, which takes the fields it needs: saving the name and
  // type, colour the colour, printing the copies. The kinds are noted in the order asked.
  dialogseam::ScopedStdDialogAnswerer answerer([&](const dialogseam::StdDialogRequest& r) {
    asked.push_back(r.kind);
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = "/tmp/Agenda - Short_3";
    a.filterIndex = 2;
    a.color = Qt::blue;
    a.copies = 3;
    return std::optional(a);
  });
  EXPECT_TRUE(save.Execute());
  // The name has no extension, so the default "rtf" is added even though the chosen type 2 is
  // "*.csv". The added extension does not move the type back to 1.
  EXPECT_EQ(save.FileName(), "/tmp/Agenda - Short_3.rtf");
  EXPECT_EQ(save.FilterIndex(), 2) << "a name without an extension keeps the type chosen";
  EXPECT_TRUE(colour.Execute());
  EXPECT_EQ(colour.Color(), QColor(Qt::blue));
  EXPECT_TRUE(print.Execute(printer));
  EXPECT_EQ(printer.copyCount(), 3);
  EXPECT_EQ(asked, (std::vector{dialogseam::StdDialogKind::Save, dialogseam::StdDialogKind::Colour,
                                dialogseam::StdDialogKind::Print}));
}

}  // namespace
}  // namespace vandrel
