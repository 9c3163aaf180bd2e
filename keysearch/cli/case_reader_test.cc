#include "keysearch/cli/case_reader.h"

#include <gtest/gtest.h>

#include "keysearch/cli/driver.h"
#include "keysearch/testing/run_cases.h"

namespace keysearch {
namespace {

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
  EXPECT_EQ(RunCases(
                in, [&calls](std::string_view) { return ++calls < 1; }, &diagnostic),
            1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(diagnostic, "");  // the write error is the caller's to report
}

}  // namespace
}  // namespace keysearch

namespace keysearch {
namespace {

// One case per line, and going on past bad cases, by tokens and by lines.
TEST(CaseReaderTest, LinesAndKeepGoing) {
  const struct Row {
    const char* name;
    bool lines, keep_going;
    std::string input, out, diagnostic;
    int status;
  } rows[] = {
      {"lines: blank lines skipped", true, false, "\n1 A A B\n  \n\n1 A A B\n",
       "WYNIK A\nWYNIK A\n", "", 0},
      {"lines: a lone 0 ends", true, false, "1 A A B\n0\n1 x", "WYNIK A\n", "", 0},
      {"lines: a missing token", true, false, "1 A A B\n1 A B\n1 A A B\n", "WYNIK A\n",
       "line 2: case 2: line ends before the ciphertext", 1},
      {"lines: an extra token", true, false, "1 A A B C\n", "",
       "line 1: case 1: line has a fifth token 'C' after the ciphertext", 1},
      {"lines: 0 with more", true, false, "0 A\n", "",
       "line 1: case 1: bound 0 ends the run only on a line of its own", 1},
      {"lines, going on: each bad line costs itself", true, true,
       "1 A A B\n1 A B\n\nx A A B\n1 A A B C\n1 a A B\n1 A A B\n",
       "WYNIK A\nerror: case 2: line ends before the ciphertext\n"
       "error: case 3: bound 'x' is not a decimal integer\n"
       "error: case 4: line has a fifth token 'C' after the ciphertext\n"
       "error: case 5: first word has byte 'a' (0x61) at letter 1; only capitals A-Z are "
       "allowed\nWYNIK A\n",
       "line 2: case 2: line ends before the ciphertext\n"
       "line 4: case 3: bound 'x' is not a decimal integer\n"
       "line 5: case 4: line has a fifth token 'C' after the ciphertext\n"
       "line 6: case 5: first word has byte 'a' (0x61) at letter 1; only capitals A-Z are "
       "allowed",
       1},
      {"tokens, going on: a case is four tokens", false, true,
       "1 a A B 2147483648 A A B\n1 A " + std::string(110, 'A') + " B 1 A A B 0",
       "error: case 1: first word has byte 'a' (0x61) at letter 1; only capitals A-Z are "
       "allowed\nerror: case 2: bound '2147483648' is outside the 32-bit range\n"
       "error: case 3: second word is longer than 109 letters\nWYNIK A\n",
       "line 1: case 1: first word has byte 'a' (0x61) at letter 1; only capitals A-Z are "
       "allowed\nline 1: case 2: bound '2147483648' is outside the 32-bit range\n"
       "line 2: case 3: second word is longer than 109 letters",
       1},
      {"tokens, going on: a bound that is no number stops", false, true,
       "1 A A B\nx A A B\n1 A A B",
       "WYNIK A\nerror: case 2: bound 'x' is not a decimal integer; the next case's start is "
       "unknown, so the run stops here\n",
       "line 2: case 2: bound 'x' is not a decimal integer; the next case's start is unknown, so "
       "the run stops here",
       1},
      {"tokens, going on: cut short at the end", false, true, "1 A A B 1 A",
       "WYNIK A\n"
       "error: case 2: input ends before the second word\n",
       "line 1: case 2: input ends before the second word", 1},
      {"tokens, going on: no bad case", false, true, "1 A A B\n0\n", "WYNIK A\n", "", 0},
      // The hints for the common slips.
      {"a split text", false, false, "1 A A B CD A A B", "WYNIK A\n",
       "line 1: case 2: bound 'CD' is not a decimal integer; a space inside the previous case's "
       "text may have split it",
       1},
      {"a byte-order mark", false, false,
       "\xEF\xBB\xBF"
       "1 A A B",
       "",
       "line 1: case 1: bound '\\xEF\\xBB\\xBF1' is not a decimal integer; it starts with a UTF-8 "
       "byte-order mark, which the input must not have",
       1},
      {"a missing word", false, false, "1 A B\n2 A A B", "",
       "line 2: case 1: ciphertext has byte '2' (0x32) at letter 1; only capitals A-Z are "
       "allowed; a word may be missing, so that the next case's bound was read as the ciphertext",
       1},
  };
  for (const Row& row : rows) {
    for (int jobs : {1, 4}) {
      RunOptions options;
      options.lines = row.lines;
      options.keep_going = row.keep_going;
      options.jobs = jobs;
      options.inline_work = 0;
      options.chunk_work = 1;
      const Outcome r = RunOn(row.input, options);
      EXPECT_EQ(r.out, row.out) << row.name << ", jobs " << jobs;
      EXPECT_EQ(r.diagnostic, row.diagnostic) << row.name << ", jobs " << jobs;
      EXPECT_EQ(r.status, row.status) << row.name << ", jobs " << jobs;
    }
  }
}

}  // namespace
}  // namespace keysearch
