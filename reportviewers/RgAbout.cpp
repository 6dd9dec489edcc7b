/*
 * Builds a fixed-size about box entirely in its constructor: a dark heading strip with the
 * library's name, then the version, build and notices, and one OK button. The child controls have
 * the form as their parent and are deleted with it. The box takes no input and reports only a
 * modal result.
 */
#include "reportviewers/RgAbout.h"

#include "platform/forms/FormKit.h"
#include "reports/Rg5const.h"

#ifndef VANDREL_PROJECT_VERSION
// Stands in when the build does not define the version; it must stay a string literal, because it
// is passed as text to arg.
#define VANDREL_PROJECT_VERSION "0.0.0"
#endif
#ifndef VANDREL_BUILD_NUMBER
#define VANDREL_BUILD_NUMBER "0"
#endif

namespace vandrel::reportviewers {

TRgAboutBox::TRgAboutBox(QWidget* owner) : Form(owner, QStringLiteral("RgAboutBox")) {
  SetCaption(reports::RgLoadStr(reports::SrgAboutRg));
  SetPosition(Position::ScreenCenter);
  setFixedSize(340, 260);

  // Made before the images and the title so that it lies beneath them; later siblings are stacked
  // on top.
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, 340, 56);
  // Without this a plain frame does not paint its Window colour, and the white title would lose
  // its dark ground.
  Shape1->setAutoFillBackground(true);
  QPalette head = Shape1->palette();
  head.setColor(QPalette::Window, QColor(0, 0, 128));
  Shape1->setPalette(head);
  Image2 = new Image(this, QStringLiteral("Image2"));
  Image2->setGeometry(8, 12, 32, 32);
  Image3 = new Image(this, QStringLiteral("Image3"));
  Image3->setGeometry(300, 12, 32, 32);
  Label4 = formkit::MakeLabel(this, QStringLiteral("Label4"), QStringLiteral("Vandrel Reports"), 52, 18);
  QFont headFont = Label4->font();
  headFont.setBold(true);
  // Relative to the form's font: 9 points become 13.
  headFont.setPointSize(headFont.pointSize() + 4);
  Label4->setFont(headFont);
  QPalette white = Label4->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  Label4->setPalette(white);

  // FormCreate: the version, the build and the notices.
  Label1 = formkit::MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Version %1").arg(VANDREL_PROJECT_VERSION),
                              16, 68);
  Label6 =
      formkit::MakeLabel(this, QStringLiteral("Label6"), QStringLiteral("Build %1").arg(VANDREL_BUILD_NUMBER), 16, 88);
  Label2 = formkit::MakeLabel(this, QStringLiteral("Label2"),
                              QStringLiteral("The banded report engine of Vandrel Control."), 16, 112, 300);
  VisitLabel = formkit::MakeLabel(this, QStringLiteral("VisitLabel"),
                                  QStringLiteral("Updates come with the releases of Vandrel Control."), 16, 140, 300);
  Label3 = formkit::MakeLabel(this, QStringLiteral("Label3"), QString(), 16, 170);
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->hide();
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 186, 324, 4);
  Label5 = formkit::MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("Copyright (C) Vandrel"), 16, 196, 300);
  Button1 = new Button(this, QStringLiteral("Button1"));
  Button1->SetCaption(QStringLiteral("OK"));
  // Centred: (340 - 80) / 2 = 130.
  Button1->setGeometry(130, 224, 80, 27);
  Button1->SetDefault(true);
  // Being both default and cancel button, it answers Enter and Esc alike, so either key closes the
  // box with kModalOk.
  Button1->SetCancel(true);
  Button1->SetModalResult(kModalOk);
}

void TRgAboutBox::Button3Click() { SetModalResult(kModalOk); }

}  // namespace vandrel::reportviewers
