// Arbitration between the decryptions of one case: the first plaintext is
// stored, an identical later one is accepted, and the first different one
// makes the case ambiguous. Keys are compared through their plaintexts, so a
// key and its repetition at twice the length count as one answer.
#ifndef KEYSEARCH_SOLVE_ARBITER_H_
#define KEYSEARCH_SOLVE_ARBITER_H_

#include <optional>
#include <string>
#include <string_view>

#include "keysearch/cipher/placements.h"

namespace keysearch {

class Arbiter {
 public:
  // Arbitrates for ciphertext c, which must outlive the arbiter.
  explicit Arbiter(std::string_view c) : c_(c) {}

  // Offers the decryption under `key`: true while the case stays
  // unambiguous, false once it has become ambiguous (rival() then holds the
  // differing plaintext). Not to be called again after false.
  bool check(const Key& key);

  // Whether a plaintext is stored.
  bool cokolwiek() const { return cokolwiek_; }

  // The stored plaintext.
  const std::string& wynik() const { return wynik_; }

  // The plaintext that differed from the stored one.
  const std::string& rival() const { return rival_; }

  // The key of length L (L <= |c|) that decrypts to the stored plaintext, if
  // a plaintext is stored and one such key exists.
  std::optional<Key> StoredKeyAt(int L) const;

 private:
  std::string_view c_;
  bool cokolwiek_ = false;
  std::string wynik_;
  std::string rival_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVE_ARBITER_H_
