// libFuzzer entry point for keysearch's whole case loop.
#include <cstddef>
#include <cstdint>

#include "fuzz/keysearch_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::CheckKeysearch(data, size);
  return 0;
}
