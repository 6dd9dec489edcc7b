#pragma once

// Text controls that compute what they print: system data (TRgSysData),
// expressions (TRgExpr, TRgDBCalc) and the expression memo (TRgExprMemo) with
// its text merger TRgMerger.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "reports/RgExpr.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reports {

enum TRgSysDataType { rgsTime, rgsDate, rgsDateTime, rgsPageNumber, rgsReportTitle, rgsDetailCount, rgsDetailNo };

// Prints Text directly followed by a value of the run.
class TRgSysData : public TRgCustomLabel {
 public:
  TRgSysData();
  TRgSysDataType Data() const { return data_; }
  void SetData(TRgSysDataType kind);
  const QString& Text() const { return text_; }
  void SetText(const QString& text);
  void Print(double offsetX, double offsetY) override;

 private:
  void CreateCaption();
  TRgSysDataType data_ = rgsTime;
  QString text_;
};

// Prints the value of an expression, formatted by Mask; aggregates in it
// take in each record of the master (the report, a sub-detail, or the
// report when none is set and the expression aggregates).
class TRgExpr : public TRgCustomLabel {
 public:
  TRgExpr();
  ~TRgExpr() override;

  TRgEvaluator Evaluator;
  bool ResetAfterPrint = false;

  const QString& Expression() const { return expression_; }
  void SetExpression(const QString& text);
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask);
  QString GetEditorClass() const override { return QStringLiteral("TRgExprEditor"); }
  // A TReport or a TRgSubDetail; forgotten when it is destroyed.
  TRgComponent* Master() const;
  void SetMaster(TRgComponent* master);

  TRgEvResult GetValue();
  void Reset() { Evaluator.Reset(); }
  // The text of a value by its kind.
  QString ValueText(const TRgEvResult& value) const;

  void Prepare() override;
  void UnPrepare() override;
  void Print(double offsetX, double offsetY) override;
  void RgNotification(TRgCustomController* sender, TRgNotifyOperation operation) override;
  void GetExpandedHeight(int& height) override;

 private:
  QString expression_;
  QString mask_;
  TRgComponent* master_ = nullptr;
  std::weak_ptr<const int> masterLife_;
};

enum TRgCalcOperation { rgcSum, rgcCount, rgcMax, rgcMin, rgcAverage };

// An expression made of an operation and a field name.
class TRgDBCalc : public TRgExpr {
 public:
  const QString& DataField() const { return dataField_; }
  void SetDataField(const QString& name);
  TRgCalcOperation Operation() const { return operation_; }
  void SetOperation(TRgCalcOperation operation);
  const QString& GetPrintMask() const { return Mask(); }
  void SetPrintMask(const QString& mask) { SetMask(mask); }

 private:
  QString dataField_;
  TRgCalcOperation operation_ = rgcSum;
};

// One expression of a merger's template: where its value goes.
class TMemoEvaluator : public TRgEvaluator {
 public:
  int Line = 0;
  int Position = 0;
};

// Compiles the "{...}" expressions of template lines once and merges their
// values into a copy of the lines on request. A brace without a closing one
// after it, an empty pair "{}" and a "}" before any "{" stay as text.
class TRgMerger {
 public:
  TRgMerger();
  ~TRgMerger();
  TRgMerger(const TRgMerger&) = delete;
  TRgMerger& operator=(const TRgMerger&) = delete;

  const QStringList& GetOrgLines() const { return orgLines_; }
  void SetOrgLines(const QStringList& lines) { orgLines_ = lines; }
  // After a merge; empty before.
  const QStringList& GetMergedLines() const { return mergedLines_; }
  bool Prepared() const { return prepared_; }
  bool Merged() const { return merged_; }
  const std::vector<std::unique_ptr<TMemoEvaluator>>& Expressions() const { return expressions_; }

  // The datasets the expressions may name: the merger's own list, or one the
  // owner hands over (not owned then).
  TRgDataSetList* DataSets() const { return dataSets_; }
  void SetDataSets(TRgDataSetList* list) { dataSets_ = list ? list : &ownDataSets_; }

  void Prepare();
  void Merge();
  void UnPrepare();

 private:
  QStringList orgLines_;
  QStringList strippedLines_;
  QStringList mergedLines_;
  std::vector<std::unique_ptr<TMemoEvaluator>> expressions_;
  TRgDataSetList ownDataSets_;
  TRgDataSetList* dataSets_ = &ownDataSets_;
  bool prepared_ = false;
  bool merged_ = false;
};

// Lines whose "{expression}" parts are replaced by their values at print time.
class TRgExprMemo : public TRgCustomLabel {
 public:
  TRgExprMemo();
  ~TRgExprMemo() override;
  bool RemoveBlankLines = false;
  TRgMerger* Merger() const { return merger_.get(); }

  bool GetCaptionBased() const override { return false; }
  void Prepare() override;
  void UnPrepare() override;
  void Print(double offsetX, double offsetY) override;

 private:
  std::unique_ptr<TRgMerger> merger_;
};

}  // namespace vandrel::reports
