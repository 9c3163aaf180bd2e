// Every phase of both searches still serves the inputs it was written for:
// each row builds a case of the family its phase stands for, solves it with
// the phases traced, holds the verdict to a slower exact road's, and
// asserts that the phase served at least once. Switching a phase off makes
// its row fail.
#include "keysearch/search_phases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "keysearch/solve/solver.h"
#include "keysearch/testing/low_complexity_words.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

class Draw {
 public:
  explicit Draw(uint64_t seed) : g_(seed) {}
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
  char Letter(int letters = 26) { return static_cast<char>('A' + Pick(0, letters - 1)); }
  std::string Letters(int n, int letters = 26) {
    std::string s(n, 'A');
    for (char& ch : s) ch = Letter(letters);
    return s;
  }
  // `unit` repeated to n letters, then `changes` letters set at random.
  std::string Changed(const std::string& unit, int n, int changes) {
    std::string s(n, 'A');
    for (int i = 0; i < n; ++i) s[i] = unit[i % unit.size()];
    for (int i = 0; i < changes; ++i) s[Pick(0, n - 1)] = Letter();
    return s;
  }
  // n letters of `count` random blocks of `len` letters in random order.
  std::string Blocks(int count, int len, int letters, int n) {
    std::vector<std::string> blocks(count);
    for (std::string& b : blocks) b = Letters(len, letters);
    std::string s;
    while (static_cast<int>(s.size()) < n) s += blocks[Pick(0, count - 1)];
    s.resize(n);
    return s;
  }
  std::string Cut(const std::string& text, int len) {
    return text.substr(Pick(0, static_cast<int>(text.size()) - len), len);
  }
  // The text under a random key of up to `max_key` letters.
  std::string Encrypt(const std::string& plain, int max_key) {
    std::string key = Letters(Pick(1, max_key)), c = plain;
    for (size_t i = 0; i < c.size(); ++i)
      c[i] = static_cast<char>('A' + (plain[i] - 'A' + key[i % key.size()] - 'A') % 26);
    return c;
  }

 private:
  std::mt19937_64 g_;
};

std::string Kind(const Verdict& v) {
  return v.kind == Verdict::Kind::kPlaintext   ? "WYNIK " + v.wynik
         : v.kind == Verdict::Kind::kAmbiguous ? "ambiguous " + v.rival + " " + v.wynik
                                               : "impossible";
}

// What the traced run is held to: the plain ordered scan at every length,
// or, where that would take minutes, the join alone (no meetings, grams or
// classes), itself held to the ordered scan by the pair search's tests.
enum Reference { kPlain, kJoin };

struct PhaseRow {
  Phase phase;
  Reference reference;
  std::function<CaseInput(Draw&)> make;
};

CaseInput NearlyConstant(Draw& d) {
  std::string w0(94, 'M'), w1(92, 'M');
  w0[10] = 'B', w0[60] = 'C', w1[20] = 'Q', w1[70] = 'D';
  return Case(181, w0, w1, d.Changed("M", 8000, 80));
}

CaseInput Joined(Draw& d, int n, int changes) {
  const std::string period = d.Changed("AB", 110, 0);
  return Case(2147483647, period.substr(0, 109), period.substr(0, 54) + period.substr(1, 55),
              d.Changed("AB", n, changes));
}

CaseInput PeriodThreeTrials(Draw& d) {
  const std::string unit = "KNQ";
  std::string w0(103, 'A'), w1(70, unit[2]);
  for (int j = 0; j < 103; ++j) w0[j] = unit[(2 + j) % 3];
  w0[65] = 'U';
  for (int j = 7; j < 70; ++j) w1[j] = unit[(2 + j) % 3];
  return Case(154, w0, w1, d.Changed(unit, 8000, 80));
}

// Runs of 60-180 letters over five letters, a cut of 60 letters and one of
// 20 with a letter off the text's, K = 60.
CaseInput Runs(Draw& d) {
  std::string c;
  while (c.size() < 4000) c += std::string(d.Pick(60, 180), d.Letter(5));
  c.resize(4000);
  std::string w1 = d.Cut(c, 20);
  w1[d.Pick(0, 19)] = 'Z';
  return Case(60, d.Cut(c, 60), w1, c);
}

// A Fibonacci word over E and J, 12000 letters, under two cuts of it with
// a letter changed in each (the slowest case of its family that the
// slow-input search found, its text cut short): few classes of placements,
// no key at the long-word lengths, and gram walks that cost about a join
// a delta at the pair lengths.
CaseInput Fibonacci(Draw&) {
  const std::string text = FibonacciWord(12000, 'E', 'J');
  return Case(196,
              "EEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEOJEEEJEEJEEEJEEJEEEJEEEJEEJEE"
              "EJEEJEEEJEEEJEEJEEEJE",
              "EEEJEEJEEEJEEJEEEJEEEJEEJAEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEEJEE"
              "JEEEJEEE",
              text);
}

// The draws of a row, at most.
constexpr int kDraws = 8;

// A seed from a name (FNV-1a): the same on every build.
uint64_t NameSeed(const char* name) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char* p = name; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 0x100000001B3ull;
  return h;
}

