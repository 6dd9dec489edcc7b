#pragma once

#include <QString>
#include <string>

#include "reports/RgExpr.h"
#include "reports/RgExprEnv.h"

namespace vandrel::reports::test {

// "KIND text": the kind as TYPEOF names it and the value's text (an error's
// message), so one string shows a whole result in a table of cases.
inline std::string Describe(const TRgEvResult& r) {
  static const char* const kKinds[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
  QString text = r.Kind == resError ? r.StrValue : RgEvResultToString(r);
  return std::string(kKinds[r.Kind]) + " " + text.toStdString();
}

inline TRgEvResult Eval(const QString& expression, TRgDataSetList* datasets = nullptr,
                        TRgEvEnvironment* environment = nullptr) {
  TRgEvaluator evaluator;
  if (datasets) evaluator.SetDatasets(datasets);
  evaluator.Environment = environment;
  evaluator.Prepare(expression);
  return evaluator.Value();
}

}  // namespace vandrel::reports::test
