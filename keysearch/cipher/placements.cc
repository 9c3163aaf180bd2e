#include "keysearch/cipher/placements.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace keysearch {
namespace {

// The first i >= from with text[i] == a and text[i + 1] == b (i + 1 < n),
// or n. Sixteen positions a step: on differences of random text a letter
// pair recurs only every 676 positions or so, where a single letter would
// stop the scan every 26.
int NextPair(const char* text, int from, int n, char a, char b) {
  typedef uint8_t Bytes __attribute__((vector_size(16)));
  Bytes va, vb;
  for (int k = 0; k < 16; ++k) va[k] = static_cast<uint8_t>(a), vb[k] = static_cast<uint8_t>(b);
  int i = from;
  for (; i + 17 <= n; i += 16) {
    Bytes x, y;
    std::memcpy(&x, text + i, 16);
    std::memcpy(&y, text + i + 1, 16);
    const Bytes hit = __builtin_convertvector((x == va) & (y == vb), Bytes);
    uint64_t lo, hi;
    std::memcpy(&lo, &hit, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&hit) + 8, 8);
    if (lo != 0) return i + __builtin_ctzll(lo) / 8;
    if (hi != 0) return i + 8 + __builtin_ctzll(hi) / 8;
  }
  for (; i + 1 < n; ++i) {
    if (text[i] == a && text[i + 1] == b) return i;
  }
  return n;
}

// Whether the pattern (2 to 128 letters) opens with a pair of letters that
// starts at least `share` of 256 sampled text positions: there NextPair
// stops nearly everywhere, and shift-and's one step a letter costs less
// than Knuth-Morris-Pratt's (the differences of low-entropy text at a
// length where a word fits nearly everywhere; on periodic text a periodic
// pattern's failure links climb back half the match at each changed
// letter).
bool FirstPairIsCommon(std::string_view text, std::string_view pattern, int share) {
  const int m = static_cast<int>(pattern.size()), n = static_cast<int>(text.size());
  if (m < 2 || m > 128 || n < 1024) return false;
  const int step = (n - 1) / 256;
  int hits = 0;
  for (int i = 0; i + 1 < n && i < 256 * step; i += step) {
    hits += text[i] == pattern[0] && text[i + 1] == pattern[1];
  }
  return hits >= share;
}

// The starts of a pattern of 1 to 64 * kWords letters in text up to
// last_start, ascending, to visit(start) until it returns false: bit j of
// the state (word j / 64) says that the text read so far ends with the
// pattern's first j + 1 letters.
template <int kWords, typename Visit>
void VisitByShiftAnd(std::string_view text, std::string_view pattern, int last_start,
                     Visit&& visit) {
  static_assert(kWords == 1 || kWords == 2);
  const int m = static_cast<int>(pattern.size()), n = static_cast<int>(text.size());
  assert(m >= 1 && m <= 64 * kWords);
  uint64_t letters[256][kWords] = {};
  for (int j = 0; j < m; ++j) {
    letters[static_cast<uint8_t>(pattern[j])][j / 64] |= uint64_t{1} << (j % 64);
  }
  const int top = (m - 1) / 64;
  const uint64_t whole = uint64_t{1} << ((m - 1) % 64);
  const int last_end = std::min(n - 1, last_start + m - 1);
  uint64_t state[kWords] = {};
  for (int i = 0; i <= last_end; ++i) {
    const uint64_t* at = letters[static_cast<uint8_t>(text[i])];
    if constexpr (kWords == 2) state[1] = ((state[1] << 1) | (state[0] >> 63)) & at[1];
    state[0] = ((state[0] << 1) | 1) & at[0];
    if ((state[top] & whole) != 0 && !visit(i - m + 1)) return;
  }
}

// v mod 26 for v in 0..77, by two conditional subtractions: no division,
// so that the loops around it vectorize.
inline unsigned char FoldTwice(unsigned char v) {
  v = v >= 26 ? v - 26 : v;
  return static_cast<unsigned char>(v >= 26 ? v - 26 : v);
}

