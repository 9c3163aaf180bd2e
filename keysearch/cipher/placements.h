// Keys, decryption and the placements of a known word.
//
// A key of length L is L entries in 0..25; entry r governs the ciphertext
// positions p with p mod L == r, counted from the first ciphertext letter.
// An entry is the letter shift plus one, mod 26, so a ciphertext letter c over
// a plaintext letter w forces the entry (c - w + 53) % 26. Keys are held as
// byte strings of entries, so string comparison is the key order.
#ifndef KEYSEARCH_CIPHER_PLACEMENTS_H_
#define KEYSEARCH_CIPHER_PLACEMENTS_H_

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/cipher/key_hash.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {

using Key = std::string;  // entries 0..25, one byte each

// (d + 53) mod 26 for every difference d = c - w of two capitals.
inline constexpr std::array<uint8_t, 51> kForcedEntries = [] {
  std::array<uint8_t, 51> table{};
  for (int d = -25; d <= 25; ++d) table[d + 25] = static_cast<uint8_t>((d + 53) % 26);
  return table;
}();

// The key entry forced by ciphertext letter `c` over plaintext letter `w`,
// both capitals: (c - w + 53) mod 26, from a table, since the loops that
// compare placements call it once a letter.
inline int ForcedEntry(char c, char w) {
  assert(c - w >= -25 && c - w <= 25);
  return kForcedEntries[c - w + 25];
}

// The reduction of a shifted letter value v in 0..99 to 0..25.
int mod26(int v);

// The decryption of ciphertext `c` under `key` (a key of at least one
// entry), a key period at a time.
std::string generate(std::string_view c, const Key& key);

// The same letter by letter: the reference generate is held to.
std::string GeneratePlain(std::string_view c, const Key& key);

// Start positions, ascending, where word `w` fits ciphertext `c` under some
// key of length L: no two letters of w sharing an entry force different
// values. A word no longer than L fits everywhere it is in range.
std::vector<int> wynajdz(std::string_view c, std::string_view w, int L);

// The same, given StepDifferences(c, L) (only read when w is longer than L).
std::vector<int> wynajdz(std::string_view c, std::string_view w, int L,
                         std::string_view differences);

// The starts of wynajdz(c, w, L, differences) one by one, ascending, until
// `visit` returns false.
void ForEachFit(std::string_view c, std::string_view w, int L, std::string_view differences,
                const std::function<bool(int)>& visit);

// The L-step differences (s[q] - s[q + L]) mod 26 of a text of capitals.
std::string StepDifferences(std::string_view s, int L);

// The same into out[0 .. |s| - L), for callers that keep their own buffer.
void StepDifferencesInto(std::string_view s, int L, char* out);

// The key of length L forced by word `w` placed at `pos`; w must be at least
// L letters long and fit there.
Key TrialKey(std::string_view c, std::string_view w, int pos, int L);

// out[j] = the entry that the text's in[j] and the word's word[j] force,
// for j < count: 16 at a time, the last block overlapping the one before
// it (writing the same bytes again), so that stretches of a few dozen
// letters take no scalar tail.
inline void EntriesInto(const unsigned char* in, const unsigned char* word, int count,
                        unsigned char* out) {
  if (count < 16) {
    for (int j = 0; j < count; ++j)
      out[j] = static_cast<unsigned char>(ForcedEntry(in[j], word[j]));
    return;
  }
  const Lanes all = LaneMask(kLanes);
  auto block = [&](int j) {
    // Entries gives (c - w) mod 26, the entry minus one: one more folds.
    Lanes v = Entries(LoadLanes(reinterpret_cast<const char*>(in) + j),
                      LoadLanes(reinterpret_cast<const char*>(word) + j), all) +
              1;
    v = MinBytes(v, v - 26);  // 26 becomes 0; below it, v - 26 wraps past v
    std::memcpy(out + j, &v, 16);
  };
  int j = 0;
  for (; j + 16 <= count; j += 16) block(j);
  if (j < count) block(count - 16);
}

// The same as TrialKey into to[0 .. L), for loops over many trials that
// keep one buffer. Inline: they call it once a trial.
inline void TrialKeyInto(std::string_view c, std::string_view w, int pos, int L, char* to) {
  // Offsets j from L - pos % L on wrap to residue 0.
  const int head = L - pos % L;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(c.data()) + pos;
  const unsigned char* word = reinterpret_cast<const unsigned char*>(w.data());
  unsigned char* out = reinterpret_cast<unsigned char*>(to);
  EntriesInto(in, word, head, out + (L - head));
  EntriesInto(in + head, word + head, L - head, out);
}

// Start positions, ascending, where `w` occurs in `text`.
std::vector<int> Occurrences(std::string_view text, std::string_view w);

}  // namespace keysearch

#endif  // KEYSEARCH_CIPHER_PLACEMENTS_H_
