#pragma once

// The report expression evaluator TRgEvaluator, its results and elements.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/tables/Dataset.h"

namespace vandrel::reports {

// The report engine's expression language: an expression text is compiled
// once into a flat list of elements in prefix order and that list is walked
// for each value. Compiling never throws: a syntax or name error becomes an
// error element whose value carries the message.

enum TRgEvResultType { resInt, resDouble, resString, resBool, resError };

// One value of the language. Only the member that Kind names is meaningful;
// StrValue is the text of a resString and the message of a resError.
struct TRgEvResult {
  TRgEvResultType Kind = resInt;
  QString StrValue;
  std::int32_t IntValue = 0;
  double FloatValue = 0;
  bool BoolValue = false;

  static TRgEvResult Int(std::int32_t value);
  static TRgEvResult Float(double value);
  static TRgEvResult String(const QString& value);
  static TRgEvResult Bool(bool value);
  static TRgEvResult Error(const QString& message = QString());
};

void SetResultError(const QString& message, TRgEvResult& result);

// The exception of the value conversions (an error value read as text, a
// text read as a number) and of evaluating an unprepared evaluator.
class RgEvaluatorException : public std::runtime_error {
 public:
  explicit RgEvaluatorException(const QString& message);
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

enum TRgEvOperator {
  opLess,
  opLessOrEqual,
  opGreater,
  opGreaterOrEqual,
  opEqual,
  opUnequal,
  opPlus,
  opMinus,
  opOr,
  opMul,
  opDiv,
  opAnd
};

// The operator's rules on two values (kinds aligned first, the first error
// wins); the aggregates add with it too.
TRgEvResult RgEvApplyOperator(TRgEvOperator op, TRgEvResult left, TRgEvResult right);

// Conversions; they throw RgEvaluatorException as described in RgExpr.cpp.
QString RgEvResultToString(const TRgEvResult& result);
std::int32_t RgEvResultToInt(const TRgEvResult& result);
double RgEvResultToFloat(const TRgEvResult& result);
bool RgEvResultToBool(const TRgEvResult& result);
QVariant RgEvResultToVariant(const TRgEvResult& result);

// The character between function arguments.
extern QChar ArgSeparator;

// A data set an expression can name: fields are found by name, and a
// "Name.Field" prefix picks the data set whose Name matches (any case).
struct TRgDataSetRef {
  QString Name;
  Dataset* DataSet = nullptr;
};
using TRgDataSetList = std::vector<TRgDataSetRef>;

class TRgEvElement;

// The compiled element list.
class TRgFiFo {
 public:
  void Start() { ReadPos = 0; }
  int Put(std::unique_ptr<TRgEvElement> element);
  // The next element, or nothing past the end.
  TRgEvElement* Get();
  std::unique_ptr<TRgEvElement> GetAndFree();
  int Count() const { return static_cast<int>(Items.size()); }

  std::vector<std::unique_ptr<TRgEvElement>> Items;
  bool Aggregating = false;
  std::size_t ReadPos = 0;
};

class TRgEvElement {
 public:
  virtual ~TRgEvElement() = default;
  // Takes its operands from `list` in order.
  virtual TRgEvResult Value(TRgFiFo& list);
  virtual void Reset() {}

