/*
 * Drives the program's windows from command lines read from a file or FIFO, and writes the replies
 * to another file or standard output. A timer reads the input and queues one line at a time for
 * RunLine, which handles the program-wide commands itself and passes the others to RunOnComponent;
 * that finds the component by name, wrapping plain Qt widgets and menu actions in adapters.
 * Message boxes and file and print dialogs are answered by callbacks from what earlier commands
 * stored. When a command opens a modal window, the polling replies for it and serves the next
 * commands inside that window's loop.
 */
#include "platform/forms/AutomationRunner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/forms/Automation.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "platform/os/KillPoint.h"

namespace vandrel {

namespace {

// Takes "3" as column 3; "-1" and "Name" both give -1, which callers read as no such field.
int NumberedColumn(const QString& field) {
  bool ok = false;
  const int column = field.toInt(&ok);
  return ok && column >= 0 ? column : -1;
}

QString Bit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Tells a component that lacks a command from one that refused it for another reason.
// RunOnComponent tries a substitute for the first and passes the second on, so the refusals built
// here and in Automation.cpp must keep this ending.
bool IsUnsupported(const AutomationResult& result) {
  return !result.ok && result.text.endsWith(QLatin1String(" is not supported"));
}

AutomationResult NotSupported(const char* command) {
  return AutomationResult::Error(QStringLiteral("%1 is not supported").arg(QLatin1String(command)));
}

// A button word as the box shows it, without its accelerator mark.
QString PlainWord(QString word) { return word.remove(QLatin1Char('&')).trimmed(); }

// A plain Qt widget (buttons, edits, lists, tabs, sliders of the standard
// controls) seen as a component of the seam.
class QtWidgetTarget final : public AutomationTarget, public AutomationRowTarget {
 public:
  explicit QtWidgetTarget(QWidget* widget) : widget_(widget) {}
  QWidget* AutomationWidget() override { return widget_; }

  AutomationResult Click() override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->click();
      return AutomationResult::Ok();
    }
    return NotSupported("click");
  }

