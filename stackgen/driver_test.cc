/*
 * Feeds whole inputs to RunCases and compares the blocks, diagnostic and exit status with literal
 * expectations, then checks CaseCode on 7000 seeded point sets. For those, a separate Newton
 * interpolation in exact rationals decides whether the answer fits in 32 bits. If it does not, the
 * case must be rejected. If it does, the code must equal what HornerCode writes for the oracle's
 * numbers, share no factor among them, and give y back when run at each x. The point generators
 * must yield distinct abscissas, because the oracle divides by their differences.
 */
#include "stackgen/driver.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "stackgen/stack_code.h"
#include "stackgen/testing/stack_machine.h"

namespace stackgen {
namespace {

// What one run leaves behind: the return value of RunCases, the emitted blocks joined in order,
// and the diagnostic lines.
struct Outcome {
  int status;
  std::string out, diagnostic;
};

// Runs the case loop over a string. The callback accepts each block, so a status of 1 here comes
// from a bad case and not from output. No `report` is passed, which is what sends the diagnostics
// to r.diagnostic.
Outcome RunOn(const std::string& input, const RunOptions& options = {}) {
  TokenReader in(input);
  Outcome r;
  r.status = RunCases(
      in,
      [&r](std::string_view s) {
        r.out += s;
        return true;
      },
      &r.diagnostic, options);
  return r;
}

// The code starts with X on the stack and evaluates by Horner's rule, with one DUP for each use of
// X beyond the first. For the points (0,1), (1,3), (2,7) at X = 2: 0 + 1 = 1, times 2 plus 1 is 3,
// times 2 plus 1 is 7, and 7 / 1 = 7. A single point needs no X, hence POP. Input ending without
// the closing 0 also gives status 0.
TEST(DriverTest, DocumentedCases) {
  const struct {
    const char* input;
    const char* out;
  } rows[] = {
      {"1 5 7 0", "POP\nNUM 7\nEND\n\n"},
      {"2 0 0 1 1 0", "NUM 0\nNUM 1\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n"},
      {"3 0 1 1 3 2 7 0",
       "DUP\nNUM 0\nNUM 1\nADD\nMUL\nNUM 1\nADD\nMUL\nNUM 1\nADD\nNUM 1\nDIV\nEND\n\n"},
      {"3 1 1 2 2 3 4 0",
       "DUP\nNUM 0\nNUM 1\nADD\nMUL\nNUM 1\nSUB\nMUL\nNUM 2\nADD\nNUM 2\nDIV\nEND\n\n"},
      // A straight line keeps its zero leading coefficient.
      {"3 1 2 2 4 3 6 0",
       "DUP\nNUM 0\nNUM 0\nSUB\nMUL\nNUM 2\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n"},
      {"-4 0", "NUM 0\nNUM 1\nDIV\nEND\n\n"},
      {"", ""},
      {"1 5 7", "POP\nNUM 7\nEND\n\n"},
      {"1 2147483647 -2147483648 0", "POP\nNUM -2147483648\nEND\n\n"},
      // The constant -2^31 has no 32-bit magnitude, so it is added as it is.
      {"2 0 -2147483648 1 -2147483648 0",
       "NUM 0\nNUM 0\nSUB\nMUL\nNUM -2147483648\nADD\nNUM 1\nDIV\nEND\n\n"},
      // |INT32_MIN| overflows 32 bits inside the reduction; the 64-bit path
      // must take over rather than a truncated quotient.
      {"2 0 -214 101 -2147483648 0",
       "NUM 0\nNUM 2147483434\nSUB\nMUL\nNUM 21614\nSUB\nNUM 101\nDIV\nEND\n\n"},
      // Intermediates of 3X^2 + 1 at x = 1000..10000 need 137 bits.
      {"10 1000 3000001 2000 12000001 3000 27000001 4000 48000001 5000 75000001 6000 "
       "108000001 7000 147000001 8000 192000001 9000 243000001 10000 300000001",
       "DUP\nDUP\nDUP\nDUP\nDUP\nDUP\nDUP\nDUP\nNUM 0\nNUM 0\nSUB\nMUL\nNUM 0\nSUB\nMUL\n"
       "NUM 0\nSUB\nMUL\nNUM 0\nSUB\nMUL\nNUM 0\nSUB\nMUL\nNUM 0\nSUB\nMUL\nNUM 0\nSUB\nMUL\n"
       "NUM 3\nADD\nMUL\nNUM 0\nSUB\nMUL\nNUM 1\nADD\nNUM 1\nDIV\nEND\n\n"},
  };
  for (const auto& row : rows) {
    const Outcome r = RunOn(row.input);
    EXPECT_EQ(r.status, 0) << row.input;
    EXPECT_EQ(r.out, row.out) << row.input;
    EXPECT_EQ(r.diagnostic, "") << row.input;
  }
}

// The two range rows follow from their points. The slope from (0, -2147483648) to (1, 2147483647)
// is 4294967295. For abscissas 0, 1 and 65536, where only the last value is nonzero, the
// denominator is 65536 * 65535 = 4294901760.
TEST(DriverTest, ContractViolations) {
  const std::string lead = "1 0 4\n";
  const struct {
    std::string input;
    std::string diagnostic;
  } rows[] = {
      {lead + "x", "line 2: case 2: count 'x' is not a decimal integer"},
      {lead + "11 1 1", "line 2: case 2: count 11 is above the limit of 10 points"},
      {lead + "2 1 1", "line 2: case 2: input ends before the x of point 2"},
      {lead + "2 1", "line 2: case 2: input ends before the y of point 1"},
      {lead + "2 1 1 2 y", "line 2: case 2: y of point 2 'y' is not a decimal integer"},
      {lead + "2 1 1 2147483648 1",
       "line 2: case 2: x of point 2 '2147483648' is outside the 32-bit range"},
      {lead + "2 1 1 -2147483649 1",
       "line 2: case 2: x of point 2 '-2147483649' is outside the 32-bit range"},
      {lead + "2 1 1 1e3 1", "line 2: case 2: x of point 2 '1e3' is not a decimal integer"},
      {lead + "3 5 1 6 2 5 3", "line 2: case 2: points 1 and 3 share the abscissa 5"},
      {lead + "2 0 -2147483648 1 2147483647",
       "line 2: case 2: the numerator 4294967295 of the X^1 coefficient is outside the 32-bit "
       "range"},
      {lead + "3 0 0 1 0 65536 1",
       "line 2: case 2: the common denominator 4294901760 is outside the 32-bit range"},
      // Leading zeros weigh nothing, however many there are.
      {lead + "2 1 1 " + std::string(5000, '0') + "1 1",
       "line 2: case 2: points 1 and 2 share the abscissa 1"},
      {lead + "2 1 1 " + std::string(5000, '0') + "4294967296 1",
       "line 2: case 2: x of point 2 '000000000000000000000000...' is outside the 32-bit range"},
      {lead + "2 1 1 " + std::string(5000, '0') + "x 1",
       "line 2: case 2: x of point 2 '000000000000000000000000...' is not a decimal integer"},
      {lead + "2 1 1 \x01 1", "line 2: case 2: x of point 2 '\\x01' is not a decimal integer"},
  };
  for (const auto& row : rows) {
    const Outcome r = RunOn(row.input);
    // Some inputs hold 5000 zeros, so failure messages quote just the start.
    EXPECT_EQ(r.status, 1) << row.input.substr(0, 40);
    EXPECT_EQ(r.diagnostic, row.diagnostic) << row.input.substr(0, 40);
    // Only the good case's block may be there: without keep_going a bad case emits nothing.
    EXPECT_EQ(r.out, "POP\nNUM 4\nEND\n\n") << row.input.substr(0, 40);
  }
}

// One case per line, and going on past bad cases, by tokens and by lines.
TEST(DriverTest, LinesAndKeepGoing) {
  const std::string one = "POP\nNUM 4\nEND\n\n";
  // With keep_going the same fault shows up twice: in `out` as a block without the line number,
  // closed by an empty line, and in `diagnostic` with it. Diagnostics are joined by newlines, so
  // the last one has none after it.
  const struct Row {
    const char* name;
    bool lines, keep_going;
    std::string input, out, diagnostic;
    int status;
  } rows[] = {
      {"lines: blank lines skipped", true, false, "\n1 0 4\n \n1 0 4\n", one + one, "", 0},
      {"lines: a lone 0 ends", true, false, "1 0 4\n0\n1 x", one, "", 0},
      {"lines: a missing y is not the next count", true, false, "2 0 1 1\n1 0 4\n", "",
       "line 1: case 1: line ends before the y of point 2", 1},
      {"lines: an extra token", true, false, "1 0 4 5\n", "",
       "line 1: case 1: line has an extra token '5' after point 1", 1},
      {"lines: a negative count takes nothing", true, false, "-1 7\n", "",
       "line 1: case 1: line has an extra token '7' after the count", 1},
      {"lines: 0 with more", true, false, "0 1\n", "",
       "line 1: case 1: count 0 ends the run only on a line of its own", 1},
      {"lines, going on: each bad line costs itself", true, true,
       "2 0 1 1\nx\n3 1 1 2 2 1 3\n2 0 -2147483648 1 2147483647\n1 0 4\n",
       "error: case 1: line ends before the y of point 2\n\n"
       "error: case 2: count 'x' is not a decimal integer\n\n"
       "error: case 3: points 1 and 3 share the abscissa 1\n\n"
       "error: case 4: the numerator 4294967295 of the X^1 coefficient is outside the 32-bit "
       "range\n\n" +
           one,
       "line 1: case 1: line ends before the y of point 2\n"
       "line 2: case 2: count 'x' is not a decimal integer\n"
       "line 3: case 3: points 1 and 3 share the abscissa 1\n"
       "line 4: case 4: the numerator 4294967295 of the X^1 coefficient is outside the 32-bit "
       "range",
       1},
      {"tokens, going on: a case is its count's tokens", false, true,
       "11 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n2 1 y 2 2\n1 0 4 0",
       "error: case 1: count 11 is above the limit of 10 points\n\n"
       "error: case 2: y of point 1 'y' is not a decimal integer\n\n" +
           one,
       "line 1: case 1: count 11 is above the limit of 10 points\n"
       "line 2: case 2: y of point 1 'y' is not a decimal integer",
       1},
      {"tokens, going on: a count that is no number stops", false, true, "1 0 4\nx 1 0 4\n1 0 4",
       one + "error: case 2: count 'x' is not a decimal integer; the next case's start is "
             "unknown, so the run stops here\n\n",
       "line 2: case 2: count 'x' is not a decimal integer; the next case's start is unknown, so "
       "the run stops here",
       1},
      {"tokens: the line of the offending token", false, false, "2\n0 1\n1 two\n", "",
       "line 3: case 1: y of point 2 'two' is not a decimal integer", 1},
      {"a byte-order mark", false, false,
       "\xEF\xBB\xBF"
       "1 0 4",
       "",
       "line 1: case 1: count '\\xEF\\xBB\\xBF1' is not a decimal integer; it starts with a "
       "UTF-8 byte-order mark, which the input must not have",
       1},
  };
  for (const Row& row : rows) {
    RunOptions options;
    options.lines = row.lines;
    options.keep_going = row.keep_going;
    const Outcome r = RunOn(row.input, options);
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.diagnostic, row.diagnostic) << row.name;
    EXPECT_EQ(r.status, row.status) << row.name;
  }
}

// The callback refuses the very first block, since ++calls < 1 is already false at 1. The input
// holds a second good case, so a loop that ignored the refusal would bring calls to 2.
TEST(DriverTest, StopsWhenOutputFails) {
  TokenReader in("1 0 1 1 0 2 0");
  std::string diagnostic;
  int calls = 0;
  EXPECT_EQ(RunCases(
                in, [&calls](std::string_view) { return ++calls < 1; }, &diagnostic),
            1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(diagnostic, "");  // the write error is the caller's to report
}

// An independent oracle: Newton's divided differences over exact rationals.
struct Rational {
  BigInt n, d;  // d > 0, lowest terms
};

// Euclid's loop on absolute values, so the result is never negative: Gcd(-6, 4) goes (6, 4), (4,
// 2), (2, 0) and gives 2. Gcd(0, d) is |d|, and only two zeros give 0.
BigInt Gcd(BigInt a, BigInt b) {
  if (a.IsNegative()) a = -a;
  if (b.IsNegative()) b = -b;
  while (!b.IsZero()) {
    BigInt r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Restores the Rational invariant after each operation by moving the sign to the numerator and
// dividing out the gcd: 6/-4 becomes -3/2. A zero numerator gives g = d and so 0/1. A nonzero n
// needs a nonzero d.
Rational Make(BigInt n, BigInt d) {
  if (d.IsNegative()) {
    n = -n;
    d = -d;
  }
  const BigInt g = Gcd(n, d);
  if (g.IsZero()) return {0, 1};
  return {n / g, d / g};
}
// Cross-multiplies and leaves the reduction to Make: 1/2 - 1/3 is (3 - 2) / 6.
Rational Sub(const Rational& a, const Rational& b) {
  return Make(a.n * b.d - b.n * a.d, a.d * b.d);
}
Rational Mul(const Rational& a, const Rational& b) { return Make(a.n * b.n, a.d * b.d); }
Rational Add(const Rational& a, const Rational& b) {
  return Make(a.n * b.d + b.n * a.d, a.d * b.d);
}

// Coefficients (lowest power first) of the polynomial through the points.
std::vector<Rational> Newton(const std::vector<int>& x, const std::vector<int>& y) {
  // At least one point is needed, because dd[n - 1] is read below.
  const int n = static_cast<int>(x.size());
  std::vector<Rational> dd;
  for (int v : y) dd.push_back({v, 1});
  for (int level = 1; level < n; ++level) {
    // Runs downward because dd[i - 1] must still hold the previous level's value. For (0,1),
    // (1,3), (2,7) the table goes 1 3 7, then 1 2 4, then 1 2 1.
    for (int i = n - 1; i >= level; --i) {
      // The abscissas are subtracted as BigInt, since a difference of two ints can need 33 bits.
      dd[i] = Mul(Sub(dd[i], dd[i - 1]), Make(1, BigInt(x[i]) - BigInt(x[i - level])));
    }
  }
  // Expands the Newton form from the innermost factor outward. With dd = 1 2 1 and x = 0 1 2, poly
  // goes from 1 to (X - 1) + 2 = X + 1, then to (X + 1) * X + 1 = X^2 + X + 1.
  std::vector<Rational> poly{dd[n - 1]};
  for (int k = n - 2; k >= 0; --k) {
    // poly = poly * (X - x[k]) + dd[k]
    std::vector<Rational> next(poly.size() + 1, Rational{0, 1});
    // Each coefficient contributes to two places: times X it moves up one power, and times -x[k]
    // it stays at its own.
    for (size_t i = 0; i < poly.size(); ++i) {
      next[i + 1] = Add(next[i + 1], poly[i]);
      next[i] = Sub(next[i], Mul(poly[i], {x[k], 1}));
    }
    next[0] = Add(next[0], dd[k]);
    poly.swap(next);
  }
  poly.resize(n, Rational{0, 1});
  return poly;
}

// Point k is (x[k], y[k]), so both vectors have the same length.
struct PointSet {
  std::vector<int> x, y;
};

// One to ten points with abscissas in -20..20 and values in -1000..1000. The 41 possible abscissas
// are enough for the set to reach n.
PointSet RandomSmall(std::mt19937_64& rng) {
  PointSet s;
  const int n = 1 + rng() % 10;
  std::set<int> xs;
  while (static_cast<int>(xs.size()) < n) xs.insert(static_cast<int>(rng() % 41) - 20);
  for (int v : xs) {
    s.x.push_back(v);
    s.y.push_back(static_cast<int>(rng() % 2001) - 1000);
  }
  // The set hands out its values in ascending order, so this brings in unsorted abscissas.
  // Shuffling x alone is fine here because the values were drawn independently of it.
  std::shuffle(s.x.begin(), s.x.end(), rng);
  return s;
}

// A low-degree integer polynomial sampled at large, widely spaced abscissas:
// huge intermediates, small answers.
PointSet SampledPolynomial(std::mt19937_64& rng) {
  const int degree = rng() % 4;
  // The range narrows as the degree rises, which keeps the values within 32 bits: with
  // coefficients of at most 3 in size, degree 3 at 100 reaches no more than 3 * 1010101 = 3030303.
  const long long limits[] = {1000000000, 40000, 1200, 100};
  const long long span = limits[degree];
  std::vector<long long> coef(degree + 1);
  for (long long& c : coef) c = static_cast<long long>(rng() % 7) - 3;
  PointSet s;
  // From degree + 1 up to 10 points. With at least degree + 1 of them the interpolating polynomial
  // is the sampled one, so its denominator is 1.
  const int n = degree + 1 + rng() % (10 - degree);
  std::set<long long> xs;
  while (static_cast<int>(xs.size()) < n)
    xs.insert(static_cast<long long>(rng() % (2 * span + 1)) - span);
  for (long long v : xs) {
    long long value = 0;
    // Horner's rule from the top coefficient: for 3X^2 + 1 at 10 the value goes 3, 30, 301.
    for (int k = degree; k >= 0; --k) value = value * v + coef[k];
    if (value < INT32_MIN || value > INT32_MAX) value = 0;  // then it is just another point set
    s.x.push_back(static_cast<int>(v));
    s.y.push_back(static_cast<int>(value));
  }
  return s;
}

// Two to four points anywhere in the 32-bit range with values in -3..3. Differences between
// abscissas can approach 2^32, so denominators can outgrow 32 bits and supply rejected cases.
PointSet RandomWide(std::mt19937_64& rng) {
  PointSet s;
  const int n = 2 + rng() % 3;
  std::set<int> xs;
  while (static_cast<int>(xs.size()) < n) xs.insert(static_cast<int>(rng()));
  for (int v : xs) {
    s.x.push_back(v);
    s.y.push_back(static_cast<int>(rng() % 7) - 3);
  }
  return s;
}

// Ten abscissas over the whole 32-bit range on a constant or on y = x:
// intermediates of about 1300 bits, and an answer of one or two numbers.
PointSet WideBatch(std::mt19937_64& rng) {
  PointSet s;
  std::set<int> xs;
  while (xs.size() < 10) xs.insert(static_cast<int>(rng()));
  const int constant = static_cast<int>(rng());
  const bool line = rng() % 2 == 0;
  for (int v : xs) {
    s.x.push_back(v);
    s.y.push_back(line ? v : constant);
  }
  std::shuffle(s.x.begin(), s.x.end(), rng);
  // The shuffle broke the pairing on y = x, so y is copied again. A constant needs no repair.
  if (line) s.y = s.x;
  return s;
}

// ASSERT ends the whole test at the first mismatch, and `description` lists the points needed to
// reproduce it.
TEST(DriverTest, CodeIsExactAndMinimalOrTheCaseIsRejected) {
  std::mt19937_64 rng(11);
  int fits = 0, rejected = 0;
  for (int i = 0; i < 7000; ++i) {
    // The test for 6 modulo 7 comes first, so 1000 cases go to WideBatch whatever their remainder
    // by 3, and the rest are shared among the other three: i = 6 is a WideBatch and i = 7 a
    // SampledPolynomial.
    const PointSet s = i % 7 == 6   ? WideBatch(rng)
                       : i % 3 == 0 ? RandomSmall(rng)
                       : i % 3 == 1 ? SampledPolynomial(rng)
                                    : RandomWide(rng);
    const int n = static_cast<int>(s.x.size());
    std::string description;
    for (int k = 0; k < n; ++k)
      description += " (" + std::to_string(s.x[k]) + "," + std::to_string(s.y[k]) + ")";
    std::string error;
    const std::string code = CaseCode(n, s.x.data(), s.y.data(), &error);
    // The oracle's answer: numerators over the least common denominator.
    std::vector<BigInt> numer;
    BigInt D = 1;
    // A single point's code has neither numerators nor a denominator. Here numer stays empty and D
    // stays 1, so such a case counts as fitting.
    if (n > 1) {
      const std::vector<Rational> poly = Newton(s.x, s.y);
      // Builds the least common multiple, dividing before multiplying: denominators 2 and 3 take D
      // from 1 to 2 to 6, and the next line turns 1/2 and 1/3 into 3 and 2.
      for (const Rational& q : poly) D = D / Gcd(D, q.d) * q.d;
      for (const Rational& q : poly) numer.push_back(q.n * (D / q.d));
    }
    bool answer_fits = true;
    for (const BigInt& v : numer) answer_fits &= v >= BigInt(INT32_MIN) && v <= BigInt(INT32_MAX);
    // D is positive, so only the upper limit matters. A denominator of 2^31 is already too large,
    // though a numerator of -2^31 fits.
    answer_fits &= D <= BigInt(INT32_MAX);
    if (!answer_fits) {
      ++rejected;
      EXPECT_EQ(code, "") << description;
      EXPECT_NE(error.find("outside the 32-bit range"), std::string::npos) << description;
      continue;
    }
    ++fits;
    ASSERT_EQ(error, "") << description;
    if (n > 1) {
      std::vector<int32_t> numer32;
      // The range check above is what lets ToInt64 be dereferenced and its result narrowed without
      // losing value.
      for (const BigInt& v : numer) numer32.push_back(static_cast<int32_t>(*v.ToInt64()));
      ASSERT_EQ(code, HornerCode(n, numer32, static_cast<int32_t>(*D.ToInt64()))) << description;
      // The tool's own numbers: NUM 0, the numerators, then D, which is
      // minimal when they share no factor.
      const auto operands = NumOperands(code);
      ASSERT_TRUE(operands.has_value()) << description;
      const std::vector<BigInt>& written = *operands;
      ASSERT_EQ(written.size(), static_cast<size_t>(n) + 2) << description;
      // Starts from D, the last operand, and skips written[0], the leading 0. A term written with
      // SUB may carry the opposite sign, which Gcd ignores.
      BigInt g = written.back();
      for (int k = 1; k <= n; ++k) g = Gcd(g, written[k]);
      ASSERT_EQ(g, BigInt(1)) << description;
    }
    for (int k = 0; k < n; ++k) {
      std::string run_error;
      const auto stack = RunStackCode(code, BigInt(s.x[k]), &run_error);
      ASSERT_TRUE(stack.has_value()) << run_error << description;
      // Comparing the whole stack also catches leftover operands. At a given point the numerator's
      // value is exactly y * D, so the final division leaves no remainder.
      ASSERT_EQ(*stack, std::vector<BigInt>{BigInt(s.y[k])}) << description;
    }
  }
  // Lower bounds on both counts keep the test from passing with one of its branches hardly
  // exercised, for instance after a change to the generators.
  EXPECT_GT(fits, 2000);
  EXPECT_GT(rejected, 500);
}

}  // namespace
}  // namespace stackgen
