#include "stackgen/case_reader.h"

namespace stackgen {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ReadStatus CaseReader::Reject(std::string* error, std::string message, long long tokens_left) {
  *error = std::move(message);
  if (lines_) {
    in_.SkipLine();
    return ReadStatus::kBadCase;
  }
  for (long long t = 0; t < tokens_left && in_.Next(); ++t) {
  }
  return ReadStatus::kBadCase;
}

ReadStatus CaseReader::Next(PointCase* out, std::string* error) {
  if (in_.SkipSpace(false) < 0) return in_.failed() ? ReadStatus::kError : ReadStatus::kEnd;
  ++case_number_;
  line_ = in_.line();
  std::string why;
  bool ended = false;
  const std::optional<int> n = in_.NextInt32(&why, &ended);
  if (in_.failed()) return ReadStatus::kError;
  if (!n) {
    *error = "count '" + Quote(in_.last()) + "' " + why;
    if (in_.last().substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      *error += "; it starts with a UTF-8 byte-order mark, which the input must not have";
    }
    // A count that is no number leaves the tokens' meaning unknown: only a
    // line break marks where the next case starts.
    return lines_ ? Reject(error, *error, 0) : ReadStatus::kError;
  }
  out->n = *n;
  if (*n == 0) {
    if (!lines_) return ReadStatus::kEnd;
    const int b = in_.SkipSpace(true);
    if (b < 0 || b == '\n') return ReadStatus::kEnd;
    return Reject(error, "count 0 ends the run only on a line of its own", 0);
  }
  if (*n > kMaxPoints) {
    return Reject(error,
                  "count " + std::to_string(*n) + " is above the limit of " +
                      std::to_string(kMaxPoints) + " points",
                  2LL * *n);
  }
  for (int i = 0; i < *n; ++i) {
    for (int* target : {&out->x[i], &out->P[i]}) {
      // Spelt out only for a message: most tokens are good numbers.
      auto label = [&] {
        return std::string(target == &out->x[i] ? "x" : "y") + " of point " + std::to_string(i + 1);
      };
      if (lines_) {
        const int b = in_.SkipSpace(true);
        if (b == '\n') {
          *error = "line ends before the " + label();
          return ReadStatus::kBadCase;
        }
      }
      const std::optional<int> v = in_.NextInt32(&why, &ended);
      if (in_.failed()) return ReadStatus::kError;
      if (ended) {
        *error = "input ends before the " + label();
        return ReadStatus::kBadCase;
      }
      if (!v) {
        line_ = in_.token_line();
        const long long read = 2LL * i + (target == &out->x[i] ? 1 : 2);
        return Reject(error, label() + " '" + Quote(in_.last()) + "' " + why, 2LL * *n - read);
      }
      *target = *v;
    }
  }
  if (lines_) {
    const int b = in_.SkipSpace(true);
    if (b >= 0 && b != '\n') {
      in_.Next();
      const std::string after = *n < 0 ? "the count" : "point " + std::to_string(*n);
      return Reject(error, "line has an extra token '" + Quote(in_.last()) + "' after " + after, 0);
    }
  }
  return ReadStatus::kCase;
}

}  // namespace stackgen
