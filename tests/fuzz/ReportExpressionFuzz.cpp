// The report expression language: any text compiles (to an error element
// when it is no expression) and evaluates to a value or a conversion error;
// a value is the same each time it is asked for.
#include <QString>

#include "reports/RgExpr.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace vandrel::reports;

bool Same(const TRgEvResult& a, const TRgEvResult& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case resInt: return a.IntValue == b.IntValue;
    case resDouble:
      return a.FloatValue == b.FloatValue || (a.FloatValue != a.FloatValue && b.FloatValue != b.FloatValue);
    case resBool: return a.BoolValue == b.BoolValue;
    default: return a.StrValue == b.StrValue;
  }
}

// TIME and DATE read the clock: their values may differ between two reads.
bool ReadsTheClock(const QString& text) {
  return text.contains(QStringLiteral("TIME"), Qt::CaseInsensitive) ||
         text.contains(QStringLiteral("DATE"), Qt::CaseInsensitive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TRgEvaluator evaluator;
  evaluator.Prepare(text);
  FUZZ_CHECK(evaluator.Prepared());
  const TRgEvResult first = evaluator.Value();
  const TRgEvResult second = evaluator.Value();
  if (!evaluator.GetIsAggreg() && !ReadsTheClock(text)) FUZZ_CHECK(Same(first, second));
  try {
    (void)evaluator.AsString();
    (void)evaluator.AsInteger();
    (void)evaluator.AsFloat();
    (void)evaluator.AsBoolean();
  } catch (const RgEvaluatorException&) {
    // A value that is not of the kind asked for: the named conversion error.
  }
  try {
    (void)evaluator.AsVariant();
  } catch (const RgEvaluatorException&) {
    // An error value has no variant.
  }
  evaluator.DoAggregate();
  (void)evaluator.Value();
  return 0;
}
