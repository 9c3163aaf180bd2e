// Prefix fingerprints of forced keys for one case at one key length L.
//
// For word a placed at p, letter j forces entry (p + j) mod L to
// c[p+j] + 1 - w[j] (mod 26, with letters counted from A = 0). The
// fingerprint of the entries forced by letters u..v-1 is therefore a
// ciphertext prefix difference plus a word prefix difference that depends on
// p only through p mod L. Both prefix tables are built here in O(N + L*|w|).
#ifndef KEYSEARCH_LENGTH_CONTEXT_H_
#define KEYSEARCH_LENGTH_CONTEXT_H_

#include <string_view>
#include <vector>

#include "keysearch/key_hash.h"
#include "keysearch/placements.h"

namespace keysearch {

class LengthContext {
 public:
  // Prepares key length L (1 <= L <= kMaxKeyLength) for ciphertext c and the
  // two known words.
  LengthContext(std::string_view c, std::string_view word0, std::string_view word1, int L);

  int L() const { return L_; }
  std::string_view c() const { return c_; }
  std::string_view word(int a) const { return word_[a]; }

  // Fingerprint of the entries forced by letters [u, v) of word a placed at
  // p; v - u must not exceed L, so that no residue is counted twice.
  ShiftHash Forced(int a, int p, int u, int v) const {
    const int s = p % L_;
    const std::vector<ShiftHash>& w = word_prefix_[a];
    const int stride = static_cast<int>(word_[a].size()) + 1;
    return (cipher_prefix_[p + v] - cipher_prefix_[p + u]) +
           (w[s * stride + v] - w[s * stride + u]);
  }

  // Fingerprint of the entries that word a placed at p forces on the cyclic
  // residue run [r0, r0 + count), count <= L; the word must cover those
  // residues with its first L letters.
  ShiftHash ForcedOnResidues(int a, int p, int r0, int count) const;

  // Whether word a at p and word b at q force equal entries for letters
  // [ja, ja + n) of a and [jb, jb + n) of b, which share their residues.
  bool SameEntries(int a, int p, int ja, int b, int q, int jb, int n) const {
    for (int t = 0; t < n; ++t) {
      if (ForcedEntry(c_[p + ja + t], word_[a][ja + t]) !=
          ForcedEntry(c_[q + jb + t], word_[b][jb + t])) {
        return false;
      }
    }
    return true;
  }

 private:
  std::string_view c_;
  std::string_view word_[2];
  int L_;
  std::vector<ShiftHash> cipher_prefix_;   // [q] = sum over t < q of (c_t + 1) * rho(t mod L)
  std::vector<ShiftHash> word_prefix_[2];  // [s * (|w| + 1) + j] = sum over i < j of -w_i * rho((s + i) mod L)
};

}  // namespace keysearch

#endif  // KEYSEARCH_LENGTH_CONTEXT_H_
