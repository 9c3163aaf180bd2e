/*
 * Fills the two prefix tables for one key length, so that a run of forced entries costs one
 * subtraction in each. Ciphertext sums come from one pass over the text; word sums are repeated
 * for each starting residue s. A residue run that wraps round the key is joined from two pieces.
 */
#include "keysearch/cipher/length_context.h"

#include <cassert>

namespace keysearch {

LengthContext::LengthContext(std::string_view c, std::string_view word0, std::string_view word1,
                             int L)
    : c_(c), word_{word0, word1}, L_(L) {
  assert(L >= 1 && L <= kMaxKeyLength);
  const int n = static_cast<int>(c.size());
  // The n + 1 prefixes rounded up to whole rows: n = 6 and L = 3 give 7 prefixes in 3 rows.
  rows_ = static_cast<size_t>(n + 1 + L - 1) / L;
  cipher_prefix_.resize(rows_ * L);
  ShiftHash sum;
  cipher_prefix_[0] = sum;
  for (int q = 0, r = 0; q < n; ++q) {
    sum = sum + Term(r, CipherValue(c[q]));
    if (++r == L) r = 0;
    // Prefix q + 1 lives in class r at row (q + 1) / L.
    cipher_prefix_[static_cast<size_t>(r) * rows_ + (q + 1) / L] = sum;
  }
  for (int a = 0; a < 2; ++a) {
    const std::string_view w = word_[a];
    const int stride = static_cast<int>(w.size()) + 1;
    std::vector<ShiftHash>& prefix = word_prefix_[a];
    prefix.assign(static_cast<size_t>(L) * stride, ShiftHash());
    for (int s = 0; s < L; ++s) {
      ShiftHash* row = &prefix[static_cast<size_t>(s) * stride];
      for (int j = 0, r = s; j < static_cast<int>(w.size()); ++j) {
        // The outer % takes A to 0; 26 would index past the residue's terms.
        row[j + 1] = row[j] + Term(r, (26 - (w[j] - 'A')) % 26);
        if (++r == L) r = 0;
      }
    }
  }
}

ShiftHash LengthContext::ForcedOnResidues(int a, int p, int r0, int count) const {
  // Residue r is forced by letter (r - p) mod L of the word's first L letters.
  const int o = ((r0 - p) % L_ + L_) % L_;
  // With L = 5, p = 3, r0 = 1 and count = 4, o is 3: letters 3..4 force residues 1 and 2, letters
  // 0..1 residues 3 and 4.
  if (o + count <= L_) return Forced(a, p, o, o + count);
  return Forced(a, p, o, L_) + Forced(a, p, 0, o + count - L_);
}

}  // namespace keysearch
