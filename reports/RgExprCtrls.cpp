/*
 * Printable labels whose text is worked out at print time: a system value such as the time or page
 * number, the value of one expression, or several lines with expressions in braces. The expression
 * label compiles its text in Prepare, adds to its aggregates as data notifications arrive, formats
 * the value in Print and puts its design caption back in UnPrepare. The memo hands its lines to a
 * merger, which cuts the braced expressions out once and inserts their current values at each
 * print. Data sets are attached before compiling, because names are resolved against them then. An
 * evaluator exception becomes an error value or empty text here, so it does not stop a print.
 */
#include "reports/RgExprCtrls.h"

#include <QDateTime>

#include "platform/os/FormatText.h"
#include "reports/Rg5const.h"
#include "reports/RgControllerBand.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

// --- system data ---------------------------------------------------------------

TRgSysData::TRgSysData() { CreateCaption(); }

void TRgSysData::SetData(TRgSysDataType kind) {
  data_ = kind;
  CreateCaption();
}

void TRgSysData::SetText(const QString& text) {
  text_ = text;
  CreateCaption();
}

void TRgSysData::CreateCaption() {
  // Indexed directly by data_, so the order must follow the values of TRgSysDataType; a new kind
  // needs an entry here as well as a case in Print.
  static const int names[] = {SrgTime, SrgDate, SrgDateTime, SrgPageNum, SrgReportTitle, SrgDetailCount, SrgDetailNo};
  SetCaption(text_ + u'(' + RgLoadStr(names[data_]) + u')');
}

// Overwrites the design caption with the prefix text and the current value. The two detail kinds
// need a TReport; under any other report the caption stays as it was.
void TRgSysData::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  const QDateTime now = QDateTime::currentDateTime();
  QString value;
  bool keep = false;
  auto* full = dynamic_cast<TReport*>(report);
  switch (data_) {
    case rgsTime: value = FormatDateTimeMask(QStringLiteral("t"), now); break;
    case rgsDate: value = FormatDateTimeMask(QStringLiteral("c"), QDateTime(now.date(), QTime(0, 0))); break;
    case rgsDateTime: value = FormatDateTimeMask(QStringLiteral("c"), now); break;
    case rgsPageNumber: value = QString::number(report ? report->PageNumber : 0); break;
    case rgsReportTitle: value = report ? report->ReportTitle : QString(); break;
    case rgsDetailCount:
      if (full)
        value = QString::number(full->GetRecordCount());
      else
        keep = true;
      break;
    case rgsDetailNo:
      if (full)
        value = QString::number(full->GetRecordNumber());
      else
        keep = true;
      break;
  }
  if (!keep) SetCaption(text_ + value);
  TRgCustomLabel::Print(offsetX, offsetY);
}

// --- expressions ---------------------------------------------------------------

TRgExpr::TRgExpr() { SetExpression(QString()); }

TRgExpr::~TRgExpr() = default;

void TRgExpr::SetExpression(const QString& text) {
  expression_ = text;
  SetCaption(text.isEmpty() ? u'(' + RgLoadStr(SrgNone) + u')' : text);
}

void TRgExpr::SetMask(const QString& mask) {
  mask_ = mask;
  SetExpression(expression_);
}

// The weak pointer tells whether the master still exists, so a destroyed master reads as none
// instead of a dangling pointer. With no master set it is empty, which also counts as expired.
TRgComponent* TRgExpr::Master() const { return masterLife_.expired() ? nullptr : master_; }

void TRgExpr::SetMaster(TRgComponent* master) {
  master_ = master;
  masterLife_ = master ? master->Lifetime() : std::weak_ptr<const int>();
}

// An unprepared evaluator gives an error with an empty message, which prints as blank; a
// conversion exception gives one carrying its message.
TRgEvResult TRgExpr::GetValue() {
  if (!Evaluator.Prepared()) return TRgEvResult::Error();
  try {
    return Evaluator.Value();
  } catch (const RgEvaluatorException& e) {
    return TRgEvResult::Error(e.Message());
  }
}

