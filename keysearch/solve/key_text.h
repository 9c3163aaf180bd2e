// The key behind a plaintext, written the way people write periodic shift
// keys: letter A is a shift of 0, B a shift of 1, and so on, with ciphertext
// letter = plaintext letter + shift. (Keys inside the search hold the shift
// plus one; this text is for the reader of the output only.)
#ifndef KEYSEARCH_SOLVE_KEY_TEXT_H_
#define KEYSEARCH_SOLVE_KEY_TEXT_H_

#include <string>
#include <string_view>

namespace keysearch {

// The shortest key that decrypts `c` to `plain` (same length, capitals): the
// primitive period of the shift sequence between them, as letters.
std::string ShortestKey(std::string_view c, std::string_view plain);

// Decrypts `c` under a key written as letters (A = no shift).
std::string DecryptWithLetters(std::string_view c, std::string_view key);

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVE_KEY_TEXT_H_
