/*
 * Declares the functions a report expression can call, each a TRgEvElementFunction that gives its
 * answer through the result of Calculate or, for counting, through Value. The plain ones declare
 * no state here and override Calculate alone. The aggregates set IsAggregate when built and carry
 * fields from call to call, so Reset has to come before a new run or earlier records stay in the
 * answer. Average builds on the sum and minimum on the maximum, sharing their protected state.
 */
#pragma once

// The built-in report functions (If, Str, Upper, Time, Sum, Count, ...).

#include "reports/RgExpr.h"

namespace vandrel {
class Clock;
}

namespace vandrel::reports {

class TRgFunctionLibrary;

// The 21 built-in functions, registered in their fixed order.
void RegisterBuiltinRgFunctions(TRgFunctionLibrary& library);

// TIME and DATE read this clock (the system clock unless a test sets one;
// nullptr restores the system clock).
void SetRgExprClock(const Clock* clock);

class TRgEvIfFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvStrFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvUpperFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvLowerFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvPrettyFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvTimeFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvDateFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvCopyFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvTrue : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvFalse : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvIntFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvFracFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvSQRTFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvDivFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvTypeOfFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};
class TRgEvFormatNumericFunction : public TRgEvElementFunction {
 public:
  void Calculate(TRgEvResult& result) override;
};

// Aggregates keep a running state: Aggregate adds the current record (only in
// an aggregation pass), Calculate reports, Reset starts over.
class TRgEvSumFunction : public TRgEvElementFunction {
 public:
  // Average declares no constructor, so it gets the flag through this one.
  TRgEvSumFunction() { IsAggregate = true; }
  void Reset() override;
  void Aggregate() override;
  void Calculate(TRgEvResult& result) override;

 protected:
  // Separate from Total, whose 0 cannot by itself tell a fresh state from values such as 5 and -5
  // that add up to 0.
  bool HasValue = false;
  TRgEvResult Total = TRgEvResult::Int(0);
};

class TRgEvAverageFunction : public TRgEvSumFunction {
 public:
  void Reset() override;
  void Aggregate() override;
  void Calculate(TRgEvResult& result) override;

 private:
  std::int32_t Count = 0;
  // A float from the start, unlike the integer Total: the mean of 1 and 2 is 1.5.
  TRgEvResult Average = TRgEvResult::Float(0);
};

class TRgEvMaxFunction : public TRgEvElementFunction {
 public:
  TRgEvMaxFunction() { IsAggregate = true; }
  void Reset() override;
  void Aggregate() override;
  void Calculate(TRgEvResult& result) override;

 protected:
  // True when `value` should replace `Kept`.
  virtual bool Replaces(int comparison) const { return comparison > 0; }
  // The 0 that Kept starts with is no record's value: compared with it, the maximum of -3 and -7
  // would come out as 0.
  bool HasValue = false;
  TRgEvResult Kept = TRgEvResult::Int(0);
};

class TRgEvMinFunction : public TRgEvMaxFunction {
 protected:
  // Strict like the maximum's test: with 4 kept, a 3 compares below 0 and replaces it, while a
  // second 4 compares equal and does not.
  bool Replaces(int comparison) const override { return comparison < 0; }
};

class TRgEvCountFunction : public TRgEvElementFunction {
 public:
  TRgEvCountFunction() { IsAggregate = true; }
  // Count is private and Reset only zeroes it, so this override is the one place that can raise
  // it.
  TRgEvResult Value(TRgFiFo& list) override;
  void Reset() override { Count = 0; }

 private:
  std::int32_t Count = 0;
};

}  // namespace vandrel::reports