  AutomationResult SetText(const QString& text) override {
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget_);
    // An editable combo box is typed into through its inner edit. A fixed list has no such edit,
    // so edit stays null and the command ends as not supported.
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) edit = combo->lineEdit();
    if (edit) {
      if (edit->isReadOnly()) return AutomationResult::Error(QStringLiteral("read-only"));
      // As typed: the old text is selected and replaced, so the edit's
      // change handlers fire as for the keyboard.
      edit->selectAll();
      if (text.isEmpty())
        edit->del();
      else
        edit->insert(text);
      return AutomationResult::Ok();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget_)) {
      plain->setPlainText(text);
      return AutomationResult::Ok();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget_)) {
      rich->setPlainText(text);
      return AutomationResult::Ok();
    }
    // Spin boxes and sliders end here too; RunOnComponent then hands the same text to SetValue, so
    // "text" works on them as "value" does.
    return NotSupported("text");
  }

  AutomationResult SelectIndex(int index) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      if (index < 0 || index >= combo->count()) return AutomationResult::Error(QStringLiteral("no such item"));
      combo->setCurrentIndex(index);
      // setCurrentIndex signals a change of index but not activated, which Qt keeps for a choice
      // by the user. It is emitted here even when the index stays the same, as when a user picks
      // the current item again.
      emit combo->activated(index);
      return AutomationResult::Ok();
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget_)) {
      if (index < 0 || index >= tabs->count()) return AutomationResult::Error(QStringLiteral("no such page"));
      // A user cannot click the tab of a disabled page, so the command refuses it as well.
      if (!tabs->isTabEnabled(index)) return AutomationResult::Error(QStringLiteral("disabled"));
      tabs->setCurrentIndex(index);
      return AutomationResult::Ok();
    }
    if (qobject_cast<QAbstractItemView*>(widget_)) return SelectRow(index);
    return NotSupported("select");
  }

  AutomationResult SetValue(const QString& value) override {
    bool ok = false;
    // Tested before the integer parse below, since "2.5" is a valid value here and would fail
    // toInt.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget_)) {
      const double number = value.toDouble(&ok);
      if (!ok) return AutomationResult::Error(QStringLiteral("not a number: %1").arg(value));
      spin->setValue(number);
      return AutomationResult::Ok();
    }
    // Parsed once for the integer kinds below. Each branch tests ok for itself, so a line edit can
    // still take words and an unsuited widget answers not supported instead of complaining about
    // the number.
    const int number = value.toInt(&ok);
    if (auto* spin = qobject_cast<QSpinBox*>(widget_)) {
      if (!ok) return AutomationResult::Error(QStringLiteral("not a number: %1").arg(value));
      // setValue keeps the number within the widget's range: 150 given to a box of 0 to 100 is
      // answered with ok, and a later "get" reads 100.
      spin->setValue(number);
      return AutomationResult::Ok();
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget_)) {
      if (!ok) return AutomationResult::Error(QStringLiteral("not a number: %1").arg(value));
      slider->setValue(number);
      return AutomationResult::Ok();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget_); button && button->isCheckable()) {
      if (!ok || (number != 0 && number != 1)) return AutomationResult::Error(QStringLiteral("takes 0 or 1"));
      // The state is changed by a click so that the click handlers fire, and just when it differs:
      // value 1 on a checked box does nothing, while a click would clear it.
      if (button->isChecked() != (number == 1)) button->click();
      return AutomationResult::Ok();
    }
    if (qobject_cast<QLineEdit*>(widget_)) return SetText(value);
    return NotSupported("value");
  }

  AutomationResult SelectRow(int row) override {
    auto* view = qobject_cast<QAbstractItemView*>(widget_);
    if (!view || !view->model()) return NotSupported("row");
    if (row < 0 || row >= view->model()->rowCount()) return AutomationResult::Error(QStringLiteral("no such row"));
    view->setCurrentIndex(view->model()->index(row, 0));
    // Making a row current selects by the view's own mode, which can leave other rows selected.
    // This step replaces the selection with the one row, across all its columns.
    if (view->selectionModel())
      view->selectionModel()->select(view->model()->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return AutomationResult::Ok();
  }

  AutomationResult ExtendSelection(int row) override {
    auto* view = qobject_cast<QAbstractItemView*>(widget_);
    if (!view || !view->model()) return NotSupported("row add");
    if (row < 0 || row >= view->model()->rowCount()) return AutomationResult::Error(QStringLiteral("no such row"));
    // In the other selection modes a view cannot hold freely added rows, so the request is refused
    // instead of replacing the present row.
    if (view->selectionMode() != QAbstractItemView::MultiSelection &&
        view->selectionMode() != QAbstractItemView::ExtendedSelection)
      return AutomationResult::Error(QStringLiteral("one row at a time"));
    const QModelIndex index = view->model()->index(row, 0);
    // Select without a clear keeps the rows chosen so far; the added row also becomes the current
    // one, which a following DoubleClick uses.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return AutomationResult::Ok();
  }

  AutomationResult DoubleClick() override {
    if (auto* view = qobject_cast<QAbstractItemView*>(widget_)) {
      const QModelIndex index = view->currentIndex();
      if (!index.isValid()) return AutomationResult::Error(QStringLiteral("no current row"));
      // The row is scrolled into view first because visualRect is relative to the viewport, and
      // the centre of a row scrolled away would lie outside it. The events go to the viewport, the
      // widget in which a view takes its mouse input.
      view->scrollTo(index);
      return DoubleClickAt(view->viewport(), view->visualRect(index).center());
    }
    return DoubleClickAt(widget_, widget_->rect().center());
  }

  int Rows() override {
    // A view without a model counts as having no rows and answers 0; -1 stands for a widget that
    // has no rows at all.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget_)) return view->model() ? view->model()->rowCount() : 0;
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->count();
    return -1;
  }

  AutomationResult Cell(int row, int column) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      // A combo box is treated as a table with the single column 0.
      if (row < 0 || row >= combo->count() || column != 0)
        return AutomationResult::Error(QStringLiteral("no such cell"));
      return AutomationResult::Ok(combo->itemText(row));
    }
    auto* view = qobject_cast<QAbstractItemView*>(widget_);
    if (!view || !view->model()) return NotSupported("cell");
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid()) return AutomationResult::Error(QStringLiteral("no such cell"));
    return AutomationResult::Ok(index.data(Qt::DisplayRole).toString());
  }

  int FieldColumn(const QString& field) override {
    auto* view = qobject_cast<QAbstractItemView*>(widget_);
    if (!view || !view->model()) return NumberedColumn(field);
    // Titles win over numbers: a column titled "2" is found by its title wherever it stands, and
    // the field "2" means column 2 just when no title matches. Case is ignored.
    for (int c = 0; c < view->model()->columnCount(); ++c)
      if (view->model()->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0) return c;
    return NumberedColumn(field);
  }

  AutomationResult Get(const QString& property) override {
    // Named properties are left to the base class, which answers "enabled" and "visible"; what
    // follows finds the main value.
    if (!property.isEmpty()) return AutomationTarget::Get(property);
    // A checkable button answers its state, 1 or 0, and any other button its words, so a check
    // box's words are not to be had through this query.
    if (auto* button = qobject_cast<QAbstractButton*>(widget_))
      return AutomationResult::Ok(button->isCheckable() ? Bit(button->isChecked()) : PlainWord(button->text()));
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) return AutomationResult::Ok(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget_))
      return AutomationResult::Ok(QString::number(combo->currentIndex()));
    if (auto* tabs = qobject_cast<QTabWidget*>(widget_))
      return AutomationResult::Ok(QString::number(tabs->currentIndex()));
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget_))
      return AutomationResult::Ok(QString::number(spin->value()));
    if (auto* spin = qobject_cast<QSpinBox*>(widget_)) return AutomationResult::Ok(QString::number(spin->value()));
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget_))
      return AutomationResult::Ok(QString::number(slider->value()));
    if (auto* bar = qobject_cast<QProgressBar*>(widget_)) return AutomationResult::Ok(QString::number(bar->value()));
    if (auto* label = qobject_cast<QLabel*>(widget_)) return AutomationResult::Ok(label->text());
    if (auto* label = dynamic_cast<Label*>(widget_)) return AutomationResult::Ok(label->Caption());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget_)) return AutomationResult::Ok(plain->toPlainText());
    if (auto* rich = qobject_cast<QTextEdit*>(widget_)) return AutomationResult::Ok(rich->toPlainText());
    if (auto* view = qobject_cast<QAbstractItemView*>(widget_))
      return AutomationResult::Ok(QString::number(view->currentIndex().isValid() ? view->currentIndex().row() : -1));
    if (widget_->isWindow()) return AutomationResult::Ok(widget_->windowTitle());
    // With the empty name the base answers an error, which sends MainValue on to its list of
    // property names.
    return AutomationTarget::Get(property);
  }

 private:
  // Borrowed, not owned. The adapter is made for one lookup and must not be kept beyond the
  // command it serves.
  QWidget* widget_;
};

