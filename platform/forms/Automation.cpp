/*
 * Carries out one textual command on one component and supplies the behaviour components inherit.
 * RunAutomationCommand matches the command word together with its argument count, parses row and
 * column numbers and calls the matching method of the target; FindAutomationTarget finds a target
 * by object name. The action methods refuse by default, so a component overrides those it has a
 * counterpart for, while Key, Get, Enabled and Visible work on the widget AutomationWidget
 * returns. Whether the target is visible or enabled is not checked before an action; a caller that
 * cares asks first.
 */
#include "platform/forms/Automation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "platform/forms/HeldCommand.h"

namespace vandrel {

namespace {
// The ending of this text is matched by the runner to choose a fallback, so its wording must stay
// the same there and here.
AutomationResult Unsupported(const char* command) {
  return AutomationResult::Error(QStringLiteral("%1 is not supported").arg(QLatin1String(command)));
}
// The text a key press carries, as a keyboard would give it.
QString KeyText(QKeyCombination combination) {
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  // A chord with Ctrl, Alt or Meta is a shortcut, not typing, so its event has no text.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const int key = combination.key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
  if (key < 0x20 || key >= 0x7F) return {};
  // Qt's codes for printable ASCII keys are the characters themselves, letters in upper case: "A"
  // is 0x41 and types "a", "Shift+A" types "A".
  const QChar ch(key);
  return QString(modifiers & Qt::ShiftModifier ? ch : ch.toLower());
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

AutomationResult AutomationTarget::Click() { return Unsupported("click"); }
AutomationResult AutomationTarget::SetText(const QString&) { return Unsupported("text"); }
AutomationResult AutomationTarget::Select(const QString&) { return Unsupported("select"); }
AutomationResult AutomationTarget::SetValue(const QString&) { return Unsupported("value"); }
AutomationResult AutomationTarget::SelectRow(int) { return Unsupported("row"); }
AutomationResult AutomationTarget::Cell(int, int) { return Unsupported("cell"); }

AutomationResult AutomationTarget::Key(const QString& key) {
  QWidget* widget = AutomationWidget();
  const QKeySequence sequence(key);
  // A sequence of several chords, such as "Ctrl+K, Ctrl+C", has a count of 2 and is refused like
  // an unknown name.
  if (!widget || sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
    return AutomationResult::Error(QStringLiteral("unknown key %1").arg(key));
  const QKeyCombination combination = sequence[0];
  const QString text = KeyText(combination);
  QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
  QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(), text);
  // sendEvent delivers at once, so the key's handlers have run by the time Ok is returned.
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
  return AutomationResult::Ok();
}

AutomationResult AutomationTarget::Get(const QString& property) {
  if (property == QLatin1String("enabled")) return AutomationResult::Ok(Flag(Enabled()));
  if (property == QLatin1String("visible")) return AutomationResult::Ok(Flag(Visible()));
  return AutomationResult::Error(QStringLiteral("no property %1").arg(property.isEmpty() ? "text" : property));
}

bool AutomationTarget::Enabled() {
  QWidget* widget = AutomationWidget();
  return widget && ShownEnabled(*widget);
}

bool AutomationTarget::Visible() {
  QWidget* widget = AutomationWidget();
  return widget && widget->isVisible();
}

AutomationTarget* FindAutomationTarget(QWidget* window, const QString& name) {
  if (!window || name.isEmpty()) return nullptr;
  // findChild looks at descendants, hence the separate test of the window's own name.
  QWidget* widget = window->objectName() == name ? window : window->findChild<QWidget*>(name);
  return dynamic_cast<AutomationTarget*>(widget);
}

AutomationResult RunAutomationCommand(AutomationTarget& target, const QString& command, const QStringList& args) {
  // A missing argument and one that is no integer both give false, with out set to 0.
  auto number = [&](int i, int& out) {
    bool ok = false;
    out = i < args.size() ? args[i].toInt(&ok) : 0;
    return ok;
  };
  auto needs = [&](int n) { return args.size() == n; };
  const QString joined = args.join(QLatin1Char(' '));
  // A wrong count or number fails its test and falls through to the last line: "row x" answers
  // "bad command: row x".
  if (command == QLatin1String("click") && needs(0)) return target.Click();
  if (command == QLatin1String("text")) return target.SetText(joined);
  if (command == QLatin1String("select") && !args.isEmpty()) return target.Select(joined);
  if (command == QLatin1String("value") && !args.isEmpty()) return target.SetValue(joined);
  if (command == QLatin1String("key") && needs(1)) return target.Key(args[0]);
  if (command == QLatin1String("get") && args.size() <= 1) return target.Get(args.value(0));
  if (command == QLatin1String("enabled") && needs(0)) return AutomationResult::Ok(Flag(target.Enabled()));
  if (command == QLatin1String("visible") && needs(0)) return AutomationResult::Ok(Flag(target.Visible()));
  if (command == QLatin1String("rows") && needs(0)) {
    const int rows = target.Rows();
    if (rows < 0) return Unsupported("rows");
    return AutomationResult::Ok(QString::number(rows));
  }
  int row = 0, column = 0;
  if (command == QLatin1String("row") && needs(1) && number(0, row)) return target.SelectRow(row);
  if (command == QLatin1String("cell") && needs(2) && number(0, row) && number(1, column))
    return target.Cell(row, column);
  return AutomationResult::Error(QStringLiteral("bad command: %1 %2").arg(command, joined).trimmed());
}

QList<AutomationCaption> AutomationTarget::Captions() {
  if (std::optional<AutomationCaption> caption = Caption()) return {*caption};
  return {};
}

}  // namespace vandrel
