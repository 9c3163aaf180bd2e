// The properties every keysearch run must have, checked on one input; used
// by the fuzz target and by the tests that replay its corpus. Any violation
// aborts with a message on stderr.
#ifndef FUZZ_KEYSEARCH_CHECK_H_
#define FUZZ_KEYSEARCH_CHECK_H_

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Inputs above this size are cut to it: they only slow the fuzzer down.
constexpr size_t kMaxKeysearchInput = 2048;

void CheckKeysearch(const uint8_t* data, size_t size);

}  // namespace fuzzing

#endif  // FUZZ_KEYSEARCH_CHECK_H_
