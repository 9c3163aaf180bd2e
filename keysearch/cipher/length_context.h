// Prefix fingerprints of forced keys for one case at one key length L.
//
// For word a placed at p, letter j forces entry (p + j) mod L to
// c[p+j] + 1 - w[j] (mod 26, with letters counted from A = 0). The
// fingerprint of the entries forced by letters u..v-1 is therefore a
// ciphertext prefix difference plus a word prefix difference that depends on
// p only through p mod L. Both prefix tables are built here in O(N + L*|w|).
#ifndef KEYSEARCH_CIPHER_LENGTH_CONTEXT_H_
#define KEYSEARCH_CIPHER_LENGTH_CONTEXT_H_

#include <string_view>
#include <vector>

#include "keysearch/cipher/key_hash.h"
#include "keysearch/cipher/placements.h"

namespace keysearch {

class LengthContext {
 public:
  // Prepares key length L (1 <= L <= kMaxKeyLength) for ciphertext c and the
  // two known words, which must outlive the context (it keeps views).
  LengthContext(std::string_view c, std::string_view word0, std::string_view word1, int L);

  int L() const { return L_; }
  std::string_view c() const { return c_; }
  std::string_view word(int a) const { return word_[a]; }

  // Fingerprint of the entries forced by letters [u, v) of word a placed at
  // p; v - u must not exceed L, so that no residue is counted twice.
  ShiftHash Forced(int a, int p, int u, int v) const { return Forced(a, p, p % L_, u, v); }

  // The same with s == p % L given.
  ShiftHash Forced(int a, int p, int s, int u, int v) const {
    return (CipherPrefix(p + v) - CipherPrefix(p + u)) + WordPart(a, s, u, v);
  }

  // The word term of Forced(a, p, u, v) for any p with p % L == s.
  ShiftHash WordPart(int a, int s, int u, int v) const {
    const ShiftHash* row = &word_prefix_[a][static_cast<size_t>(s) * (word_[a].size() + 1)];
    return row[v] - row[u];
  }

  // The ciphertext prefix sum over positions [0, q).
  const ShiftHash& CipherPrefix(int q) const { return *CipherPrefixStride(q); }

  // A pointer P with P[k] == CipherPrefix(q + k * L) for q + k * L <= N: the
  // table is stored by residue class, so sweeps over one class read memory
  // in order.
  const ShiftHash* CipherPrefixStride(int q) const {
    return &cipher_prefix_[static_cast<size_t>(q % L_) * rows_ + q / L_];
  }

  // Fingerprint of the entries that word a placed at p forces on the cyclic
  // residue run [r0, r0 + count), count <= L; the word must cover those
  // residues with its first L letters.
  ShiftHash ForcedOnResidues(int a, int p, int r0, int count) const;

  // The same for the run that starts at the word's letter o < L, with p
  // given as p_row * L + p_mod: no division, for loops that ask it of many
  // placements.
  ShiftHash ForcedFromLetter(int a, int p_mod, int p_row, int o, int count) const {
    if (o + count <= L_) {
      return (CipherAfter(p_mod, p_row, o + count) - CipherAfter(p_mod, p_row, o)) +
             WordPart(a, p_mod, o, o + count);
    }
    const int tail = o + count - L_;
    return (CipherAfter(p_mod, p_row, L_) - CipherAfter(p_mod, p_row, o)) +
           WordPart(a, p_mod, o, L_) +
           (CipherAfter(p_mod, p_row, tail) - CipherAfter(p_mod, p_row, 0)) +
           WordPart(a, p_mod, 0, tail);
  }

 private:
  // CipherPrefix(p + x) for 0 <= x <= L, p = p_row * L + p_mod.
  const ShiftHash& CipherAfter(int p_mod, int p_row, int x) const {
    const int q_mod = p_mod + x;
    return q_mod < L_ ? cipher_prefix_[static_cast<size_t>(q_mod) * rows_ + p_row]
                      : cipher_prefix_[static_cast<size_t>(q_mod - L_) * rows_ + p_row + 1];
  }

  std::string_view c_;
  std::string_view word_[2];
  int L_;
  size_t rows_;                           // entries per residue class in cipher_prefix_
  std::vector<ShiftHash> cipher_prefix_;  // prefix q = sum over t < q of (c_t + 1) * rho(t mod L),
                                          // at [(q % L) * rows_ + q / L]
  std::vector<ShiftHash>
      word_prefix_[2];  // [s * (|w| + 1) + j] = sum over i < j of -w_i * rho((s + i) mod L)
};

}  // namespace keysearch

#endif  // KEYSEARCH_CIPHER_LENGTH_CONTEXT_H_
