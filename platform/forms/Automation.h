#pragma once

// The automation seam's view of one component: the commands a command file
// can give a component by name, each mapped by the component onto its own
// user actions and state.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vandrel {

// The answer to one automation command: done (with a text for the queries)
// or refused with the reason.
struct AutomationResult {
  bool ok = false;
  QString text;

  static AutomationResult Ok(QString text = {}) { return {true, std::move(text)}; }
  static AutomationResult Error(QString reason) { return {false, std::move(reason)}; }
};

// A caption a component shows: its text, the font it is drawn in, the
// rectangle the text is given, in the widget's coordinates, and where in it
// the text is set. With mnemonics an '&' marks the letter underlined and is
// not drawn; a wrap width lets lines wrap at word boundaries.
struct AutomationCaption {
  QString text;
  QFont font;
  QRect area;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
  bool mnemonics = false;
  int wrapWidth = 0;
};

// What a component offers the automation seam. Every styled control
// implements it (the widget usually is the target itself); a command the
// component has no counterpart for answers an error naming the command, so
// a script learns of it instead of silently passing. Commands act as the
// user would: a click fires the click handlers, a text or value set in this
// way fires the change handlers.
class AutomationTarget {
 public:
  virtual ~AutomationTarget() = default;

  // The widget the component shows itself in.
  virtual QWidget* AutomationWidget() = 0;

  virtual AutomationResult Click();
  virtual AutomationResult SetText(const QString& text);
  // Chooses an item by its text.
  virtual AutomationResult Select(const QString& item);
  virtual AutomationResult SetValue(const QString& value);
  // Makes a row (0-based) current.
  virtual AutomationResult SelectRow(int row);
  // Sends one key as the keyboard would, named as a key sequence ("Space",
  // "Escape", "Ctrl+A"); the widget gets the press and the release.
  virtual AutomationResult Key(const QString& key);
  // A property's text; the empty name is the component's main text or value.
  // "enabled" and "visible" answer "1" or "0" for every component.
  virtual AutomationResult Get(const QString& property);
  virtual bool Enabled();
  virtual bool Visible();
  // Rows and cells of a component that shows rows; -1 rows when it has none.
  virtual int Rows() { return -1; }
  virtual AutomationResult Cell(int row, int column);
  // The caption the component shows; none when it shows no text of its own
  // or deliberately shortens it to its room.
  virtual std::optional<AutomationCaption> Caption() { return std::nullopt; }
  // Every caption the component shows: its one caption, or each of several
  // (a grid's column titles).
  virtual QList<AutomationCaption> Captions();
};

// The target of the component called name in window (the window itself when
// name is its own), or nullptr when there is none or it is not a target.
AutomationTarget* FindAutomationTarget(QWidget* window, const QString& name);

// Runs one command with its arguments on a target: click, text TEXT,
// select ITEM, value VALUE, row N, key KEY, get [PROPERTY], enabled, visible,
// rows, cell ROW COLUMN. Bad arguments and unknown commands are errors.
AutomationResult RunAutomationCommand(AutomationTarget& target, const QString& command, const QStringList& args);

}  // namespace vandrel
