// End-to-end tests of the keysearch executable: stdin in; stdout, stderr and
// the exit status out.
#include <gtest/gtest.h>

#include "tests/process.h"

namespace {

using testing_support::EndToEndCase;

// A case is a bound on the key length, two words and a ciphertext; the answer is the plaintext
// that holds both words, which may overlap or coincide. "1 A A AB" gives ZA under key B and AB
// under key A, hence "ambiguous" with both. "3 AB CD ABCD" has one answer, because CDAB would need
// the four-letter key YYCC.
TEST(KeysearchEndToEnd, Table) {
  const std::string bad_lead = "1 HELLO WORLD IFMMPXPSME\n";
  const std::string good_out = "WYNIK HELLOWORLD\n";
  // A row holds its name, the arguments, standard input, then the expected standard output,
  // standard error and exit status. The length rows go one past the limit, 110 letters against 109
  // and 100010 against 100009. Inputs with a NUL byte pass an explicit length to std::string,
  // which would otherwise stop at the NUL. Bad input exits with 1, a bad command line with 2.
  const std::vector<EndToEndCase> rows = {
      {"documented cases",
       {},
       "1 HELLO WORLD IFMMPXPSME\n4 HELLO WORLD IGMNPYPTMF\n1 A A AB\n"
       "5 HELLO LOW IFMMPXPSME\n2 A B AB\n3 AB CD ABCD\n3 AB B ABAB\n3 ABC B BCDB\n"
       "-1 A B C\n1 HELLOWORLD A HELLO\n0\n",
       "WYNIK HELLOWORLD\nWYNIK HELLOWORLD\nambiguous\nZA AB\n"
       "ambiguous\nPBFOHELLOW HELLOWORLD\nambiguous\nBA AB\nWYNIK ABCD\n"
       "ambiguous\nBABA ABAB\nambiguous\nCABC ABCA\nimpossible\nimpossible\n",
       "",
       0},
      // A case never shows the result of the case before it.
      {"no carry-over", {}, "1 A A AB 1 A B C 0", "ambiguous\nZA AB\nimpossible\n", "", 0},
      {"end of input ends the run", {}, "1 A A B", "WYNIK A\n", "", 0},
      {"empty input", {}, "", "", "", 0},
      {"bad bound",
       {},
       bad_lead + "two A A B\n",
       good_out,
       "keysearch: line 2: case 2: bound 'two' is not a decimal integer\n",
       1},
      {"bound out of range",
       {},
       bad_lead + "-2147483649 A A B\n",
       good_out,
       "keysearch: line 2: case 2: bound '-2147483649' is outside the 32-bit range\n",
       1},
      {"cut short",
       {},
       bad_lead + "3 AB CD",
       good_out,
       "keysearch: line 2: case 2: input ends before the ciphertext\n",
       1},
      {"word too long",
       {},
       bad_lead + "3 " + std::string(110, 'Q') + " A B",
       good_out,
       "keysearch: line 2: case 2: first word is longer than 109 letters\n",
       1},
      {"ciphertext too long",
       {},
       bad_lead + "3 A B " + std::string(100010, 'Q'),
       good_out,
       "keysearch: line 2: case 2: ciphertext is longer than 100009 letters\n",
       1},
      {"lower case",
       {},
       bad_lead + "3 A bC D",
       good_out,
       "keysearch: line 2: case 2: second word has byte 'b' (0x62) at letter 1; only capitals A-Z "
       "are "
       "allowed\n",
       1},
      {"NUL byte",
       {},
       bad_lead + std::string("3 A B C\0D", 9),
       good_out,
       "keysearch: line 2: case 2: ciphertext has byte 0x00 at letter 2; only capitals A-Z are "
       "allowed\n",
       1},
      {"high byte",
       {},
       bad_lead + "3 \xE9 B C",
       good_out,
       "keysearch: line 2: case 2: first word has byte 0xE9 at letter 1; only capitals A-Z are "
       "allowed\n",
       1},
      {"unknown argument",
       {"-x"},
       "",
       "",
       "keysearch: unknown argument '-x'\nTry 'keysearch --help'.\n",
       2},
      {"extra argument",
       {"--help", "more"},
       "",
       "",
       "keysearch: extra argument 'more'\nTry 'keysearch --help'.\n",
       2},
      {"one option only",
       {"--help", "--version"},
       "",
       "",
       "keysearch: extra argument '--version'\nTry 'keysearch --help'.\n",
       2},
      {"-- ends the options", {"--"}, "1 A A B\n0\n", "WYNIK A\n", "", 0},
      {"argument after --",
       {"--", "x"},
       "",
       "",
       "keysearch: extra argument 'x'\nTry 'keysearch --help'.\n",
       2},
      {"keys shown",
       {"--key"},
       "1 HELLO WORLD IFMMPXPSME\n4 HELLO WORLD IGMNPYPTMF\n1 A A AB\n-1 A B C\n0\n",
       "WYNIK HELLOWORLD\nKEY B\nWYNIK HELLOWORLD\nKEY BC\nambiguous\nZA AB\nKEY B\nKEY A\n"
       "impossible\n",
       "",
       0},
      {"keys on threads",
       {"-j", "3", "--key"},
       "1 HELLO WORLD IFMMPXPSME 1 A A AB 0",
       "WYNIK HELLOWORLD\nKEY B\nambiguous\nZA AB\nKEY B\nKEY A\n",
       "",
       0},
      {"bad thread count",
       {"-j", "0"},
       "",
       "",
       "keysearch: invalid number of threads '0' (1-256)\nTry 'keysearch --help'.\n",
       2},
      {"NUL in a bound",
       {},
       bad_lead + std::string("\0", 1),
       good_out,
       "keysearch: line 2: case 2: bound '\\x00' is not a decimal integer\n",
       1},
      {"escape in a bound",
       {},
       bad_lead + "1\x1b[31m A A B",
       good_out,
       "keysearch: line 2: case 2: bound '1\\x1B[31m' is not a decimal integer\n",
       1},
  };
  testing_support::ExpectEndToEnd(KEYSEARCH_PATH, rows);
}

// Going on past bad cases of every kind, at the start, in the middle and at
// the end, by tokens and by lines, on one thread and on four.
TEST(KeysearchEndToEnd, KeepGoing) {
  const std::string bad_start = "1 hello WORLD IFMMPXPSME\n";
  const std::string good = "1 HELLO WORLD IFMMPXPSME\n";
  // Two bad cases in a row, so recovery from one fault has to lead straight into the next: a bound
  // one above the 32-bit maximum, then a word one letter too long.
  const std::string bad_middle = "2147483648 A A B\n3 A " + std::string(110, 'Q') + " B\n";
  // Three tokens and no newline, so what follows decides the message: by tokens the input ends
  // here, while by lines the row below adds the newline that ends the line.
  const std::string bad_end = "3 AB CD";
  const std::string input = bad_start + good + bad_middle + good + bad_end;
  // Bad cases take a number too, so the second good case is case 5 and the cut one case 6. The bad
  // cases before the last have all four tokens, which is why both modes can share this text.
  const std::string out =
      "error: case 1: first word has byte 'h' (0x68) at letter 1; only capitals A-Z are "
      "allowed\nWYNIK HELLOWORLD\n"
      "error: case 3: bound '2147483648' is outside the 32-bit range\n"
      "error: case 4: second word is longer than 109 letters\nWYNIK HELLOWORLD\n";
  const std::string err =
      "keysearch: line 1: case 1: first word has byte 'h' (0x68) at letter 1; only capitals A-Z "
      "are allowed\n"
      "keysearch: line 3: case 3: bound '2147483648' is outside the 32-bit range\n"
      "keysearch: line 4: case 4: second word is longer than 109 letters\n";
  std::vector<EndToEndCase> rows;
  // The expected text is the same for one thread and four: answers and messages must keep the
  // input order however the work is spread.
  for (const char* jobs : {"1", "4"}) {
    rows.push_back({std::string("tokens, -j ") + jobs,
                    {"--keep-going", "-j", jobs},
                    input,
                    out + "error: case 6: input ends before the ciphertext\n",
                    err + "keysearch: line 6: case 6: input ends before the ciphertext\n",
                    1});
    // The first added newline ends the cut line and the second makes a blank line, which must not
    // count as a case. The good case after it is still answered, yet the status stays 1.
    rows.push_back({std::string("lines, -j ") + jobs,
                    {"--lines", "-k", "-j", jobs},
                    input + "\n\n" + good,
                    out + "error: case 6: line ends before the ciphertext\nWYNIK HELLOWORLD\n",
                    err + "keysearch: line 6: case 6: line ends before the ciphertext\n",
                    1});
  }
  // Without -k the third line is never answered, and the error goes to standard error alone.
  rows.push_back({"lines alone stop at the first bad line",
                  {"--lines"},
                  good + "1 HELLO\n" + good,
                  "WYNIK HELLOWORLD\n",
                  "keysearch: line 2: case 2: line ends before the second word\n",
                  1});
  // Cases may share a line in token mode, where XPSME would be taken for the next case's bound; by
  // lines it spoils its own case, so no answer appears.
  rows.push_back({"lines: a space inside the ciphertext",
                  {"--lines"},
                  "1 HELLO WORLD IFMMP XPSME\n",
                  "",
                  "keysearch: line 1: case 1: line has a fifth token 'XPSME' after the "
                  "ciphertext\n",
                  1});
  // The README's worked example.
  const std::string c = "XIQHZPEFHUPSXRZTPXOGXMPBVRLFPETRSHUPQMDNYHOCZPEXCAP";
  // LEMONLEMZZ has ten letters, so a bound of 8 shuts it out and 10 lets it in. It differs from
  // LEMON repeated in the last two places of each ten, which turns TH into IV in the first block;
  // MIDNIGHT and MILL fall outside those places and survive under both keys.
  rows.push_back(
      {"worked example",
       {"--key"},
       "8 MIDNIGHT MILL " + c + "\n10 MIDNIGHT MILL " + c + "\n",
       "WYNIK MEETMEATTHEOLDMILLATMIDNIGHTBRINGTHEMAPANDCOMEALONE\nKEY LEMON\n"
       "ambiguous\nMEETMEATIVEOLDMILLPHMIDNIGHTQFINGTHEMAEONDCOMEALDBE "
       "MEETMEATTHEOLDMILLATMIDNIGHTBRINGTHEMAPANDCOMEALONE\nKEY LEMONLEMZZ\nKEY LEMON\n",
       "",
       0});
  // The lone 0 ends the run before the second good case, hence a single answer; -k by itself
  // leaves the status at 0.
  rows.push_back(
      {"no bad case", {"-k", "--lines"}, good + "0\n" + good, "WYNIK HELLOWORLD\n", "", 0});
  // The message names x and not -h, which shows that -h was recognised.
  rows.push_back({"-h is --help's short form",
                  {"-h", "x"},
                  "",
                  "",
                  "keysearch: extra argument 'x'\nTry 'keysearch --help'.\n",
                  2});
  // The extra hint belongs to a bare name; the rows above with an argument after --help or "--"
  // expect none.
  rows.push_back(
      {"a file named as an argument",
       {"batch.in"},
       "",
       "",
       "keysearch: extra argument 'batch.in'\nkeysearch reads standard input only; use < "
       "FILE\nTry 'keysearch --help'.\n",
       2});
  testing_support::ExpectEndToEnd(KEYSEARCH_PATH, rows);
}

TEST(KeysearchEndToEnd, CommandLineConventions) {
  // The sample input is a whole run: one case, answered WYNIK A in the table above, and the
  // closing 0.
  testing_support::ExpectCommandLineConventions(KEYSEARCH_PATH, "keysearch", SHIFTKIT_VERSION,
                                                "1 A A B 0", {"Usage: keysearch", "Exit status"});
}

}  // namespace

