/*
 * Pins down the expression language itself: operators, precedence, syntax errors, built-in
 * functions, conversions and limits. The bulk of it is tables of expression and expected text,
 * which RunTable sends through Eval and Describe, so kind, value and exact error message are
 * compared at once. A bad expression normally ends in an error value; exceptions come from reading
 * an evaluator that isn't prepared and from conversions to a C++ type that can't be made. The last
 * tests feed in oversized and random text to show that these also end in a value.
 */
#include <gtest/gtest.h>

#include <QString>
#include <random>

#include "reports/Rg5const.h"
#include "reports/RgExpr.h"
#include "reports/RgExprEnv.h"
#include "tests/reports/RgExprTestSupport.h"

namespace vandrel::reports {
namespace {

using test::Describe;
using test::Eval;

// The expected text is the kind, a space and the value or message. "FLOAT 18" and "INTEGER 18"
// therefore differ, and an error without a message reads "ERROR " with its trailing space.
struct Case {
  const char* expression;
  const char* expected;
};

// Evaluates without data sets or a local environment, so only literals, built-in functions and
// global names are known. EXPECT lets the rest of the table run after a failure, and the
// expression is printed to identify the row.
void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Describe(Eval(QString::fromUtf8(c.expression))), c.expected) << c.expression;
}

// Integers are 32 bits wide and wrap: 65536*65536 is 2 to the power of 32 and leaves 0. A literal
// too large for that range is read as a float, as 2147483648 shows. Division gives a float even
// when it comes out even, so 12/2*3 is FLOAT 18. Operators of the same rank go from left to right:
// 10-2-3 is 5.
TEST(RgExprTest, OperatorsAndPrecedence) {
  // On integers OR and AND work bit by bit: 5 or 2 is 7, 6 AND 3 is 2. A number joined to a string
  // becomes text, so 'x' + 1 is "x1". A doubled quote inside a literal doesn't end it, and both
  // quotes stay in the value. The empty expression yields a string of one space.
  RunTable({
      {"1+2*3", "INTEGER 7"},
      {"(1+2)*3", "INTEGER 9"},
      {"2*3+4*5", "INTEGER 26"},
      {"  7  ", "INTEGER 7"},
      {"10-2-3", "INTEGER 5"},
      {"10-2+3", "INTEGER 11"},
      {"10-(2+3)", "INTEGER 5"},
      {"12/2*3", "FLOAT 18"},
      {"12/(2*3)", "FLOAT 2"},
      {"7/2", "FLOAT 3.5"},
      {"1+2.5", "FLOAT 3.5"},
      {"-3+5", "INTEGER 2"},
      {"-(2+3)", "INTEGER -5"},
      {"+4", "INTEGER 4"},
      {"5--3", "INTEGER 8"},
      {"5-+3", "INTEGER 2"},
      {"2147483647+1", "INTEGER -2147483648"},
      {"65536*65536", "INTEGER 0"},
      {"2147483648", "FLOAT 2147483648"},
      {"1.5E3", "FLOAT 1500"},
      {"3<4", "BOOLEAN True"},
      {"3<=3", "BOOLEAN True"},
      {"3>4", "BOOLEAN False"},
      {"3>=4", "BOOLEAN False"},
      {"3<>4", "BOOLEAN True"},
      {"3=3", "BOOLEAN True"},
      {"1.5<2", "BOOLEAN True"},
      {"1+1 = 2", "BOOLEAN True"},
      {"1 = '1'", "BOOLEAN True"},
      {"TRUE = 1", "BOOLEAN False"},
      {"TRUE <> FALSE", "BOOLEAN True"},
      {"'a' < 'B'", "BOOLEAN False"},
      {"'abc' = 'abc'", "BOOLEAN True"},
      {"'abc' + 'def'", "STRING abcdef"},
      {"'x' + 1", "STRING x1"},
      {"'it''s'", "STRING it''s"},
      {"'a+b' + '(c'", "STRING a+b(c"},
      {"5 or 2", "INTEGER 7"},
      {"6 AND 3", "INTEGER 2"},
      {"TRUE or FALSE", "BOOLEAN True"},
      {"TRUE and FALSE", "BOOLEAN False"},
      // A relational right operand is a simple expression: its own "<" is no operator.
      {"1 < 2 and 3 < 4", "ERROR Illegal character in numeric contant \"3 < 4\""},
      {"(1 < 2) and (3 < 4)", "BOOLEAN True"},
      {"", "STRING  "},
  });
}

