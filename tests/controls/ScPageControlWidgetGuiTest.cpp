/*
 * Drives a page control widget with synthetic Qt mouse and key events and checks the outcome in
 * three places: the state object behind the widget, the visibility and geometry of the sheet
 * widgets, and the colours of grabbed pixels. The tests, apart from the one on transparency, build
 * a Window, whose constructor creates the pages, runs the test's setup inside a loading scope and
 * then shows the form. Events are sent directly, so their effect can be checked on the next line,
 * while Window::Grab first lets queued events run. Distinct image and caption colours tell which
 * picture or caption a tab drew.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/ScControlWidget.h"
#include "controls/ScKeyboardCues.h"
#include "controls/ScPageControlWidget.h"
#include "platform/forms/ImageList.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// Image i of the list is a solid square of ImageColor(i).
QColor ImageColor(int i) { return QColor::fromHsv((i * 37) % 360, 255, 200); }

// Thirty squares give the indices 0 to 29, which covers the highest one used below, 26. Since 37
// and 360 share no factor, no two hues repeat: image 6 has hue 222 and image 7 hue 259, so a
// colour found in a tab identifies its image.
ImageList* MakeImages(QObject* owner) {
  auto* list = new ImageList(owner, "ToolbarImages", 16, 16);
  for (int i = 0; i < 30; ++i) {
    QPixmap square(16, 16);
    square.fill(ImageColor(i));
    list->Add(square);
  }
  return list;
}

// Expected colours and grabbed pixels both go through MakeRGB and lose their alpha, so they can be
// compared with a plain ==.
Color ToColor(const QColor& c) { return MakeRGB(c.red(), c.green(), c.blue()); }
Color Pixel(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return MakeRGB(qRed(p), qGreen(p), qBlue(p));
}

// Whether any pixel of the rectangle has the colour.
bool AnyPixel(const QImage& image, const Rect& r, Color color) {
  // Right and bottom are exclusive, and the rectangle is clipped to the image because
  // QImage::pixel needs valid coordinates. A rectangle wholly outside the image gives false.
  for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
      if (Pixel(image, x, y) == color) return true;
  return false;
}

void SaveArtefact(const QImage& image, const std::string& name) {
  // The picture is there to be looked at: no expectation reads it back. A folder left by an
  // earlier run is accepted, and a picture of the same name is replaced.
  const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
  std::filesystem::create_directories(folder);
  image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

// A window with one page control of the given pages, set up in one
// initialisation step as the program's windows are.
struct Window {
  // The setup callback receives the page control with its pages already attached, so it can reach
  // them through Pages(i).
  Window(const std::vector<std::string>& captions, const std::function<void(TScPageControlWidget&)>& setup,
         int width = 640, int height = 400) {
    form.resize(width, height);
    pages = new TScPageControlWidget(&form, "PageControl1");
    pages->setGeometry(0, 0, width, height);
    for (size_t i = 0; i < captions.size(); ++i) {
      auto* sheet = new TScTabSheetWidget(&form, QString("TabSheet%1").arg(i + 1));
      sheet->State().SetCaption(captions[i]);
      sheet->SetPageControl(pages);
      auto* edit = new QLineEdit(sheet);
      // Object names count from 1 while Pages(i) and sheets[i] count from 0: page 0 is TabSheet1
      // and holds Edit1.
      edit->setObjectName(QString("Edit%1").arg(i + 1));
      sheets.push_back(sheet);
    }
    {
      // Everything setup sets is applied while the loading scope is open, and Finish closes it
      // before the form is shown. The list editor test relies on this order: a stored page and a
      // default page are both set, and the result is read after Finish.
      ScFormLoading loading(form);
      setup(*pages);
      loading.Finish();
    }
    form.show();
    // Lets the events queued by show() run, so that tests start from a form that has been laid
    // out.
    QApplication::processEvents();
  }
  TScPageControl& State() { return pages->State(); }
  QImage Grab() {
    QApplication::processEvents();
    return pages->grab().toImage();
  }
  // The point is in the page control's own coordinates. In the release event the set of held
  // buttons is already empty, as Qt reports the state after the event.
  void Click(Point p) {
    const QPointF at(p.x, p.y);
    QMouseEvent press(QEvent::MouseButtonPress, at, pages->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pages, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pages->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(pages, &release);
  }
  // Sends a press without a release. The receiver is passed in, so a key can start at an edit
  // inside a page or at the page control itself.
  void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
  }
  // Reads the tab's present rectangle, so a point has to be fetched again after a change that
  // moves the tabs.
  Point TabCentre(int tab) {
    const Rect r = State().GetTabRect(tab);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  QWidget form;
  TScPageControlWidget* pages = nullptr;
  // Raw pointers that own nothing. Closing a page frees its sheet and leaves the entry here
  // dangling, which is why the close test watches the sheet through a QPointer.
  std::vector<TScTabSheetWidget*> sheets;
};

TEST(TScPageControlWidgetTest, TheMainWindowsConfiguration) {
  QObject owner;
  ImageList* images = MakeImages(&owner);
  std::vector<std::string> shown;
  std::vector<int> resized;
  // The image owner and both logs are declared before the window and so are destroyed after it.
  // The callbacks below hold references to the logs and stay valid while the window is torn down.
  Window w({"Conference", "Speakers", "Voting", "Attendance", "Display", "Battery"}, [&](TScPageControlWidget& pc) {
    TScPageControl& s = pc.State();
    s.SetTabStyle(tsCutCorner);
    s.SetTabOrientation(toBottom);
    s.SetTabHeight(23);
    s.SetImages(images);
    s.SetBoldCurrentTab(true);
    s.TextColors().SetSelected(clRed);
    s.SetShowShadow(false);
    s.SetBackgroundColor(clBtnFace);
    for (int i = 0; i < 6; ++i) {
      TScTabSheet& page = *s.Pages(i);
      // Page i gets image 2i and disabled image 2i + 1, so page 3 has 6 and 7. Page 5 first gets
      // 10, which is replaced by 24 below.
      page.SetImageIndex(2 * i);
      page.SetDisabledIndex(2 * i + 1);
      // The index is captured by value because the callback runs long after the loop variable is
      // gone.
      page.OnShow = [&shown, i] { shown.push_back("show " + std::to_string(i)); };
      page.OnHide = [&shown, i] { shown.push_back("hide " + std::to_string(i)); };
      page.OnResize = [&resized, i] { resized.push_back(i); };
    }
    s.Pages(3)->SetTabEnabled(false);
    s.Pages(5)->SetImageIndex(24);
    s.SetActivePage(s.Pages(0));
  });
  EXPECT_EQ(w.State().FixedDimension(), 23);
  // Start-up reports the first page exactly once and no page as hidden.
  EXPECT_EQ(shown, std::vector<std::string>{"show 0"});
  EXPECT_TRUE(w.sheets[0]->isVisible());
  EXPECT_FALSE(w.sheets[1]->isVisible());
  const Rect client = w.State().GetClientArea();
  EXPECT_EQ(w.sheets[0]->geometry(), QRect(client.left, client.top, client.Width(), client.Height()));

  QImage image = w.Grab();
  SaveArtefact(image, "tabs-main-window");
  // The current caption in red, no other.
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(0, false), ToColor(Qt::red)));
  EXPECT_FALSE(AnyPixel(image, w.State().TabContentRect(1, false), ToColor(Qt::red)));
  // The disabled page shows its disabled image, the others their own.
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(3, false), ToColor(ImageColor(7))));
  EXPECT_FALSE(AnyPixel(image, w.State().TabContentRect(3, false), ToColor(ImageColor(6))));
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(1, false), ToColor(ImageColor(2))));
  // Cut corners: the outer right corner of a tab shows the background.
  const Rect tab = w.State().GetTabRect(1);
  // The exclusive right and bottom make -1 the last pixel of the tab. With the tabs at the bottom
  // the outer edge is the lower one. The second probe, near the left corner, shows that the tab
  // itself does reach down there.
  EXPECT_EQ(Pixel(image, tab.right - 1, tab.bottom - 1), ColorToRGB(clBtnFace));
  EXPECT_NE(Pixel(image, tab.left + 2, tab.bottom - 2), ColorToRGB(clBtnFace));

  // The battery image flips: the tab repaints with the new picture.
  w.State().Pages(5)->SetImageIndex(26);
  image = w.Grab();
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(5, false), ToColor(ImageColor(26))));
  // The old colour has to be gone as well, which shows that the new picture replaced the old one
  // and was not drawn beside it.
  EXPECT_FALSE(AnyPixel(image, w.State().TabContentRect(5, false), ToColor(ImageColor(24))));

  // Every page follows the card's size; a hidden page hears of it when shown.
  resized.clear();
  w.pages->resize(600, 380);
  QApplication::processEvents();
  // Just the visible page reports the new size. Sheet 4 already has its new width, but its
  // OnResize waits until the page is activated below.
  EXPECT_EQ(resized, std::vector<int>{0});
  EXPECT_EQ(w.sheets[4]->width(), w.State().GetClientArea().Width());
  w.State().SetActivePage(w.State().Pages(4));
  EXPECT_EQ(resized, (std::vector<int>{0, 4}));
  // Back to page 0, so that the click that follows has a known page to hide.
  w.State().SetActivePage(w.State().Pages(0));

  // A click switches pages; the disabled tab refuses.
  shown.clear();
  w.Click(w.TabCentre(2));
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(2));
  EXPECT_TRUE(w.sheets[2]->isVisible());
  EXPECT_FALSE(w.sheets[0]->isVisible());
  // The new page is shown before the old one is hidden; the log fixes that order.
  EXPECT_EQ(shown, (std::vector<std::string>{"show 2", "hide 0"}));
  w.Click(w.TabCentre(3));
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(2));
}

TEST(TScPageControlWidgetTest, TheSettingsDialogsConfigurationAndItsAccelerators) {
  Window w(
      {"&Conference", "&Microphones", "&Voting", "&Display", "&Interpretation", "C&ameras", "&Printing", "&General"},
      [](TScPageControlWidget& pc) {
        TScPageControl& s = pc.State();
        s.SetBoldCurrentTab(true);
        s.TextColors().SetSelected(clRed);
        s.SetTabHeight(19);
        s.SetActivePage(s.Pages(0));
      },
      720, 420);
  EXPECT_EQ(w.State().FixedDimension(), 19);
  const QImage image = w.Grab();
  SaveArtefact(image, "tabs-settings-dialog");
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(0, false), ToColor(Qt::red)));

  // Alt and a tab's letter, typed anywhere in the window, selects its page.
  QWidget* edit = w.sheets[0]->findChild<QLineEdit*>("Edit1");
  edit->setFocus();
  // P is marked in "&Printing", page 6. The key goes to an edit inside page 0, not to the page
  // control.
  w.Key(edit, Qt::Key_P, Qt::AltModifier, "p");
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(6));
  // The marked letter need not be the first: A stands second in "C&ameras", page 5.
  w.Key(w.pages, Qt::Key_A, Qt::AltModifier, "a");
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(5));
  // Without Alt a letter is only typed.
  w.sheets[5]->findChild<QLineEdit*>("Edit6")->setFocus();
  // G is the letter of page 7, so handling it without Alt would show up as a move away from page
  // 5.
  w.Key(QApplication::focusWidget(), Qt::Key_G, Qt::NoModifier, "g");
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(5));
  // After the keyboard was used the accelerators are underlined.
  EXPECT_TRUE(ScKeyboardCues::For(w.pages).ShowAccelerators());
}

TEST(TScPageControlWidgetTest, TheListEditorsConfigurationRefusesASwitchWithUnsavedLists) {
  bool unsaved = false;
  int asked = 0;
  Window w({"Speakers", "Replies", "Groups", "Seats", "Votes"}, [&](TScPageControlWidget& pc) {
    TScPageControl& s = pc.State();
    s.TextColors().SetSelected(clRed);
    s.SetTabHeight(19);
    s.SetActivePage(s.Pages(4));  // what the form stored
    s.SetActivePageDefault(s.Pages(0));
    // Reads the flag by reference at each attempt, so the test can turn refusal on and off between
    // clicks.
    s.OnChanging = [&](int, bool& allow) {
      ++asked;
      allow = !unsaved;
    };
  });
  // The default page wins over the stored page 4, and neither the setup calls nor Finish put a
  // question to OnChanging.
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(0));
  EXPECT_EQ(asked, 0);
  const QImage image = w.Grab();
  SaveArtefact(image, "tabs-lists-editor");
  EXPECT_TRUE(AnyPixel(image, w.State().TabContentRect(0, false), ToColor(Qt::red)));

  unsaved = true;
  w.Click(w.TabCentre(2));
  // One click asks once, and the refusal leaves both the active page and the sheets' visibility as
  // they were.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(0));
  EXPECT_TRUE(w.sheets[0]->isVisible());
  EXPECT_FALSE(w.sheets[2]->isVisible());
  unsaved = false;
  w.Click(w.TabCentre(2));
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(2));
}

TEST(TScPageControlWidgetTest, CtrlTabCyclesThroughPagesWithVisibleTabs) {
  Window w({"One", "Two", "Three", "Four"},
           [](TScPageControlWidget& pc) { pc.State().SetActivePage(pc.State().Pages(0)); });
  w.State().Pages(2)->SetTabVisible(false);
  QLineEdit* edit = w.sheets[0]->findChild<QLineEdit*>("Edit1");
  edit->setFocus();
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    // The focus widget is looked up anew in each round, because the focus moves into the new page
    // with every switch.
    w.Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    order.push_back(w.State().ActivePageIndex());
  }
  // Page 2 has no visible tab and is stepped over: 0 goes to 1, then 3, wraps to 0 and reaches 1
  // again.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 1}));
  // Qt reports Tab with Shift as Key_Backtab, so going backwards needs this key code as well as
  // the modifier.
  w.Key(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.State().ActivePageIndex(), 0);
  w.Key(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.State().ActivePageIndex(), 3);
  // The focus moved on with the page into its first control.
  EXPECT_EQ(QApplication::focusWidget(), w.sheets[3]->findChild<QLineEdit*>("Edit4"));
}

TEST(TScPageControlWidgetTest, TheTabMenuAndTheCloseButtonWorkThroughTheWidget) {
  Window w({"Beta", "Alpha", "Gamma"}, [](TScPageControlWidget& pc) {
    pc.State().SetShowMenuButton(true);
    pc.State().SetShowCloseButton(true);
    pc.State().SetActivePage(pc.State().Pages(0));
  });
  w.Grab();
  TScTabMenuButton* menuButton = w.State().MenuButton();
  ASSERT_NE(menuButton, nullptr);
  // Press and release go straight to the state object of the button, without a Qt event.
  menuButton->MouseDown(Point{1, 1}, true);
  menuButton->MouseUp(Point{1, 1});
  QMenu* menu = w.pages->TabMenu();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  // The menu is sorted by caption while the pages keep their order Beta, Alpha, Gamma. Action 1 is
  // therefore Beta, the active page 0, and carries the check mark.
  EXPECT_EQ(texts, (QStringList{"Alpha", "Beta", "Gamma"}));
  EXPECT_TRUE(menu->actions()[1]->isChecked());
  menu->actions()[2]->trigger();
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(2));
  menu->close();

  // The close button frees the active page once OnClose allows it.
  w.State().OnClose = [](bool& allow) { allow = true; };
  QPointer<TScTabSheetWidget> closing(w.sheets[2]);
  w.State().CloseButton()->MouseDown(Point{1, 1}, true);
  w.State().CloseButton()->MouseUp(Point{1, 1});
  // Checked without running the event loop: the sheet has to be gone when the release returns.
  EXPECT_TRUE(closing.isNull());
  EXPECT_EQ(w.State().PageCount(), 2);
  // The closed page was the last of three, so the selection moves to the new last page, Alpha.
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(1));
  // Automation chooses a tab by its caption.
  EXPECT_TRUE(w.pages->Select("Beta").ok);
  EXPECT_EQ(w.pages->Get("").text, "Beta");
  EXPECT_FALSE(w.pages->Select("Nothing").ok);
}

TEST(TScPageControlWidgetTest, TheStripButtonsAreChildWidgetsThatScrollTheStrip) {
  Window w(
      {"Conference", "Speakers", "Voting", "Attendance", "Display", "Battery"},
      [](TScPageControlWidget& pc) { pc.State().SetActivePage(pc.State().Pages(0)); }, 260, 120);
  w.Grab();
  ASSERT_TRUE(w.State().ScrollingNeeded());
  std::vector<TScTabButtonWidget*> buttons;
  for (QObject* child : w.pages->children())
    if (auto* button = dynamic_cast<TScTabButtonWidget*>(child)) buttons.push_back(button);
  // Neither the menu nor the close button was turned on, so the scroller is the one button child.
  ASSERT_EQ(buttons.size(), 1u);
  TScTabButtonWidget* scroller = buttons[0];
  EXPECT_TRUE(scroller->isVisible());
  const Rect b = w.State().Scroller()->Bounds();
  EXPECT_EQ(scroller->geometry(), QRect(b.left, b.top, b.Width(), b.Height()));
  // Three pixels from the right edge hits the scroller's right half, which moves the strip forward
  // by one tab.
  const QPointF right(scroller->width() - 3, scroller->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, right, scroller->mapToGlobal(right), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(scroller, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, right, scroller->mapToGlobal(right), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(scroller, &release);
  EXPECT_EQ(w.State().FirstShownTab(), 1);
  // Wide enough again: the scroller goes out of sight.
  w.pages->resize(900, 120);
  w.Grab();
  // The form stays 260 wide and clips the larger page control, but isVisible does not look at
  // clipping, so false means that the scroller was really hidden.
  EXPECT_FALSE(scroller->isVisible());
}

TEST(TScPageControlWidgetTest, ATransparentStripShowsTheParentBetweenTheTabs) {
  QWidget form;
  form.resize(300, 100);
  QPalette palette = form.palette();
  // Magenta differs from the button face, so a pixel shows whether the parent or the strip's own
  // background was painted.
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  // Declared after the form and so destroyed before it; the form then no longer has this stack
  // object among the children it deletes.
  TScTabControlWidget tabs(&form, "TabControl1");
  tabs.setGeometry(0, 0, 300, 100);
  for (const char* caption : {"One", "Two"}) tabs.State().Tabs().Add().Caption = caption;
  // The captions were written straight into the tab items, so the control is told about the change
  // afterwards.
  tabs.State().TabsChanged();
  tabs.State().SetTransparent(true);
  form.show();
  QApplication::processEvents();
  QImage image = tabs.grab().toImage();
  EXPECT_EQ(Pixel(image, 290, 3), MakeRGB(255, 0, 255));
  // Beyond the last tab's slant, near the outer edge.
  const Rect last = tabs.State().GetTabRect(1);
  EXPECT_EQ(Pixel(image, last.right - 2, last.top + 1), MakeRGB(255, 0, 255));
  tabs.State().SetTransparent(false);
  image = tabs.grab().toImage();
  EXPECT_EQ(Pixel(image, 290, 3), ColorToRGB(clBtnFace));
}

TEST(TScPageControlWidgetTest, AControlDockedInCodeBecomesAPageOfItsOwn) {
  Window w({"One"}, [](TScPageControlWidget& pc) { pc.State().SetActivePage(pc.State().Pages(0)); });
  auto* tool = new QWidget;
  tool->setObjectName("Tool");
  tool->setWindowTitle("Tool window");
  TScTabSheetWidget* page = w.pages->DockControl(tool);
  EXPECT_EQ(w.State().PageCount(), 2);
  EXPECT_EQ(page->State().Caption(), "Tool window");
  EXPECT_EQ(tool->parentWidget(), page);
  EXPECT_EQ(w.State().ActivePage(), &page->State());
  // The page follows the control's title and visibility.
  tool->setWindowTitle("Renamed\nsecond line");
  // Just the first line of a window title becomes the caption.
  EXPECT_EQ(page->State().Caption(), "Renamed");
  tool->hide();
  EXPECT_FALSE(page->State().TabVisible());
  tool->show();
  EXPECT_TRUE(page->State().TabVisible());
  // Taken out, it leaves no empty page behind.
  QPointer<TScTabSheetWidget> gone(page);
  tool->setParent(nullptr);
  EXPECT_EQ(w.State().ActivePage(), w.State().Pages(0));
  // The active page changes at once, but the emptied page is freed by a deferred delete, which has
  // to be delivered by hand here since no event loop is running.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(w.State().PageCount(), 1);
  // Without a parent the control belongs to the test again.
  delete tool;
}

}  // namespace
}  // namespace vandrel
