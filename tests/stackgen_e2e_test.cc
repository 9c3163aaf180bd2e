// End-to-end tests of the stackgen executable: stdin in; stdout, stderr and
// the exit status out.
#include <gtest/gtest.h>

#include "tests/process.h"

namespace {

using testing_support::EndToEndCase;

// Feeds stackgen cases made of a point count and that many x y pairs, and compares the stack
// program it prints, its messages and its exit status with fixed text. The tables cover plain
// runs, runs that go on past bad cases, and command-line errors; the later tests cover shared
// conventions, use through pipes and a failing read. The process handling is left to the
// testing_support helpers. Expected blocks end with an empty line, which is part of the compared
// output.
TEST(StackgenEndToEnd, Table) {
  // The program for the single point (5, 7): the polynomial is the constant 7, so x is popped and
  // 7 pushed.
  const std::string one = "POP\nNUM 7\nEND\n\n";
  // Most bad-input rows start with the good case 1 5 7, so they also check that its answer is
  // still printed before the run stops at case 2. Bad input exits with 1, a bad command line with
  // 2. In the first row, points (1,1), (2,2), (3,4) give (X^2 - X + 2) / 2, seen as SUB 1, ADD 2
  // and DIV 2. In the too-large row each y fits 32 bits, but the X^2 numerator is (0 -
  // 2*2000000000 - 2000000000) / 2 = -3000000000.
  const std::vector<EndToEndCase> rows = {
      {"documented cases",
       {},
       "1 5 7\n2 0 0 1 1\n3 0 1 1 3 2 7\n3 1 1 2 2 3 4\n3 1 2 2 4 3 6\n-2\n0\n",
       one + "NUM 0\nNUM 1\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n"
             "DUP\nNUM 0\nNUM 1\nADD\nMUL\nNUM 1\nADD\nMUL\nNUM 1\nADD\nNUM 1\nDIV\nEND\n\n"
             "DUP\nNUM 0\nNUM 1\nADD\nMUL\nNUM 1\nSUB\nMUL\nNUM 2\nADD\nNUM 2\nDIV\nEND\n\n"
             "DUP\nNUM 0\nNUM 0\nSUB\nMUL\nNUM 2\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n"
             "NUM 0\nNUM 1\nDIV\nEND\n\n",
       "",
       0},
      {"end of input ends the run", {}, "1 5 7", one, "", 0},
      {"too many points",
       {},
       "1 5 7 11",
       one,
       "stackgen: line 1: case 2: count 11 is above the limit of 10 points\n",
       1},
      {"repeated abscissa",
       {},
       "1 5 7 2 3 1 3 2",
       one,
       "stackgen: line 1: case 2: points 1 and 2 share the abscissa 3\n",
       1},
      {"cut short",
       {},
       "1 5 7 2 3 1",
       one,
       "stackgen: line 1: case 2: input ends before the x of point 2\n",
       1},
      {"not a number",
       {},
       "1 5 7 2 3 1 4 two",
       one,
       "stackgen: line 1: case 2: y of point 2 'two' is not a decimal integer\n",
       1},
      {"out of range",
       {},
       "1 5 7 1 3 4294967296",
       one,
       "stackgen: line 1: case 2: y of point 1 '4294967296' is outside the 32-bit range\n",
       1},
      {"answer too large",
       {},
       "1 5 7 3 0 0 1 2000000000 2 -2000000000 0",
       one,
       "stackgen: line 1: case 2: the numerator -3000000000 of the X^2 coefficient is outside the "
       "32-bit "
       "range\n",
       1},
      {"NUL in a count",
       {},
       "1 5 7 " + std::string("\0", 1),
       one,
       "stackgen: line 1: case 2: count '\\x00' is not a decimal integer\n",
       1},
      {"escape in a count",
       {},
       "1 5 7 1\x1b[31m",
       one,
       "stackgen: line 1: case 2: count '1\\x1B[31m' is not a decimal integer\n",
       1},
      {"one option only",
       {"--help", "--version"},
       "",
       "",
       "stackgen: extra argument '--version'\nTry 'stackgen --help'.\n",
       2},
      {"-- ends the options", {"--"}, "1 5 7\n0\n", one, "", 0},
      {"argument after --",
       {"--", "x"},
       "",
       "",
       "stackgen: extra argument 'x'\nTry 'stackgen --help'.\n",
       2},
      {"unknown argument",
       {"--frob"},
       "",
       "",
       "stackgen: unknown argument '--frob'\nTry 'stackgen --help'.\n",
       2},
  };
  testing_support::ExpectEndToEnd(STACKGEN_PATH, rows);
}

// Going on past bad cases of every kind, at the start, in the middle and at
// the end, by tokens and by lines: every case is still one block.
TEST(StackgenEndToEnd, KeepGoing) {
  const std::string good = "1 5 7\n", one = "POP\nNUM 7\nEND\n\n";
  // One case per line, so case and line numbers match. Case 3 has the slope 2147483647 +
  // 2147483648 = 4294967295, too large although both y values fit. The last case is cut short
  // without a newline, so each row can choose what follows it.
  const std::string cases =
      "2 1 1 1 2\n" + good + "2 0 -2147483648 1 2147483647\n3 0 0 1 0 2 two\n" + good + "2 1 1";
  const std::string out =
      "error: case 1: points 1 and 2 share the abscissa 1\n\n" + one +
      "error: case 3: the numerator 4294967295 of the X^1 coefficient is outside the 32-bit "
      "range\n\n"
      "error: case 4: y of point 3 'two' is not a decimal integer\n\n" +
      one;
  const std::string err =
      "stackgen: line 1: case 1: points 1 and 2 share the abscissa 1\n"
      "stackgen: line 3: case 3: the numerator 4294967295 of the X^1 coefficient is outside the "
      "32-bit range\n"
      "stackgen: line 4: case 4: y of point 3 'two' is not a decimal integer\n";
  // By tokens, case 6 runs into the end of input; by lines, its own line ends it, the blank line
  // after it yields no block, and the good case that follows is answered. In the missing-y row,
  // reading by tokens would take the 1 of the next line as the y. The -h row proves the option is
  // known, because the complaint is about x.
  const std::vector<EndToEndCase> rows = {
      {"tokens",
       {"--keep-going"},
       cases,
       out + "error: case 6: input ends before the x of point 2\n\n",
       err + "stackgen: line 6: case 6: input ends before the x of point 2\n",
       1},
      {"lines",
       {"-k", "--lines"},
       cases + "\n\n" + good,
       out + "error: case 6: line ends before the x of point 2\n\n" + one,
       err + "stackgen: line 6: case 6: line ends before the x of point 2\n",
       1},
      {"lines: a missing y",
       {"--lines"},
       "2 0 1 1\n1 5 7\n",
       "",
       "stackgen: line 1: case 1: line ends before the y of point 2\n",
       1},
      {"no bad case", {"--lines", "-k"}, good + "0\n", one, "", 0},
      {"-h is --help's short form",
       {"-h", "x"},
       "",
       "",
       "stackgen: extra argument 'x'\nTry 'stackgen --help'.\n",
       2},
      {"a file named as an argument",
       {"points.in"},
       "",
       "",
       "stackgen: extra argument 'points.in'\nstackgen reads standard input only; use < "
       "FILE\nTry 'stackgen --help'.\n",
       2},
  };
  testing_support::ExpectEndToEnd(STACKGEN_PATH, rows);
}

TEST(StackgenEndToEnd, CommandLineConventions) {
  testing_support::ExpectCommandLineConventions(STACKGEN_PATH, "stackgen", SHIFTKIT_VERSION,
                                                "1 5 7 0",
                                                {"Usage: stackgen", "Instructions", "Exit status"});
}

}  // namespace

namespace {

// A program that writes one case and waits gets its code at once, and the
// terminating 0 ends the run with stdin still open.
TEST(StackgenEndToEnd, AnswersCaseByCaseThroughPipes) {
  // The helper sends the final 0 itself, so the exchanges leave it out. A tool that held back its
  // output until end of input would time out here.
  testing_support::ExpectAnswersCaseByCase(
      STACKGEN_PATH, {},
      {{"1 5 7\n", "POP\nNUM 7\nEND\n\n"},
       {"2 0 0 1 1\n", "NUM 0\nNUM 1\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n"}});
}

TEST(StackgenEndToEnd, ReadErrorIsReported) {
  // Opening a directory for reading succeeds but reading it fails, which gives a read error rather
  // than an ordinary end of input. The nullptr keeps stdout captured.
  const testing_support::ProcessResult r =
      testing_support::RunProcess(STACKGEN_PATH, {}, "", nullptr, "/");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "stackgen: read error: Is a directory\n");
}

}  // namespace
