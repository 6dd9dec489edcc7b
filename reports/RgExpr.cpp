/*
 * Compiles report expressions into a list of elements and evaluates that list. Prepare splits the
 * text at its loosest operator first, from Evaluate through EvalSimpleExpr and EvalTerm down to
 * EvalFactor, and puts each operator ahead of its operands. Value rewinds the list and asks the
 * first element for its value; operators and functions then pull their operands from the same
 * list, so each element must consume exactly its own part. Failures in the text or in a
 * calculation travel as error results, which turn into exceptions when a caller converts them with
 * the RgEvResultTo functions. Prepare and UnPrepare also bracket the use of the global
 * environment.
 */
#include "reports/RgExpr.h"

#include <QStringView>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/FormatText.h"
#include "reports/Rg5const.h"
#include "reports/RgExprEnv.h"

namespace vandrel::reports {

// Read while an expression is compiled, so a change has no effect on one that is already prepared.
QChar ArgSeparator = u',';

// ---------------------------------------------------------------- values

TRgEvResult TRgEvResult::Int(std::int32_t value) {
  // Kind tells which value field counts; the maker functions set just that one.
  TRgEvResult r;
  r.Kind = resInt;
  r.IntValue = value;
  return r;
}

TRgEvResult TRgEvResult::Float(double value) {
  TRgEvResult r;
  r.Kind = resDouble;
  r.FloatValue = value;
  return r;
}

TRgEvResult TRgEvResult::String(const QString& value) {
  TRgEvResult r;
  r.Kind = resString;
  r.StrValue = value;
  return r;
}

TRgEvResult TRgEvResult::Bool(bool value) {
  TRgEvResult r;
  r.Kind = resBool;
  r.BoolValue = value;
  return r;
}

TRgEvResult TRgEvResult::Error(const QString& message) {
  TRgEvResult r;
  SetResultError(message, r);
  return r;
}

// The message shares StrValue with string results, so Kind must be checked before StrValue is
// taken as text.
void SetResultError(const QString& message, TRgEvResult& result) {
  result.Kind = resError;
  result.StrValue = message;
}

// The base class gets the text as UTF-8, which is how TRgEvElementFunction::Value reads it back
// from what().
RgEvaluatorException::RgEvaluatorException(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString RgEvResultToString(const TRgEvResult& result) {
  switch (result.Kind) {
    case resInt: return QString::number(result.IntValue);
    case resDouble: return FloatToGeneralText(result.FloatValue);
    case resString: return result.StrValue;
    case resBool: return RgLoadStr(result.BoolValue ? SrgTrue : SrgFalse);
    case resError: break;
  }
  throw RgEvaluatorException(RgFmtLoadStr(SrgExpError, {result.StrValue}));
}

std::int32_t RgEvResultToInt(const TRgEvResult& result) {
  // Only numbers convert: the string '5' and booleans throw, as does an error result.
  if (result.Kind == resInt) return result.IntValue;
  if (result.Kind == resDouble) {
    // A float that no 32-bit integer can hold has no integer value; the
    // framework would have wrapped it into a wrong number.
    std::optional<std::int32_t> value = RoundHalfEvenToInt32(result.FloatValue);
    if (!value) throw RgEvaluatorException(RgLoadStr(SrgValueTooBig));
    return *value;
  }
  throw RgEvaluatorException(RgFmtLoadStr(SrgNotValue, {RgLoadStr(SrgExpNumeric)}));
}

double RgEvResultToFloat(const TRgEvResult& result) {
  if (result.Kind == resInt) return result.IntValue;
  if (result.Kind == resDouble) return result.FloatValue;
  throw RgEvaluatorException(RgFmtLoadStr(SrgNotValue, {RgLoadStr(SrgExpNumeric)}));
}

bool RgEvResultToBool(const TRgEvResult& result) {
  // Besides booleans, just the words TRUE and FALSE are accepted, in any case but without
  // surrounding spaces. Numbers throw, so 1 does not count as true.
  if (result.Kind == resBool) return result.BoolValue;
  if (result.Kind == resString) {
    if (result.StrValue.compare(u"TRUE", Qt::CaseInsensitive) == 0) return true;
    if (result.StrValue.compare(u"FALSE", Qt::CaseInsensitive) == 0) return false;
  }
  throw RgEvaluatorException(RgFmtLoadStr(SrgNotValue, {RgLoadStr(SrgExpBoolean)}));
}

QVariant RgEvResultToVariant(const TRgEvResult& result) {
  switch (result.Kind) {
    case resInt: return QVariant(result.IntValue);
    case resDouble: return QVariant(result.FloatValue);
    case resString: return QVariant(result.StrValue);
    case resBool: return QVariant(result.BoolValue);
    case resError: break;
  }
  throw RgEvaluatorException(RgFmtLoadStr(SrgExpError, {result.StrValue}));
}

// ---------------------------------------------------------------- operators

namespace {

// Brings both operands to one kind, so that the operator can switch on the left one alone. An
// integer beside a float is widened; any other mix turns both into text, so 'No. ' + 5 gives 'No.
// 5' and 5 = '5' is true. Errors stay untouched, because RgEvResultToString would throw on them.
void ConvertOperands(TRgEvResult& left, TRgEvResult& right) {
  if (left.Kind == resError || right.Kind == resError || left.Kind == right.Kind) return;
  if (left.Kind == resInt && right.Kind == resDouble) {
    left = TRgEvResult::Float(left.IntValue);
  } else if (left.Kind == resDouble && right.Kind == resInt) {
    right = TRgEvResult::Float(right.IntValue);
  } else {
    left = TRgEvResult::String(RgEvResultToString(left));
    right = TRgEvResult::String(RgEvResultToString(right));
  }
}

// Covers the operators that NotCompatible is called with; the arithmetic ones are worded by
// Cannot.
const char* OperatorText(TRgEvOperator op) {
  switch (op) {
    case opLess: return "<";
    case opLessOrEqual: return "<=";
    case opGreater: return ">";
    case opGreaterOrEqual: return ">=";
    case opOr: return "OR";
    case opAnd: return "AND";
    default: return "";
  }
}

template <typename T>
TRgEvResult Compare(TRgEvOperator op, const T& a, const T& b) {
  switch (op) {
    case opLess: return TRgEvResult::Bool(a < b);
    case opLessOrEqual: return TRgEvResult::Bool(a <= b);
    case opGreater: return TRgEvResult::Bool(a > b);
    case opGreaterOrEqual: return TRgEvResult::Bool(a >= b);
    case opEqual: return TRgEvResult::Bool(a == b);
    case opUnequal: return TRgEvResult::Bool(!(a == b));
    default: return TRgEvResult::Error();
  }
}

// Relies on the order of the enum: the comparisons must come first, with opUnequal as the last of
// them.
bool IsComparison(TRgEvOperator op) { return op <= opUnequal; }

TRgEvResult NotCompatible(TRgEvOperator op, int kindWord) {
  return TRgEvResult::Error(RgFmtLoadStr(SrgExpOperatorNotCompatible, {OperatorText(op), RgLoadStr(kindWord)}));
}

TRgEvResult Cannot(TRgEvOperator op, int kindWord) {
  // Whatever is not plus, minus or times is worded as a division, so this may be called for the
  // four arithmetic operators only.
  int verb = op == opPlus ? SrgExpAdd : op == opMinus ? SrgExpSubtract : op == opMul ? SrgExpMultiply : SrgExpDivide;
  return TRgEvResult::Error(RgFmtLoadStr(SrgExpCannotOperator, {RgLoadStr(verb), RgLoadStr(kindWord)}));
}

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. The callers compute in 64 bits,
// where a sum, difference or product of two 32-bit values cannot overflow.
std::int32_t Wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

TRgEvResult RgEvApplyOperator(TRgEvOperator op, TRgEvResult left, TRgEvResult right) {
  ConvertOperands(left, right);
  // When both operands are errors, the left one is reported.
  if (left.Kind == resError) return left;
  if (right.Kind == resError) return right;
  switch (left.Kind) {
    case resInt: {
      const std::int32_t a = left.IntValue, b = right.IntValue;
      if (IsComparison(op)) return Compare(op, a, b);
      switch (op) {
        case opPlus: return TRgEvResult::Int(Wrap(std::int64_t{a} + b));
        case opMinus: return TRgEvResult::Int(Wrap(std::int64_t{a} - b));
        case opMul: return TRgEvResult::Int(Wrap(std::int64_t{a} * b));
        case opDiv:
          if (b == 0) return TRgEvResult::Error(RgLoadStr(SrgExpDivideByZero));
          // Division gives a float even for integers: 7 / 2 is 3.5 and 6 / 2 is the float 3.
          // Dividing as double also avoids the overflow of the smallest integer divided by -1.
          return TRgEvResult::Float(static_cast<double>(a) / b);
        // On integers OR and AND work bit by bit: 6 AND 3 is 2.
        case opOr: return TRgEvResult::Int(a | b);
        case opAnd: return TRgEvResult::Int(a & b);
        default: break;
      }
      break;
    }
    case resDouble: {
      const double a = left.FloatValue, b = right.FloatValue;
      if (IsComparison(op)) return Compare(op, a, b);
      switch (op) {
        case opPlus: return TRgEvResult::Float(a + b);
        case opMinus: return TRgEvResult::Float(a - b);
        case opMul: return TRgEvResult::Float(a * b);
        case opDiv:
          if (b == 0) return TRgEvResult::Error(RgLoadStr(SrgExpDivideByZero));
          return TRgEvResult::Float(a / b);
        case opOr:
        case opAnd: return NotCompatible(op, SrgExpNumeric);
        default: break;
      }
      break;
    }
    case resString: {
      if (IsComparison(op)) {
        // By character code, no locale and no case folding.
        int c = QString::compare(left.StrValue, right.StrValue, Qt::CaseSensitive);
        // The sign of c stands for the order of the strings, so comparing c with 0 answers each
        // operator: for 'a' < 'b' c is negative and c < 0 is true. Capitals sort before small
        // letters, so 'Z' < 'a' holds.
        return Compare(op, c, 0);
      }
      switch (op) {
        case opPlus: return TRgEvResult::String(left.StrValue + right.StrValue);
        case opMinus:
        case opMul:
        case opDiv: return Cannot(op, SrgExpString);
        case opOr:
        case opAnd: return NotCompatible(op, SrgExpString);
        default: break;
      }
      break;
    }
    case resBool: {
      const bool a = left.BoolValue, b = right.BoolValue;
      switch (op) {
        case opEqual: return TRgEvResult::Bool(a == b);
        case opUnequal: return TRgEvResult::Bool(a != b);
        case opLess:
        case opLessOrEqual:
        case opGreater:
        case opGreaterOrEqual: return NotCompatible(op, SrgExpBoolean);
        case opPlus:
        case opMinus:
        case opMul:
        case opDiv: return Cannot(op, SrgExpBoolean);
        // Both operands have been evaluated by now; OR and AND do not skip the right one.
        case opOr: return TRgEvResult::Bool(a || b);
        case opAnd: return TRgEvResult::Bool(a && b);
      }
      break;
    }
    case resError: break;
  }
  // Reached by an operator that the operand kind has no case for.
  return TRgEvResult::Error();
}

// ---------------------------------------------------------------- elements

int TRgFiFo::Put(std::unique_ptr<TRgEvElement> element) {
  Items.push_back(std::move(element));
  return static_cast<int>(Items.size()) - 1;
}

TRgEvElement* TRgFiFo::Get() {
  // The element stays in the list and only the read position moves, so a prepared expression can
  // be evaluated again after a rewind.
  if (ReadPos >= Items.size()) return nullptr;
  return Items[ReadPos++].get();
}

std::unique_ptr<TRgEvElement> TRgFiFo::GetAndFree() {
  if (Items.empty()) return nullptr;
  std::unique_ptr<TRgEvElement> first = std::move(Items.front());
  Items.erase(Items.begin());
  return first;
}

TRgEvResult TRgEvElement::Value(TRgFiFo&) { return TRgEvResult(); }

TRgEvResult TRgEvElementConstant::Value(TRgFiFo&) { return ConstValue; }

TRgEvResult TRgEvElementString::Value(TRgFiFo&) { return TRgEvResult::String(Text); }

TRgEvResult TRgEvElementError::Value(TRgFiFo&) { return TRgEvResult::Error(Message); }

namespace {
// A list that ends before an operand gives an error result instead of a null element.
TRgEvResult NextValue(TRgFiFo& list) {
  TRgEvElement* element = list.Get();
  return element ? element->Value(list) : TRgEvResult::Error();
}
}  // namespace

TRgEvResult TRgEvElementOperator::Value(TRgFiFo& list) {
  // The reads are separate statements because both advance the same list and the left operand
  // comes first in it; as arguments of one call their order would be unspecified. The right
  // operand is read even after an error on the left, or its elements would be taken for the next
  // operand of an outer operator.
  TRgEvResult left = NextValue(list);
  TRgEvResult right = NextValue(list);
  return RgEvApplyOperator(OpCode, std::move(left), std::move(right));
}

TRgEvResult TRgEvElementNot::Value(TRgFiFo& list) {
  TRgEvResult operand = NextValue(list);
  if (operand.Kind == resError) return operand;
  if (operand.Kind != resBool) return TRgEvResult::Error(RgLoadStr(SrgInvalidNot));
  return TRgEvResult::Bool(!operand.BoolValue);
}

TRgEvElementDataField::TRgEvElementDataField(Dataset* dataSet, int fieldIndex)
    : DataSet(dataSet), FieldIndex(fieldIndex) {}

TRgEvResult TRgEvElementDataField::Value(TRgFiFo&) {
  // The index was found at compile time; it is checked again because the dataset may have fewer
  // fields by now.
  if (DataSet == nullptr || FieldIndex < 0 || FieldIndex >= DataSet->FieldCount())
    return TRgEvResult::Error(RgFmtLoadStr(SrgExpUnknownFieldType, {QString()}));
  const FieldDef& field = DataSet->Field(FieldIndex);
  const QString name = QString::fromStdString(field.name);
  try {
    switch (field.type) {
      case FieldType::String: return TRgEvResult::String(DataSet->Value(FieldIndex).toString());
      case FieldType::SmallInt:
      case FieldType::Integer:
      case FieldType::AutoInc: return TRgEvResult::Int(DataSet->Value(FieldIndex).toInt());
      case FieldType::Float:
      case FieldType::Currency: return TRgEvResult::Float(DataSet->Value(FieldIndex).toDouble());
      case FieldType::Boolean: return TRgEvResult::Bool(DataSet->Value(FieldIndex).toBool());
      case FieldType::Date:
      case FieldType::Time:
      // Dates and times enter an expression as their display text, so operators treat them as
      // strings.
      case FieldType::DateTime: return TRgEvResult::String(DataSet->DisplayText(FieldIndex));
      default: return TRgEvResult::Error(RgFmtLoadStr(SrgExpUnknownFieldType, {name}));
    }
  } catch (const DatabaseError& e) {
    // A table that cannot be read prints its reason instead of a value.
    return TRgEvResult::Error(QString::fromUtf8(e.what()));
  }
}

TRgEvResult TRgEvElementFunction::Value(TRgFiFo& list) {
  // Arguments are read before anything that can fail, so the list already stands behind this
  // function's end mark when an error becomes its value. Reading them evaluates nested functions
  // first, and these aggregate before the outer one does.
  GetArguments(list);
  TRgEvResult result = TRgEvResult::Error();
  try {
    // During DoAggregate the function first takes in the current record; in a plain Value call it
    // just calculates from what it has gathered.
    if (list.Aggregating) Aggregate();
    Calculate(result);
  } catch (const std::exception& e) {
    // A function's failure is its value, never an exception of the report.
    result = TRgEvResult::Error(QString::fromUtf8(e.what()));
  }
  FreeArguments();
  return result;
}

void TRgEvElementFunction::Calculate(TRgEvResult& result) { result = TRgEvResult::Error(); }

void TRgEvElementFunction::GetArguments(TRgFiFo& list) {
  Arguments.clear();
  for (;;) {
    TRgEvElement* element = list.Get();
    if (element == nullptr || dynamic_cast<TRgEvElementArgumentEnd*>(element) != nullptr) break;
    // Value consumes all elements of the argument, so the next Get meets the next argument or the
    // end mark. For F(1+2,3) the list is F, +, 1, 2, 3, end: the first argument takes three
    // elements, the second one.
    Arguments.push_back(element->Value(list));
  }
}

TRgEvResult TRgEvElementFunction::Argument(int index) const {
  // A missing argument reads as an error result, so a function may ask for one without checking
  // the count.
  if (index < 0 || index >= ArgumentCount()) return TRgEvResult::Error();
  return Arguments[static_cast<std::size_t>(index)];
}

bool TRgEvElementFunction::ArgumentOK(const TRgEvElement* element) {
  return dynamic_cast<const TRgEvElementArgumentEnd*>(element) == nullptr &&
         dynamic_cast<const TRgEvElementError*>(element) == nullptr;
}

// ---------------------------------------------------------------- compiling

namespace {

// Walks the characters that can hold an operator of the top level: positions
// from the first up to, not including, the last, at parenthesis depth 0,
// outside quotes and brackets. `visit(i)` returns true to stop.
template <typename Visit>
void ScanTopLevel(QStringView text, qsizetype end, Visit visit) {
  int depth = 0;
  bool quoted = false;
  bool bracketed = false;
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = text[i];
    // Tested ahead of the brackets because a quote inside a bracketed name is part of the name. A
    // doubled quote inside a string switches the state off and on again and so changes nothing.
    if (!bracketed && c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (bracketed) {
      if (c == u']') bracketed = false;
      continue;
    }
    if (c == u'[') {
      bracketed = true;
      continue;
    }
    if (c == u'(') {
      ++depth;
      continue;
    }
    if (c == u')') {
      // An unmatched closing parenthesis makes the depth negative, and operators after it at that
      // depth are not visited.
      --depth;
      continue;
    }
    if (depth == 0 && visit(i)) return;
  }
}

// Where a text is cut in two; leftEnd stays -1 when no operator was found, and the whole text then
// goes to the next level.
struct Split {
  qsizetype leftEnd = -1;    // the left operand is text[0, leftEnd)
  qsizetype rightStart = 0;  // the right operand is text[rightStart, end)
  TRgEvOperator op = opPlus;
};

bool WordAt(const QString& text, qsizetype i, QStringView word) {
  // The length is checked first, so a word cut off by the end of the text does not match.
  return i + word.size() <= text.size() &&
         QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

Split FindRelational(const QString& text) {
  Split s;
  ScanTopLevel(text, text.size() - 1, [&](qsizetype i) {
    // An operator at position 0 has no left operand. The scan also ends before the last character,
    // which makes the read of text[i + 1] valid.
    if (i < 1) return false;
    const QChar c = text[i];
    const QChar next = text[i + 1];
    if (c == u'<') {
      s.op = next == u'>' ? opUnequal : next == u'=' ? opLessOrEqual : opLess;
      s.leftEnd = i;
      // The two-character operators skip one more: in a<=b the operator is at 1 and the right
      // operand starts at 3.
      s.rightStart = i + (s.op == opLess ? 1 : 2);
      return true;
    }
    if (c == u'>') {
      s.op = next == u'=' ? opGreaterOrEqual : opGreater;
      s.leftEnd = i;
      s.rightStart = i + (s.op == opGreater ? 1 : 2);
      return true;
    }
    if (c == u'=') {
      s.op = opEqual;
      s.leftEnd = i;
      s.rightStart = i + 1;
      return true;
    }
    return false;
  });
  return s;
}

// "+", "-" and " or " (additive) or "*", "/" and " and " (multiplicative). For
// the words both spaces stay with the operands.
Split FindLevel(const QString& text, bool additive) {
  Split s;
  const QChar first = additive ? u'+' : u'*';
  const QChar second = additive ? u'-' : u'/';
  // The trailing space belongs to the word, so a name such as ORDER after a space is not taken for
  // OR.
  const QStringView word = additive ? QStringView(u"or ") : QStringView(u"and ");
  ScanTopLevel(text, text.size() - 1, [&](qsizetype i) {
    // A sign at position 0 is passed over: -5+3 is cut at the plus, with -5 as the left operand.
    if (i < 1) return false;
    const QChar c = text[i];
    if (c == first || c == second) {
      s.op = additive ? (c == first ? opPlus : opMinus) : (c == first ? opMul : opDiv);
      s.leftEnd = i;
      s.rightStart = i + 1;
      return true;
    }
    if (c == u' ' && WordAt(text, i + 1, word)) {
      s.op = additive ? opOr : opAnd;
      // In "a or b" the space is at 1, so the left operand is "a " and the right one, from
      // position 4, is " b".
      s.leftEnd = i + 1;
      s.rightStart = i + word.size();
      return true;
    }
    return false;
  });
  return s;
}

// Exchanges a and b at the top level of a right operand, so that a-b+c reads
// as (a-b)+c and a/b*c as (a/b)*c. A sign that opens the operand belongs to
// its first number and stays as written: 5--3 is 5-(-3).
QString SwapTopLevelChars(const QString& text, QChar a, QChar b) {
  qsizetype lead = 0;
  while (lead < text.size() && text[lead] == u' ') ++lead;
  // The positions are gathered before any change, so the scan sees the text as it was written.
  std::vector<qsizetype> positions;
  ScanTopLevel(text, text.size(), [&](qsizetype i) {
    if (i != lead && (text[i] == a || text[i] == b)) positions.push_back(i);
    return false;
  });
  QString out = text;
  for (qsizetype i : positions) out[i] = out[i] == a ? b : a;
  return out;
}

// Tells whether a character after NOT continues a name, as in NOT_PAID or NOT1.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

}  // namespace

// Only takes back the count that Enter adds. Enter counts even when it refuses, so each compiling
// method makes the guard first and then calls Enter exactly once.
class TRgEvaluator::DepthGuard {
 public:
  explicit DepthGuard(TRgEvaluator& owner) : owner_(owner) {}
  ~DepthGuard() { --owner_.depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  TRgEvaluator& owner_;
};

bool TRgEvaluator::Enter() {
  // Bounds the recursion of the compiler and so its use of the stack. One pair of parentheses
  // costs four levels, from Evaluate to EvalFactor. A refusal puts an error element in the place
  // of the operand, so the operator before it still finds one.
  if (++depth_ <= kMaxNesting) return true;
  PutError(RgFmtLoadStr(SrgExpError, {RgLoadStr(SrgExpNestedTooDeep)}));
  return false;
}

void TRgEvaluator::Put(std::unique_ptr<TRgEvElement> element) { elements_->Put(std::move(element)); }

void TRgEvaluator::PutError(const QString& message) { Put(std::make_unique<TRgEvElementError>(message)); }

// Gives back the hold on the global environment when the owner did not call UnPrepare.
TRgEvaluator::~TRgEvaluator() { UnPrepare(); }

void TRgEvaluator::Prepare(const QString& expression) {
  // An expression that is still prepared is released first, which keeps the Prepare and Unprepare
  // calls on the global environment in pairs.
  if (prepared_) UnPrepare();
  RgGlobalEnvironment().Prepare();
  elements_ = std::make_unique<TRgFiFo>();
  depth_ = 0;
  // An expression that is too long still becomes prepared, with a single error element as its
  // list, so Value returns the error instead of throwing. An empty one is compiled as the string
  // of one space.
  if (expression.size() > kMaxExpressionLength)
    PutError(RgFmtLoadStr(SrgExpError, {RgLoadStr(SrgExpTooLong)}));
  else
    Evaluate(expression.isEmpty() ? QStringLiteral("' '") : expression);
  prepared_ = true;
}

void TRgEvaluator::UnPrepare() {
  if (!prepared_) return;
  elements_.reset();
  // An evaluator may be destroyed after the global environment, which then gives null here and
  // needs no call.
  if (TRgEvEnvironment* global = RgGlobalEnvironmentIfAlive()) global->Unprepare();
  prepared_ = false;
}

TRgEvResult TRgEvaluator::Value() {
  if (!prepared_) throw RgEvaluatorException(RgLoadStr(SrgEvalNotPrepared));
  // The rewind lets the same list be evaluated for record after record without compiling it again.
  elements_->Start();
  TRgEvElement* first = elements_->Get();
  if (first == nullptr) return TRgEvResult::Error();
  return first->Value(*elements_);
}

void TRgEvaluator::DoAggregate() {
  if (!prepared_) throw RgEvaluatorException(RgLoadStr(SrgEvalNotPrepared));
  // The destructor clears the flag even when Value throws; left set, it would make later plain
  // evaluations aggregate as well.
  struct Flag {
    TRgFiFo& list;
    explicit Flag(TRgFiFo& l) : list(l) { list.Aggregating = true; }
    ~Flag() { list.Aggregating = false; }
  } flag(*elements_);
  // Run for its effect on the aggregate functions; the result is dropped. Each call takes in the
  // current record once more.
  Value();
}

void TRgEvaluator::Reset() {
  if (!prepared_) throw RgEvaluatorException(RgLoadStr(SrgEvalNotPrepared));
  for (auto& element : elements_->Items) element->Reset();
}

TRgEvResult TRgEvaluator::Calculate(const QString& expression) {
  // Replaces an expression that was prepared before and leaves the evaluator unprepared.
  Prepare(expression);
  TRgEvResult result = Value();
  UnPrepare();
  return result;
}

bool TRgEvaluator::GetIsAggreg() const {
  // The answer comes from the compiled elements, so before Prepare it is false whatever the
  // expression holds.
  if (!elements_) return false;
  for (const auto& element : elements_->Items)
    if (element->IsAggregate) return true;
  return false;
}

bool TRgEvaluator::GetAggregate() const { return elements_ && elements_->Aggregating; }

void TRgEvaluator::SetAggregate(bool flag) {
  if (elements_) elements_->Aggregating = flag;
}

// Each of these evaluates the expression anew, and an error result that Value would return is
// thrown here as RgEvaluatorException.
QString TRgEvaluator::AsString() { return RgEvResultToString(Value()); }
std::int32_t TRgEvaluator::AsInteger() { return RgEvResultToInt(Value()); }
double TRgEvaluator::AsFloat() { return RgEvResultToFloat(Value()); }
bool TRgEvaluator::AsBoolean() { return RgEvResultToBool(Value()); }
QVariant TRgEvaluator::AsVariant() { return RgEvResultToVariant(Value()); }

TRgDataSetList* TRgEvaluator::GetDatasets() {
  // With no list set, an own one is made at the first request and lives until SetDatasets replaces
  // it.
  if (datasets_ == nullptr) {
    ownDatasets_ = std::make_unique<TRgDataSetList>();
    datasets_ = ownDatasets_.get();
  }
  return datasets_;
}

void TRgEvaluator::SetDatasets(TRgDataSetList* list) {
  // A list from outside is not owned. The own list is freed unless it is the very one passed in.
  if (ownDatasets_ && ownDatasets_.get() != list) ownDatasets_.reset();
  datasets_ = list;
}

void TRgEvaluator::Evaluate(const QString& text) {
  DepthGuard guard(*this);
  if (!Enter()) return;
  // Comparisons are split first and so bind loosest, looser than OR and AND: a=1 or b=2 is cut at
  // the first equals sign. Joined comparisons need parentheses, as in (a=1) or (b=2).
  Split s = FindRelational(text);
  if (s.leftEnd < 0) {
    EvalSimpleExpr(text);
    return;
  }
  Put(std::make_unique<TRgEvElementOperator>(s.op));
  // The operands go to the level below, which knows no comparisons, so a<b<c is not split a second
  // time.
  EvalSimpleExpr(text.left(s.leftEnd));
  EvalSimpleExpr(text.mid(s.rightStart));
}

void TRgEvaluator::EvalSimpleExpr(const QString& text) {
  DepthGuard guard(*this);
  if (!Enter()) return;
  Split s = FindLevel(text, true);
  if (s.leftEnd < 0) {
    EvalTerm(text);
    return;
  }
  Put(std::make_unique<TRgEvElementOperator>(s.op));
  // The cut is at the first operator of this level, so the left part has none left and goes one
  // level down, while the right part may hold more.
  EvalTerm(text.left(s.leftEnd));
  QString right = text.mid(s.rightStart);
  // The right part is evaluated as a whole before it is subtracted, so its signs must turn: 10-2+3
  // becomes 10-(2-3) = 11. The exchange repeats at each further minus: 10-2+3-4 turns into
  // 10-(2-(3-4)) = 7.
  if (s.op == opMinus) right = SwapTopLevelChars(right, u'+', u'-');
  EvalSimpleExpr(right);
}

void TRgEvaluator::EvalTerm(const QString& text) {
  DepthGuard guard(*this);
  if (!Enter()) return;
  Split s = FindLevel(text, false);
  if (s.leftEnd < 0) {
    EvalFactor(text);
    return;
  }
  Put(std::make_unique<TRgEvElementOperator>(s.op));
  EvalFactor(text.left(s.leftEnd));
  QString right = text.mid(s.rightStart);
  // The same for division: 24/4*2 becomes 24/(4/2) = 12.
  if (s.op == opDiv) right = SwapTopLevelChars(right, u'*', u'/');
  EvalTerm(right);
}

QString TRgEvaluator::TrimString(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  // Text of nothing but spaces keeps one, while empty text stays empty. Only spaces are cut, not
  // tabs or line ends.
  if (begin == end && !text.isEmpty()) return QStringLiteral(" ");
  return text.mid(begin, end - begin);
}

void TRgEvaluator::EvalFactor(const QString& input) {
  DepthGuard guard(*this);
  if (!Enter()) return;
  const QString text = TrimString(input);
  // NOT is a word of its own: "NOT x", "not(x)"; a name such as NOTES is a name.
  if (text.size() >= 3 && text.left(3).compare(u"not", Qt::CaseInsensitive) == 0 &&
      (text.size() == 3 || !IsNameChar(text[3]))) {
    Put(std::make_unique<TRgEvElementNot>());
    // The text was already split at its operators, so NOT covers just this factor: "NOT a and b"
    // is (NOT a) and b.
    EvalSimpleExpr(text.mid(3));
    return;
  }
  const QChar c = text.isEmpty() ? QChar() : text[0];
  const qsizetype n = text.size();
  if (c == u'\'') {
    // The length test keeps a lone quote from serving as both the opening and the closing one; the
    // parentheses and brackets below are tested the same way.
    if (n >= 2 && text[n - 1] == u'\'')
      EvalString(text.mid(1, n - 2));
    else
      PutError(RgFmtLoadStr(SrgExpMissing, {"'"}));
  } else if (c == u'(') {
    if (n >= 2 && text[n - 1] == u')')
      Evaluate(text.mid(1, n - 2));
    else
      PutError(RgFmtLoadStr(SrgExpMissing, {")"}));
  } else if (c == u'[') {
    if (n >= 2 && text[n - 1] == u']')
      EvalVariable(text.mid(1, n - 2));
    else
      PutError(RgFmtLoadStr(SrgExpMissing, {"]"}));
  } else if (c == u'+') {
    EvalFactor(text.mid(1));
  } else if (c == u'-') {
    // A leading minus is compiled as a subtraction from 0, so -5 becomes the elements -, 0, 5. On
    // a string it ends in the error of a subtraction.
    EvalSimpleExpr(QStringLiteral("0-") + text.mid(1));
  } else if (c >= u'0' && c <= u'9') {
    EvalConstant(text);
  } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
    // Names start with an unaccented Latin letter; others have to be written in brackets.
    EvalFunctionExpr(text);
  } else {
    PutError(RgFmtLoadStr(SrgExpError, {text.left(255)}));
  }
}

void TRgEvaluator::EvalConstant(const QString& input) {
  const QString text = input.left(255);
  qsizetype i = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  // Digits alone make an integer, or a float when they pass the 32-bit range: 3000000000 becomes a
  // float.
  if (i == text.size()) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (ok && value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
      Put(std::make_unique<TRgEvElementConstant>(TRgEvResult::Int(static_cast<std::int32_t>(value))));
    } else {
      Put(std::make_unique<TRgEvElementConstant>(TRgEvResult::Float(text.toDouble())));
    }
    return;
  }
  const QString illegal = RgFmtLoadStr(SrgExpIllegalCharInNumeric, {text});
  // Starts at the first character that is not a digit. This checks the characters only; their
  // order, as in 1.2.3, is left to the conversion below.
  for (qsizetype j = i; j < text.size(); ++j) {
    const QChar c = text[j];
    if (!(c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e' || (c >= u'0' && c <= u'9'))) {
      PutError(illegal);
      return;
    }
  }
  // Constants always write the point; the conversion is the C locale's.
  bool ok = false;
  const double value = text.toDouble(&ok);
  // A value beyond the range of a double, such as 1E999, is refused like a misspelled one, so no
  // infinity enters a calculation from a constant.
  if (!ok || !std::isfinite(value)) {
    PutError(illegal);
    return;
  }
  Put(std::make_unique<TRgEvElementConstant>(TRgEvResult::Float(value)));
}

void TRgEvaluator::EvalString(const QString& text) { Put(std::make_unique<TRgEvElementString>(text)); }

void TRgEvaluator::EvalFunctionExpr(const QString& text) {
  const qsizetype open = text.indexOf(u'(');
  if (open < 0) {
    EvalFunction(text, QString());
  } else if (text.endsWith(u')')) {
    // For F(1,2) the parenthesis is at 1 and the size is 6, so three characters from position 2
    // are the arguments: 1,2.
    EvalFunction(text.left(open), text.mid(open + 1, text.size() - open - 2));
  } else {
    EvalFunction(QString(), QString());
  }
}

int TRgEvaluator::FindDelimiter(const QString& text) {
  int found = -1;
  // Separators inside nested calls, strings and brackets are skipped: in G(1,2),3 the one at 6 is
  // found.
  ScanTopLevel(text, text.size() - 1, [&](qsizetype i) {
    if (text[i] != ArgSeparator) return false;
    found = static_cast<int>(i);
    return true;
  });
  return found;
}

void TRgEvaluator::EvalFunction(const QString& name, const QString& arguments) {
  const QString upper = name.toUpper();
  std::unique_ptr<TRgEvElement> element = RgFunctionLibrary().GetFunction(upper);
  // An unknown name without arguments may be a field or variable. An unknown one with arguments
  // leaves its error element alone in the list; that element reads no arguments, so neither they
  // nor an end mark may follow it.
  if (dynamic_cast<TRgEvElementError*>(element.get()) != nullptr) {
    if (!arguments.isEmpty())
      Put(std::move(element));
    else
      EvalVariable(upper);
    return;
  }
  Put(std::move(element));
  QString rest = arguments;
  for (;;) {
    const int at = FindDelimiter(rest);
    if (at < 0) {
      // An empty rest adds no argument, so F() and F compile alike.
      if (!rest.isEmpty()) Evaluate(rest);
      break;
    }
    Evaluate(rest.left(at));
    rest.remove(0, at + 1);
  }
  // Needed even without arguments: GetArguments reads up to this mark and would otherwise take the
  // elements of the next operand.
  Put(std::make_unique<TRgEvElementArgumentEnd>());
}

void TRgEvaluator::EvalVariable(const QString& name) {
  if (datasets_ != nullptr) {
    const qsizetype dot = name.indexOf(u'.');
    // The part before the first dot names the dataset. Without a dot the first dataset in the list
    // that has the field wins.
    const QString prefix = dot < 0 ? QString() : name.left(dot).toUpper();
    const std::string field = (dot < 0 ? name : name.mid(dot + 1)).toStdString();
    for (const TRgDataSetRef& ref : *datasets_) {
      if (ref.DataSet == nullptr) continue;
      if (!prefix.isEmpty() && ref.Name.toUpper() != prefix) continue;
      const int index = ref.DataSet->FieldIndex(field);
      if (index >= 0) {
        // The element keeps the dataset pointer, so the dataset must stay alive as long as the
        // expression is prepared.
        Put(std::make_unique<TRgEvElementDataField>(ref.DataSet, index));
        return;
      }
      // The named dataset lacks the field, so no other one is tried; the whole name goes to the
      // environments.
      if (!prefix.isEmpty()) break;
    }
  }
  EvalEnvironment(name);
}

void TRgEvaluator::EvalEnvironment(const QString& name) {
  // The evaluator's own environment goes first and can hide a global name. The global answer is
  // put in the list even when it is an error, so the operand's place is filled.
  if (Environment != nullptr) {
    std::unique_ptr<TRgEvElement> element = Environment->Element(name);
    if (dynamic_cast<TRgEvElementError*>(element.get()) == nullptr) {
      Put(std::move(element));
      return;
    }
  }
  Put(RgGlobalEnvironment().Element(name));
}

}  // namespace vandrel::reports