// Booleans can be tested for equality, as the table above shows, but have no order and no
// arithmetic. Strings only support adding among the arithmetic operators. OR and AND accept
// integers but not floats, so 1.5 or 2 fails where 5 or 2 works.
TEST(RgExprTest, TypeMismatchesAndArithmeticErrors) {
  RunTable({
      {"1/0", "ERROR Cannot divide by 0"},
      {"1.5/0", "ERROR Cannot divide by 0"},
      {"TRUE < FALSE", "ERROR Operator < is not compatible with boolean expressions"},
      {"TRUE >= FALSE", "ERROR Operator >= is not compatible with boolean expressions"},
      {"TRUE + TRUE", "ERROR Cannot add boolean expressions"},
      {"TRUE - FALSE", "ERROR Cannot subtract boolean expressions"},
      {"TRUE * FALSE", "ERROR Cannot multiply boolean expressions"},
      {"TRUE / FALSE", "ERROR Cannot divide boolean expressions"},
      {"'a' - 'b'", "ERROR Cannot subtract string expressions"},
      {"'a' * 'b'", "ERROR Cannot multiply string expressions"},
      {"'a' / 'b'", "ERROR Cannot divide string expressions"},
      {"1.5 or 2", "ERROR Operator OR is not compatible with numeric expressions"},
      {"1.5 and 2", "ERROR Operator AND is not compatible with numeric expressions"},
      {"'a' and 'b'", "ERROR Operator AND is not compatible with string expressions"},
      {"'a' or 'b'", "ERROR Operator OR is not compatible with string expressions"},
      // The first error wins and passes through the operators.
      {"1/0 + SQRT(-1)", "ERROR Cannot divide by 0"},
      {"'x' + (2 + 1/0)", "ERROR Cannot divide by 0"},
  });
}

// The messages follow from how the text is cut at operators before the pieces are read. In 2*-3
// the cut is at the minus, which leaves "2*" as a bad number; 1E-5 likewise leaves "1E", so a
// negative exponent can't be written. In 1 < 2 = TRUE the right side "2 = TRUE" is read as one
// number.
TEST(RgExprTest, SyntaxErrorsNameTheirCause) {
  // An unclosed call such as IF(1=1 is reported with an empty function name, not as a missing
  // parenthesis. Bare names appear in capitals in the message, while bracketed ones keep their
  // spelling.
  RunTable({
      {"2*-3", "ERROR Illegal character in numeric contant \"2*\""},
      {"1E-5", "ERROR Illegal character in numeric contant \"1E\""},
      {"1.2.3", "ERROR Illegal character in numeric contant \"1.2.3\""},
      {"12abc", "ERROR Illegal character in numeric contant \"12abc\""},
      {"1 < 2 = TRUE", "ERROR Illegal character in numeric contant \"2 = TRUE\""},
      {"(1+2", "ERROR Missing )"},
      {"((1)", "ERROR Missing )"},
      {"'abc", "ERROR Missing '"},
      {"'", "ERROR Missing '"},
      {"[Name", "ERROR Missing ]"},
      {"()", "ERROR Error in expression : "},
      {"#", "ERROR Error in expression : #"},
      {"1 + ", "ERROR Error in expression :  "},
      {"NOSUCH(1)", "ERROR Unknown function : NOSUCH"},
      {"nosuch(1)", "ERROR Unknown function : NOSUCH"},
      {"nosuch", "ERROR Unknown function : NOSUCH"},
      {"[no such]", "ERROR Unknown function : no such"},
      {"IF(1=1", "ERROR Unknown function : "},
      {"2 + nosuch", "ERROR Unknown function : NOSUCH"},
  });
}

// NOTES and NOTHING begin with the letters of the operator and must still be found as names. NOTE
// has no entry, so it has to fail as an unknown name and not as a NOT followed by E.
TEST(RgExprTest, NotIsAWordAndNegates) {
  TRgEvEnvironment environment;
  environment.AddFunction("NOTES", "'kept'");
  environment.AddFunction("NOTHING", "7");
  environment.Prepare();
  struct NotCase {
    const char* expression;
    const char* expected;
  };
  // NOT takes only the operand next to it. NOT 1/0 therefore fails on the 1 before any division,
  // while NOT (1/0) gets the finished error and passes it on.
  const NotCase cases[] = {
      {"NOT TRUE", "BOOLEAN False"},
      {"not FALSE", "BOOLEAN True"},
      {"NOT(1 = 2)", "BOOLEAN True"},
      {"not (1 = 1)", "BOOLEAN False"},
      {"NOT TRUE = FALSE", "BOOLEAN True"},
      {"NOT NOT TRUE", "BOOLEAN True"},
      {"NOT FALSE and TRUE", "BOOLEAN True"},
      {"NOT 1", "ERROR Invalid use of NOT"},
      {"NOT 'x'", "ERROR Invalid use of NOT"},
      {"NOT 1/0", "ERROR Invalid use of NOT"},
      {"NOT (1/0)", "ERROR Cannot divide by 0"},
      {"NOTES", "STRING kept"},
      {"nothing + 1", "INTEGER 8"},
      {"NOTE", "ERROR Unknown function : NOTE"},
  };
  for (const NotCase& c : cases)
    EXPECT_EQ(Describe(Eval(c.expression, nullptr, &environment)), c.expected) << c.expression;
  environment.Unprepare();
}