// A menu item or action seen as a component: it is clicked, and answers its
// check mark or caption.
class ActionTarget final : public AutomationTarget {
 public:
  explicit ActionTarget(QAction* action) : action_(action) {}
  // An action has no single widget of its own, so Enabled and Visible are overridden below; the
  // base versions would answer false for a null widget and every click would be refused.
  QWidget* AutomationWidget() override { return nullptr; }
  // As drawn: an item of a disabled menu (its menu bar disabled) shows
  // disabled, whatever its own state.
  bool Enabled() override {
    // One enabled place is enough: an action in a disabled menu and on an enabled tool bar counts
    // as enabled. An object that is no widget does not hold it back, and an action shown nowhere
    // goes by its own state.
    const QObjectList shownIn = action_->associatedObjects();
    return action_->isEnabled() && (shownIn.isEmpty() || std::any_of(shownIn.begin(), shownIn.end(), [](QObject* o) {
                                      auto* widget = qobject_cast<QWidget*>(o);
                                      return !widget || widget->isEnabled();
                                    }));
  }
  bool Visible() override { return action_->isVisible(); }
  AutomationResult Click() override {
    action_->trigger();
    return AutomationResult::Ok();
  }
  AutomationResult Get(const QString& property) override {
    if (!property.isEmpty()) return AutomationTarget::Get(property);
    return AutomationResult::Ok(action_->isCheckable() ? Bit(action_->isChecked()) : PlainWord(action_->text()));
  }
  AutomationResult Key(const QString&) override { return NotSupported("key"); }

 private:
  QAction* action_;
};

// The target of a name: a component of one of the windows, searched topmost
// window first (hidden windows last, so their components answer "not visible").
struct Found {
  AutomationTarget* target = nullptr;
  // Set when an adapter was made for the lookup; target then points at it, so the Found must live
  // as long as target is used. Moving a Found keeps target valid, because the adapter stays at its
  // place on the heap.
  std::unique_ptr<AutomationTarget> owned;
};

Found FindByName(const QString& name) {
  Found found;
  QList<QWidget*> windows = AutomationRunner::WindowsTopmostFirst();
  // Top-level widgets left out of the visible list, the hidden ones among them, follow at the end.
  // A name used in both a visible and a hidden window therefore finds the visible one.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!windows.contains(window)) windows << window;
  for (QWidget* window : windows) {
    QWidget* widget = window->objectName() == name ? window : window->findChild<QWidget*>(name);
    if (widget) {
      // A component that implements the seam is used directly and needs no adapter; a plain Qt
      // widget gets one.
      if (auto* target = dynamic_cast<AutomationTarget*>(widget)) {
        found.target = target;
      } else {
        found.owned = std::make_unique<QtWidgetTarget>(widget);
        found.target = found.owned.get();
      }
      return found;
    }
    // Within one window a widget wins over an action of the same name, but an action in an upper
    // window wins over a widget in a lower one, as the search finishes a window before going on.
    if (auto* action = window->findChild<QAction*>(name)) {
      found.owned = std::make_unique<ActionTarget>(action);
      found.target = found.owned.get();
      return found;
    }
  }
  return found;
}

// The main value of a component by its kind: the component's own main
// value, else the first of the properties components answer.
AutomationResult MainValue(AutomationTarget& target) {
  AutomationResult result = target.Get(QString());
  if (result.ok) return result;
  // The order decides when a component answers several names: one with both "checked" and
  // "caption" gives its check state.
  for (const char* property : {"itemindex", "index", "checked", "position", "value", "text", "caption"}) {
    AutomationResult tried = target.Get(QLatin1String(property));
    if (tried.ok) return tried;
  }
  return AutomationResult::Error(QStringLiteral("no value"));
}

// The words of a reply stay on one line: a backslash and every control
// character (line breaks, the Unicode line and paragraph separators included)
// are written as escapes, so a reader splitting at any line end sees one line.
QString OneLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // The backslash is doubled so that escapes can be undone without doubt: a line break is
    // written as a backslash and n, while a backslash and n in the text come out with two
    // backslashes.
    if (u == u'\\') {
      out += QLatin1String("\\\\");
    } else if (u == u'\r') {
      out += QLatin1String("\\r");
    } else if (u == u'\n') {
      out += QLatin1String("\\n");
    } else if (u == u'\t') {
      out += QLatin1String("\\t");
    } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      // Two hex digits, padded with zero: the character 7 becomes \x07.
      out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    } else if (u == 0x2028 || u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

QString ReplyOf(const AutomationResult& result) {
  // An empty text gives a bare "ok", so "get" on an empty edit reads the same as a finished
  // action.
  if (result.ok) return result.text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + OneLine(result.text);
  return QStringLiteral("error ") + OneLine(result.text.isEmpty() ? QStringLiteral("failed") : result.text);
}

// The caption a standard control shows, where its text lies in it.
std::optional<AutomationCaption> StandardCaption(QWidget* widget) {
  AutomationCaption caption;
  caption.font = widget->font();
  if (auto* label = dynamic_cast<Label*>(widget)) {
    caption.text = label->Caption();
    caption.area = label->rect();
    caption.wrapWidth = label->WrapWidth();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // The source of a rich text is not what is drawn, so its size cannot be measured from the
    // string. With AutoText the label itself decides by the same mightBeRichText test.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
      return std::nullopt;
    caption.text = label->text();
    caption.area = label->contentsRect();
    caption.alignment = label->alignment();
    // QLabel reads '&' as a mnemonic mark just when it has a buddy; without one the character is
    // drawn.
    caption.mnemonics = label->buddy() != nullptr;
    if (label->wordWrap()) caption.wrapWidth = caption.area.width();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // The style is asked for the room of the words alone: for check boxes and radio buttons that
    // is the part beside the indicator, where the text starts at the left instead of being
    // centred.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    caption.text = button->text();
    caption.area = button->style()->subElementRect(contents, &option, button);
    caption.alignment = contents == QStyle::SE_PushButtonContents ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    // A push button's picture sits beside its words in the same room.
    if (contents == QStyle::SE_PushButtonContents && !button->icon().isNull())
      caption.area.adjust(button->iconSize().width() + 4, 0, 0, 0);
    caption.mnemonics = true;
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    caption.text = group->title();
    // The style's rectangle for the title is cut to the group box, so a title too long for the box
    // is reported with the room it really has.
    caption.area =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group) & group->rect();
    caption.alignment = Qt::AlignCenter;
    caption.mnemonics = true;
  } else {
    return std::nullopt;
  }
  if (caption.text.isEmpty()) return std::nullopt;
  return caption;
}