TEST(SearchPhasesTest, EveryPhaseServesItsFamily) {
  const PhaseRow rows[] = {
      // Texts of at most 64 letters.
      {Phase::kBitScan, kPlain,
       [](Draw& d) {
         const std::string p = d.Letters(40);
         return Case(30, d.Cut(p, 8), d.Cut(p, 4), d.Encrypt(p, 6));
       }},
      // One letter throughout: the first pairs agree.
      {Phase::kOrderedScan, kPlain,
       [](Draw&) { return Case(2147483647, "AAAA", "AAA", std::string(3000, 'A')); }},
      // Nearly one letter: each word has a few classes of placements.
      {Phase::kPlacementClasses, kJoin,
       [](Draw&) {
         return Case(217, std::string(108, 'A') + "B", std::string(108, 'A') + "C",
                     std::string(3000, 'A'));
       }},
      // One pair length (K one above two words of 109 letters).
      {Phase::kAnchors, kJoin,
       [](Draw& d) {
         const std::string p = d.Letters(30000);
         return Case(110, d.Cut(p, 109), d.Cut(p, 109), d.Encrypt(p, 109));
       }},
      // Random text under short words: the windows meet rarely, and the
      // deltas whose runs are too short for them join.
      {Phase::kMeetings, kJoin,
       [](Draw& d) {
         const std::string p = d.Letters(20000);
         return Case(110, d.Cut(p, 12), d.Cut(p, 9), d.Encrypt(p, 109));
       }},
      {Phase::kJoin, kPlain,
       [](Draw& d) {
         const std::string p = d.Letters(3000);
         return Case(110, d.Cut(p, 12), d.Cut(p, 9), d.Encrypt(p, 109));
       }},
      // A long period under words of one letter but one: most overlaps
      // stand on the same letters of both words, and the text repeats at
      // shifts no key length has.
      {Phase::kRepeatShifts, kJoin,
       [](Draw& d) {
         std::string w0(100, 'K');
         w0[50] = 'S';
         return Case(2147483645, w0, std::string(87, 'K'), d.Changed(d.Letters(209), 8000, 0));
       }},
      // Nearly constant text under words nearly all of its letter: few
      // grams, each at many positions, and majority letters that refute
      // most of a window's pairs.
      {Phase::kGrams, kJoin, [](Draw& d) { return NearlyConstant(d); }},
      {Phase::kRefinedLetters, kJoin, [](Draw& d) { return NearlyConstant(d); }},
      // Two cuts of a short period joined out of phase, against a whole cut
      // of it, on the period with some letters changed.
      {Phase::kTwoWindows, kJoin, [](Draw& d) { return Joined(d, 12000, 960); }},
      {Phase::kDifferences, kJoin, [](Draw& d) { return Joined(d, 8000, 640); }},
      {Phase::kClassJoins, kJoin, [](Draw& d) { return Fibonacci(d); }},
      // The long-word search's roads.
      {Phase::kLongByPlaintext, kJoin,
       [](Draw& d) {
         const std::string p = d.Letters(3000);
         return Case(2147483647, d.Cut(p, 100), d.Cut(p, 40), d.Encrypt(p, 60));
       }},
      {Phase::kLongDirect, kPlain,
       [](Draw& d) {
         const std::string p = d.Letters(200);
         return Case(30, d.Cut(p, 30), d.Cut(p, 30), d.Encrypt(p, 20));
       }},
      {Phase::kLongShiftAnd, kPlain,
       [](Draw& d) {
         const std::string p = d.Letters(26);
         return Case(17, d.Cut(p, 12), d.Cut(p, 3), d.Encrypt(p, 10));
       }},
      {Phase::kLongIndex, kPlain,
       [](Draw& d) {
         const std::string p = d.Letters(3000);
         return Case(109, d.Cut(p, 109), d.Cut(p, 109), d.Encrypt(p, 109));
       }},
      // A random block repeated, under a long cut of it and a short random
      // word: many long-word lengths with few trials each, whose runs the
      // case's index of the short word's placements serves.
      {Phase::kLongCaseFolds, kPlain,
       [](Draw& d) {
         const std::string block = d.Letters(d.Pick(300, 700));
         std::string c;
         while (c.size() < 6000) c += block;
         return Case(60, d.Cut(c, 60), d.Letters(d.Pick(6, 12)), c);
       }},
      // Runs of one letter under cuts of them: hundreds of trials of the
      // long word stand for a few keys.
      {Phase::kLongKeyGroups, kPlain, [](Draw& d) { return Runs(d); }},
      // A changed period of three under a word of it with one letter off and
      // a word that opens with a run of one letter: the long word's trials
      // meet nearly everywhere, and the deltas no walk serves are probed.
      {Phase::kLongFromTables, kJoin, [](Draw& d) { return PeriodThreeTrials(d); }},
      {Phase::kLongKeyProbes, kJoin, [](Draw& d) { return PeriodThreeTrials(d); }},
  };
  for (const PhaseRow& row : rows) {
    // A few draws of the family, each held to the reference, until the
    // phase serves one: a family is a distribution, and one draw may miss.
    // Seeded by the phase's name, so that the draws stay put when phases
    // are added or removed.
    bool served = false;
    for (int draw = 0; draw < kDraws && !served; ++draw) {
      Draw d(NameSeed(PhaseName(row.phase)) + static_cast<uint64_t>(draw));
      const CaseInput in = row.make(d);
      PhaseTrace trace;
      SearchMode traced;
      traced.trace = &trace;
      SearchMode reference;
      if (row.reference == kPlain) {
        reference.plain_scan = true;
      } else {
        reference.min_class_text = SIZE_MAX;
        reference.window_meetings = false;
      }
      EXPECT_EQ(Kind(Solve(in, nullptr, traced)), Kind(Solve(in, nullptr, reference)))
          << PhaseName(row.phase) << " draw " << draw;
      served = trace.served(row.phase) > 0;
    }
    EXPECT_TRUE(served) << PhaseName(row.phase);
  }
}

}  // namespace
}  // namespace keysearch
