// Writes the benchmark inputs of both tools into a directory:
//   keysearch_max.in         one max-size case with a random key
//   keysearch_repetitive.in  every placement fits at every length
//   keysearch_short.in       short known words
//   keysearch_adversarial.in words that occur nowhere
//   keysearch_small.in       2000 small random cases
//   keysearch_max110.in      one max-size case, K = 110 (one length with both
//                            words shorter than the key)
//   keysearch_batch30.in     30 such cases in one input
//   keysearch_near_ones.in   100009 x A, words A..AB and A..AC, K = 217
//   keysearch_near_twos.in   the same over the period AB
//   keysearch_near_maxk.in   the first with K = 2^31 - 1
//   keysearch_blocks.in      a text of three 6-letter blocks, words cut from
//                            it with one letter changed, K = 2^31 - 1
//   keysearch_blocks23.in    five 23-letter blocks over 14 letters, words of
//                            98 and 95 cut from it with four letters changed,
//                            K = 2^31 - 5 (the slowest the slow-input search
//                            found before the gram windows: 11 s)
//   keysearch_one_letter.in  100009 x T, words T..TG (102) and LT..T (16),
//                            K = 119 (89 s before the window meetings counted
//                            the entries they read)
//   keysearch_near_periodic.in  a period of 46 with 5000 letters changed,
//                            words cut from it with four changed, K = 2^31 - 1
//   keysearch_nearly_constant.in  100009 x A with 1000 letters changed, a
//                            106-letter word R..RBR..R and a random 40-letter
//                            one, K = 141
//   keysearch_constant_words.in  random text, words B..BYB..B (95) and
//                            LB..BRB..B (108), K = 2^31 - 1 (2.3 s before
//                            aligned windows were left out of the meetings)
//   keysearch_three_letters.in  random text over A-C, words M..MVM..M (108)
//                            and M..MNM..M (98), K = 206 (2.5 s before the
//                            16-letter windows)
//   keysearch_sparse_changes.in  100009 x M with 954 letters changed, words
//                            of 94 and 92 that are nearly M..M, K = 181: the
//                            slowest case the slow-input search found, as it
//                            found it (sparse_changes_case.h)
//   keysearch_period_three.in  period 3 (DIF) with 1000 letters changed,
//                            words (FDI)x33F and AFHCAA, K = 100 (0.9 s before
//                            trials learnt from the trials before them)
//   keysearch_many_changes.in  100009 x A with 5000 letters changed, words
//                            A..A of 94 and 98 with 7 and 3 letters changed,
//                            K = 2^31 - 8: the family of the slowest case the
//                            last slow-input search found
//   keysearch_two_letters.in  random text over A-B, words C..CRC..C (109) and
//                            C..CDC..CMC..CBC..C (95), K = 2^31 - 5: the
//                            shape of the slowest case the search found
//   keysearch_periodic_sharing.in  a period of 60 with 1000 letters changed,
//                            words M..MSM..MYM..M (100) and NM..MYM..MIM..MTM..M
//                            (78), K = 182: the family of the slowest case the
//                            first slow-input search of this release found
//   keysearch_noisy_period.in  a period of 42 over 23941 letters with 5000
//                            changed, periodic words of 95 and 68 letters,
//                            K = 2^31 - 1: the family of the slowest case
//                            this release's slow-input search found (0.95 s
//                            before the late long windows)
//   keysearch_binary_blocks.in  four 20-letter blocks over A-B, words
//                            H..HIH..H (48) and H x 86, K = 2^31 - 1: the
//                            family of the slowest case the slow-input search
//                            of this release found
//   keysearch_noisy_constant.in  a period of 45 with 5000 letters changed,
//                            words E..EPE..E (96) and E..EPE..EGE..ETE..E (74),
//                            K = 171: the family of the slowest case an
//                            earlier search of this release found
//   keysearch_long_period.in  a period of 209 letters, words K..KSK..K (100)
//                            and K x 87, K = 2^31 - 3: the family of the
//                            slowest case the last slow-input search found
//   keysearch_blocks_constant.in  four 39-letter blocks over A-T, words
//                            A..AGA..AYA..A (101) and A x 97, K = 198: the
//                            family of the slowest case the final
//                            slow-input search found
//   keysearch_short_periodic.in  a period of 45 over 1873 letters with five
//                            changed, words periodic over ADCB (105 and 90,
//                            two letters changed each), K = 196: short text
//                            under words that meet at nearly every pair
//   keysearch_short_blocks.in  five 3-letter blocks over A-K in random
//                            order, words N..NLN..NIN..N (99) and
//                            N..NVN..NLN..N (96), K = 197: the family of the
//                            slowest case this round's search found (4.1 s
//                            before the 32-letter windows served it)
//   keysearch_period_four.in  a period of 4 with 1000 letters changed, words
//                            of the period (102 letters, four changed) and
//                            cut from the text (107), K = 204: the family of
//                            the heaviest case this round's search found
//   keysearch_stretch_halves.in  random text but for 4200 letters of a
//                            period of 8 at its head, words half cut from
//                            that stretch and half from elsewhere (109 and
//                            100), K = 217 (3.5 s before heavy probe windows
//                            were dropped)
//   keysearch_stretch_prefixes.in  random text but for 12000 letters of a
//                            period of 2 in its middle, words opening on
//                            that period (82 and 88), K = 2^31 - 1 (5.7 s
//                            before the end windows served it)
//   keysearch_stretch_constant.in  random text but for 16680 letters of one
//                            letter, word 0 cut from the text twice (100),
//                            word 1 that letter but for one (79), K =
//                            2^31 - 1: the family of the slowest case a
//                            search found (1.8 s before the grams of such
//                            text were grouped)
//   keysearch_period_cuts.in  a period of 22 with 10 letters changed, a
//                            word of the period (108) and one of two cuts
//                            of the text that break it (92), K = 200: the
//                            family of a slow case a search found (0.57 s
//                            before windows were narrowed by phase)
//   keysearch_stretch_sharing.in  random text but for 19949 letters of a
//                            period of 5, word 0 cut from that stretch (101),
//                            word 1 46 letters of the period with two of them
//                            changed, K = 2^31 - 3: the family of the slowest
//                            case one of this round's searches found (2.8 G
//                            instructions; 5.7 G for its kin before the
//                            majority letters)
//   keysearch_constant_stretch.in  random text of 67307 letters but for 35933
//                            of a period of 185, words of one letter but for
//                            two (93 and 57), K = 148: the family of the
//                            slowest case the last search found (4.6 G
//                            instructions before windows of few pairs were
//                            listed past the cap)
//   keysearch_short_other.in  random text of 87804 letters but for 39525
//                            of the period `BGG`, word 0 cut from that
//                            stretch (103), word 1 five random letters that
//                            occur nowhere, K = 115: the family of the
//                            heaviest case the last round's search found
//                            (2.87 G instructions, the long word's walks)
//   keysearch_distinct_grams.in  random text but for 1953 letters of a
//                            period of 255, word 0 one letter but for one
//                            (100), word 1 63 of that letter between random
//                            ones (102), K = 207: the family of the case
//                            with the most memory a search found (32.3 MB
//                            on one thread before the gram tables kept
//                            rows only for repeated grams)
//   keysearch_period_two_cuts.in  random text but for 8089 letters of a
//                            period of 2, word 0 35 letters of that stretch
//                            and 5 from elsewhere, word 1 106 letters of the
//                            stretch, K = 2^31 - 1: the family of the
//                            heaviest case this round's searches found
//                            (2.66 G instructions)
//   keysearch_period_three_trials.in  a period of 3 with 1000 letters
//                            changed, word 0 103 letters of the period with
//                            one changed, word 1 a letter of it seven times
//                            then 63 of the period, K = 154: the family of
//                            the slowest case the last search found (0.5 s;
//                            6.6 G instructions, the long word's trials one
//                            by one at 36 lengths)
//   keysearch_period_three_joined.in  a period of 3 with 1000 letters
//                            changed, word 0 two cuts of the period joined
//                            out of phase (16 and 38 letters), word 1 96
//                            letters of the period, K = 2^31 - 1: the family
//                            of the slowest case the last search round
//                            found (0.32-0.35 s on this build and the
//                            previous release; 5.4 G instructions)
//   keysearch_period_three_middle.in  the same text and word 1, word 0 the
//                            cuts joined nearer the middle (26 letters and
//                            28 from the next letter of the period): the
//                            lengths where both words are shorter than the
//                            key find no pair up to 120, and each joins
//                            more deltas than the last (0.28-0.31 s, 4.7 G
//                            instructions; built by hand from the last)
//   keysearch_period_three_wide.in  the same text, word 0 cuts of 53 and 55
//                            letters joined out of phase, word 1 109 of the
//                            period: the most memory found (31.5 MB, the
//                            gram tables of many lengths)
//   keysearch_period_two_joined.in  a period of 2 with 5000 letters
//                            changed, word 0 cuts of 40 and 45 letters of it
//                            joined out of phase, word 1 109 letters of the
//                            period, K = 2^31 - 1: the slowest input found
//                            when built (0.46-0.49 s, 6.6 G instructions; by
//                            hand over the joined family's periods and
//                            changes), its pair lengths joining delta after
//                            delta
//   keysearch_period_two_noisy.in  the joined family with a fifth of the
//                            letters changed (20000 of a period of 2), the
//                            words' roles swapped (word 0 109 letters of the
//                            period, word 1 cuts of 54 and 55 joined out of
//                            phase): the slowest found by far (0.68 s on one
//                            thread, 13 G instructions; a grid over the
//                            family's changes), nearly every delta of its
//                            pair lengths joined
//   keysearch_period_three_noisy.in  the same over a period of 3 (BAF), word
//                            0 100 letters of it: its walks, not its joins,
//                            take the time (0.62 s)
//   keysearch_period_two_changed.in  the noisy period-2 case's words over
//                            8000 changes: with the difference lists the
//                            slowest of a grid of 360 of the family (0.33 s
//                            there), its heavy gram walks left
//   keysearch_period_two_short_cuts.in  20000 changes, word 0 cuts of 26 and
//                            28, word 1 100 letters of the period: runs
//                            too short for all but the 16-letter lists
//   keysearch_period_two_seventh.in  7000 changes, word 0 109 letters of the
//                            period, word 1 cuts of 40 and 45: the slowest
//                            known (0.31-0.34 s on a grid's member, over the
//                            bound), its heavy gram walks and long word's
//                            trials left
//   keysearch_period_two_ninth.in  9000 changes, word 1 cuts of 42 and 42:
//                            the slowest of 150 more of the family once
//                            its refuted walks take every check at once
//   keysearch_long_block.in  a random block of 4096 letters repeated to 100009,
//                            a 106-letter cut of it and a random 10-letter
//                            word, K = 109: 4096 placement classes a word
//   keysearch_long_block_cut.in  a block of 3049 letters, cuts of 102 and 13
//                            (one letter changed), K = 200
//   keysearch_fibonacci.in   a Fibonacci word over two letters with four
//                            changed, two cuts of it, K = 196: the slowest
//                            found over texts of low factor complexity
//   keysearch_runs.in        runs of 291-454 letters over 19 letters, words
//                            I x 109 and E..ERTE..E (31), K = 2^31 - 1
//   keysearch_runs_pairs.in  runs of 71-176 letters over 9 letters, words of
//                            a few runs (101 and 91 letters), K = 179
//   keysearch_runs_broken.in runs of 196-406 letters over 26 letters, words
//                            of one letter broken by two (18 and 103
//                            letters), K = 2^31 - 2
//   keysearch_thue_morse.in  the Thue-Morse word with 63 letters changed,
//                            under two cuts of it (95 and 100 letters),
//                            K = 2^31 - 1
//   keysearch_thue_morse_wide.in
//                            the Thue-Morse word over B and U with 30 letters
//                            changed, under a cut of 69 letters and one of
//                            104, K = 113: long overlaps at every pair length
//   keysearch_runs_peak.in   runs of 97-763 letters over 19 letters, words
//                            H..HG..GK..KHH (97) and K x 108, K = 204: the
//                            largest peak found (35 MB on one thread while
//                            the gram windows' partner tables went uncapped)
//   keysearch_runs_cuts.in   the same family, words of four runs (96) and
//                            K..KQK..K (109), K = 201: the slowest found,
//                            in the long-word probes
//   keysearch_fibonacci_cuts.in  the slow-input search's Fibonacci-family
//                            word over O and L with 85 letters changed,
//                            under two cuts joined (92) and a cut (103),
//                            K = 2^31 - 1: difference lists by the dozen
//   stackgen_batch.in        100000 point sets of 1-10 points whose code fits
//   stackgen_wide.in         10000 ten-point sets over the whole 32-bit range,
//                            on a constant or on y = x
//   stackgen_rejected.in     10000 such sets with random values, none of
//                            whose code fits in 32 bits
//   keysearch_small_batch.in 3000 cases of 20-3000 letters, words of 1-40
//                            letters, K from 1 to 2^31 - 1
//   keysearch_tiny_batch.in  2000 cases of 1-12 letters
// The generator is seeded, so every run writes the same bytes.
#include <cstdio>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/sparse_changes_case.h"
#include "keysearch/testing/low_complexity_words.h"
#include "stackgen/driver.h"

