// One key search case as read: the bound and the three tokens.
#ifndef KEYSEARCH_CLI_CASE_INPUT_H_
#define KEYSEARCH_CLI_CASE_INPUT_H_

#include <string>

namespace keysearch {

struct CaseInput {
  long long K = 0;      // the largest key length to try
  std::string word[2];  // the known words, 1..109 capitals each
  std::string c;        // the ciphertext, 1..100009 capitals
};

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_CASE_INPUT_H_