// Patterns up to this long keep their tables on the stack.
constexpr int kStackPattern = 128;

// Knuth-Morris-Pratt: the starts of `pattern` in `text` up to last_start,
// ascending, handed to visit(start) in turn until it returns false; linear
// time even on the highly repetitive texts that shifts of one letter
// produce. An empty pattern matches at every position.
template <typename Visit>
void VisitAll(std::string_view text, std::string_view pattern, int last_start, Visit&& visit) {
  const int m = static_cast<int>(pattern.size());
  if (m == 0) {
    for (int p = 0; p <= last_start; ++p) {
      if (!visit(p)) return;
    }
    return;
  }
  // Two words of state cost about half again as much a letter: past 64
  // letters, shift-and only where the first pair stands at a quarter of
  // the text (periodic differences), not a sixteenth.
  if (FirstPairIsCommon(text, pattern, m <= 64 ? 16 : 64)) {
    if (m <= 64) return VisitByShiftAnd<1>(text, pattern, last_start, visit);
    return VisitByShiftAnd<2>(text, pattern, last_start, visit);
  }
  // Patterns are at most a word long: the failure table fits on the stack.
  int small_fail[kStackPattern + 1];
  std::vector<int> big_fail;
  int* fail = small_fail;
  if (m > kStackPattern) {
    big_fail.resize(m + 1);
    fail = big_fail.data();
  }
  fail[0] = -1;
  for (int i = 1, k = -1; i <= m; ++i) {
    while (k >= 0 && pattern[k] != pattern[i - 1]) k = fail[k];
    fail[i] = ++k;
  }
  const int n = static_cast<int>(text.size());
  const char* const base = text.data();
  for (int i = 0, k = 0; i < n; ++i) {
    if (k == 0) {
      // Nothing matched yet: jump to the next copy of the first letters.
      if (m >= 2) {
        i = NextPair(base, i, n, pattern[0], pattern[1]);
        if (i == n) break;
      } else {
        const void* hit = std::memchr(base + i, pattern[0], n - i);
        if (hit == nullptr) break;
        i = static_cast<int>(static_cast<const char*>(hit) - base);
      }
    }
    while (k >= 0 && (k == m || pattern[k] != text[i])) k = fail[k];
    ++k;
    if (k == m && i - m + 1 <= last_start && !visit(i - m + 1)) return;
  }
}

// Every start of `pattern` in `text` up to last_start, ascending.
std::vector<int> FindAll(std::string_view text, std::string_view pattern, int last_start) {
  std::vector<int> starts;
  // Short texts: one allocation instead of a doubling series.
  if (last_start < 256) starts.reserve(std::max(last_start + 1, 0));
  VisitAll(text, pattern, last_start, [&](int p) {
    starts.push_back(p);
    return true;
  });
  return starts;
}

// The starts of wynajdz(c, w, L, differences), handed to visit(start) in
// turn until it returns false.
template <typename Visit>
void VisitFits(std::string_view c, std::string_view w, int L, std::string_view differences,
               Visit&& visit) {
  const int n = static_cast<int>(c.size());
  const int len = static_cast<int>(w.size());
  assert(L >= 1);
  assert(len <= L || differences.size() == static_cast<size_t>(std::max(n - L, 0)));
  if (len > n) return;
  if (len <= L) return VisitAll({}, {}, n - len, visit);
  // Letters j and j + L share an entry, so the word fits at pos exactly when
  // the L-step differences of the ciphertext there equal those of the word.
  char small[kStackPattern];
  const int m = len - L;
  if (m > kStackPattern) return VisitAll(differences, StepDifferences(w, L), n - len, visit);
  StepDifferencesInto(w, L, small);
  VisitAll(differences, std::string_view(small, m), n - len, visit);
}

}  // namespace

int mod26(int v) {
  assert(v < 100);
  if (v < 26) return v;
  return (v - 26) % 26;
}