namespace {

using keysearch::FibonacciWord;
using keysearch::ThueMorseWord;

std::mt19937_64 rng(20261221);

int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::string Letters(int n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = static_cast<char>('A' + Pick(0, 25));
  return s;
}

std::string Encrypt(const std::string& plain, const std::string& shifts) {
  std::string c = plain;
  for (size_t i = 0; i < c.size(); ++i) {
    c[i] = static_cast<char>('A' + (plain[i] - 'A' + shifts[i % shifts.size()]) % 26);
  }
  return c;
}

std::string Cut(const std::string& text, int len) {
  return text.substr(Pick(0, static_cast<int>(text.size()) - len), len);
}

// n letters repeating a random unit of `period` letters over the first
// `letters` of the alphabet, then `changes` letters set at random, all
// drawn from g (each family its own generator, so that its draw stays put).
std::string NoisyPeriod(std::mt19937_64& g, int period, int letters, int n, int changes) {
  auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  std::string unit(period, 'A');
  for (char& ch : unit) ch = static_cast<char>('A' + pick(0, letters - 1));
  std::string text;
  while (static_cast<int>(text.size()) < n) text += unit;
  text.resize(n);
  for (int i = 0; i < changes; ++i) text[pick(0, n - 1)] = static_cast<char>('A' + pick(0, 25));
  return text;
}

// `unit` repeated to n letters.
std::string Periodic(const std::string& unit, int n) {
  std::string text(n, 'A');
  for (int i = 0; i < n; ++i) text[i] = unit[i % unit.size()];
  return text;
}

// A case of the joined family over `text`, a changed period of `unit`,
// K = 2^31 - 1: word 0 the period's first `first` letters then `second`
// from its letter `from` (out of phase where first - from is not a
// multiple of the period), word 1 its first `other` letters; `swapped`
// gives the words the other way round.
std::string JoinedCuts(const std::string& text, const std::string& unit, int first, int from,
                       int second, int other, bool swapped = false) {
  const std::string period = Periodic(unit, 110);
  const std::string cuts = period.substr(0, first) + period.substr(from, second);
  const std::string whole = period.substr(0, other);
  return "2147483647 " + (swapped ? whole + " " + cuts : cuts + " " + whole) + " " + text + "\n0\n";
}

// n letters repeating `unit`, then `changes` letters set at random from g.
std::string ChangedPeriod(std::mt19937_64& g, const std::string& unit, int n, int changes) {
  auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  std::string text = Periodic(unit, n);
  for (int i = 0; i < changes; ++i) text[pick(0, n - 1)] = static_cast<char>('A' + pick(0, 25));
  return text;
}

// n random letters but for a stretch of `len` from `at` that repeats a
// random unit of `period` letters, all drawn from g.
std::string StretchText(std::mt19937_64& g, int n, int period, int len, int at) {
  auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  std::string text(n, 'A'), unit(period, 'A');
  for (char& ch : text) ch = static_cast<char>('A' + pick(0, 25));
  for (char& ch : unit) ch = static_cast<char>('A' + pick(0, 25));
  for (int i = 0; i < len; ++i) text[at + i] = unit[i % period];
  return text;
}

// n letters of `count` random blocks of `len` letters over the first
// `letters` of the alphabet, drawn one after another at random from g.
std::string BlockText(std::mt19937_64& g, int count, int len, int letters, size_t n) {
  auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  std::vector<std::string> blocks(count);
  for (std::string& b : blocks) {
    b.resize(len);
    for (char& ch : b) ch = static_cast<char>('A' + pick(0, letters - 1));
  }
  std::string text;
  while (text.size() < n) text += blocks[pick(0, count - 1)];
  text.resize(n);
  return text;
}

// n letters of runs of one letter, each `shortest` to `longest` letters
// long over the first `letters` of the alphabet, from a generator seeded
// with `seed` of their own.
std::string RunsText(uint64_t seed, size_t n, int shortest, int longest, int letters) {
  std::mt19937_64 own(seed);
  auto pick = [&own](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(own); };
  std::string text;
  while (text.size() < n) {
    text += std::string(pick(shortest, longest), static_cast<char>('A' + pick(0, letters - 1)));
  }
  text.resize(n);
  return text;
}

// The text that `runs` spells as a letter and a run length a run
// ("A12B3" is AAAAAAAAAAAABBB).
std::string RunLengthText(const char* runs) {
  std::string text;
  for (const char* at = runs; *at != '\0';) {
    const char letter = *at++;
    int length = 0;
    while (*at >= '0' && *at <= '9') length = 10 * length + (*at++ - '0');
    text.append(length, letter);
  }
  return text;
}

// A letter of a found case that differs from its family's text.
struct LetterChange {
  int at;
  char letter;
};

// text with each change's letter at its position.
std::string WithChanges(std::string text, std::initializer_list<LetterChange> changes) {
  for (const LetterChange& change : changes) text[change.at] = change.letter;
  return text;
}

// The same from the shared generator.
std::string BlockText(int count, int len, int letters, size_t n) {
  return BlockText(rng, count, len, letters, n);
}

bool Write(const std::string& dir, const char* name, const std::string& body) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  return std::fclose(f) == 0 && ok;
}

