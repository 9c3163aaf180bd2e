#include "keysearch/long_word/long_word_direct.h"

#include <algorithm>

namespace keysearch {
namespace long_word_internal {

std::vector<Key> DirectRoad::Serve(const std::vector<int>& other_fits, int limit) {
  // Shift-and reads every letter, so it serves where the other word fits
  // at most places (a word shorter than the key fits everywhere).
  shift_and_ = s_.word[s_.ow].size() <= 64 && 2 * other_fits.size() >= s_.c.size();
  if (shift_and_) PrepareShiftAnd();
  MarkPhase(s_.trace, shift_and_ ? Phase::kLongShiftAnd : Phase::kLongDirect);
  return s_.KeepConsistent(
      limit, [&](size_t i, Key* key) { return ConsistentWithAny(i, other_fits, key); });
}

bool DirectRoad::OccursUnderTrial(size_t i) const {
  const int p = s_.trials[i], n = static_cast<int>(s_.c.size());
  if (n <= 64) return OccursUnderTrialBits(p);
  // The letter shifts of the trial by word offset, as 26 minus the shift so
  // that a letter's index in other_letters_ (twice over) needs no fold.
  // Position x has offset (x - p) mod L: the text goes by in stretches of
  // whole offset cycles.
  uint8_t unshift[kMaxKeyLength];
  for (int j = 0; j < s_.L; ++j) {
    const int d = s_.c[p + j] - s_.word[s_.lw][j];
    unshift[j] = static_cast<uint8_t>(d <= 0 ? -d : 26 - d);
  }
  const uint64_t whole = uint64_t{1} << (s_.word[s_.ow].size() - 1);
  uint64_t state = 0;  // bit j: the decryption ends with the word's first j + 1 letters
  for (int x = 0, j = (s_.L - p % s_.L) % s_.L; x < n; j = 0) {
    const int end = std::min(n, x + (s_.L - j));
    uint64_t seen = 0;
    for (; x < end; ++x, ++j) {
      state = ((state << 1) | 1) & other_letters_[s_.c[x] - 'A' + unshift[j]];
      seen |= state;
    }
    if (seen & whole) return true;
  }
  return false;
}

bool DirectRoad::OccursUnderTrialBits(int p) const {
  const std::string_view w = s_.word[s_.ow];
  const int n = static_cast<int>(s_.c.size()), m = static_cast<int>(w.size());
  // The trial's entry at offset j (residue (p + j) mod L) shifts by
  // d = c[p + j] - word[j]: a position there decrypts to v where the text
  // has v + d, mod 26. The starts are the positions that decrypt to the
  // word's first letter, about one in 26; each is read on from there.
  const char *t = s_.c.data() + p, *lw = s_.word[s_.lw].data();
  const int v = w[0] - 'A';
  uint64_t starts = 0;
  for (int j = 0, r = p % s_.L; j < s_.L; ++j, r = r + 1 == s_.L ? 0 : r + 1) {
    int letter = v + (t[j] - lw[j]);  // -25..50
    letter += letter < 0 ? 26 : letter >= 26 ? -26 : 0;
    starts |= text_at_[letter] & residue_at_[r];
  }
  starts &= (uint64_t{2} << (n - m)) - 1;  // q <= n - m < 64; all bits where n - m is 63
  for (; starts != 0; starts &= starts - 1) {
    const int q = __builtin_ctzll(starts);
    int i = 1;
    for (int j = (q + 1 - p % s_.L + s_.L) % s_.L; i < m; ++i, j = j + 1 == s_.L ? 0 : j + 1) {
      if (EntriesDiffer(s_.c[q + i], w[i], t[j], lw[j])) break;
    }
    if (i == m) return true;
  }
  return false;
}

bool DirectRoad::ConsistentWithAny(size_t i, const std::vector<int>& other_fits, Key* key) const {
  // The other word fits at q and forces the trial's entries exactly where
  // it occurs at q in the trial's decryption.
  if (shift_and_) {
    if (!OccursUnderTrial(i)) return false;
    *key = s_.TrialKeyOf(i);
    return true;
  }
  *key = s_.TrialKeyOf(i);
  for (int q : other_fits) {
    if (s_.SameOnRun(*key, q)) return true;
  }
  return false;
}

void DirectRoad::PrepareShiftAnd() {
  if (s_.c.size() <= 64) {
    std::fill(text_at_, text_at_ + 26, 0);
    std::fill(residue_at_, residue_at_ + s_.L, 0);
    for (int x = 0, r = 0; x < static_cast<int>(s_.c.size()); ++x, r = r + 1 == s_.L ? 0 : r + 1) {
      text_at_[s_.c[x] - 'A'] |= uint64_t{1} << x;
      residue_at_[r] |= uint64_t{1} << x;
    }
    return;
  }
  for (size_t j = 0; j < s_.word[s_.ow].size(); ++j) {
    other_letters_[s_.word[s_.ow][j] - 'A'] |= uint64_t{1} << j;
    other_letters_[s_.word[s_.ow][j] - 'A' + 26] |= uint64_t{1} << j;
  }
}

}  // namespace long_word_internal
}  // namespace keysearch
