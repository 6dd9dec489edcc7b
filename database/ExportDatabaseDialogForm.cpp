/*
 * Builds the export dialog in code and, on request, writes the data root into one archive in a
 * chosen folder. The read-only folder edit holds the choice itself: the folder button fills it and
 * enables the export button, whose click reads the path back through ArchiveFileName. A successful
 * export disables the button until a folder is picked again, while a failed one leaves it ready
 * for another try.
 */
#include "database/ExportDatabaseDialogForm.h"

#include <QApplication>
#include <QCursor>
#include <QRegularExpression>
#include <algorithm>

#include "controls/ScButton.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScSelectFolderDialog.h"
#include "database/DatabaseExport.h"
#include "engine/StringTable.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/ProgramIdentity.h"

namespace vandrel {

TExportDatabaseDialogForm* ExportDatabaseDialogForm = nullptr;

namespace {

// The width a label needs for its caption's longest line, with its borders
// and margins.
int TextWidthInLines(TScLabelWidget& widget) {
  const TScLabel& label = widget.Label();
  int longest = 0;
  // The caption may hold either kind of line break; the lines are measured one by one, and the
  // widest decides.
  for (const QString& line : QString::fromStdString(label.Caption()).split(QRegularExpression(QStringLiteral("\r?\n"))))
    longest = std::max(longest, MeasureText(label.GetFont(), line.toStdString()).cx);
  // The borders' share comes from shrinking a probe 1000 wide: if 996 remain inside, the borders
  // take 4. The text margin counts twice, for left and right.
  const Rect inside = label.ShrinkByBorders({0, 0, 1000, 1000});
  return longest + 2 * label.TextMargin() + (1000 - inside.Width());
}

QString TitleOfApplication() {
  // Without an application object, or with an empty title, the program's constant title is used.
  if (Application* app = Application::Instance(); app && !app->Title().isEmpty()) return app->Title();
  return QString::fromUtf8(kProgramTitle);
}

}  // namespace

TExportDatabaseDialogForm::TExportDatabaseDialogForm(QWidget* owner, std::filesystem::path dataRoot,
                                                     QString fileVersion)
    : Form(owner, QStringLiteral("ExportDatabaseDialogForm")),
      dataRoot_(std::move(dataRoot)),
      fileVersion_(std::move(fileVersion)) {
  SetCaption(LoadStr(strExportTheDatabases));
  SetPosition(Position::OwnerFormCenter);

  MainTextScLabel = new TScLabelWidget(this, QStringLiteral("MainTextScLabel"));
  MainTextScLabel->Label().SetWordWrap(true);
  MainTextScLabel->Label().SetCaption(LoadStr(strExportExplanation).toStdString());
  // The explanation comes in lines of its own: the dialog is wide enough for
  // the longest, so that none wraps again and leaves a word on its own line.
  const int width = std::max(kDesignedWidth, TextWidthInLines(*MainTextScLabel) + 16);
  // A longest line that needs 500 makes the dialog 516 wide, and the label gets the 500 back with
  // 8 free on both sides.
  SetClientSize(width, kDesignedHeight);
  MainTextScLabel->setGeometry(8, 8, width - 16, 88);

  ExportStorageFolderScEdit = new TScEdit(this, QStringLiteral("ExportStorageFolderScEdit"));
  // Typing is shut out, so the text is either empty or a folder from the folder dialog; the export
  // button's state relies on this.
  ExportStorageFolderScEdit->State().SetReadOnly(true);
  ExportStorageFolderScEdit->State().SetColor(clBtnFace);
  ExportStorageFolderScEdit->setToolTip(
      LoadStr(strExportFolderHint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // At the designed width of 402 the edit ends at 362 and the folder button runs from 366 to 394,
  // level with the right edge of the close button.
  ExportStorageFolderScEdit->setGeometry(8, 104, width - 48, 21);

  ConfigLoggingSelDirButton = new Button(this, QStringLiteral("ConfigLoggingSelDirButton"));
  ConfigLoggingSelDirButton->SetCaption(QStringLiteral("..."));
  ConfigLoggingSelDirButton->setGeometry(width - 36, 104, 28, 21);

  OKScButton = new TScButtonWidget(this, QStringLiteral("OKScButton"));
  OKScButton->State().SetCaption(LoadStr(strExportButton).toStdString());
  // Stays disabled until ConfigLoggingSelDirButtonClick has put a folder into the edit.
  OKScButton->State().SetEnabled(false);
  OKScButton->setGeometry(width - 168, 140, 75, 25);

  CancelScButton = new TScButtonWidget(this, QStringLiteral("CancelScButton"));
  CancelScButton->State().SetCaption(LoadStr(strExportClose).toStdString());
  if (auto* push = CancelScButton->PushButton()) push->SetCancel(true);
  CancelScButton->setGeometry(width - 83, 140, 75, 25);

  ScSelectFolderDialog = std::make_unique<TScSelectFolderDialog>();
  ScSelectFolderDialog->Title = LoadStr(strSelectExportFolder);
  ScSelectFolderDialog->FormPosition = Position::OwnerFormCenter;
  ScSelectFolderDialog->Owner = this;

  ConfigLoggingSelDirButton->OnClick = [this](QObject* sender) { ConfigLoggingSelDirButtonClick(sender); };
  OKScButton->State().OnClick = [this](QObject* sender) { OKScButtonClick(sender); };
  CancelScButton->State().OnClick = [this](QObject* sender) { CancelScButtonClick(sender); };
  // The export button is still disabled here, so the focus starts on the close button.
  SetActiveControl(CancelScButton);
}

TExportDatabaseDialogForm::~TExportDatabaseDialogForm() = default;

void TExportDatabaseDialogForm::ConfigLoggingSelDirButtonClick(QObject*) {
  const QString current = QString::fromStdString(ExportStorageFolderScEdit->GetText());
  // The folder dialog opens at the folder chosen last, or at the data root while none is chosen.
  ScSelectFolderDialog->SetSelectedPathName(current.isEmpty() ? QString::fromStdString(dataRoot_.string()) : current);
  if (!ScSelectFolderDialog->Execute()) return;
  QString folder = ScSelectFolderDialog->GetSelectedPathName();
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  ExportStorageFolderScEdit->SetText(folder.toStdString());
  OKScButton->State().SetEnabled(true);
}

std::filesystem::path TExportDatabaseDialogForm::ArchiveFileName() const {
  return std::filesystem::path(ExportStorageFolderScEdit->GetText()) /
         DatabaseExportFileName(TitleOfApplication(), fileVersion_).toStdString();
}

void TExportDatabaseDialogForm::OKScButtonClick(QObject*) {
  // The method is public and can be called without the button, so an empty folder is checked here
  // as well.
  if (ExportStorageFolderScEdit->GetText().empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  DatabaseExportResult result = ExportDataRoot(dataRoot_, ArchiveFileName());
  // The cursor is put back before the message box, which would otherwise appear under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  if (!result.ok) {
    // The Export button stays enabled so that the operator can try again.
    formkit::MessageBox(QString::fromStdString(result.error), MSGBOX_ICON_STOP);
    return;
  }
  OKScButton->State().SetEnabled(false);
}

void TExportDatabaseDialogForm::CancelScButtonClick(QObject*) {
  // A modal run ends through its result; a dialog shown without one is simply closed.
  if (InModal())
    SetModalResult(2);
  else
    close();
}

}  // namespace vandrel
