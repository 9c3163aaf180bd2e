// Test-only: runs the case loop on bytes in memory and collects what it
// gives, for the tests of the reader and the driver.
#ifndef KEYSEARCH_TESTING_RUN_CASES_H_
#define KEYSEARCH_TESTING_RUN_CASES_H_

#include <string>
#include <string_view>

#include "keysearch/cli/driver.h"

namespace keysearch {

struct Outcome {
  int status;
  std::string out, diagnostic;
};

// RunCases over `input` with `options`, everything emitted kept.
inline Outcome RunOn(std::string_view input, const RunOptions& options = {}) {
  ByteSource in(input);
  Outcome r;
  r.status = RunCases(
      in,
      [&r](std::string_view s) {
        r.out += s;
        return true;
      },
      &r.diagnostic, options);
  return r;
}

}  // namespace keysearch

#endif  // KEYSEARCH_TESTING_RUN_CASES_H_