  bool IsAggregate = false;
};

// Marks the end of a function's arguments.
class TRgEvElementArgumentEnd : public TRgEvElement {};

class TRgEvElementConstant : public TRgEvElement {
 public:
  explicit TRgEvElementConstant(TRgEvResult value) : ConstValue(std::move(value)) {}
  TRgEvResult Value(TRgFiFo& list) override;
  TRgEvResult ConstValue;
};

class TRgEvElementString : public TRgEvElement {
 public:
  explicit TRgEvElementString(QString text) : Text(std::move(text)) {}
  TRgEvResult Value(TRgFiFo& list) override;
  QString Text;
};

class TRgEvElementError : public TRgEvElement {
 public:
  explicit TRgEvElementError(QString message) : Message(std::move(message)) {}
  TRgEvResult Value(TRgFiFo& list) override;
  QString Message;
};

class TRgEvElementOperator : public TRgEvElement {
 public:
  explicit TRgEvElementOperator(TRgEvOperator op) : OpCode(op) {}
  TRgEvResult Value(TRgFiFo& list) override;
  TRgEvOperator OpCode;
};

// The keyword NOT: negates the boolean value of its one operand.
class TRgEvElementNot : public TRgEvElement {
 public:
  TRgEvResult Value(TRgFiFo& list) override;
};

class TRgEvElementDataField : public TRgEvElement {
 public:
  TRgEvElementDataField(Dataset* dataSet, int fieldIndex);
  TRgEvResult Value(TRgFiFo& list) override;
  Dataset* DataSet;
  int FieldIndex;
};

// Base of the functions: the argument values are taken from the list up to
// the argument-end marker, then Aggregate (only while aggregating) and
// Calculate run.
class TRgEvElementFunction : public TRgEvElement {
 public:
  TRgEvResult Value(TRgFiFo& list) override;
  virtual void Aggregate() {}
  virtual void Calculate(TRgEvResult& result);

  void GetArguments(TRgFiFo& list);
  void FreeArguments() { Arguments.clear(); }
  int ArgumentCount() const { return static_cast<int>(Arguments.size()); }
  // A copy of argument `index` (from 0); an error value past the end.
  TRgEvResult Argument(int index) const;
  static bool ArgumentOK(const TRgEvElement* element);

 protected:
  std::vector<TRgEvResult> Arguments;
};

class TRgEvEnvironment;

// Compiles one expression and evaluates it as often as needed.
class TRgEvaluator {
 public:
  // Texts longer than this, and nesting deeper than this, compile to an error
  // rather than exhausting time or the stack.
  static constexpr int kMaxExpressionLength = 32768;
  static constexpr int kMaxNesting = 1000;

  TRgEvaluator() = default;
  TRgEvaluator(const TRgEvaluator&) = delete;
  TRgEvaluator& operator=(const TRgEvaluator&) = delete;
  virtual ~TRgEvaluator();

  void Prepare(const QString& expression);
  void UnPrepare();
  bool Prepared() const { return prepared_; }

  // Throws RgEvaluatorException "Evaluator not prepared" when not prepared.
  TRgEvResult Value();
  void DoAggregate();
  void Reset();
  TRgEvResult Calculate(const QString& expression);

  bool GetIsAggreg() const;
  bool GetAggregate() const;
  void SetAggregate(bool flag);

  QString AsString();
  std::int32_t AsInteger();
  double AsFloat();
  bool AsBoolean();
  QVariant AsVariant();

  TRgDataSetList* GetDatasets();
  void SetDatasets(TRgDataSetList* list);

  // The compiled list while prepared, else nothing.
  const TRgFiFo* Elements() const { return elements_.get(); }

  // The caller's local names; not owned; set before Prepare.
  TRgEvEnvironment* Environment = nullptr;

 protected:
  virtual void EvalFunction(const QString& name, const QString& arguments);
  virtual void EvalVariable(const QString& name);

  void Evaluate(const QString& text);
  void EvalSimpleExpr(const QString& text);
  void EvalTerm(const QString& text);
  void EvalFactor(const QString& text);
  void EvalConstant(const QString& text);
  void EvalString(const QString& text);
  void EvalFunctionExpr(const QString& text);
  void EvalEnvironment(const QString& name);
  static QString TrimString(const QString& text);
  // Position (0-based) of the first argument separator at the top level, or -1.
  static int FindDelimiter(const QString& text);

  void Put(std::unique_ptr<TRgEvElement> element);
  void PutError(const QString& message);

 private:
  // Counts the compile steps on the stack; false (after appending an error)
  // once the nesting limit is passed.
  class DepthGuard;
  bool Enter();

  std::unique_ptr<TRgFiFo> elements_;
  bool prepared_ = false;
  std::unique_ptr<TRgDataSetList> ownDatasets_;
  TRgDataSetList* datasets_ = nullptr;
  int depth_ = 0;
};

}  // namespace vandrel::reports