std::string KnownPlaintextCase(int n, int len0, int len1, int max_key, int K) {
  const std::string plain = Letters(n);
  std::string shifts;
  const int key_len = Pick(1, max_key);
  for (int i = 0; i < key_len; ++i) shifts += static_cast<char>(Pick(0, 25));
  return std::to_string(K) + " " + Cut(plain, len0) + " " + Cut(plain, len1) + " " +
         Encrypt(plain, shifts) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_inputs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = Write(dir, "keysearch_max.in", KnownPlaintextCase(100009, 109, 109, 109, 109) + "0\n");
  ok &= Write(dir, "keysearch_repetitive.in",
              "110 " + std::string(109, 'A') + " " + std::string(109, 'A') + " " +
                  std::string(100009, 'A') + "\n0\n");
  ok &= Write(dir, "keysearch_short.in", KnownPlaintextCase(100009, 12, 9, 109, 110) + "0\n");
  ok &= Write(dir, "keysearch_adversarial.in",
              "110 " + Letters(100) + " " + Letters(100) + " " + Letters(100009) + "\n0\n");
  ok &= Write(dir, "keysearch_max110.in", KnownPlaintextCase(100009, 109, 109, 109, 110) + "0\n");
  std::string batch;
  for (int i = 0; i < 30; ++i) batch += KnownPlaintextCase(100009, 109, 109, 109, 110);
  ok &= Write(dir, "keysearch_batch30.in", batch + "0\n");
  const std::string a108(108, 'A'), ab54 = [] {
    std::string s;
    for (int i = 0; i < 54; ++i) s += "AB";
    return s;
  }();
  std::string twos;
  while (twos.size() < 100009) twos += "AB";
  twos.resize(100009);
  ok &= Write(dir, "keysearch_near_ones.in",
              "217 " + a108 + "B " + a108 + "C " + std::string(100009, 'A') + "\n0\n");
  ok &= Write(dir, "keysearch_near_twos.in", "217 " + ab54 + "C " + ab54 + "D " + twos + "\n0\n");
  ok &= Write(dir, "keysearch_near_maxk.in",
              "2147483647 " + a108 + "B " + a108 + "C " + std::string(100009, 'A') + "\n0\n");
  {
    std::string blocks[3], text;
    for (std::string& b : blocks) b = Letters(6);
    while (text.size() < 100009) text += blocks[Pick(0, 2)];
    text.resize(100009);
    auto near_word = [&](int len) {
      std::string w = Cut(text, len);
      const int at = Pick(0, len - 1);
      w[at] = static_cast<char>('A' + (w[at] - 'A' + Pick(1, 25)) % 26);
      return w;
    };
    ok &= Write(dir, "keysearch_blocks.in",
                "2147483647 " + near_word(101) + " " + near_word(95) + " " + text + "\n0\n");
  }
  std::string small;
  for (int i = 0; i < 2000; ++i) {
    const int n = Pick(1, 60);
    small +=
        KnownPlaintextCase(n, Pick(1, std::min(n, 12)), Pick(1, std::min(n, 12)), 8, Pick(1, 20));
  }
  ok &= Write(dir, "keysearch_small.in", small + "0\n");
  // Point sets whose code fits in 32 bits, drawn by rejection.
  std::string points;
  for (int cases = 0; cases < 100000;) {
    const int n = Pick(1, 10);
    std::set<int> xs;
    while (static_cast<int>(xs.size()) < n) xs.insert(Pick(-20, 20));
    int x[10], y[10], i = 0;
    for (int v : xs) {
      x[i] = v;
      y[i++] = Pick(-1000, 1000);
    }
    std::string error;
    stackgen::CaseCode(n, x, y, &error);
    if (!error.empty()) continue;
    ++cases;
    points += std::to_string(n);
    for (int k = 0; k < n; ++k) points += " " + std::to_string(x[k]) + " " + std::to_string(y[k]);
    points += "\n";
  }
  ok &= Write(dir, "stackgen_batch.in", points + "0\n");
  std::string wide;
  for (int i = 0; i < 10000; ++i) {
    std::set<int> xs;
    while (xs.size() < 10) xs.insert(static_cast<int>(rng()));
    const int constant = static_cast<int>(rng());
    wide += "10";
    for (int v : xs) wide += " " + std::to_string(v) + " " + std::to_string(i % 2 ? v : constant);
    wide += "\n";
  }
  ok &= Write(dir, "stackgen_wide.in", wide + "0\n");
  // Drawn after the others, so that their bytes stay as they were.
  // A text, and words cut from it with `changes` letters changed.
  auto near_word = [](const std::string& text, int len, int changes) {
    std::string w = Cut(text, len);
    for (int i = 0; i < changes; ++i) {
      const int at = Pick(0, len - 1);
      w[at] = static_cast<char>('A' + (w[at] - 'A' + Pick(1, 25)) % 26);
    }
    return w;
  };
  auto changed = [](std::string text, int changes) {
    for (int i = 0; i < changes; ++i) {
      text[Pick(0, static_cast<int>(text.size()) - 1)] = static_cast<char>('A' + Pick(0, 25));
    }
    return text;
  };
  {
    const std::string text = BlockText(5, 23, 14, 100009);
    ok &= Write(dir, "keysearch_blocks23.in",
                "2147483643 " + near_word(text, 98, 4) + " " + near_word(text, 95, 4) + " " + text +
                    "\n0\n");
  }
  ok &= Write(dir, "keysearch_one_letter.in",
              "119 " + std::string(101, 'T') + "G L" + std::string(15, 'T') + " " +
                  std::string(100009, 'T') + "\n0\n");
  {
    const std::string unit = Letters(46);
    std::string text;
    while (text.size() < 100009) text += unit;
    text = changed(text.substr(0, 100009), 5000);
    ok &= Write(dir, "keysearch_near_periodic.in",
                "2147483647 " + near_word(text, 91, 4) + " " + near_word(text, 102, 4) + " " +
                    text + "\n0\n");
  }
  ok &= Write(dir, "keysearch_constant_words.in",
              "2147483647 " + std::string(80, 'B') + "Y" + std::string(14, 'B') + " L" +
                  std::string(13, 'B') + "R" + std::string(93, 'B') + " " + Letters(100009) +
                  "\n0\n");
  ok &= Write(dir, "keysearch_nearly_constant.in",
              "141 " + std::string(61, 'R') + "B" + std::string(44, 'R') + " " + Letters(40) + " " +
                  changed(std::string(100009, 'A'), 1000) + "\n0\n");
  {
    std::string text(100009, 'A');
    for (char& ch : text) ch = static_cast<char>('A' + Pick(0, 2));
    ok &= Write(dir, "keysearch_three_letters.in",
                "206 " + std::string(23, 'M') + "V" + std::string(84, 'M') + " " +
                    std::string(51, 'M') + "N" + std::string(46, 'M') + " " + text + "\n0\n");
  }
  {
    // Period 3 with 1000 letters changed, a 100-letter word of the period
    // and a 6-letter one that fits nowhere on it: every trial of the long
    // word is probed against the short one at each length.
    std::string text;
    while (text.size() < 100009) text += "DIF";
    text = changed(text.substr(0, 100009), 1000);
    std::string period;
    while (period.size() < 100) period += "FDI";
    ok &= Write(dir, "keysearch_period_three.in",
                "100 " + period.substr(0, 100) + " AFHCAA " + text + "\n0\n");
  }
  {
    // 5000 letters changed on a constant text, and words of the constant
    // letter with a few changed, so that each sits nowhere exactly.
    const std::string text = changed(std::string(100009, 'A'), 5000);
    ok &= Write(dir, "keysearch_many_changes.in",
                "2147483640 " + changed(std::string(94, 'A'), 7) + " " +
                    changed(std::string(98, 'A'), 3) + " " + text + "\n0\n");
  }
  {
    // Random text over two letters and words of a third with a few others:
    // the slowest case the last slow-input search found, in its shape.
    std::string text(100009, 'A');
    for (char& ch : text) ch = static_cast<char>('A' + Pick(0, 1));
    ok &= Write(dir, "keysearch_two_letters.in",
                "2147483643 " + std::string(58, 'C') + "R" + std::string(50, 'C') + " " +
                    std::string(11, 'C') + "D" + std::string(54, 'C') + "M" + std::string(23, 'C') +
                    "B" + std::string(4, 'C') + " " + text + "\n0\n");
  }
  {
    // A period of 60 with 1000 letters changed, and two words nearly all of
    // one letter that share a stretch: the family of the slowest case the
    // first slow-input search of this release found.
    const std::string unit = Letters(60);
    std::string text;
    while (text.size() < 100006) text += unit;
    text = changed(text.substr(0, 100006), 1000);
    auto run = [](int n) { return std::string(n, 'M'); };
    ok &= Write(dir, "keysearch_periodic_sharing.in",
                "182 " + run(12) + "S" + run(25) + "Y" + run(61) + " N" + run(22) + "Y" + run(10) +
                    "I" + run(13) + "T" + run(29) + " " + text + "\n0\n");
  }
  {
    // A period of 42 over 23941 letters with 5000 changed, and periodic
    // words (95 and 68 letters) of a period of 4 with a letter off it: the
    // family of the slowest case this release's slow-input search found,
    // its words as it found them.
    const std::string unit = Letters(42);
    std::string text;
    while (text.size() < 23941) text += unit;
    text = changed(text.substr(0, 23941), 5000);
    ok &=
        Write(dir, "keysearch_noisy_period.in",
              "2147483647 "
              "EIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGAIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFGEIFG"
              "EIFGEIFGEIF FFFFFFFFFFFFFFFFFFGEIFGEIWGEIFGEIFGEIFGEIFGAIFGEIFGEIFGEIFGEIFGEIFFG " +
                  text + "\n0\n");
  }
  {
    // Four 20-letter blocks over two letters, and words of a third letter
    // with one other in the longer: the family of the slowest case this
    // release's last slow-input search found.
    const std::string text = BlockText(4, 20, 2, 100009);
    ok &= Write(dir, "keysearch_binary_blocks.in",
                "2147483647 " + std::string(30, 'H') + "I" + std::string(17, 'H') + " " +
                    std::string(86, 'H') + " " + text + "\n0\n");
  }
  {
    // A period of 45 with 5000 letters changed, and words nearly all of one
    // letter: the family of the slowest case an earlier search found.
    // Its own generator: how soon a case of this family settles varies
    // from draw to draw (0.1-0.55 s seen), and this draw is a slow one.
    std::mt19937_64 own(1);
    const std::string text = NoisyPeriod(own, 45, 26, 100009, 5000);
    std::string other(74, 'E');
    other[38] = 'P', other[41] = 'G', other[52] = 'T';
    ok &= Write(dir, "keysearch_noisy_constant.in",
                "171 " + std::string(51, 'E') + "P" + std::string(44, 'E') + " " + other + " " +
                    text + "\n0\n");
  }
  {
    // A period of 209 letters, unchanged, and words of one letter but one:
    // most overlaps of a length past the words' own stand on the same
    // letters of both, and the text repeats at shifts no key length has.
    const std::string unit = Letters(209);
    std::string text;
    while (text.size() < 100009) text += unit;
    text.resize(100009);
    ok &= Write(dir, "keysearch_long_period.in",
                "2147483645 " + std::string(48, 'K') + "S" + std::string(51, 'K') + " " +
                    std::string(87, 'K') + " " + text + "\n0\n");
  }
  {
    // Four 39-letter blocks over 20 letters, and words of one letter but
    // two: the same overlaps on the same letters of both words as above,
    // on text that repeats in blocks rather than with one period.
    const std::string text = BlockText(4, 39, 20, 100004);
    ok &= Write(dir, "keysearch_blocks_constant.in",
                "198 " + std::string(43, 'A') + "G" + std::string(25, 'A') + "Y" +
                    std::string(31, 'A') + " " + std::string(97, 'A') + " " + text + "\n0\n");
  }
  {
    // Text too short for the placement classes, repeating with a period
    // the words' period (4) does not divide: the family of a slow case the
    // last searches found. Its own generator, so that the inputs after it
    // stay as they were.
    std::mt19937_64 own(2);
    auto pick = [&own](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(own); };
    const std::string text = NoisyPeriod(own, 45, 23, 1873, 5);
    std::string w0, w1(39, 'C');
    while (w0.size() < 105) w0 += "ADCB";
    while (w1.size() < 90) w1 += "BADC";
    w0.resize(105);
    w1.resize(90);
    for (std::string* w : {&w0, &w1}) {
      for (char letter : {'E', 'Q'}) (*w)[pick(40, static_cast<int>(w->size()) - 1)] = letter;
    }
    ok &= Write(dir, "keysearch_short_periodic.in", "196 " + w0 + " " + w1 + " " + text + "\n0\n");
  }
  {
    // Short blocks in random order: 16-letter grams too many to group and
    // too common to meet rarely. Its own generator, as above.
    std::mt19937_64 own(3);
    const std::string text = BlockText(own, 5, 3, 11, 100008);
    ok &= Write(dir, "keysearch_short_blocks.in",
                "197 " + std::string(63, 'N') + "L" + std::string(26, 'N') + "I" +
                    std::string(8, 'N') + " " + std::string(16, 'N') + "V" + std::string(43, 'N') +
                    "L" + std::string(35, 'N') + " " + text + "\n0\n");
  }
  {
    // A short period with sparse changes under a word of the period with a
    // few letters off and a word cut from the text. Its own generator.
    std::mt19937_64 own(4);
    const std::string text = NoisyPeriod(own, 4, 26, 100008, 1000);
    std::string w0 = text.substr(50001, 102);
    for (const int at : {0, 40, 68, 80}) w0[at] = static_cast<char>('A' + (w0[at] - 'A' + 5) % 26);
    ok &= Write(dir, "keysearch_period_four.in",
                "204 " + w0 + " " + text.substr(70002, 107) + " " + text + "\n0\n");
  }
  {
    // Random text repetitive in one stretch, words half cut from it and
    // half from elsewhere: the stretch's windows meet everywhere there, the
    // rest rarely, and the grams are too many to group. Its own generator.
    std::mt19937_64 own(5);
    const std::string text = StretchText(own, 100009, 8, 4200, 0);
    ok &= Write(dir, "keysearch_stretch_halves.in",
                "217 " + text.substr(100, 60) + text.substr(50000, 49) + " " +
                    text.substr(60000, 50) + text.substr(1000, 50) + " " + text + "\n0\n");
  }
  {
    // The same with both words opening on the stretch's period: every run
    // of their overlaps opens on windows that meet everywhere there.
    std::mt19937_64 own(6);
    const std::string text = StretchText(own, 100009, 2, 12000, 40000);
    ok &= Write(dir, "keysearch_stretch_prefixes.in",
                "2147483647 " + text.substr(40000, 74) + text.substr(70000, 8) + " " +
                    text.substr(40001, 62) + text.substr(70000, 26) + " " + text + "\n0\n");
  }
  {
    // Random text with a stretch of one letter, word 0 cut from the text
    // twice and word 1 that letter but for one: the cuts meet the stretch
    // under word 1 at every position, so every window table overflows,
    // and the text's grams are mostly distinct at every length.
    std::mt19937_64 own(7);
    const std::string text = StretchText(own, 100009, 1, 16680, 46365);
    std::string w1(79, text[46365]);
    w1[67] = w1[67] == 'L' ? 'M' : 'L';
    ok &= Write(dir, "keysearch_stretch_constant.in",
                "2147483647 " + text.substr(32679, 46) + text.substr(29686, 54) + " " + w1 + " " +
                    text + "\n0\n");
  }
  {
    // A period with a few changes under a word of the period and a word of
    // two cuts that break it: the windows of each run of an overlap meet at
    // every placement of one phase, the two runs' phases never both. Its
    // own generator.
    std::mt19937_64 own(8);
    const std::string text = NoisyPeriod(own, 22, 26, 89761, 10);
    ok &= Write(dir, "keysearch_period_cuts.in",
                "200 " + text.substr(30003, 108) + " " + text.substr(40001, 50) +
                    text.substr(60010, 42) + " " + text + "\n0\n");
  }
  {
    // Random text with a stretch of a short period, word 0 cut from it and
    // word 1 of the period but for two letters: the stretch's grams pair on
    // every window of both runs, each pair standing for millions of
    // placement pairs, and every one fails at a changed letter. Its own
    // generator.
    std::mt19937_64 own(9);
    const std::string text = StretchText(own, 100009, 5, 19949, 42615);
    std::string w1 = text.substr(42615, 46);
    for (const int at : {0, 41}) w1[at] = static_cast<char>('A' + (w1[at] - 'A' + 7) % 26);
    ok &= Write(dir, "keysearch_stretch_sharing.in",
                "2147483645 " + text.substr(42615, 101) + " " + w1 + " " + text + "\n0\n");
  }
  {
    // Words of one letter but for two, over random text with a long stretch
    // of a long period: each run's windows on the one letter pair every
    // gram of the stretch with itself, and listing those spends the cap on
    // listed pairs, where the windows over the other letters stand for no
    // pair at all. Its own generator.
    std::mt19937_64 own(10);
    const std::string text = StretchText(own, 67307, 185, 35933, 10493);
    std::string w0(93, 'B'), w1(57, 'B');
    w0[50] = 'G';
    w0[51] = 'Q';
    w1[28] = 'G';
    w1[56] = 'F';
    ok &=
        Write(dir, "keysearch_constant_stretch.in", "148 " + w0 + " " + w1 + " " + text + "\n0\n");
  }
  {
    // A long word cut from a long stretch of a period of three letters
    // (two of them equal), the other word five letters that fit at nearly
    // every position of every length: the long word's gram walks meet at
    // every residue. Its own generator.
    std::mt19937_64 own(11);
    std::string text = StretchText(own, 87804, 3, 39525, 28192);
    for (int i = 0; i < 39525; ++i) text[28192 + i] = "BGG"[i % 3];
    ok &= Write(dir, "keysearch_short_other.in",
                "115 " + text.substr(28194, 103) + " CVIQV " + text + "\n0\n");
  }
  {
    // Words nearly all of one letter over random text: every gram length
    // the windows try holds a gram per position. Its own generator.
    std::mt19937_64 own(12);
    auto pick = [&own](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(own); };
    const std::string text = StretchText(own, 100009, 255, 1953, 11235);
    std::string w0(100, 'F'), w1(102, 'F');
    w0[95] = 'W';
    for (int i = 0; i < 102; ++i) {
      if (i < 5 || i >= 68) w1[i] = static_cast<char>('A' + pick(0, 25));
    }
    ok &= Write(dir, "keysearch_distinct_grams.in", "207 " + w0 + " " + w1 + " " + text + "\n0\n");
  }
  {
    // Two cuts of a period-2 stretch, one joined to random letters: the
    // lengths past both words walk the stretch's grams at every delta.
    // Its own generator.
    std::mt19937_64 own(13);
    const std::string text = StretchText(own, 100008, 2, 8089, 17258);
    ok &= Write(dir, "keysearch_period_two_cuts.in",
                "2147483647 " + text.substr(17259, 35) + text.substr(87528, 5) + " " +
                    text.substr(17258, 106) + " " + text + "\n0\n");
  }
  {
    // At lengths past the short word one delta's overlap walks windows
    // that meet nearly everywhere, so the long word's trials (every third
    // placement) are probed one by one, their keys turned by three
    // residues from one to the next. Its own generator.
    std::mt19937_64 own(14);
    const std::string unit = "KNQ";
    const std::string text = ChangedPeriod(own, unit, 100008, 1000);
    std::string w0(103, 'A'), w1(70, unit[2]);
    for (int j = 0; j < 103; ++j) w0[j] = unit[(2 + j) % 3];
    w0[65] = 'U';
    for (int j = 7; j < 70; ++j) w1[j] = unit[(2 + j) % 3];
    ok &= Write(dir, "keysearch_period_three_trials.in",
                "154 " + w0 + " " + w1 + " " + text + "\n0\n");
  }
  {
    // The period-3 family again, the long word periodic and the short one
    // two cuts of it joined out of phase. Its own generator.
    std::mt19937_64 own(15);
    const std::string unit = "BAF";
    const std::string text = ChangedPeriod(own, unit, 100009, 1000);
    ok &= Write(dir, "keysearch_period_three_joined.in", JoinedCuts(text, unit, 16, 0, 38, 96));
    ok &= Write(dir, "keysearch_period_three_middle.in", JoinedCuts(text, unit, 26, 1, 28, 96));
    ok &= Write(dir, "keysearch_period_three_wide.in", JoinedCuts(text, unit, 53, 1, 55, 109));
  }
  {
    // The joined family over a period of 2 with more changes. Its own
    // generator.
    std::mt19937_64 own(16);
    const std::string text = ChangedPeriod(own, "AB", 100009, 5000);
    ok &= Write(dir, "keysearch_period_two_joined.in", JoinedCuts(text, "AB", 40, 1, 45, 109));
  }
  {
    // The joined family with a fifth of the letters changed, the words'
    // roles swapped. Its own generator.
    std::mt19937_64 own(17);
    for (const std::string& unit : {std::string("AB"), std::string("BAF")}) {
      const std::string text = ChangedPeriod(own, unit, 100009, 20000);
      const int other = unit.size() == 2 ? 109 : 100;
      ok &= Write(
          dir,
          unit.size() == 2 ? "keysearch_period_two_noisy.in" : "keysearch_period_three_noisy.in",
          JoinedCuts(text, unit, 54, 1, 55, other, /*swapped=*/true));
    }
  }
  {
    // The joined family where the difference lists left it slowest: a
    // period of 2 with 8000 letters changed under the swapped words, and
    // with 20000 changed under shorter cuts of word 0. Its own generator.
    std::mt19937_64 own(18);
    const std::string eighth = ChangedPeriod(own, "AB", 100009, 8000);
    ok &= Write(dir, "keysearch_period_two_changed.in",
                JoinedCuts(eighth, "AB", 54, 1, 55, 109, /*swapped=*/true));
    const std::string noisy = ChangedPeriod(own, "AB", 100009, 20000);
    ok &= Write(dir, "keysearch_period_two_short_cuts.in", JoinedCuts(noisy, "AB", 26, 1, 28, 100));
  }
  {
    // The slowest input known: the family with 7000 letters changed, word
    // 1 cuts of 40 and 45. Its own generator.
    std::mt19937_64 own(19);
    const std::string text = ChangedPeriod(own, "AB", 100009, 7000);
    ok &= Write(dir, "keysearch_period_two_seventh.in",
                JoinedCuts(text, "AB", 40, 1, 45, 109, /*swapped=*/true));
  }
  {
    // The slowest of the family's grids since: 9000 letters changed, word
    // 1 cuts of 42 and 42. Its own generator.
    std::mt19937_64 own(20);
    const std::string text = ChangedPeriod(own, "AB", 100009, 9000);
    ok &= Write(dir, "keysearch_period_two_ninth.in",
                JoinedCuts(text, "AB", 42, 1, 42, 109, /*swapped=*/true));
  }
  {
    // Batches of small cases, one per line: 3000 of 20-3000 letters under
    // keys of 1-8 letters, words of 1-40 letters cut from the plaintext,
    // K from 1 to 2^31 - 1; and 2000 tiny ones. Their own generator.
    std::mt19937_64 own(21);
    auto pick = [&own](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(own);
    };
    auto small_cases = [&](int cases, int min_letters, int max_letters, int max_word) {
      std::string out;
      for (int i = 0; i < cases; ++i) {
        const int n = static_cast<int>(pick(min_letters, max_letters));
        std::string plain(n, 'A'), c(n, 'A'), key(static_cast<size_t>(pick(1, 8)), 'A');
        for (char& ch : plain) ch = static_cast<char>('A' + pick(0, 25));
        for (char& ch : key) ch = static_cast<char>(pick(0, 25));
        for (int q = 0; q < n; ++q)
          c[q] = static_cast<char>('A' + (plain[q] - 'A' + key[q % key.size()]) % 26);
        auto word = [&] {
          const int len = static_cast<int>(pick(1, std::min(n, max_word)));
          return plain.substr(static_cast<size_t>(pick(0, n - len)), static_cast<size_t>(len));
        };
        const std::string w0 = word(), w1 = word();
        out += std::to_string(pick(0, 1) ? pick(1, 2147483647) : pick(1, 100)) + " " + w0 + " " +
               w1 + " " + c + "\n";
      }
      return out + "0\n";
    };
    ok &= Write(dir, "keysearch_small_batch.in", small_cases(3000, 20, 3000, 40));
    ok &= Write(dir, "keysearch_tiny_batch.in", small_cases(2000, 1, 12, 4));
  }
  {
    // Ten points over the whole 32-bit range with random values: code that
    // needs numbers of hundreds of digits, so every case is rejected (the
    // bench runs it with --keep-going). Its own generator.
    std::mt19937_64 own(22);
    std::string rejected;
    for (int i = 0; i < 10000; ++i) {
      std::set<int> xs;
      while (xs.size() < 10) xs.insert(static_cast<int>(own()));
      rejected += "10";
      for (int v : xs)
        rejected += " " + std::to_string(v) + " " + std::to_string(static_cast<int>(own()));
      rejected += "\n";
    }
    ok &= Write(dir, "stackgen_rejected.in", rejected + "0\n");
  }
  {
    // A random block repeated to 100009 letters under a word cut from it
    // and a short one: every long-word length lists the short word's
    // placements from the placement classes, one per class and residue,
    // which a text of up to 4096 classes has all of. The block of 4096
    // letters with a random 10-letter word and K = 109 (0.38-0.48 s before
    // the fits were ordered by a bit a position and the short word's digests
    // kept for the case), and one of 3049 letters with a cut of 13 with a
    // letter changed and K = 200. Its own generator.
    std::mt19937_64 own(23);
    auto pick = [&own](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(own); };
    auto block_text = [&](int length) {
      std::string block(length, 'A');
      for (char& ch : block) ch = static_cast<char>('A' + pick(0, 25));
      std::string text;
      while (text.size() < 100009) text += block;
      text.resize(100009);
      return text;
    };
    const std::string text = block_text(4096);
    std::string random_word(10, 'A');
    for (char& ch : random_word) ch = static_cast<char>('A' + pick(0, 25));
    ok &= Write(dir, "keysearch_long_block.in",
                "109 " + text.substr(pick(0, 100009 - 106), 106) + " " + random_word + " " + text +
                    "\n0\n");
    const std::string other = block_text(3049);
    std::string cut = other.substr(pick(0, 100009 - 13), 13);
    cut[5] = static_cast<char>('A' + (cut[5] - 'A' + 1) % 26);
    ok &= Write(
        dir, "keysearch_long_block_cut.in",
        "200 " + other.substr(pick(0, 100009 - 102), 102) + " " + cut + " " + other + "\n0\n");
  }
  {
    // A Fibonacci word over E and J (x' = y x), cut to 100005 letters with
    // four changed, under two cuts of it with a letter changed each and
    // K = 196: the slowest case of the slow-input search's first run over
    // texts of low factor complexity (0.49 s on one thread), as it found it.
    // The gram windows serve its pair lengths, walking many candidates a
    // delta.
    const std::string text = WithChanges(FibonacciWord(100005, 'E', 'J'),
                                         {{39981, 'Y'}, {64331, 'M'}, {72872, 'L'}, {77090, 'Y'}});
    ok &= Write(dir, "keysearch_fibonacci.in",
                "196 "
                "EEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEOJEEEJEEJEEEJEEJEEEJEEEJEEJEEE"
                "JEEJEEEJEEEJEEJEEEJE "
                "EEEJEEJEEEJEEJEEEJEEEJEEJAEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEJEEEJEEEJEEJEEEJEEEJEE"
                "JEEEJEEE " +
                    text + "\n0\n");
  }
  {
    // Runs of one letter, 291-454 letters each, over 19 letters, under a
    // word of one letter and one nearly so: the family of the slowest runs
    // case the slow-input search found (0.33 s on one thread), whose time
    // is in the long-word lengths, every run of the text a place for the
    // long word.
    const std::string text = RunsText(24, 100006, 291, 454, 19);
    ok &= Write(dir, "keysearch_runs.in",
                "2147483647 " + std::string(109, 'I') + " " + std::string(24, 'E') + "RT" +
                    std::string(5, 'E') + " " + text + "\n0\n");
  }
  {
    // Runs of one letter, 71-176 letters each, over 9 letters, under two
    // words of a few runs each, K = 179: most lengths have both words
    // shorter than the key, and the gram walks refine pair after pair of
    // runs. The family of the slowest pair-search case the slow-input
    // search found (0.57 s on one thread).
    const std::string text = RunsText(71, 100009, 71, 176, 9);
    ok &=
        Write(dir, "keysearch_runs_pairs.in",
              "179 Z" + std::string(81, 'F') + std::string(18, 'E') + "F " + std::string(23, 'F') +
                  std::string(10, 'I') + std::string(56, 'E') + "II " + text + "\n0\n");
  }
  {
    // Runs of one letter, 196-406 letters each, over 26 letters, under a
    // short word of one letter broken by two others and a long one broken
    // by two, K = 2^31 - 2: the slowest runs case of the final build's
    // slow-input search (0.51 s on one thread), its time in the long-word
    // lengths' probes of trial after trial.
    const std::string text = RunsText(7, 100008, 196, 406, 26);
    ok &= Write(dir, "keysearch_runs_broken.in",
                "2147483646 OH" + std::string(8, 'O') + "C" + std::string(7, 'O') + " " +
                    std::string(40, 'A') + "WAAAB" + std::string(59, 'A') + " " + text + "\n0\n");
  }
  {
    // The Thue-Morse word over T and F, 100006 letters with 63 changed,
    // under a cut of it (95 letters) and a near one (100, one letter off),
    // K = 2^31 - 1: the slowest Thue-Morse case of the final build's
    // slow-input search (0.40 s on one thread), as it found it. The gram
    // windows serve its pair lengths, as the Fibonacci word's.
    const std::string text = WithChanges(
        ThueMorseWord(100006, 'T', 'F'),
        {{1986, 'K'},  {2070, 'I'},  {3613, 'K'},  {5269, 'Q'},  {6777, 'B'},  {8118, 'W'},
         {8657, 'B'},  {8756, 'Q'},  {8815, 'I'},  {9095, 'X'},  {9636, 'J'},  {9869, 'X'},
         {10590, 'L'}, {11150, 'H'}, {12017, 'K'}, {12826, 'I'}, {13256, 'Z'}, {13759, 'S'},
         {17590, 'E'}, {17954, 'B'}, {19516, 'H'}, {19863, 'G'}, {20193, 'P'}, {21596, 'B'},
         {22069, 'J'}, {38007, 'A'}, {40498, 'Y'}, {43348, 'X'}, {43459, 'Y'}, {43771, 'D'},
         {43812, 'Q'}, {44813, 'U'}, {45345, 'A'}, {47483, 'H'}, {49416, 'A'}, {49644, 'I'},
         {50176, 'W'}, {56492, 'D'}, {60532, 'H'}, {67748, 'H'}, {69116, 'D'}, {70033, 'O'},
         {71717, 'K'}, {73496, 'O'}, {73506, 'O'}, {74887, 'C'}, {75501, 'S'}, {76022, 'K'},
         {77219, 'S'}, {78070, 'L'}, {80849, 'A'}, {81075, 'P'}, {81574, 'Y'}, {82676, 'C'},
         {84378, 'D'}, {85899, 'D'}, {87062, 'N'}, {87927, 'D'}, {93998, 'A'}, {97270, 'K'},
         {97333, 'O'}, {98197, 'X'}, {99811, 'Q'}});
    ok &= Write(dir, "keysearch_thue_morse.in",
                "2147483647 "
                "TTFFTTFTFFTFTTFTFFTTFFTFTTFFTTFTFFTFTTFTFFTTFFTFTTFFTTFTFFTTFFTFTTFTFFTFTTFFTTFTFF"
                "TTFFTFTTFFTTF "
                "TFTFFTTFFTFTTFFTTFTFFTFTTFTFFTXFFTFTTFTFFTFTTFFTTFTFFTFTTFTFFTTFFTFTTFFTTFTFFTTFFT"
                "FTTFTFFTFTTFFTTFTF " +
                    text + "\n0\n");
  }
  {
    // The Thue-Morse word over B and U, 100009 letters with 30 changed,
    // under a cut of it (69 letters) and a cut of 104, K = 113: every pair
    // length's overlaps are long (60-68 letters), and its gram walks take
    // nearly their whole budget a delta. The slowest case of this build's
    // slow-input search (0.51 s on one thread), as it found it.
    const std::string text = WithChanges(
        ThueMorseWord(100009, 'B', 'U'),
        {{2581, 'R'},  {3702, 'A'},  {5337, 'N'},  {11087, 'E'}, {11345, 'R'}, {13012, 'H'},
         {13440, 'C'}, {16732, 'F'}, {19812, 'V'}, {26559, 'S'}, {28148, 'L'}, {31195, 'Q'},
         {36101, 'I'}, {37924, 'J'}, {41086, 'C'}, {47427, 'S'}, {51553, 'J'}, {54385, 'C'},
         {58451, 'E'}, {58692, 'H'}, {62208, 'O'}, {64446, 'Z'}, {68322, 'X'}, {71285, 'P'},
         {75294, 'H'}, {76277, 'M'}, {80860, 'J'}, {83913, 'V'}, {87101, 'I'}, {93934, 'R'}});
    ok &= Write(dir, "keysearch_thue_morse_wide.in",
                "113 "
                "UBUBBUUBBUBUUBBUUBUBBUBUUBUBBUUBBUBUUBBUUBUBBUBUUBUBBUUBBUBUUBBUUBUBB "
                "UBBUUBBUBUUBUBBUBUUBBUUBUBBUBUUBUBBUUBBUBUUBBUUBUBBUUBBUBUUBUBBUBUUBBUUBUBBUBUUB"
                "UBBUUBBUBUUBUBBUBUUBBUUB " +
                    text + "\n0\n");
  }
  {
    // Runs of one letter, 97-763 letters each, over 19 letters, under a
    // word of four runs and one of K x 108, K = 204: the largest peak of
    // this build's slow-input search, as it found it (a letter and a run
    // length a run). Thousands of gram windows of few pairs each keep a
    // partner table as long as the grams are many.
    const char* const runs =
        "L239A503J256F261S118B176I405H117A180N163Q259O204S107E224L247R108L240N116H228K119"
        "L139G122J236D278R270P117N213Q247N260C270R112G113Q271J143A109D423E271I238L205J124"
        "F194M106E123Q274C137Q136C185N193H192S273O97F100S203I350G423P236J125L187D130M364"
        "K158N213G266I254S286K274G152P254L208C385O214Q130C204Q199G109R185E184I148F112B260"
        "H274A109G265N273F180G143J112I186K115F201O237F162J379G486M272C270M199E265S475F207"
        "O220D107J117L226S180P268K210R189A272H443C155R119H139P104G114M108R161J166N120D166"
        "O221P140R199H274E271L146K215A110N157D258N195C115S265R220B168I222D139O264S189L230"
        "J151O236N248L136D186M275K99S170A137L195A161F112M135B139J122K187L274M209E149F183"
        "Q112J255A118Q186C223E198C269Q255I178F242M232K205N207M243J162Q111B237R201F207D225"
        "R118C270A167R241L196R260J189R119L183R212H275G269I120B411K134S98J162B274A252D243"
        "S200Q240K173R124D189J213K226R341O157L254S204C153S152F114K406B251R252E131L275N268"
        "K464B273S199K226G156C158R154I226A215P236H231D145O104R152P132I181S235K274J269H214"
        "N122A135E162G199E105R187D105E152J202B269E119Q200G190D181J200I138L97S275B176A247"
        "O103D148R100I209B331M275I132S180G227A180J190Q151E106C192B393I226S381O219P390J121"
        "O128M532K189G119L349K123J210L97Q147N194H131A261M128K252S271O117R129A172D169P259"
        "H235N99M234Q216J239N101L228H227D99N231G248O234R207A198G272N522P103L180Q152G237"
        "M232N273J141G173F201H235L228K235N220E135N165E240K252O126S119M185P216B126N259G226"
        "M219I358R186D128B186D209E238O98G116C258N248K144H151R211J258D412O170L152K763H337"
        "B147L185N99R153E230Q265I168G152I193S232R180B252E221H202R176N185B97D110N110Q121"
        "O216B196D147B129N254G199L230N160I271B133C407D242M229O202J199G269L125J184L109P150"
        "N146R109O151N164Q248G165I200F275H227L149Q113S235M181H146Q253A265Q108M168L255P120"
        "R196P372K98C146I185Q157M243D266G170K166G207F150H247E227A205C364Q173H371N240L124"
        "P142M135E103H231G223K216O117L254Q209D252M258F214M236B214K109P238G112D119E214O110"
        "P119E142I103G99M126O200D258P98E123M171P245C150M109E222M145N131R213J188E248R139"
        "F258J202G158O145A256C104A150K136B240R223D114J266M225P271M156B216E105K169J7";
    ok &= Write(dir, "keysearch_runs_peak.in",
                "204 " + std::string(52, 'H') + std::string(19, 'G') + std::string(24, 'K') +
                    "HH " + std::string(108, 'K') + " " + RunLengthText(runs) + "\n0\n");
  }
  {
    // The same family under a word of four runs and one of K x 98, Q,
    // K x 10, K = 201: the slowest case of the slow-input search that found
    // the one above (0.29 s on one thread), as it found it, its time in the
    // long-word lengths' probes of trial after distinct trial.
    const char* const runs =
        "L239A503J256F261S118B176I405H117A180N163Q259O204S107E224L247R108L240N116H228K119"
        "L139G122J236D278R270P117N213Q247N260C270R112G113Q271J143A109D423E271I238L205J124"
        "F194M106E123Q274C137Q136C185N193H192S273O97F100S203I350G423P236J125L187D130M364"
        "K158N213G266I254S286K274G152P254L208C385O214Q130C204Q199G109R185E184I148F112B260"
        "H274A109G265N273F180G143J112I186K115F201O237F162J379G486M272C270M199E265S475F207"
        "O220D107J117L226S180P268K210R189A272H443C155R119H139P104G114M108R161J166N120D166"
        "O221P140R199H274E271L146K215A110N157D258N195C115S265R220B56A1B111I222D139O264"
        "S189L230J151O236N248L136D186M275K99S170A137L195A161F112M135B139J122K187L274M209"
        "E149F183Q112J255A118Q186C223E198C269Q255I178F242M232K205N207M243J162Q111B237R201"
        "F207D225R118C270A167R241L196R260J189R119L183R212H275G269I120B411K134S98J162B274"
        "A252D243S200Q240K173R124D189J213K226R341O157L254S204C153S152F114K406B251R252E131"
        "L275N268K464B273S199K226G156C158R154I226A215P236H231D145O104R152P132I181S235K274"
        "J269H214N122A135E162G199E105R187D105E152J202B269E119Q200G190D181J200I138L97S275"
        "B176A247O103D148R100I209B331M275I132S180G227A180J190Q151E106C192B393I226S381O219"
        "P390J121O128M532K189G119L349K123J210L97Q147N194H131A261M128K252S271O117R129A172"
        "D169P259H235N99M234Q216J239N101L228H227D99N231G248O234R207A198G272N522P103L180"
        "Q152G237M232N273J141G173F201H235L228K235N220E135N165E240K252O126S119M185P216B126"
        "N259G226M219I358R186D128B186D209E238O98G116C258N248K144H151R211J258D412O170L152"
        "K763H337B147L185N99R153E230Q265I168G152I193S232R180B252E221H202R176N185B97D110"
        "N110Q121O216B196D147B129N254G199L230N160I271B133C407D242M229O202J199G269L125J184"
        "L109P150N146R109O151N164Q248G165I200F275H227L149Q113S235M181H146Q253A265Q108M168"
        "L255P120R196P372K98C146I185Q157M243D266G170K166G207F150H247E227A205C364Q173H371"
        "N240L124P142M135E103H231G223K216O117L254Q209D252M258F214M236B214K109P238G112D119"
        "E214O110P119E142I103G99M126O200D258P98E123M171P245C150M109E222M145N131R213J188"
        "E248R139F258J202G158O145A126Y1A129C104A150K136B240R223D114J266M225P271M156B216"
        "E105K169J7";
    ok &= Write(dir, "keysearch_runs_cuts.in",
                "201 " + std::string(52, 'H') + std::string(19, 'G') + std::string(22, 'K') +
                    "HHH " + std::string(98, 'K') + "Q" + std::string(10, 'K') + " " +
                    RunLengthText(runs) + "\n0\n");
  }
  {
    // The slow-input search's word of its Fibonacci family over O and L
    // (x, y = y + x, x from x = O, y = OL: O is about 0.72 of it), 100009
    // letters with 85 changed, under two cuts of it joined (92 letters)
    // and a cut (103), K = 2^31 - 1: the slowest case of this build's
    // slow-input search (0.20 s on one thread), as it found it. Its pair
    // lengths build difference lists of 64 letters by the dozen.
    const std::string text = WithChanges(
        FibonacciWord(100009, 'O', 'L'),
        {{137, 'H'},   {856, 'K'},   {2741, 'A'},  {3620, 'X'},  {5497, 'R'},  {5580, 'P'},
         {5634, 'X'},  {5704, 'C'},  {6304, 'D'},  {6343, 'J'},  {6676, 'Y'},  {7226, 'B'},
         {8635, 'K'},  {8967, 'W'},  {9622, 'W'},  {10191, 'Y'}, {10624, 'X'}, {11415, 'L'},
         {11496, 'U'}, {13470, 'P'}, {14233, 'M'}, {15068, 'X'}, {15345, 'C'}, {16228, 'X'},
         {18085, 'V'}, {19733, 'Q'}, {19872, 'Q'}, {20602, 'L'}, {21612, 'C'}, {22274, 'E'},
         {24587, 'J'}, {25205, 'Y'}, {26223, 'Q'}, {30773, 'C'}, {37682, 'Q'}, {37775, 'Y'},
         {39264, 'H'}, {40901, 'I'}, {43187, 'T'}, {44722, 'X'}, {44817, 'R'}, {44846, 'R'},
         {45840, 'M'}, {48933, 'L'}, {49107, 'J'}, {50243, 'G'}, {51922, 'X'}, {52836, 'Y'},
         {53893, 'U'}, {54279, 'X'}, {55106, 'R'}, {55387, 'A'}, {56485, 'F'}, {57904, 'A'},
         {57971, 'R'}, {58112, 'Y'}, {58582, 'U'}, {59826, 'M'}, {60403, 'B'}, {61268, 'E'},
         {62518, 'J'}, {63219, 'X'}, {63324, 'I'}, {65175, 'W'}, {67667, 'M'}, {68062, 'L'},
         {69042, 'H'}, {69898, 'E'}, {70737, 'G'}, {73641, 'K'}, {74724, 'B'}, {75092, 'D'},
         {76439, 'V'}, {77947, 'Z'}, {80286, 'T'}, {80596, 'N'}, {83529, 'R'}, {84731, 'A'},
         {86258, 'F'}, {87774, 'U'}, {89203, 'N'}, {92770, 'N'}, {94786, 'H'}, {95932, 'N'},
         {99976, 'Z'}});
    ok &= Write(dir, "keysearch_fibonacci_cuts.in",
                "2147483647 "
                "OOOLOOLOOOLOOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOO"
                "LOOOLOOLOO "
                "OOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOOLOOOLOOLOOOLOOOLOO"
                "LOOOLOOOLOOLOOOLOOLOO " +
                    text + "\n0\n");
  }
  {
    namespace sc = sparse_changes_case;
    std::string text(sc::kLetters, sc::kFill);
    for (const sc::Change& change : sc::kChanges) text[change.at] = change.letter;
    ok &= Write(
        dir, "keysearch_sparse_changes.in",
        std::to_string(sc::kBound) + " " + sc::kWord0 + " " + sc::kWord1 + " " + text + "\n0\n");
  }

  if (!ok) {
    std::perror("make_inputs");
    return 1;
  }
  return 0;
}
