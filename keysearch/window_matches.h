// Meetings of the two known words that hold at every key length.
//
// A window is kWindowLetters consecutive letters of a known word placed at
// some ciphertext position. Two windows meet when they force the same entry
// letter for letter, and whether they do depends on the ciphertext and the
// words only, not on the key length. A pair of placements can agree at a key
// length only if its windows on a shared run meet; on random text almost no
// windows meet, so one search here spares a join per key length.
#ifndef KEYSEARCH_WINDOW_MATCHES_H_
#define KEYSEARCH_WINDOW_MATCHES_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace keysearch {

class WorkPool;

constexpr int kWindowLetters = 12;
// The short windows serve overlaps whose runs are too short for a whole
// window; on random text even they meet rarely (26^6 values).
constexpr int kShortWindowLetters = 6;

struct WindowMeeting {
  int q0;  // ciphertext position of the first word's window
  int q1;  // ciphertext position of the second word's window
};

class WindowMatches {
 public:
  // Finds every meeting of a window of word 0 (any offset) with the first
  // window of word 1, and of the first window of word 0 with a window of
  // word 1 (any offset). Both words must have at least kWindowLetters
  // letters. Past `limit` meetings it stops and is not usable: on repetitive
  // text the per-length join is the better tool.
  // With a pool, the ciphertext is searched in slices on its threads; the
  // meetings come out the same.
  // Windows are `letters` long (at most kWindowLetters), and both words at
  // least that long.
  WindowMatches(std::string_view c, std::string_view word0, std::string_view word1, size_t limit,
                WorkPool* pool = nullptr, int letters = kWindowLetters);

  // The window length.
  int letters() const { return letters_; }

  bool usable() const { return usable_; }

  // The meetings of word 0's window at offset j0 with word 1's first window.
  const std::vector<WindowMeeting>& WithFirstOfWord1(int j0) const { return with_first1_[j0]; }

  // The meetings of word 0's first window with word 1's window at offset j1.
  const std::vector<WindowMeeting>& WithFirstOfWord0(int j1) const { return with_first0_[j1]; }

 private:
  bool usable_ = false;
  int letters_ = kWindowLetters;
  std::vector<std::vector<WindowMeeting>> with_first1_;  // by offset in word 0
  std::vector<std::vector<WindowMeeting>> with_first0_;  // by offset in word 1
};

}  // namespace keysearch

#endif  // KEYSEARCH_WINDOW_MATCHES_H_
