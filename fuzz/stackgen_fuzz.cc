// libFuzzer entry point for stackgen's whole case loop.
#include <cstddef>
#include <cstdint>

#include "fuzz/stackgen_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::CheckStackgen(data, size);
  return 0;
}
