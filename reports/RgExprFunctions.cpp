/*
 * Computes the built-in functions of report expressions and registers them in the function
 * library. The plain functions check the count and kinds of their arguments in Calculate and write
 * either a value or an error result, so a bad argument does not throw here. The aggregates carry
 * state from record to record: Aggregate takes in the current argument, Calculate reports what has
 * been gathered, and Reset starts again. COUNT has no argument to gather and does its counting in
 * Value instead. TIME and DATE read a clock that SetRgExprClock can replace.
 */
#include "reports/RgExprFunctions.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/os/Clock.h"
#include "platform/os/FormatText.h"
#include "reports/Rg5const.h"
#include "reports/RgExprEnv.h"

namespace vandrel::reports {

namespace {

// Not owned: a clock set here must live as long as expressions may read it. Null means the system
// clock.
const Clock* g_clock = nullptr;

QDateTime Now() {
  const Clock& clock = g_clock ? *g_clock : SystemClock::Instance();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  // The result is in local time, which is what TIME and DATE print.
  return QDateTime::fromMSecsSinceEpoch(ms);
}

bool IsNumber(const TRgEvResult& r) { return r.Kind == resInt || r.Kind == resDouble; }

// Meant for values that passed IsNumber; for other kinds it would read FloatValue without a
// meaning. A 32-bit integer converts to double exactly.
double AsDouble(const TRgEvResult& r) { return r.Kind == resInt ? r.IntValue : r.FloatValue; }

TRgEvResult WrongArguments(const char* name) { return TRgEvResult::Error(RgFmtLoadStr(SrgExpWrongArguments, {name})); }

// UPPER, LOWER and PRETTY: one text argument, else the argument's own error
// text or, for another count, "Missing argument for".
bool TextArgument(int count, const TRgEvResult& arg, const char* name, TRgEvResult& result) {
  if (count != 1) {
    result = TRgEvResult::Error(RgFmtLoadStr(SrgMissingArgument, {name}));
    return false;
  }
  if (arg.Kind != resString) {
    // An argument that failed passes its own message on, so the cause reaches the reader; a number
    // or a boolean gives an error without text.
    result = TRgEvResult::Error(arg.Kind == resError ? arg.StrValue : QString());
    return false;
  }
  return true;
}

// -1, 0 or 1 for value against kept, when the two can be compared.
std::optional<int> CompareValues(const TRgEvResult& value, const TRgEvResult& kept) {
  // Compares instead of subtracting, because the difference of two distant integers could
  // overflow.
  auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
  if (value.Kind == resInt && kept.Kind == resInt) return sign(value.IntValue, kept.IntValue);
  if (IsNumber(value) && IsNumber(kept)) return sign(AsDouble(value), AsDouble(kept));
  if (value.Kind == resString && kept.Kind == resString) {
    // Compares by character code, not by the rules of a language: "Zoe" ranks below "adam" because
    // capitals come before small letters.
    const int c = QString::compare(value.StrValue, kept.StrValue, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // False ranks below true.
  if (value.Kind == resBool && kept.Kind == resBool) return sign(int{value.BoolValue}, int{kept.BoolValue});
  return std::nullopt;
}

}  // namespace

void SetRgExprClock(const Clock* clock) { g_clock = clock; }

void TRgEvIfFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 3 || Arguments[0].Kind != resBool) {
    result = WrongArguments("IF");
    return;
  }
  // Both branches have been evaluated by now, so this only picks a value; an error in the branch
  // not chosen is dropped.
  result = Arguments[0].BoolValue ? Arguments[1] : Arguments[2];
}

void TRgEvStrFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() == 1) {
    const TRgEvResult& x = Arguments[0];
    // Text is refused as well: STR('a') gives the conversion error, not 'a'.
    if (x.Kind == resInt || x.Kind == resDouble || x.Kind == resBool) {
      result = TRgEvResult::String(RgEvResultToString(x));
      return;
    }
  }
  result = TRgEvResult::Error(RgLoadStr(SrgConversionError));
}