// Integers go through the same float mask as doubles, and a number falls back to its plain text
// when the mask yields nothing. The mask has no effect on strings, booleans or errors, and an
// error prints its message.
QString TRgExpr::ValueText(const TRgEvResult& value) const {
  switch (value.Kind) {
    case resInt: {
      const std::optional<QString> text = FormatFloatMask(mask_, value.IntValue);
      return text ? *text : QString::number(value.IntValue);
    }
    case resDouble: {
      if (mask_.contains(QStringLiteral("%m"))) return FormatMoneyMask(mask_, value.FloatValue);
      const std::optional<QString> text = FormatFloatMask(mask_, value.FloatValue);
      return text ? *text : FloatToGeneralText(value.FloatValue);
    }
    case resString: return value.StrValue;
    case resBool: return value.BoolValue ? QStringLiteral("True") : QStringLiteral("False");
    case resError: return value.StrValue;
  }
  return QString();
}

void TRgExpr::Prepare() {
  TRgCustomLabel::Prepare();
  TCustomReport* report = Report();
  // Data sets and environment must be in place before the evaluator compiles, since field and
  // function names are looked up at that point.
  Evaluator.SetDatasets(report ? report->DataSetList() : nullptr);
  Evaluator.Environment = report ? &report->Functions : nullptr;
  Evaluator.Prepare(expression_);
  TRgComponent* master = Master();
  // Chooses whose data advances feed the aggregates: a master report, else a master sub-detail's
  // controller. With no master, the own report is used, and only if the compiled expression
  // aggregates, so this has to follow Evaluator.Prepare.
  if (auto* masterReport = dynamic_cast<TCustomReport*>(master)) {
    if (masterReport->Controller()) masterReport->AddNotifyClient(this);
  } else if (auto* subDetail = dynamic_cast<TRgSubDetail*>(master)) {
    if (subDetail->Controller()) subDetail->Controller()->AddNotifyClient(this);
  } else if (!master && report && report->Controller() && Evaluator.GetIsAggreg()) {
    report->AddNotifyClient(this);
  }
  Reset();
}

void TRgExpr::UnPrepare() {
  Evaluator.SetDatasets(nullptr);
  Evaluator.UnPrepare();
  Evaluator.Environment = nullptr;
  TRgCustomLabel::UnPrepare();
  SetExpression(expression_);
}

void TRgExpr::RgNotification(TRgCustomController* sender, TRgNotifyOperation operation) {
  TRgCustomLabel::RgNotification(sender, operation);
  // Each advance of the master data adds one record to the aggregates; other notifications leave
  // them alone.
  if (operation == TRgNotifyOperation::rgMasterDataAdvance && Evaluator.Prepared()) Evaluator.DoAggregate();
}

// A disabled label returns before the reset, so its aggregates carry on even with ResetAfterPrint
// set.
void TRgExpr::Print(double offsetX, double offsetY) {
  if (!IsEnabled()) return;
  PrintCaption = ValueText(GetValue());
  LinesFormatted = false;
  TRgCustomLabel::Print(offsetX, offsetY);
  if (ResetAfterPrint) Reset();
}

// Evaluates without resetting, so measuring the height does not disturb the totals that Print
// shows afterwards.
void TRgExpr::GetExpandedHeight(int& height) {
  if (!IsEnabled()) return;
  PrintCaption = ValueText(GetValue());
  ExpandedLinesHeight(height);
}

void TRgDBCalc::SetDataField(const QString& name) {
  dataField_ = name;
  SetOperation(operation_);
}

// Turns the operation into expression text: rgcSum with the field Amount gives "Sum(Amount)".
// Count takes no field, so there the field name is ignored.
void TRgDBCalc::SetOperation(TRgCalcOperation operation) {
  operation_ = operation;
  switch (operation) {
    case rgcSum: SetExpression(QStringLiteral("Sum(") + dataField_ + u')'); break;
    case rgcCount: SetExpression(QStringLiteral("Count")); break;
    case rgcMax: SetExpression(QStringLiteral("Max(") + dataField_ + u')'); break;
    case rgcMin: SetExpression(QStringLiteral("Min(") + dataField_ + u')'); break;
    case rgcAverage: SetExpression(QStringLiteral("Average(") + dataField_ + u')'); break;
  }
}

// --- the text merger -------------------------------------------------------------

TRgMerger::TRgMerger() = default;

TRgMerger::~TRgMerger() { UnPrepare(); }