// DIV rounds its arguments to integers first, halves going to the even neighbour: 7.5 becomes 8
// and gives 4, 6.5 becomes 6 and gives 3, and 0.4 becomes 0 and counts as division by zero. The
// quotient is cut toward zero, so -7 by 2 is -3. The lowest integer divided by -1 would be
// 2147483648, which doesn't fit and is reported as too big.
TEST(RgExprTest, Functions) {
  // COPY counts from 1 and treats a lower start as 1; a negative length or a start behind the end
  // gives an empty string. IF returns an error only from the branch it picks, so IF(TRUE, 1, 1/0)
  // is 1. UPPER passes on the error of its argument, whereas TYPEOF turns it into the string
  // "ERROR". In the last row COPY gives "bcd" and DIV gives 4, together "BCD4".
  RunTable({
      {"IF(1 = 1, 'a', 'b')", "STRING a"},
      {"if(1 > 1, 'a', 'b')", "STRING b"},
      {"IF(1, 'a', 'b')", "ERROR Wrong arguments for IF"},
      {"IF(TRUE, 1)", "ERROR Wrong arguments for IF"},
      {"IF(TRUE, 1, 1/0)", "INTEGER 1"},
      {"IF(FALSE, 1, 1/0)", "ERROR Cannot divide by 0"},
      {"IF(TRUE, 'a,b', 'c')", "STRING a,b"},
      {"STR(2.5)", "STRING 2.5"},
      {"STR(42)", "STRING 42"},
      {"STR(1/3)", "STRING 0.333333333333333"},
      {"STR(TRUE)", "STRING True"},
      {"STR('x')", "ERROR Conversion error"},
      {"STR(1, 2)", "ERROR Conversion error"},
      {"UPPER('abc')", "STRING ABC"},
      {"LOWER('AbC')", "STRING abc"},
      {"UPPER(1)", "ERROR "},
      {"UPPER(1/0)", "ERROR Cannot divide by 0"},
      {"UPPER('a', 'b')", "ERROR Missing argument for UPPER"},
      {"LOWER", "ERROR Missing argument for LOWER"},
      {"PRETTY('hELLO wORLD')", "STRING Hello world"},
      {"PRETTY('')", "STRING "},
      {"PRETTY(3)", "ERROR "},
      {"PRETTY()", "ERROR Missing argument for PRETTY"},
      {"COPY('abcdef', 0, 2)", "STRING ab"},
      {"COPY('abcdef', 3, 2)", "STRING cd"},
      {"COPY('abc', 2, 10)", "STRING bc"},
      {"COPY('abc', 5, 1)", "STRING "},
      {"COPY('abc', 1, 0-1)", "STRING "},
      {"COPY('abc', 0-5, 2)", "STRING ab"},
      {"COPY('abc', 2.0, 1)", "ERROR "},
      {"COPY('abc', 2)", "ERROR "},
      {"TRUE", "BOOLEAN True"},
      {"false", "BOOLEAN False"},
      {"TRUE(1)", "ERROR Too many arguments"},
      {"INT(-3.7)", "INTEGER -3"},
      {"INT(3.7)", "INTEGER 3"},
      {"INT(5)", "INTEGER 5"},
      {"INT('a')", "ERROR Wrong arguments for INT"},
      {"INT(1, 2)", "ERROR Wrong arguments for INT"},
      {"INT(1E10)", "ERROR Value too big"},
      {"FRAC(0-3.25)", "FLOAT -0.25"},
      {"FRAC(4)", "FLOAT 0"},
      {"FRAC('x')", "ERROR "},
      {"SQRT(16)", "FLOAT 4"},
      {"SQRT(2.25)", "FLOAT 1.5"},
      {"SQRT(0-1)", "ERROR Invalid argument to SQRT function"},
      {"SQRT(-1)", "ERROR Invalid argument to SQRT function"},
      {"SQRT('x')", "ERROR Invalid argument to SQRT function"},
      {"DIV(7, 2)", "INTEGER 3"},
      {"DIV(7.5, 2)", "INTEGER 4"},
      {"DIV(6.5, 2)", "INTEGER 3"},
      {"DIV(0-7, 2)", "INTEGER -3"},
      {"DIV(1, 0)", "ERROR Division by Zero"},
      {"DIV(1, 0.4)", "ERROR Division by Zero"},
      {"DIV(1)", "ERROR Wrong arguments for DIV"},
      {"DIV('a', 1)", "ERROR Wrong arguments for DIV"},
      {"DIV(0-2147483647-1, 0-1)", "ERROR Value too big"},
      {"DIV(1E12, 2)", "ERROR Value too big"},
      {"TYPEOF(1.0)", "STRING FLOAT"},
      {"TYPEOF(1)", "STRING INTEGER"},
      {"TYPEOF('a')", "STRING STRING"},
      {"TYPEOF(TRUE)", "STRING BOOLEAN"},
      {"TYPEOF(1/0)", "STRING ERROR"},
      {"TYPEOF(1, 2)", "ERROR Wrong arguments for TypeOf"},
      {"FORMATNUMERIC('#,##0.00', 1234567.891)", "STRING 1,234,567.89"},
      {"FORMATNUMERIC('0.00;(0.00)', 0-5)", "STRING (5.00)"},
      {"FORMATNUMERIC('0', 2.5)", "STRING 2"},
      {"FORMATNUMERIC('0.00E+00', 12345)", "STRING 1.23E+04"},
      {"FORMATNUMERIC('\"unclosed', 1)", "ERROR Invalid format or value specified"},
      {"FORMATNUMERIC(1, 2)", "ERROR "},
      {"FORMATNUMERIC('0')", "ERROR "},
      {"COUNT(1)", "ERROR COUNT - Too many arguments"},
      {"UPPER(COPY('abcdef', 2, 3)) + STR(DIV(9, 2))", "STRING BCD4"},
  });
}

