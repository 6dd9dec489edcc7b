/*
 * Shows the progress of a running job in a small fixed-size window and takes the user's wish to
 * cancel it. Show brings the window up without blocking the caller, and the job then calls Step as
 * it advances. A click on Cancel reaches OnCancel while Step runs the pending events. Close only
 * hides the window.
 */
#include "reports/RgProgressForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "reports/Rg5const.h"

namespace vandrel::reports {

TRgProgressForm::TRgProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      Gauge(new QProgressBar(this)),
      Info(new QLabel(this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("RgProgressForm"));
  setWindowTitle(RgLoadStr(srgPrintingProgress));
  setFixedSize(149, 97);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setGeometry(16, 18, 114, 16);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setTextVisible(false);
  Info->setObjectName(QStringLiteral("Info"));
  Info->setGeometry(0, 44, 145, 13);
  Info->setAlignment(Qt::AlignCenter);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setGeometry(36, 68, 75, 25);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void TRgProgressForm::Show(const QString& caption) {
  setWindowTitle(caption);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
  show();
}

void TRgProgressForm::Step(int percent) {
  // Multiples of 5 pass, so 0 and 100 are shown, while 4 or 6 return at once without running
  // events.
  if (percent % 5 != 0) return;
  Gauge->setValue(percent);
  // At 45 the first arg gives "45% " and the second adds the library text.
  Info->setText(QStringLiteral("%1% %2").arg(percent).arg(RgLoadStr(SrgCompleted)));
  QCoreApplication::processEvents();
}

void TRgProgressForm::Close() { hide(); }

void TRgProgressForm::CancelButtonClick() {
  if (OnCancel) OnCancel();
}

}  // namespace vandrel::reports
