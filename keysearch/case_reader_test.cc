/*
 * Pins down which input is accepted and how a bad case is reported, by comparing the status,
 * answers and diagnostic of whole inputs. Good input gives status 0 and an empty diagnostic,
 * whether it stops at a zero bound or just ends. A violation gives status 1 and one message, while
 * answers to earlier cases still come out. The last test calls RunCases itself, to supply a sink
 * that refuses output.
 */
#include "keysearch/case_reader.h"

#include <gtest/gtest.h>

#include "keysearch/driver.h"
#include "keysearch/testing/run_cases.h"

namespace keysearch {
namespace {

// Only a bound of value zero ends the input: -0 stops it, while -5 is an ordinary case answered
// "impossible", after which case 2 is still read.
TEST(CaseReaderTest, EndsAtZeroOrEndOfInput) {
  const struct {
    const char* input;
    const char* out;
  } rows[] = {
      {"", ""},
      {"  \n", ""},
      {"0", ""},
      {"0 trailing junk is never read", ""},
      {"-0", ""},
      {"1\nHELLO\tWORLD\r\nIFMMPXPSME\v\f", "WYNIK HELLOWORLD\n"},
      {"+1 A A B 0", "WYNIK A\n"},
      {"00000000000000000000000001 A A B 0", "WYNIK A\n"},
      {"-5 A A B 1 A B C 0", "impossible\nimpossible\n"},
  };
  for (const auto& row : rows) {
    const Outcome r = RunOn(row.input);
    EXPECT_EQ(r.status, 0) << row.input;
    EXPECT_EQ(r.out, row.out) << row.input;
    EXPECT_EQ(r.diagnostic, "") << row.input;
  }
}

TEST(CaseReaderTest, ContractViolations) {
  // Each pair is one letter over the limit and exactly at it.
  const std::string long_word(110, 'A'), max_word(109, 'A');
  const std::string long_text(100010, 'B'), max_text(100009, 'B');
  const struct {
    std::string input;
    std::string diagnostic;
  } rows[] = {
      {"x", "line 1: case 1: bound 'x' is not a decimal integer"},
      {"1 A A B 12abc", "line 1: case 2: bound '12abc' is not a decimal integer"},
      {"- A A B", "line 1: case 1: bound '-' is not a decimal integer"},
      {"2147483648 A A B", "line 1: case 1: bound '2147483648' is outside the 32-bit range"},
      {"-2147483649 A A B", "line 1: case 1: bound '-2147483649' is outside the 32-bit range"},
      {"99999999999999999999999999 A",
       "line 1: case 1: bound '999999999999999999999999...' is outside the 32-bit range"},
      {"1", "line 1: case 1: input ends before the first word"},
      {"1 A A B 3 AB", "line 1: case 2: input ends before the second word"},
      {"1 A B", "line 1: case 1: input ends before the ciphertext"},
      {"1 " + long_word + " A B", "line 1: case 1: first word is longer than 109 letters"},
      {"1 A " + long_word + " B", "line 1: case 1: second word is longer than 109 letters"},
      {"1 A A " + long_text, "line 1: case 1: ciphertext is longer than 100009 letters"},
      {"1 Ab A B",
       "line 1: case 1: first word has byte 'b' (0x62) at letter 2; only capitals A-Z are allowed"},
      {"1 A \xC3\x84 B",
       "line 1: case 1: second word has byte 0xC3 at letter 1; only capitals A-Z are allowed"},
  };
  // In the output check, rfind from position 0 can match only at the start, so it tells whether
  // case 2 was the bad one and case 1's answer is due.
  for (const auto& row : rows) {
    const Outcome r = RunOn(row.input);
    EXPECT_EQ(r.status, 1) << row.input.substr(0, 40);
    EXPECT_EQ(r.diagnostic, row.diagnostic) << row.input.substr(0, 40);
    // Earlier cases are answered in full; the bad one gets nothing.
    EXPECT_EQ(r.out, row.diagnostic.rfind("line 1: case 2", 0) == 0 ? "WYNIK A\n" : "")
        << row.input.substr(0, 40);
  }
  // The limits themselves are fine.
  EXPECT_EQ(RunOn("1 " + max_word + " A " + max_text).status, 0);
}

TEST(CaseReaderTest, NulInsideTokenIsReported) {
  // The length 9 counts the NUL and the C; built from the bare literal, the string would end at B
  // and be a valid case.
  const std::string input("1 A A B\0C", 9);
  const Outcome r = RunOn(input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.diagnostic,
            "line 1: case 1: ciphertext has byte 0x00 at letter 2; only capitals A-Z are allowed");
}

TEST(CaseReaderTest, StopsWhenOutputFails) {
  ByteSource in("1 A A B 1 A A B 0");
  std::string diagnostic;
  int calls = 0;
  // ++calls < 1 is already false on the first call, so the first write fails; a count still at 1
  // shows that no second write was tried.
  EXPECT_EQ(RunCases(
                in, [&calls](std::string_view) { return ++calls < 1; }, &diagnostic),
            1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(diagnostic, "");  // the write error is the caller's to report
}

}  // namespace
}  // namespace keysearch