namespace {

// A program that writes one case and waits gets its answer at once, on one
// thread and on several, and the terminating 0 ends the run with stdin open.
TEST(KeysearchEndToEnd, AnswersCaseByCaseThroughPipes) {
  // The first element spells out its type because the list's type is deduced from it; the bare
  // braces after it offer nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-j", "1"}, {"-j", "4"}}) {
    // Each pair is one case's input and the answer due. The second answer has two lines, so
    // sending just the first is not enough.
    testing_support::ExpectAnswersCaseByCase(KEYSEARCH_PATH, args,
                                             {{"1 HELLO WORLD IFMMPXPSME\n", "WYNIK HELLOWORLD\n"},
                                              {"1 A A AB\n", "ambiguous\nZA AB\n"}});
  }
  // KEY lines follow the plaintexts in the same order: B belongs to ZA, A to AB.
  testing_support::ExpectAnswersCaseByCase(
      KEYSEARCH_PATH, {"--key"},
      {{"1 HELLO WORLD IFMMPXPSME\n", "WYNIK HELLOWORLD\nKEY B\n"},
       {"1 A A AB\n", "ambiguous\nZA AB\nKEY B\nKEY A\n"}});
}

TEST(KeysearchEndToEnd, ReadErrorIsReported) {
  // A directory can be opened for reading but read() on it fails with EISDIR, so "/" as standard
  // input gives a read error without special setup.
  const testing_support::ProcessResult r =
      testing_support::RunProcess(KEYSEARCH_PATH, {}, "", nullptr, "/");
  // A failed read must not pass for the end of input, which would exit with 0 as in the "empty
  // input" row.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "keysearch: read error: Is a directory\n");
}

}  // namespace
