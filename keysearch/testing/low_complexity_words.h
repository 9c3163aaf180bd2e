// Test-only: the words of low factor complexity that the tests, the bench
// inputs and the slow-input search draw texts from, built one way for all.
#ifndef KEYSEARCH_TESTING_LOW_COMPLEXITY_WORDS_H_
#define KEYSEARCH_TESTING_LOW_COMPLEXITY_WORDS_H_

#include <cstddef>
#include <string>
#include <utility>

namespace keysearch {

// The first n letters of a word of the Fibonacci family over a and b:
// x, y = y + x, x from x = a, y = ab, the longer of the two once it has n.
inline std::string FibonacciWord(size_t n, char a, char b) {
  std::string x(1, a), y = std::string(1, a) + b;
  while (y.size() < n) std::swap(x, y += x);
  return (x.size() >= n ? x : y).substr(0, n);
}

// The first n letters of the Thue-Morse word over a and b: b where the
// position has an odd number of bits set.
inline std::string ThueMorseWord(size_t n, char a, char b) {
  std::string text(n, a);
  for (size_t i = 0; i < n; ++i) {
    if (__builtin_popcount(static_cast<unsigned>(i)) % 2 != 0) text[i] = b;
  }
  return text;
}

}  // namespace keysearch

#endif  // KEYSEARCH_TESTING_LOW_COMPLEXITY_WORDS_H_