std::string GeneratePlain(std::string_view c, const Key& key) {
  std::string text(c.size(), '\0');
  const size_t len = key.size();
  for (size_t i = 0, t = 0; i < c.size(); ++i) {
    // 65 is 'A'; a capital's code minus 38 is its index plus 27, so the
    // argument is the ciphertext index minus the entry plus one, in 2..52,
    // which inverts the entry convention of ForcedEntry.
    text[i] = static_cast<char>(65 + mod26(c[i] - 38 - key[t]));
    if (++t == len) t = 0;
  }
  return text;
}

std::string generate(std::string_view c, const Key& key) {
  // Whole key periods at a time, so that the inner loop runs over
  // contiguous bytes of text and key and vectorizes; a short key is
  // repeated first to make such periods long enough, except on short texts
  // (batches of small cases), where the copy would cost more.
  Key period;
  if (c.size() >= 256) {
    period = key;
    while (period.size() < 64) period += key;
  }
  const Key& by = c.size() >= 256 ? period : key;
  std::string text(c.size(), '\0');
  const size_t n = c.size(), len = by.size();
  const unsigned char* __restrict k = reinterpret_cast<const unsigned char*>(by.data());
  for (size_t b = 0; b < n; b += len) {
    const unsigned char* __restrict in = reinterpret_cast<const unsigned char*>(c.data()) + b;
    unsigned char* __restrict out = reinterpret_cast<unsigned char*>(&text[b]);
    const size_t m = std::min(len, n - b);
    for (size_t j = 0; j < m; ++j) {
      // As in GeneratePlain: 2..52, folded.
      out[j] =
          static_cast<unsigned char>(65 + FoldTwice(static_cast<unsigned char>(in[j] - 38 - k[j])));
    }
  }
  return text;
}

void StepDifferencesInto(std::string_view c, int L, char* to) {
  const int n = static_cast<int>(c.size());
  const unsigned char* __restrict in = reinterpret_cast<const unsigned char*>(c.data());
  unsigned char* __restrict out = reinterpret_cast<unsigned char*>(to);
  // Differences of capitals lie in -25..25; folding them without a division,
  // through pointers that cannot alias, lets the loop vectorize.
  for (int q = 0; q + L < n; ++q) {
    const unsigned char x = static_cast<unsigned char>(in[q] - in[q + L] + 26);
    out[q] = x >= 26 ? x - 26 : x;
  }
}

std::string StepDifferences(std::string_view c, int L) {
  std::string d(std::max(static_cast<int>(c.size()) - L, 0), '\0');
  StepDifferencesInto(c, L, d.data());
  return d;
}

std::vector<int> wynajdz(std::string_view c, std::string_view w, int L) {
  return wynajdz(c, w, L, w.size() > static_cast<size_t>(L) ? StepDifferences(c, L) : "");
}

std::vector<int> wynajdz(std::string_view c, std::string_view w, int L,
                         std::string_view differences) {
  std::vector<int> fits;
  // One allocation instead of a doubling series, whose copies cost about
  // what the search does where the word fits nearly everywhere (repetitive
  // text): room for every start, of which the pages never written cost
  // nothing.
  const int last = static_cast<int>(c.size()) - static_cast<int>(w.size());
  if (last >= 0) fits.reserve(last + 1);
  VisitFits(c, w, L, differences, [&](int p) {
    fits.push_back(p);
    return true;
  });
  return fits;
}

void ForEachFit(std::string_view c, std::string_view w, int L, std::string_view differences,
                const std::function<bool(int)>& visit) {
  VisitFits(c, w, L, differences, visit);
}

Key TrialKey(std::string_view c, std::string_view w, int pos, int L) {
  Key key(L, '\0');
  TrialKeyInto(c, w, pos, L, key.data());
  return key;
}

std::vector<int> Occurrences(std::string_view text, std::string_view w) {
  return FindAll(text, w, static_cast<int>(text.size()) - static_cast<int>(w.size()));
}

}  // namespace keysearch