void TRgMerger::Prepare() {
  if (prepared_) UnPrepare();
  expressions_.clear();
  mergedLines_.clear();
  merged_ = false;
  // Without lines prepared_ stays false, which the memo's Print checks before replacing its lines.
  if (orgLines_.isEmpty()) return;
  strippedLines_.clear();
  for (qsizetype index = 0; index < orgLines_.size(); ++index) {
    QString line = orgLines_[index];
    qsizetype from = 0;
    for (;;) {
      const qsizetype open = line.indexOf(u'{', from);
      if (open < 0) break;
      const qsizetype close = line.indexOf(u'}', open + 1);
      // No closing brace: the rest is text.
      if (close < 0) break;
      // An empty pair stays as text; the scan goes on after its "{".
      if (close == open + 1) {
        from = open + 1;
        continue;
      }
      const QString expression = line.mid(open + 1, close - open - 1);
      line.remove(open, close - open + 1);
      auto evaluator = std::make_unique<TMemoEvaluator>();
      evaluator->SetDatasets(dataSets_);
      evaluator->Prepare(expression);
      evaluator->Line = static_cast<int>(index);
      // Positions refer to the line with the earlier expressions already cut out. "Dear {Name},
      // {City}!" becomes "Dear , !" with Name at 5 and City at 7.
      evaluator->Position = static_cast<int>(open);
      expressions_.push_back(std::move(evaluator));
      from = open;
    }
    strippedLines_.append(line);
  }
  prepared_ = true;
}

namespace {
// Unlike the expression label, an error gives empty text here rather than its message, and no mask
// applies.
QString MergeText(TRgEvaluator& evaluator) {
  TRgEvResult value;
  try {
    value = evaluator.Value();
  } catch (const RgEvaluatorException&) {
    return QString();
  }
  switch (value.Kind) {
    case resInt: return QString::number(value.IntValue);
    case resDouble: return FloatToGeneralText(value.FloatValue);
    case resString: return value.StrValue;
    case resBool: return value.BoolValue ? QStringLiteral("True") : QStringLiteral("False");
    case resError: return QString();
  }
  return QString();
}
}  // namespace

void TRgMerger::Merge() {
  if (!expressions_.empty()) {
    mergedLines_ = strippedLines_;
    // Going backwards keeps the stored positions valid: inserting at 7 leaves 5 where it was,
    // while the other order would shift the later position. It also keeps "{A}{B}" in order, as
    // both are stored at the same position.
    for (auto it = expressions_.rbegin(); it != expressions_.rend(); ++it) {
      TMemoEvaluator& e = **it;
      if (e.Line < 0 || e.Line >= mergedLines_.size()) continue;
      QString& line = mergedLines_[e.Line];
      line.insert(std::min<qsizetype>(e.Position, line.size()), MergeText(e));
    }
  } else if (!merged_) {
    // Plain lines cannot change between prints, so merged_ lets them be copied just once per
    // Prepare.
    mergedLines_ = orgLines_;
  }
  merged_ = true;
}

void TRgMerger::UnPrepare() {
  if (prepared_) {
    expressions_.clear();
    strippedLines_.clear();
    prepared_ = false;
    merged_ = false;
  }
  mergedLines_.clear();
  expressions_.clear();
}

// --- the expression memo -----------------------------------------------------------

TRgExprMemo::TRgExprMemo() = default;
TRgExprMemo::~TRgExprMemo() = default;

void TRgExprMemo::Prepare() {
  merger_ = std::make_unique<TRgMerger>();
  merger_->SetOrgLines(lines_);
  merger_->SetDataSets(Report() ? Report()->DataSetList() : nullptr);
  merger_->Prepare();
  TRgCustomLabel::Prepare();
}

void TRgExprMemo::Print(double offsetX, double offsetY) {
  if (!merger_) Prepare();
  SetCaption(QString());
  merger_->Merge();
  if (merger_->Prepared()) {
    QStringList lines = merger_->GetMergedLines();
    // Drops only lines that are empty after merging; a line holding just spaces stays. The filter
    // works on a copy, leaving the merger's lines intact.
    if (RemoveBlankLines) lines.removeIf([](const QString& line) { return line.isEmpty(); });
    SetLines(lines);
  }
  TRgCustomLabel::Print(offsetX, offsetY);
}

void TRgExprMemo::UnPrepare() {
  if (merger_) {
    // The merged text replaced the control's lines while printing, so the originals are taken back
    // from the merger before it is destroyed. Otherwise the next Prepare would find no braces to
    // compile.
    SetLines(merger_->GetOrgLines());
    merger_->SetDataSets(nullptr);
    merger_->UnPrepare();
    merger_.reset();
  }
  TRgCustomLabel::UnPrepare();
}

}  // namespace vandrel::reports
