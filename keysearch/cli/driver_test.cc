#include "keysearch/cli/driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keysearch/testing/run_cases.h"

namespace keysearch {
namespace {

// A batch of cases of every size and shape: random and repetitive texts,
// words cut from the plaintext or not, bounds across the pair lengths; now
// and then a bad case, after which nothing may be written.
std::string Batch(std::mt19937& rng, bool with_bad_case) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string input;
  const int cases = pick(1, 12);
  for (int i = 0; i < cases; ++i) {
    const int n = pick(0, 3) == 0 ? pick(2000, 6000) : pick(1, 80);
    const int alphabet = pick(0, 2) == 0 ? pick(1, 2) : 26;
    std::string plain, c;
    for (int q = 0; q < n; ++q) plain += static_cast<char>('A' + pick(0, alphabet - 1));
    const int key_len = pick(1, 6);
    std::string shift;
    for (int r = 0; r < key_len; ++r) shift += static_cast<char>(pick(0, 25));
    for (int q = 0; q < n; ++q)
      c += static_cast<char>('A' + (plain[q] - 'A' + shift[q % key_len]) % 26);
    auto word = [&] {
      const int len = pick(1, std::min(n, 30));
      std::string w = plain.substr(pick(0, n - len), len);
      if (pick(0, 3) == 0) w[pick(0, len - 1)] = static_cast<char>('A' + pick(0, 25));
      return w;
    };
    const std::string w0 = word(), w1 = word();
    // Now and then a bound that tries no length at all.
    const int K = pick(0, 9) == 0   ? pick(-3, -1) * 1000
                  : pick(0, 2) == 0 ? static_cast<int>(w0.size() + w1.size()) + pick(-2, 1)
                                    : pick(1, 40);
    input += std::to_string(K) + " " + w0 + " " + w1 + " " + c + "\n";
    if (with_bad_case && i == cases / 2) input += "7 ab C D\n";
  }
  return input + "0\n";
}

// The threads never change a byte: output, diagnostics and status are those
// of one thread, with every case sent to the threads on its own, in chunks
// of one, and with the defaults that gather small ones; whether the run
// stops at a bad case or goes on past it, by tokens or by lines.
TEST(DriverTest, ThreadsGiveTheSameOutput) {
  std::mt19937 rng(12);
  for (int i = 0; i < 60; ++i) {
    const std::string input = Batch(rng, i % 4 == 3);
    for (int mode = 0; mode < 3; ++mode) {
      RunOptions one;
      one.show_key = i % 2 == 0;
      one.keep_going = mode > 0;
      one.lines = mode == 2;
      const Outcome want = RunOn(input, one);
      for (int jobs : {2, 4}) {
        for (long long inline_work : {0LL, 200000LL}) {
          for (long long chunk_work : {1LL, one.chunk_work}) {
            RunOptions many = one;
            many.jobs = jobs;
            many.inline_work = inline_work;
            many.chunk_work = chunk_work;
            const Outcome got = RunOn(input, many);
            ASSERT_EQ(got.out, want.out) << "batch " << i << " mode " << mode << " jobs " << jobs;
            ASSERT_EQ(got.diagnostic, want.diagnostic) << "batch " << i << " mode " << mode;
            ASSERT_EQ(got.status, want.status) << "batch " << i << " mode " << mode;
          }
        }
      }
      if (mode > 0) {
        // Going on, a bad case costs only itself: it has its error line.
        EXPECT_EQ(want.status == 1, want.out.find("error: case ") != std::string::npos)
            << "batch " << i << " mode " << mode;
      }
    }
  }
}

// A failed write stops the run: nothing more is written, and no diagnostic
// is left for the caller to print.
TEST(DriverTest, StopsWhenOutputFailsOnThreads) {
  std::mt19937 rng(5);
  const std::string input = Batch(rng, false);
  for (int jobs : {1, 4}) {
    ByteSource in(input);
    std::string diagnostic;
    int calls = 0;
    RunOptions options;
    options.jobs = jobs;
    options.inline_work = 0;
    EXPECT_EQ(RunCases(
                  in, [&calls](std::string_view) { return ++calls < 1; }, &diagnostic, options),
              1);
    EXPECT_EQ(calls, 1) << jobs;
    EXPECT_EQ(diagnostic, "") << jobs;
  }
}

}  // namespace
}  // namespace keysearch
