// Both tools read a number by one rule: an optional sign, decimal digits
// (leading zeros carry no weight, however many), and a value within 32 bits.
// The same table of tokens goes through both executables.
#include <gtest/gtest.h>

#include <string>

#include "tests/process.h"

namespace {

// Puts each token into a small input for keysearch and for stackgen, runs both as child processes
// and checks that they agree on it. A row holds the token, the expected outcome and, for an
// accepted token, its value. Accepted tokens are judged by stdout, rejected ones by stderr, where
// the token must appear as Quoted renders it.
struct NumberRow {
  std::string token;
  enum { kValue, kNotInteger, kOutOfRange } kind;
  long long value;  // for kValue
};

// Keeps at most 24 bytes, writes anything but visible ASCII (a space too) as \xNN, and adds "..."
// after a cut: 5000 nines become 24 nines and the dots.
std::string Quoted(const std::string& token) {
  std::string out;
  // As a signed char, a byte such as 0x80 would turn negative and print as FFFFFF80.
  for (unsigned char ch : token.substr(0, 24)) {
    char buf[8];
    if (ch > ' ' && ch < 0x7f) {
      out += static_cast<char>(ch);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    }
  }
  return token.size() > 24 ? out + "..." : out;
}

TEST(NumberRuleTest, SameTableForBothTools) {
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits. The NUL row needs its explicit length,
  // or the token would be empty.
  const NumberRow rows[] = {
      {"5", NumberRow::kValue, 5},
      {"+5", NumberRow::kValue, 5},
      {"-5", NumberRow::kValue, -5},
      {"-0", NumberRow::kValue, 0},
      {"007", NumberRow::kValue, 7},
      {std::string(5000, '0') + "5", NumberRow::kValue, 5},
      {"-" + std::string(5000, '0') + "2147483648", NumberRow::kValue, -2147483648LL},
      {"2147483647", NumberRow::kValue, 2147483647},
      {"2147483648", NumberRow::kOutOfRange, 0},
      {"-2147483649", NumberRow::kOutOfRange, 0},
      {std::string(5000, '9'), NumberRow::kOutOfRange, 0},
      {std::string(5000, '0') + "4294967296", NumberRow::kOutOfRange, 0},
      {"-", NumberRow::kNotInteger, 0},
      {"+-1", NumberRow::kNotInteger, 0},
      {"1e3", NumberRow::kNotInteger, 0},
      {"0x10", NumberRow::kNotInteger, 0},
      {"12a", NumberRow::kNotInteger, 0},
      {std::string(5000, '0') + "x", NumberRow::kNotInteger, 0},
      {std::string("\0", 1), NumberRow::kNotInteger, 0},
      {"\x1b[2J", NumberRow::kNotInteger, 0},
  };
  for (const NumberRow& row : rows) {
    const std::string name = Quoted(row.token);
    const std::string why = row.kind == NumberRow::kNotInteger ? "is not a decimal integer"
                                                               : "is outside the 32-bit range";
    // keysearch reads it as a bound K.
    const auto k = testing_support::RunProcess(KEYSEARCH_PATH, {}, row.token + " A A AB\n0\n");
    // stackgen reads it as the y of a single point.
    const auto s = testing_support::RunProcess(STACKGEN_PATH, {}, "1 0 " + row.token + "\n0\n");
    if (row.kind == NumberRow::kValue) {
      // A zero K ends keysearch's input, hence no verdict; stackgen still answers, as there the
      // token is a y.
      const std::string verdict = row.value > 0   ? "ambiguous\nZA AB\n"
                                  : row.value < 0 ? "impossible\n"
                                                  : "";
      EXPECT_EQ(k.out, verdict) << name;
      EXPECT_EQ(k.status, 0) << name;
      EXPECT_EQ(s.out, "POP\nNUM " + std::to_string(row.value) + "\nEND\n\n") << name;
      EXPECT_EQ(s.status, 0) << name;
      continue;
    }
    EXPECT_EQ(k.err, "keysearch: line 1: case 1: bound '" + name + "' " + why + "\n") << name;
    EXPECT_EQ(k.status, 1) << name;
    EXPECT_EQ(s.err, "stackgen: line 1: case 1: y of point 1 '" + name + "' " + why + "\n") << name;
    EXPECT_EQ(s.status, 1) << name;
  }
}

}  // namespace