void TRgEvUpperFunction::Calculate(TRgEvResult& result) {
  // TextArgument checks the count itself, so Arguments[0] is read only after it has confirmed that
  // there is exactly one argument.
  if (TextArgument(ArgumentCount(), Argument(0), "UPPER", result))
    result = TRgEvResult::String(QLocale::system().toUpper(Arguments[0].StrValue));
}

void TRgEvLowerFunction::Calculate(TRgEvResult& result) {
  if (TextArgument(ArgumentCount(), Argument(0), "LOWER", result))
    result = TRgEvResult::String(QLocale::system().toLower(Arguments[0].StrValue));
}

void TRgEvPrettyFunction::Calculate(TRgEvResult& result) {
  if (!TextArgument(ArgumentCount(), Argument(0), "PRETTY", result)) return;
  const QString& s = Arguments[0].StrValue;
  // A character outside the basic plane is two code units: both are its first letter.
  const qsizetype lead = !s.isEmpty() && s[0].isHighSurrogate() && s.size() >= 2 ? 2 : 1;
  if (s.isEmpty()) {
    result = TRgEvResult::String(s);
    return;
  }
  const QLocale locale = QLocale::system();
  // Only the first letter of the whole text is raised, not that of each word: "hELLO wORLD"
  // becomes "Hello world".
  result = TRgEvResult::String(locale.toUpper(s.left(lead)) + locale.toLower(s.mid(lead)));
}

void TRgEvTimeFunction::Calculate(TRgEvResult& result) {
  result = ArgumentCount() == 0 ? TRgEvResult::String(LocaleLongTimeText(Now().time())) : TRgEvResult::Error();
}

void TRgEvDateFunction::Calculate(TRgEvResult& result) {
  // The result is text in the locale's short form, so comparing two such values goes by characters
  // and not by calendar order.
  result = ArgumentCount() == 0 ? TRgEvResult::String(LocaleShortDateText(Now().date())) : TRgEvResult::Error();
}

void TRgEvCopyFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 3 || Arguments[0].Kind != resString || Arguments[1].Kind != resInt ||
      Arguments[2].Kind != resInt) {
    result = TRgEvResult::Error();
    return;
  }
  const QString& s = Arguments[0].StrValue;
  const qsizetype size = s.size();
  // Positions count from 1, and a start below 1 is read as 1 without shortening the count.
  // COPY('Report', 3, 2) has start 2 here and gives "po"; COPY('Report', 0, 2) gives "Re".
  qsizetype start = std::max<qsizetype>(Arguments[1].IntValue, 1) - 1;
  qsizetype count = Arguments[2].IntValue;
  if (start >= size || count <= 0) {
    result = TRgEvResult::String(QString());
    return;
  }
  // Limits the count to what is left, so the index sums below stay inside the text: COPY('Report',
  // 5, 10) has start 4 and count 2, giving "rt".
  count = std::min(count, size - start);
  // Never cut a character outside the basic plane in half.
  if (s[start].isLowSurrogate()) {
    // The start moves on and the count shrinks together, so the end of the range stays where it
    // was.
    ++start;
    --count;
  }
  // The count can have reached 0 just above, and then there is no last character to look at.
  if (count > 0 && s[start + count - 1].isHighSurrogate()) --count;
  result = TRgEvResult::String(count > 0 ? s.mid(start, count) : QString());
}

void TRgEvTrue::Calculate(TRgEvResult& result) {
  result = ArgumentCount() == 0 ? TRgEvResult::Bool(true) : TRgEvResult::Error(RgLoadStr(SrgExpTooManyArgs));
}

void TRgEvFalse::Calculate(TRgEvResult& result) {
  result = ArgumentCount() == 0 ? TRgEvResult::Bool(false) : TRgEvResult::Error(RgLoadStr(SrgExpTooManyArgs));
}

void TRgEvIntFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 1 || !IsNumber(Arguments[0])) {
    result = WrongArguments("INT");
    return;
  }
  if (Arguments[0].Kind == resInt) {
    result = Arguments[0];
    return;
  }
  // Cuts toward zero, so -2.7 gives -2. The range is tested on the cut value, which lets
  // 2147483647.9 through as 2147483647.
  const double t = std::trunc(Arguments[0].FloatValue);
  // Beyond 32 bits there is no integer part to give; wrapping would print a
  // wrong number.
  if (!std::isfinite(t) || t < std::numeric_limits<std::int32_t>::min() ||
      t > std::numeric_limits<std::int32_t>::max()) {
    result = TRgEvResult::Error(RgLoadStr(SrgValueTooBig));
    return;
  }
  // The range test must come first: converting a double that does not fit is undefined behaviour
  // in C++.
  result = TRgEvResult::Int(static_cast<std::int32_t>(t));
}

void TRgEvFracFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 1 || !IsNumber(Arguments[0])) {
    result = TRgEvResult::Error();
    return;
  }
  if (Arguments[0].Kind == resInt) {
    // A whole number has no fraction, yet the result is a float, so FRAC gives the same kind for
    // both kinds of number.
    result = TRgEvResult::Float(0);
    return;
  }
  const double x = Arguments[0].FloatValue;
  // The sign is kept: -2.75 gives -0.75, which together with INT's -2 makes up the argument again.
  result = TRgEvResult::Float(x - std::trunc(x));
}

void TRgEvSQRTFunction::Calculate(TRgEvResult& result) {
  // The kind is tested before AsDouble reads the number, so the order of these conditions matters.
  if (ArgumentCount() != 1 || !IsNumber(Arguments[0]) || AsDouble(Arguments[0]) < 0) {
    result = TRgEvResult::Error(RgLoadStr(SrgSQRTInvalid));
    return;
  }
  result = TRgEvResult::Float(std::sqrt(AsDouble(Arguments[0])));
}

void TRgEvDivFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 2 || !IsNumber(Arguments[0]) || !IsNumber(Arguments[1])) {
    result = WrongArguments("DIV");
    return;
  }
  // Floats are rounded to integers before the division, not after it: DIV(7.6, 2) divides 8 by 2
  // and gives 4. An empty result means the number does not fit 32 bits.
  auto integer = [](const TRgEvResult& r) -> std::optional<std::int32_t> {
    if (r.Kind == resInt) return r.IntValue;
    return RoundHalfEvenToInt32(r.FloatValue);
  };
  const std::optional<std::int32_t> x = integer(Arguments[0]);
  const std::optional<std::int32_t> y = integer(Arguments[1]);
  if (!x || !y) {
    result = TRgEvResult::Error(RgLoadStr(SrgValueTooBig));
    return;
  }
  // Tested after rounding, so a divisor such as 0.4 has become 0 and is caught here too.
  if (*y == 0) {
    result = TRgEvResult::Error(RgLoadStr(SrgDivisionByZero));
    return;
  }
  // The one quotient that leaves 32 bits.
  if (*x == std::numeric_limits<std::int32_t>::min() && *y == -1) {
    result = TRgEvResult::Error(RgLoadStr(SrgValueTooBig));
    return;
  }
  // Integer division drops the remainder toward zero: -7 by 2 gives -3.
  result = TRgEvResult::Int(*x / *y);
}

void TRgEvTypeOfFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 1) {
    result = WrongArguments("TypeOf");
    return;
  }
  // Indexed by the argument's Kind, so the words must stay in the order of those enumerators. A
  // failed argument gives the text "ERROR", not an error result.
  static const char* const kWords[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
  result = TRgEvResult::String(QString::fromLatin1(kWords[Arguments[0].Kind]));
}

