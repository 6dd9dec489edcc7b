/*
 * Shows the progress of the running report and passes a cancel on to it. The figures are pulled,
 * not pushed: a print-progress message carries no value here, RoutePrintProgressMessage picks it
 * out, and Update then reads the progress from the report's printer. The global pointer names the
 * window that such a message reaches; the action sets it, and the destructor clears it.
 */
#include "programreports/RgPrintProgressForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "engine/AppMessages.h"
#include "engine/StringTable.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "platform/os/KillPoint.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

TRgPrintProgressForm* RgPrintProgressForm = nullptr;
// Empty until it is assigned; LoadCaptions tests it because calling an empty std::function throws.
std::function<void()> TRgPrintProgressForm::StartUpProgress;

namespace {
QString CaptionText(int id) { return LoadStr(id).left(127); }
}  // namespace

TRgPrintProgressForm::TRgPrintProgressForm(QWidget* owner, TReport* report)
    : Form(owner, QStringLiteral("RgPrintProgressForm")),
      Report(report),
      Gague(new QProgressBar(this)),
      ProgressLabel(new QLabel(this)),
      CancelButton(new Button(this, QStringLiteral("CancelButton"))) {
  // A dialog frame without border icons, above everything.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::WindowModal);
  SetPosition(Position::OwnerFormCenter);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  // The child positions below are laid out for this size: the bar and the label are 150 wide with
  // 5 left on each side.
  setFixedSize(160, 95);
  Gague->setObjectName(QStringLiteral("Gague"));
  Gague->setGeometry(5, 14, 150, 16);
  Gague->setRange(0, 100);
  Gague->setValue(0);
  Gague->setTextVisible(false);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->setGeometry(5, 40, 150, 13);
  ProgressLabel->setAlignment(Qt::AlignCenter);
  CancelButton->setGeometry(42, 62, 75, 25);
  CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
  SetActiveControl(CancelButton);
  // Only the action that made the window ends it.
  OnCloseQuery = [](QObject*, bool& canClose) { canClose = false; };
  LoadCaptions();
  VANDREL_KILL_POINT("report.progress-window");
}

TRgPrintProgressForm::~TRgPrintProgressForm() {
  // The global may name another window by now, and freeing this one must not clear that.
  if (RgPrintProgressForm == this) RgPrintProgressForm = nullptr;
}

void TRgPrintProgressForm::LoadCaptions() {
  SetCaption(CaptionText(strPrintProgressCaption));
  CancelButton->SetCaption(CaptionText(strPrintProgressCancel));
  DoneText = CaptionText(strPrintProgressDone);
  // Called again during a run, this shows 0% until the next Update.
  ProgressLabel->setText(QStringLiteral("0% ") + DoneText);
  Application* application = Application::Instance();
  if (application && application->Tag() != 0 && StartUpProgress) StartUpProgress();
}

void TRgPrintProgressForm::Update() {
  TRgReportPrinter* printer = Report ? Report->Printer() : nullptr;
  // Without a printer the bar keeps its last value instead of dropping to 0. Figures outside the
  // range are clamped, so 104 shows as 100%.
  const int progress = printer ? std::clamp(printer->Progress(), 0, 100) : Gague->value();
  Gague->setValue(progress);
  ProgressLabel->setText(QString::number(progress) + QStringLiteral("% ") + DoneText);
}

void TRgPrintProgressForm::CancelButtonClick() {
  // The whole run stops: the printer stops generating and nothing of a cut
  // run is printed or kept.
  if (Report) Report->Cancel();
}

void HandlePrintProgressMessage() {
  if (RgPrintProgressForm) RgPrintProgressForm->Update();
}

bool RoutePrintProgressMessage(int message, const QObject* target) {
  if (message != WM_PRINT_PROGRESS) return false;
  if (target && target != QCoreApplication::instance()) return false;
  HandlePrintProgressMessage();
  return true;
}

}  // namespace vandrel::reports
