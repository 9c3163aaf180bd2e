#include "keysearch/solve/arbiter.h"

namespace keysearch {

bool Arbiter::check(const Key& key) {
  std::string s = generate(c_, key);
  if (cokolwiek_) {
    if (s == wynik_) return true;
    rival_ = std::move(s);
    return false;
  }
  cokolwiek_ = true;
  wynik_ = std::move(s);
  return true;
}

std::optional<Key> Arbiter::StoredKeyAt(int L) const {
  if (!cokolwiek_) return std::nullopt;
  // The stored plaintext fixes the entry of every position; a key of length
  // L reproduces it exactly when those entries repeat with period L.
  Key key(L, '\0');
  for (size_t q = 0; q < c_.size(); ++q) {
    const char entry = static_cast<char>(ForcedEntry(c_[q], wynik_[q]));
    if (q < static_cast<size_t>(L)) {
      key[q] = entry;
    } else if (key[q % L] != entry) {
      return std::nullopt;
    }
  }
  return key;
}

}  // namespace keysearch