void TRgEvFormatNumericFunction::Calculate(TRgEvResult& result) {
  if (ArgumentCount() != 2 || Arguments[0].Kind != resString || !IsNumber(Arguments[1])) {
    result = TRgEvResult::Error();
    return;
  }
  // The mask is the first argument and the number the second. An empty optional means that no text
  // could be made with the mask, and it becomes an error result.
  const std::optional<QString> text = FormatFloatMask(Arguments[0].StrValue, AsDouble(Arguments[1]));
  result = text ? TRgEvResult::String(*text) : TRgEvResult::Error(RgLoadStr(SrgInvalidFormatnumeric));
}

// ---------------------------------------------------------------- aggregates

void TRgEvSumFunction::Reset() {
  // HasValue separates "no record yet" from a total that happens to be 0.
  HasValue = false;
  Total = TRgEvResult::Int(0);
}

void TRgEvSumFunction::Aggregate() {
  if (ArgumentCount() != 1) {
    Total = TRgEvResult::Error();
    HasValue = true;
    return;
  }
  const TRgEvResult& value = Arguments[0];
  if (!HasValue) {
    // The first number is taken over as it is, so a sum of integers starts as an integer.
    Total = IsNumber(value) ? value : TRgEvResult::Error();
  } else if (IsNumber(value)) {
    Total = RgEvApplyOperator(opPlus, Total, value);
  } else if (value.Kind == resString) {
    Total = TRgEvResult::Error();
  }
  HasValue = true;
}

void TRgEvSumFunction::Calculate(TRgEvResult& result) { result = HasValue ? Total : TRgEvResult::Int(0); }

void TRgEvAverageFunction::Reset() {
  // The total and its flag belong to the base class, so they must be cleared along with the count.
  TRgEvSumFunction::Reset();
  Count = 0;
  Average = TRgEvResult::Float(0);
}

void TRgEvAverageFunction::Aggregate() {
  // The base adds the record first, because the average below is worked out from the new total.
  TRgEvSumFunction::Aggregate();
  ++Count;
  // The count is at least 1 here, and dividing as double keeps the fraction: 1 and 2 give 3 / 2 =
  // 1.5. The result is a float even when it comes out whole.
  Average = IsNumber(Total) ? TRgEvResult::Float(AsDouble(Total) / Count) : TRgEvResult::Error();
}

void TRgEvAverageFunction::Calculate(TRgEvResult& result) { result = Average; }

void TRgEvMaxFunction::Reset() {
  HasValue = false;
  Kept = TRgEvResult::Int(0);
}

void TRgEvMaxFunction::Aggregate() {
  if (ArgumentCount() != 1) {
    Kept = TRgEvResult::Error();
    HasValue = true;
    return;
  }
  const TRgEvResult& value = Arguments[0];
  if (!HasValue) {
    // The first value is kept whatever its kind, and it decides which later values can be compared
    // with it.
    Kept = value;
    HasValue = true;
    return;
  }
  // Once an error is kept, it stays until Reset.
  if (Kept.Kind == resError) return;
  // Values of kinds that do not compare (a text after a number) are passed over.
  const std::optional<int> c = CompareValues(value, Kept);
  // Replaces sees only the sign of the new value against the kept one: with 3 kept, 7.5 gives 1.
  if (c && Replaces(*c)) Kept = value;
}

void TRgEvMaxFunction::Calculate(TRgEvResult& result) { result = HasValue ? Kept : TRgEvResult::Int(0); }

TRgEvResult TRgEvCountFunction::Value(TRgFiFo& list) {
  // Arguments are fetched even though COUNT takes none, so that surplus ones can be reported;
  // FreeArguments below releases them on both paths.
  GetArguments(list);
  TRgEvResult result;
  if (ArgumentCount() > 0) {
    result = TRgEvResult::Error(QStringLiteral("COUNT - ") + RgLoadStr(SrgExpTooManyArgs));
  } else {
    // The count rises only while the list is aggregating, so reading the value for printing, even
    // several times, leaves it unchanged.
    if (list.Aggregating) ++Count;
    result = TRgEvResult::Int(Count);
  }
  FreeArguments();
  return result;
}

// ---------------------------------------------------------------- registration

