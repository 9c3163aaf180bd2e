// The key search case loop, independent of any process or stream: bytes in,
// result lines and an exit status out.
#ifndef KEYSEARCH_DRIVER_H_
#define KEYSEARCH_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "keysearch/case_reader.h"

namespace keysearch {

// Answers cases from `in` until the terminating 0 or the end of input,
// passing each case's lines to `emit`. Returns 0 then. On a bad case or a read
// error returns 1 with *diagnostic set (without the tool's name) and nothing
// emitted for that case; when `emit` returns false, returns 1 at once.
int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic);

}  // namespace keysearch

#endif  // KEYSEARCH_DRIVER_H_
