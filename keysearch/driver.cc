#include "keysearch/driver.h"

#include "keysearch/solver.h"

namespace keysearch {

int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic) {
  CaseInput input;
  for (long long number = 1;; ++number) {
    std::string error;
    const ReadStatus status = ReadCase(in, &input, &error);
    if (in.failed()) {
      *diagnostic = "read error: " + in.failure();
      return 1;
    }
    if (status == ReadStatus::kEnd) return 0;
    if (status == ReadStatus::kError) {
      *diagnostic = "case " + std::to_string(number) + ": " + error;
      return 1;
    }
    if (!emit(FormatVerdict(Solve(input)))) return 1;
  }
}

}  // namespace keysearch