// The size a caption's text takes in its font, as it is drawn: each line
// its advance (the ink of its last glyph ends within it), one line height
// for each line; a wrapping text without lines of its own as it wraps.
QSize CaptionTextSize(const AutomationCaption& caption) {
  // A text broken into lines by its author is measured in those lines: one
  // of them wrapped again would leave its last words on a line of their own.
  const bool ownLines = caption.text.contains(QLatin1Char('\n')) || caption.text.contains(QLatin1Char('\r'));
  if (caption.wrapWidth > 0 && !ownLines) return Label::MeasureText(caption.font, caption.text, caption.wrapWidth);
  const QFontMetricsF metrics(caption.font);
  QString text = caption.text;
  // Pairs go first. If the lone carriage return were replaced before them, each pair would become
  // two line breaks and the text would measure too high.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'));
  int width = 0;
  for (QString line : lines) {
    if (caption.mnemonics) {
      // "&&" draws one '&'; a single '&' draws nothing.
      line.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
      // Pairs are parked as a control character first, so this removes single marks alone: "A&&B
      // &C" loses the mark before C, and the next step restores the pair, giving "A&B C".
      line.remove(QLatin1Char('&'));
      line.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    width = std::max(width, qRound(metrics.horizontalAdvance(line)));
  }
  // Empty lines count as well, so a text ending in a line break is one line taller than its words.
  return QSize(width, static_cast<int>(lines.size()) * QFontMetrics(caption.font).height());
}

// Every caption a visible window shows, one entry each: the window, the
// component (or its parent and kind when it has no name), the caption's
// room and the rectangle its text takes there, both in the window's
// coordinates, and the text.
QString CaptionsOfWindows() {
  QStringList entries;
  for (QWidget* window : AutomationRunner::WindowsTopmostFirst()) {
    if (window->objectName().isEmpty()) continue;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
      // findChildren also descends into dialogs whose parent is this window. They are windows of
      // their own and get their own pass, so without this test their captions would appear twice
      // and in the wrong coordinates.
      if (!widget->isVisible() || widget->window() != window) continue;
      QList<AutomationCaption> captions;
      if (auto* target = dynamic_cast<AutomationTarget*>(widget)) captions = target->Captions();
      // A component of the seam that reports no caption may still be a standard control, so it is
      // tried as one.
      if (captions.isEmpty())
        if (std::optional<AutomationCaption> standard = StandardCaption(widget)) captions << *standard;
      QString name = widget->objectName();
      if (name.isEmpty())
        name = (widget->parentWidget() ? widget->parentWidget()->objectName() : QString()) + QLatin1Char('.') +
               QString::fromLatin1(widget->metaObject()->className());
      // Fields are separated by blanks, so blanks in the component's name are replaced; the
      // caption can keep its own because it is the last field.
      name.replace(QLatin1Char(' '), QLatin1Char('_'));
      for (const AutomationCaption& caption : captions) {
        if (caption.text.isEmpty()) continue;
        const QRect area(widget->mapTo(window, caption.area.topLeft()), caption.area.size());
        // The text rectangle is not cut to the room, so a reader can see an overflow: a centred
        // text 70 wide in a room 50 wide at x 10 is given at x 0 with width 70.
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, caption.alignment, CaptionTextSize(caption), area);
        QStringList fields{OneLine(window->objectName()), OneLine(name)};
        for (const QRect& r : {area, text})
          fields << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width())
                 << QString::number(r.height());
        fields << OneLine(caption.text);
        entries << fields.join(QLatin1Char(' '));
      }
    }
  }
  // Tabs can part the entries because OneLine has escaped those inside the names and texts.
  return entries.join(QLatin1Char('\t'));
}

// The first word of text and the rest after one blank.
QString TakeWord(QString& text) {
  // Just one blank is taken away, so further ones stay with the rest: "text edit" followed by two
  // blanks and "hi" leaves " hi" after two calls, and the edit receives the leading blank.
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  QString word = blank < 0 ? text : text.left(blank);
  text = blank < 0 ? QString() : text.mid(blank + 1);
  return word;
}

}  // namespace

AutomationResult DoubleClickAt(QWidget* widget, QPoint point) {
  if (!widget) return AutomationResult::Error(QStringLiteral("double click is not supported"));
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  // The order in which a real double click arrives: a full single click first, then the second
  // press as a double-click event, then its release. Handlers for press, click and double click
  // all get their turn.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    // The held buttons are the state after the event, so a release reports none while its button
    // is still the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
  return AutomationResult::Ok();
}