// Strings are counted in UTF-16 units, and the middle character takes up positions 2 and 3. A cut
// between them would leave half a character, so COPY has to shift the start or shorten the length.
TEST(RgExprTest, CopyNeverSplitsACharacterOutsideTheBasicPlane) {
  // "a", U+1F600 (two code units), "b".
  const QString text = QString::fromUtf8(
      "a\xF0\x9F\x98\x80"
      "b");
  // The positions used below hold only if the text has exactly four units, so the test stops here
  // otherwise.
  ASSERT_EQ(text.size(), 4);
  TRgEvEnvironment environment;
  environment.AddFunction("T", "'" + text + "'");
  environment.Prepare();
  auto copy = [&](const char* args) { return Eval(QString("COPY(T, %1)").arg(args), nullptr, &environment).StrValue; };
  EXPECT_EQ(copy("2, 2"), text.mid(1, 2));  // the whole character
  EXPECT_EQ(copy("3, 2"), "b");             // starts on its second half: one later, one shorter
  EXPECT_EQ(copy("1, 2"), "a");             // would end on its first half: one shorter
  // PRETTY takes the leading character as a whole pair too. It has no capital form and stays as it
  // is, and the rest is put in lower case, which turns "bX" into "bx".
  EXPECT_EQ(Eval("PRETTY('" + text.mid(1) + "X')").StrValue, text.mid(1, 2) + "bx");
  environment.Unprepare();
}

