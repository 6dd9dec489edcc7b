/*
 * Turns a prepared shell menu into a popup and reports chosen and hovered command numbers to the
 * caller's callbacks. One pass over the items creates the actions and puts submenu entries under
 * their title. The Send To submenu is refilled from the shared entry list at every opening, and
 * the key filter reads that same list, so its positions match the submenu's actions. The popup
 * lives on after the function returns, and its connections share ownership of the menu data.
 */
#include "controls/ScShellMenuWidget.h"

#include <QAction>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>

#include "controls/ScShellImages.h"

namespace vandrel {

namespace {

// An index without a picture gives a null icon, so the entry shows its caption alone.
QIcon ShellMenuIcon(int imageIndex) {
  const Bitmap* picture = GetSystemImageList(0).Picture(imageIndex);
  return picture ? QIcon(QPixmap::fromImage(picture->Image())) : QIcon();
}

// Typed letters in the Send To submenu, as the entries' first letters.
class SendToKeys : public QObject {
 public:
  // As a child of the menu, the filter is deleted together with it.
  explicit SendToKeys(QMenu* menu) : QObject(menu), menu_(menu) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != menu_ || event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Arrows, Enter and Escape give no letter or digit and fall through to the menu's own
    // handling.
    if (text.size() != 1 || !text[0].isLetterOrNumber()) return false;
    const QList<QAction*> actions = menu_->actions();
    // Without an active action indexOf gives -1, so no entry counts as highlighted.
    const int highlighted = static_cast<int>(actions.indexOf(menu_->activeAction()));
    const TScMenuCharAnswer answer = SendToMenuChar(text[0], highlighted, SendToList());
    if (answer.action == MNC_CLOSE || answer.position < 0 || answer.position >= actions.size()) {
      menu_->close();
      return true;
    }
    QAction* action = actions[answer.position];
    menu_->setActiveAction(action);
    if (answer.action == MNC_EXECUTE) action->trigger();
    return true;
  }

 private:
  QMenu* menu_;
};

}  // namespace

QMenu* PopupShellMenu(QWidget* owner, std::shared_ptr<TScShellContextMenu> menu, QPoint globalPos, ShellMenuRun run,
                      ShellMenuHover hint) {
  auto* popup = new QMenu(owner);
  auto hover = [menu, hint](QAction* action, int command, bool title) {
    if (hint)
      QObject::connect(action, &QAction::hovered, action,
                       [menu, hint, command, title] { hint(*menu, command, title); });
  };
  popup->setAttribute(Qt::WA_DeleteOnClose);
  QMenu* openWith = nullptr;
  for (const TScShellMenuItem& item : menu->Items) {
    if (item.command == 0 && item.submenu == TScShellMenuItem::None) {
      // A separator is added only after a real entry, so leading and doubled ones vanish; the loop
      // after the items removes a trailing one.
      if (!popup->actions().isEmpty() && !popup->actions().back()->isSeparator()) popup->addSeparator();
      continue;
    }
    if (item.command == 0 && item.submenu == TScShellMenuItem::OpenWith) {
      // The title must come before its entries: an Open with entry met earlier would land in the
      // main menu.
      openWith = popup->addMenu(item.caption);
      openWith->setObjectName(QStringLiteral("OpenWithMenu"));
      openWith->setEnabled(item.enabled);
      hover(openWith->menuAction(), 0, true);
      continue;
    }
    if (item.submenu == TScShellMenuItem::SendTo) {
      QMenu* sendTo = popup->addMenu(item.caption);
      sendTo->setObjectName(QStringLiteral("SendToMenu"));
      // An empty submenu would not open: one grey line stands in until it is filled.
      sendTo->addAction(QStringLiteral("(empty)"))->setEnabled(false);
      sendTo->installEventFilter(new SendToKeys(sendTo));
      hover(sendTo->menuAction(), 0, true);
      QObject::connect(sendTo, &QMenu::aboutToShow, sendTo, [sendTo, menu, run, hover] {
        sendTo->clear();
        SendToMenuInitPopup(SendToList());
        const std::vector<TScSendToEntry>& entries = SendToList();
        for (size_t i = 0; i < entries.size(); ++i) {
          QAction* action = sendTo->addAction(ShellMenuIcon(entries[i].imageIndex), entries[i].caption);
          // Entry 0 becomes command 1, below kScShellFirstCommand; the tree subtracts 1 to index
          // the list again.
          const int command = static_cast<int>(i) + 1;
          hover(action, command, false);
          QObject::connect(action, &QAction::triggered, sendTo, [menu, run, command] { run(*menu, command); });
        }
      });
      continue;
    }
    QMenu* into = item.submenu == TScShellMenuItem::OpenWith && openWith ? openWith : popup;
    QAction* action = into->addAction(ShellMenuIcon(item.imageIndex), item.caption);
    action->setEnabled(item.enabled);
    if (item.isDefault) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
      popup->setDefaultAction(action);
    }
    const int command = item.command;
    hover(action, command, false);
    QObject::connect(action, &QAction::triggered, popup, [menu, run, command] { run(*menu, command); });
  }
  while (!popup->actions().isEmpty() && popup->actions().back()->isSeparator())
    popup->removeAction(popup->actions().back());
  // popup returns at once, so the returned pointer is valid only until the menu closes and deletes
  // itself.
  popup->popup(globalPos);
  return popup;
}

}  // namespace vandrel
