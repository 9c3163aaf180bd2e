#include "keysearch/solve/key_text.h"

#include <vector>

namespace keysearch {

std::string ShortestKey(std::string_view c, std::string_view plain) {
  const size_t n = c.size();
  std::string shift(n, 'A');
  for (size_t q = 0; q < n; ++q) shift[q] = static_cast<char>('A' + (c[q] - plain[q] + 26) % 26);
  // The shortest period of a string is its length minus its longest proper
  // border, which the prefix function gives in linear time.
  std::vector<size_t> border(n + 1, 0);
  for (size_t i = 1, k = 0; i < n; ++i) {
    while (k > 0 && shift[i] != shift[k]) k = border[k];
    if (shift[i] == shift[k]) ++k;
    border[i + 1] = k;
  }
  return shift.substr(0, n - border[n]);
}

std::string DecryptWithLetters(std::string_view c, std::string_view key) {
  std::string plain(c.size(), 'A');
  for (size_t q = 0; q < c.size(); ++q) {
    plain[q] = static_cast<char>('A' + (c[q] - key[q % key.size()] + 26) % 26);
  }
  return plain;
}

}  // namespace keysearch