// Defaults for row components without a counterpart. The unsupported answer lets RunOnComponent go
// on: select falls back to SetValue and dblclick to a double click in the middle of the widget,
// while adding a row has no substitute.
AutomationResult AutomationRowTarget::SelectIndex(int) { return NotSupported("select"); }
AutomationResult AutomationRowTarget::ExtendSelection(int) { return NotSupported("row add"); }
AutomationResult AutomationRowTarget::DoubleClick() { return NotSupported("dblclick"); }
int AutomationRowTarget::FieldColumn(const QString& field) { return NumberedColumn(field); }

AutomationRunner::AutomationRunner(AutomationRunnerOptions options) : options_(std::move(options)) {}

// The answerers and the timer call back into this object, so they must be gone before it is.
AutomationRunner::~AutomationRunner() { Stop(); }

// Calling it again while running changes nothing and returns true. On failure no descriptor stays
// open and started_ stays false, so Stop has nothing to do and Start may be tried again.
bool AutomationRunner::Start(QString& error) {
  if (started_) return true;
  // Non-blocking, because opening a FIFO that has no writer yet would otherwise hang the program
  // here, and later reads would stall the event loop.
  input_ = ::open(options_.commandFile.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (input_ < 0) {
    error =
        QStringLiteral("cannot read %1: %2").arg(options_.commandFile, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  if (options_.replyFile.isEmpty()) {
    // A duplicate is used so that Stop can close output_ without closing the program's own
    // standard output.
    output_ = ::dup(STDOUT_FILENO);
  } else {
    output_ = ::open(options_.replyFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  if (output_ < 0) {
    // The message is built before input_ is closed, since close may change errno.
    error = QStringLiteral("cannot write %1: %2").arg(options_.replyFile, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(input_);
    input_ = -1;
    return false;
  }

  // Message boxes take the answer given, else their default; they never wait.
  boxAnswerer_ = std::make_unique<dialogseam::ScopedAnswerer>([this](const dialogseam::BoxQuestion& question) {
    if (boxesShown_) return dialogseam::kShowBox;
    // The stored answer is used up by the next box even when no button matches it, so a stale
    // answer cannot reach a later question. The match ignores case and accelerator marks: "yes"
    // chooses "&Yes".
    std::optional<QString> answer = std::exchange(answer_, std::nullopt);
    if (answer) {
      for (int i = 0; i < question.buttonWords.size(); ++i)
        if (PlainWord(question.buttonWords[i]).compare(*answer, Qt::CaseInsensitive) == 0 &&
            i < static_cast<int>(question.results.size()))
          return question.results[static_cast<std::size_t>(i)];
    }
    return question.DefaultResult();
  });
  // The file and print dialogs return the path given, else they are cancelled.
  fileAnswerer_ = std::make_unique<dialogseam::ScopedStdDialogAnswerer>(
      [this](const dialogseam::StdDialogRequest& request) -> std::optional<dialogseam::StdDialogAnswer> {
        // The request's own filter, pages and flags are the starting point, so accepting the
        // dialog keeps whatever the program had preset.
        dialogseam::StdDialogAnswer answer;
        answer.filterIndex = request.filterIndex;
        answer.fromPage = request.fromPage;
        answer.toPage = request.toPage;
        answer.printFlags = request.printFlags;
        const bool takesPath = request.kind == dialogseam::StdDialogKind::Open ||
                               request.kind == dialogseam::StdDialogKind::Save ||
                               request.kind == dialogseam::StdDialogKind::Print;
        // A path is used for one dialog and then cleared. For a print dialog it comes before a
        // stored print command, which stays set for the next print dialog because its test is not
        // reached.
        if (takesPath && file_) {
          answer.accepted = true;
          answer.fileName = *std::exchange(file_, std::nullopt);
        } else if (request.kind == dialogseam::StdDialogKind::Print && std::exchange(print_, false)) {
          // The printer the dialog shows, as it stands.
          answer.accepted = true;
          answer.copies = request.copies;
        } else if (boxesShown_) {
          // Shown for real input to answer, as the message boxes are.
          return std::nullopt;
        }
        return answer;
      });
  dialogseam::SetFormsDriven(true);

  timer_ = new QTimer(this);
  timer_->setInterval(options_.pollMs);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_->start();
  started_ = true;
  return true;
}

// started_ is cleared first: calls already queued test it and do nothing, and a command still
// running finds it false and writes no reply to the closed output. The answerers go next, so later
// dialogs no longer call into this object, and the descriptors last.
void AutomationRunner::Stop() {
  if (!started_) return;
  started_ = false;
  delete timer_;
  timer_ = nullptr;
  dialogseam::SetFormsDriven(false);
  fileAnswerer_.reset();
  boxAnswerer_.reset();
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
  input_ = output_ = -1;
}

void AutomationRunner::Reply(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  qsizetype written = 0;
  // write may take just part of the line, so it is repeated from where it stopped. An interrupted
  // call is tried again; any other failure drops the rest of the line.
  while (written < bytes.size()) {
    const ssize_t n = ::write(output_, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += n;
  }
}

void AutomationRunner::ReadInput() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(input_, buffer, sizeof buffer);
    if (n > 0) {
      // Bytes are gathered across polls and decoded only as whole lines, so a UTF-8 character
      // split between two reads comes out intact.
      pending_.append(buffer, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more now (a FIFO without a writer reads as its end; it may come back)
  }
  // A line counts once its line feed has arrived; text after the last one waits in pending_ for a
  // later poll.
  for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
    QString line = QString::fromUtf8(pending_.left(end));
    pending_.remove(0, end + 1);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Blank lines are dropped without a reply. The others are queued untrimmed, because trailing
    // blanks may belong to a text or a path.
    if (!line.trimmed().isEmpty()) lines_.push_back(line);
  }
}

// Compares with the modal window that was active when the command began, so a command given to an
// open dialog does not count that dialog as its own.
bool AutomationRunner::ModalOpenedSinceCommand() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != modalAtCommand_;
}

void AutomationRunner::Poll() {
  if (!started_) return;
  if (inCommand_) {
    // A command's handler has opened a modal window and waits in it: the
    // command has done its action, and the next commands go to that window.
    if (!ModalOpenedSinceCommand()) return;
    // Marks the command as answered, so that RunLine returns an empty reply when the modal window
    // closes at last and the script gets one reply instead of two.
    if (!commandReplied_) {
      Reply(QStringLiteral("ok"));
      commandReplied_ = true;
    }
  }
  if (waitUntil_ >= 0) {
    // Lines arriving during a wait stay unread until it ends. The reply comes with the first poll
    // after the time is reached, so it can be late by about one polling interval.
    if (QDateTime::currentMSecsSinceEpoch() < waitUntil_) return;
    waitUntil_ = -1;
    Reply(QStringLiteral("ok"));
  }
  ReadInput();
  // One line is in flight at a time; without the dispatched_ test, a second poll before the queued
  // call runs would queue another one.
  if (lines_.empty() || dispatched_) return;
  // The command runs outside this timer's handler: Qt fires no timer again
  // while its own handler runs, and a command that opens a modal window
  // needs the polling inside that window's loop.
  dispatched_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the command runs, not after it: a command may stay in a modal loop for long,
    // and the polls in that loop must be able to dispatch the next line.
    dispatched_ = false;
    if (!started_ || lines_.empty()) return;
    const QString line = lines_.front();
    // Taken off the queue before it runs, or a poll inside the command's modal window would start
    // the same line again.
    lines_.pop_front();
    const QString reply = RunLine(line);
    // An empty reply means the polling answers, for a wait, or has answered already, for a modal
    // window. The command may also have stopped the runner, hence the second test of started_.
    if (!reply.isEmpty() && started_) Reply(reply);
  });
}

QString AutomationRunner::RunLine(const QString& line) {
  // The state of a command that is waiting in a modal window below this one.
  const bool outerInCommand = inCommand_, outerReplied = commandReplied_;
  // RunLine nests, so these locals act as a stack. If a click opens dialog A, the next command
  // runs inside A's loop with A as its starting modal window, and just a further dialog B counts
  // as opened by it; on return the click's own state is put back.
  QWidget* outerModal = modalAtCommand_;
  inCommand_ = true;
  commandReplied_ = false;
  modalAtCommand_ = QApplication::activeModalWidget();
  // Only leading blanks go: a text ends where the line ends.
  QString rest = line;
  while (rest.startsWith(QLatin1Char(' ')) || rest.startsWith(QLatin1Char('\t'))) rest.remove(0, 1);
  const QString command = TakeWord(rest);
  QString reply;

  // Without a quit hook the topmost window is closed as its user would close it, so its close
  // handling still has its say.
  auto quitProgram = [this] {
    if (options_.onQuit) {
      options_.onQuit();
    } else if (QList<QWidget*> windows = WindowsTopmostFirst(); !windows.isEmpty()) {
      windows.first()->close();
    }
  };

  if (command == QLatin1String("windows")) {
    QStringList names;
    for (QWidget* window : WindowsTopmostFirst())
      if (!window->objectName().isEmpty()) names << OneLine(window->objectName());
    reply = names.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + names.join(QLatin1Char(' '));
  } else if (command == QLatin1String("captions")) {
    const QString captions = CaptionsOfWindows();
    reply = captions.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + captions;
  } else if (command == QLatin1String("answer")) {
    if (rest.trimmed().isEmpty()) {
      reply = QStringLiteral("error answer needs a button");
    } else {
      // Kept until a box uses it; a second answer command before that replaces the first.
      answer_ = rest.trimmed();
      reply = QStringLiteral("ok");
    }
  } else if (command == QLatin1String("boxes")) {
    const QString how = rest.trimmed();
    if (how == QLatin1String("shown") || how == QLatin1String("answered")) {
      boxesShown_ = how == QLatin1String("shown");
      reply = QStringLiteral("ok");
    } else {
      reply = QStringLiteral("error boxes takes shown or answered");
    }
  } else if (command == QLatin1String("file")) {
    if (rest.trimmed().isEmpty()) {
      reply = QStringLiteral("error file needs a path");
    } else {
      // Stored as it stands, unlike a button's word: blanks at the end can be part of a file name.
      file_ = rest;
      reply = QStringLiteral("ok");
    }
  } else if (command == QLatin1String("print")) {
    print_ = true;
    reply = QStringLiteral("ok");
  } else if (command == QLatin1String("hold")) {
    const QString point = rest.trimmed();
    if (point.isEmpty() || point.contains(QLatin1Char(' '))) {
      reply = QStringLiteral("error hold needs a point");
    } else {
      HoldAtKillPoint(point.toStdString());
      reply = QStringLiteral("ok");
    }
  } else if (command == QLatin1String("wait")) {
    bool ok = false;
    const int ms = rest.trimmed().toInt(&ok);
    if (!ok || ms < 0) {
      reply = QStringLiteral("error wait needs milliseconds");
    } else {
      // reply stays empty here, so nothing is written until Poll sees the time reached; a wait of
      // 0 is answered by the next poll that gets that far.
      waitUntil_ = QDateTime::currentMSecsSinceEpoch() + ms;  // answered by the polling
    }
  } else if (command == QLatin1String("post")) {
    // The action goes into the event queue as a mouse click does: it runs
    // after this reply, outside any command, so the next commands are served
    // while its handler waits (processing events), as further clicks are.
    if (rest.trimmed().isEmpty()) {
      reply = QStringLiteral("error post needs a command");
    } else {
      // rest is captured by value, because this function has returned before the queued call runs.
      QTimer::singleShot(0, this, [this, rest] { RunPosted(rest); });
      reply = QStringLiteral("ok");
    }
  } else if (command == QLatin1String("quit")) {
    reply = QStringLiteral("ok");
    // The close runs after the reply is written; it may end the program.
    QTimer::singleShot(0, this, quitProgram);
  } else {
    // What remains after the name is passed on untouched, so "text" can take it with its inner
    // blanks. A command without a name, such as "click" alone, answers "error click needs a
    // component".
    const QString name = TakeWord(rest);
    if (name.isEmpty()) {
      reply = command.isEmpty() ? QString() : QStringLiteral("error %1 needs a component").arg(OneLine(command));
    } else {
      reply = ReplyOf(RunOnComponent(command, name, rest));
    }
  }

  // Read before the outer command's state is put back, which overwrites it.
  const bool replied = commandReplied_;
  inCommand_ = outerInCommand;
  commandReplied_ = outerReplied;
  modalAtCommand_ = outerModal;
  // A command that opened a modal window has had its reply already.
  return replied ? QString() : reply;
}

// Takes component commands alone, so "post windows" is refused as an unknown command. As
// inCommand_ is not set here, Poll goes on serving lines while the action's handler processes
// events.
void AutomationRunner::RunPosted(QString line) {
  if (!started_) return;
  const QString command = TakeWord(line);
  const QString name = TakeWord(line);
  const AutomationResult result = RunOnComponent(command, name, line);
  // Nobody waits for its reply: a refused action is said on standard error.
  if (!result.ok) qWarning("posted %s %s: %s", qPrintable(command), qPrintable(name), qPrintable(result.text));
}

AutomationResult AutomationRunner::RunOnComponent(const QString& command, const QString& name, const QString& rest) {
  static const QStringList kActions = {QStringLiteral("click"),  QStringLiteral("dblclick"), QStringLiteral("text"),
                                       QStringLiteral("select"), QStringLiteral("value"),    QStringLiteral("row"),
                                       QStringLiteral("key")};
  static const QStringList kQueries = {QStringLiteral("get"),  QStringLiteral("enabled"), QStringLiteral("visible"),
                                       QStringLiteral("rows"), QStringLiteral("cell"),    QStringLiteral("rect")};
  // The command is checked before the name is looked up, so a misspelt command is reported as
  // such. The end of this function relies on it too: what no branch has taken by then is "cell".
  if (!kActions.contains(command) && !kQueries.contains(command))
    return AutomationResult::Error(QStringLiteral("unknown command %1").arg(command));
  Found found = FindByName(name);
  if (!found.target) return AutomationResult::Error(QStringLiteral("unknown component %1").arg(name));
  AutomationTarget& target = *found.target;
  // args serves the commands that take numbers and words, with repeated blanks dropped; "text"
  // uses rest, which keeps them.
  const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  auto number = [&](int i, int& out) {
    bool ok = false;
    out = i < args.size() ? args[i].toInt(&ok) : 0;
    return ok;
  };

  // Actions are refused where a user could not perform them, hidden before disabled. Queries
  // answer for hidden and disabled components as well, so a script can ask about their state.
  if (kActions.contains(command)) {
    if (!target.Visible()) return AutomationResult::Error(QStringLiteral("not visible"));
    if (!target.Enabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  }

  if (command == QLatin1String("click")) return target.Click();
  if (command == QLatin1String("dblclick")) {
    int row = 0;
    // With a row given, that row is made current first, and a refusal such as "no such row" ends
    // the command before any click is sent.
    if (!args.isEmpty()) {
      if (args.size() != 1 || !number(0, row)) return AutomationResult::Error(QStringLiteral("dblclick takes a row"));
      AutomationResult selected = target.SelectRow(row);
      if (!selected.ok) return selected;
    }
    if (auto* rows = dynamic_cast<AutomationRowTarget*>(&target)) {
      AutomationResult result = rows->DoubleClick();
      // A real refusal, such as "no current row", is final; only a component without a double
      // click of its own is sent the mouse events at its centre.
      if (!IsUnsupported(result)) return result;
    }
    QWidget* widget = target.AutomationWidget();
    if (!widget) return NotSupported("dblclick");
    return DoubleClickAt(widget, widget->rect().center());
  }
  if (command == QLatin1String("text")) {
    AutomationResult result = target.SetText(rest);
    return IsUnsupported(result) ? target.SetValue(rest) : result;
  }
  if (command == QLatin1String("select")) {
    int index = 0;
    if (args.size() != 1 || !number(0, index)) return AutomationResult::Error(QStringLiteral("select takes an index"));
    auto* rows = dynamic_cast<AutomationRowTarget*>(&target);
    AutomationResult result = rows ? rows->SelectIndex(index) : NotSupported("select");
    // A component without indexed items, such as a slider, takes the number as its value instead.
    return IsUnsupported(result) ? target.SetValue(args[0]) : result;
  }
  if (command == QLatin1String("value")) {
    bool ok = false;
    if (args.size() != 1 || (args[0].toDouble(&ok), !ok))
      return AutomationResult::Error(QStringLiteral("value takes a number"));
    return target.SetValue(args[0]);
  }
  if (command == QLatin1String("row")) {
    int row = 0;
    if (args.isEmpty() || args.size() > 2 || !number(0, row) || (args.size() == 2 && args[1] != QLatin1String("add")))
      return AutomationResult::Error(QStringLiteral("row takes a row and optionally add"));
    if (args.size() == 1) return target.SelectRow(row);
    auto* rows = dynamic_cast<AutomationRowTarget*>(&target);
    return rows ? rows->ExtendSelection(row) : NotSupported("row add");
  }
  if (command == QLatin1String("key")) {
    if (args.size() != 1) return AutomationResult::Error(QStringLiteral("key takes one key"));
    // Tested first because Key on a target without a widget would answer "unknown key" and blame
    // the key's name.
    if (!target.AutomationWidget()) return NotSupported("key");
    return target.Key(args[0]);
  }
  if (command == QLatin1String("get")) {
    if (!args.isEmpty()) return target.Get(args.join(QLatin1Char(' ')));
    return MainValue(target);
  }
  if (command == QLatin1String("enabled")) return AutomationResult::Ok(Bit(target.Enabled()));
  if (command == QLatin1String("visible")) return AutomationResult::Ok(Bit(target.Visible()));
  if (command == QLatin1String("rect")) {
    QWidget* widget = target.AutomationWidget();
    if (!widget) return NotSupported("rect");
    // The desktop's pixels: a scaled screen shows each of Qt's units as
    // several of them.
    const qreal ratio = widget->devicePixelRatioF();
    // mapToGlobal gives Qt's units, which the ratio turns into pixels: at 1.5 a widget at 100, 40
    // with size 200 by 30 is reported as "150 60 300 45".
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return AutomationResult::Ok(QStringLiteral("%1 %2 %3 %4")
                                    .arg(qRound(origin.x() * ratio))
                                    .arg(qRound(origin.y() * ratio))
                                    .arg(qRound(widget->width() * ratio))
                                    .arg(qRound(widget->height() * ratio)));
  }
  if (command == QLatin1String("rows")) {
    const int rows = target.Rows();
    if (rows < 0) return NotSupported("rows");
    return AutomationResult::Ok(QString::number(rows));
  }
  // cell ROW FIELD: the field by its number or its name.
  int row = 0;
  if (args.size() != 2 || !number(0, row))
    return AutomationResult::Error(QStringLiteral("cell takes a row and a field"));
  int column = 0;
  auto* rows = dynamic_cast<AutomationRowTarget*>(&target);
  // A row component can resolve titles, others take numbers alone. "cell grid 2 Name" thus asks
  // for row 2 in the column titled Name, and "cell grid 2 0" for its first column unless a column
  // is titled 0.
  column = rows ? rows->FieldColumn(args[1]) : NumberedColumn(args[1]);
  if (column < 0) return AutomationResult::Error(QStringLiteral("no field %1").arg(args[1]));
  return target.Cell(row, column);
}

QList<QWidget*> AutomationRunner::WindowsTopmostFirst() {
  QList<QWidget*> visible;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const Qt::WindowType type = window->windowType();
    // Menus, tool tips and the desktop are passing or background surfaces; as the topmost window
    // they would hide the one a script means.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    visible << window;
  }
  // Creation order of the platform windows stands for the stacking: a later
  // window was shown above the earlier ones.
  const QWindowList order = QGuiApplication::topLevelWindows();
  auto rank = [&](QWidget* window) {
    // A widget without a platform window yet gets -1 and sorts last. The added 1048576 lifts
    // stay-on-top windows above any ordinary index, while among themselves they keep the order of
    // creation.
    int rank = static_cast<int>(order.indexOf(window->windowHandle()));
    if (window->windowFlags() & Qt::WindowStaysOnTopHint) rank += 1 << 20;
    return rank;
  };
  std::stable_sort(visible.begin(), visible.end(), [&](QWidget* a, QWidget* b) { return rank(a) > rank(b); });
  QList<QWidget*> result;
  // The window that takes the input comes first, whatever its rank, and a modal one before the
  // active one. Either may be null, both may be the same, and an active popup is not in the list,
  // hence the three tests.
  for (QWidget* first : {QApplication::activeModalWidget(), QApplication::activeWindow()})
    if (first && visible.contains(first) && !result.contains(first)) result << first;
  for (QWidget* window : visible)
    if (!result.contains(window)) result << window;
  return result;
}

// Returns null when the variable is unset or empty, and also when the runner cannot start; that is
// reported on standard error and the program goes on without automation. The caller must keep the
// returned runner, as destroying it stops the polling.
std::unique_ptr<AutomationRunner> StartAutomationFromEnvironment(std::function<void()> onQuit) {
  const QString commands = qEnvironmentVariable("VANDREL_AUTOMATION");
  if (commands.isEmpty()) return nullptr;
  AutomationRunnerOptions options;
  options.commandFile = commands;
  // When this variable is unset the path is empty, and Start sends the replies to standard output.
  options.replyFile = qEnvironmentVariable("VANDREL_AUTOMATION_OUT");
  options.onQuit = std::move(onQuit);
  auto runner = std::make_unique<AutomationRunner>(std::move(options));
  QString error;
  if (!runner->Start(error)) {
    std::fprintf(stderr, "automation: %s\n", error.toLocal8Bit().constData());
    return nullptr;
  }
  return runner;
}

}  // namespace vandrel
