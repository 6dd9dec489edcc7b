#pragma once

// TRgProgressForm: the report engine's own progress window (a percentage and
// a Cancel button) for a print or export run.

#include <QDialog>

#include "reports/RgReportPrinter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vandrel::reports {

class TRgProgressForm : public QDialog, public TRgProgressWindow {
 public:
  explicit TRgProgressForm(QWidget* parent = nullptr);

  void Show(const QString& caption) override;
  // Shows every fifth percent (the others would only cost redraws) and lets
  // pending events run, so Cancel stays live during the run.
  void Step(int percent) override;
  void Close() override;

  QProgressBar* Gauge;
  QLabel* Info;
  QPushButton* CancelButton;

 private:
  void CancelButtonClick();
};

}  // namespace vandrel::reports