TEST(RgExprTest, ConversionsAndUnpreparedEvaluator) {
  TRgEvaluator evaluator;
  try {
    evaluator.Value();
    // FAIL leaves the test at once, so a missing exception isn't followed by misleading errors
    // further down.
    FAIL() << "no exception";
  } catch (const RgEvaluatorException& e) {
    EXPECT_EQ(e.Message(), "Evaluator not prepared");
  }
  struct IntCase {
    const char* expression;
    int expected;
  };
  // Halves go to the even neighbour and not away from zero: 2.5 gives 2, 3.5 gives 4 and -2.5
  // gives -2.
  for (IntCase c : {IntCase{"2.5", 2}, IntCase{"3.5", 4}, IntCase{"0-2.5", -2}, IntCase{"7", 7}}) {
    evaluator.Prepare(c.expression);
    EXPECT_EQ(evaluator.AsInteger(), c.expected) << c.expression;
  }
  // A string converts to a boolean if it spells one, in any letter case; "maybe" in the table
  // below doesn't and throws.
  evaluator.Prepare("'tRuE'");
  EXPECT_TRUE(evaluator.AsBoolean());
  evaluator.Prepare("3");
  EXPECT_DOUBLE_EQ(evaluator.AsFloat(), 3.0);
  EXPECT_EQ(evaluator.AsVariant(), QVariant(3));

  struct ThrowCase {
    const char* expression;
    int conversion;  // 0 string, 1 integer, 2 float, 3 boolean, 4 variant
    const char* message;
  };
  // Prepare and Value report 1/0 as an error value, but a conversion has no room for one and
  // throws, with the message put behind a common prefix. 1E12 is numeric yet outside the integer
  // range, so it has a message of its own.
  const ThrowCase throws[] = {
      {"1/0", 0, "Error in expression : Cannot divide by 0"},
      {"1/0", 4, "Error in expression : Cannot divide by 0"},
      {"'x'", 1, "Not a numeric value"},
      {"TRUE", 2, "Not a numeric value"},
      {"1", 3, "Not a boolean value"},
      {"'maybe'", 3, "Not a boolean value"},
      {"1E12", 1, "Value too big"},
  };
  for (const ThrowCase& c : throws) {
    evaluator.Prepare(c.expression);
    try {
      // The results are thrown away because only the exception matters. If none comes, the line
      // after the switch records a failure and the loop goes on with the next case.
      switch (c.conversion) {
        case 0: evaluator.AsString(); break;
        case 1: evaluator.AsInteger(); break;
        case 2: evaluator.AsFloat(); break;
        case 3: evaluator.AsBoolean(); break;
        default: evaluator.AsVariant(); break;
      }
      ADD_FAILURE() << c.expression << " did not throw";
    } catch (const RgEvaluatorException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.expression;
    }
  }
  // Calculate does the whole cycle in one call. The loop above left the evaluator prepared with
  // its last expression, and afterwards it is unprepared.
  EXPECT_EQ(Describe(evaluator.Calculate("DIV(9, 4)")), "INTEGER 2");
  EXPECT_FALSE(evaluator.Prepared());
}

TEST(RgExprTest, BadInputEndsInAClearError) {
  // The parentheses are balanced and the expression is valid, so the only reason left to refuse it
  // is its depth.
  const QString deep = QString(10000, u'(') + "1" + QString(10000, u')');
  EXPECT_EQ(Describe(Eval(deep)), "ERROR Error in expression : Expression nested too deeply");

  QString megabyte;
  while (megabyte.size() < 1024 * 1024) megabyte += "1+";
  // The loop ends on a plus sign at 1048576 characters. The last "1" completes a valid sum, so the
  // error is due to the length and not to the syntax.
  megabyte += "1";
  EXPECT_EQ(Describe(Eval(megabyte)), "ERROR Error in expression : Expression too long");

  // Within both limits: a long flat sum and a long literal still work.
  QString sum = "1";
  for (int i = 0; i < 200; ++i) sum += "+1";
  EXPECT_EQ(Describe(Eval(sum)), "INTEGER 201");
  const QString literal = "'" + QString(30000, u'x') + "'";
  EXPECT_EQ(Eval(literal).StrValue.size(), 30000);
  QString nested = "1";
  // Each round adds one level and one to the value, so 100 rounds give 101 at a depth that is
  // still accepted.
  for (int i = 0; i < 100; ++i) nested = "(" + nested + "+1)";
  EXPECT_EQ(Describe(Eval(nested)), "INTEGER 101");
}

TEST(RgExprTest, RandomTextNeverBreaksTheEvaluator) {
  // Whatever the text, compiling and evaluating end in a value.
  const std::string alphabet = "0123456789+-*/<>=()[]',. aAnNoOtTrRsSqQIiFfEe";
  // The fixed seed repeats the same texts on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(13);
  // The bounds are inclusive, so the highest index is the size less one.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    TRgEvaluator evaluator;
    evaluator.Prepare(QString::fromStdString(text));
    TRgEvResult result = evaluator.Value();
    // Called whether or not the text compiled, because the aggregation pass has to cope with a
    // failed expression as well.
    evaluator.DoAggregate();
    // The main check is that the three calls above return without an exception. This one adds that
    // the kind doesn't lie beyond resError.
    EXPECT_LE(static_cast<int>(result.Kind), static_cast<int>(resError)) << text;
  }
}

}  // namespace
}  // namespace vandrel::reports