void RegisterBuiltinRgFunctions(TRgFunctionLibrary& library) {
  struct Builtin {
    TRgElementFactory make;
    const char* name;
    const char* usage;
    int description;
    const char* codes;
  };
  // The order of the rows is the order of the library's indexes, so a row put in the middle shifts
  // those after it.
  static const Builtin kBuiltins[] = {
      {MakeRgElement<TRgEvIfFunction>, "IF", "IF(<Exp>, <X>, <Y>)", SrgIfDesc, "5BVV"},
      {MakeRgElement<TRgEvStrFunction>, "STR", "STR(<X>)", SrgStrDesc, "7N"},
      {MakeRgElement<TRgEvUpperFunction>, "UPPER", "UPPER(<X>)", SrgUpperDesc, "7S"},
      {MakeRgElement<TRgEvLowerFunction>, "LOWER", "LOWER(<X>)", SrgLowerDesc, "7S"},
      {MakeRgElement<TRgEvPrettyFunction>, "PRETTY", "PRETTY(<X>)", SrgPrettyDesc, "7S"},
      {MakeRgElement<TRgEvTimeFunction>, "TIME", "TIME", SrgTimeDesc, "1"},
      {MakeRgElement<TRgEvDateFunction>, "DATE", "DATE", SrgDateDesc, "1"},
      {MakeRgElement<TRgEvCopyFunction>, "COPY", "COPY(<X>, <St>,<Len>)", SrgCopyDesc, "7SNN"},
      {MakeRgElement<TRgEvSumFunction>, "SUM", "SUM(<X>)", SrgSumDesc, "3N"},
      {MakeRgElement<TRgEvCountFunction>, "COUNT", "COUNT", SrgCountDesc, "3"},
      {MakeRgElement<TRgEvMaxFunction>, "MAX", "MAX(<X>)", SrgMaxDesc, "3V"},
      {MakeRgElement<TRgEvMinFunction>, "MIN", "MIN(<X>)", SrgMinDesc, "3V"},
      {MakeRgElement<TRgEvAverageFunction>, "AVERAGE", "AVERAGE(<X>)", SrgAverageDesc, "3N"},
      {MakeRgElement<TRgEvTrue>, "TRUE", "TRUE", SrgBoolDesc, "5"},
      {MakeRgElement<TRgEvFalse>, "FALSE", "FALSE", SrgBoolDesc, "5"},
      {MakeRgElement<TRgEvIntFunction>, "INT", "INT(<X>)", SrgIntDesc, "2N"},
      {MakeRgElement<TRgEvFracFunction>, "FRAC", "FRAC(<X>)", SrgFracDesc, "2N"},
      {MakeRgElement<TRgEvSQRTFunction>, "SQRT", "SQRT(<X>)", SrgSqrtDesc, "2N"},
      {MakeRgElement<TRgEvDivFunction>, "DIV", "DIV(<X>, <Y>) ", SrgDivDesc, "2NN"},
      {MakeRgElement<TRgEvTypeOfFunction>, "TYPEOF", "TYPEOF(<Exp>)", SrgTypeofDesc, "6N"},
      {MakeRgElement<TRgEvFormatNumericFunction>, "FORMATNUMERIC", "FORMATNUMERIC(<F>,<N>)", SrgFormatNumericDesc,
       "7SN"},
  };
  const QString vendor = RgLoadStr(SrgVendorName);
  for (const Builtin& b : kBuiltins) {
    QString usage = QString::fromLatin1(b.usage);
    // DIV's usage text ends in a blank, and a blank follows the bar as well.
    const QString bar = usage.endsWith(u' ') ? QStringLiteral("| ") : QStringLiteral("|");
    // Usage and description share one string with the bar between them, as in "STR(<X>)|" followed
    // by the loaded text.
    library.Add(b.make, QString::fromLatin1(b.name), usage + bar + RgLoadStr(b.description), vendor,
                QString::fromLatin1(b.codes));
  }
}

}  // namespace vandrel::reports
