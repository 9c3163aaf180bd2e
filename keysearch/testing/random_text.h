// Test-only: random letters for the tests that draw texts and words.
#ifndef KEYSEARCH_TESTING_RANDOM_TEXT_H_
#define KEYSEARCH_TESTING_RANDOM_TEXT_H_

#include <random>
#include <string>

namespace keysearch {

// `len` letters drawn from the first `alphabet` capitals.
inline std::string Text(std::mt19937& rng, int len, int alphabet) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>('A' + rng() % alphabet);
  return s;
}

}  // namespace keysearch

#endif  // KEYSEARCH_TESTING_RANDOM_TEXT_H_
