#include "platform/forms/DialogOnScreen.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "platform/forms/ScreenPlace.h"
#include "platform/os/DialogSeam.h"

namespace vandrel {

namespace {

// Watches one dialog for as long as it lives (it is the dialog's child).
class DialogRoomKeeper final : public QObject {
 public:
  DialogRoomKeeper(QDialog& dialog, DialogRoom room) : QObject(&dialog), dialog_(&dialog), room_(std::move(room)) {
    dialog.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != dialog_) return false;
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      // Sized before the window system maps it, and once what the show set
      // off has settled. A dialog not placed by the program is still centred
      // over its parent by its own show, now at the size it opens with.
      const bool placed = dialog_->testAttribute(Qt::WA_Moved);
      Fit();
      if (!placed) dialog_->setAttribute(Qt::WA_Moved, false);
      FitLater();
    } else if (event->type() == QEvent::LayoutRequest && dialog_->isVisible()) {
      // The layout has not acted yet: the dialog takes its new size after
      // this event.
      FitLater();
    }
    return false;
  }

 private:
  void FitLater() {
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
      queued_ = false;
      if (dialog_ && dialog_->isVisible()) Fit();
    });
  }

  void Fit() { FitInAreasScrolling(dialog_, room_.areas(), room_.frame(dialog_)); }

  QPointer<QDialog> dialog_;
  DialogRoom room_;
  bool queued_ = false;
};

}  // namespace

void KeepWithinRoom(QDialog& dialog, DialogRoom room) { new DialogRoomKeeper(dialog, std::move(room)); }

int ExecWithinScreen(QDialog& dialog) {
  // The offscreen platform's screen is made up: nothing is out of reach there.
  if (!dialogseam::NobodyCanSee())
    KeepWithinRoom(dialog,
                   DialogRoom{AvailableScreenAreas, [](const QWidget* window) { return ExpectedFrame(window); }});
  return dialog.exec();
}

}  // namespace vandrel
