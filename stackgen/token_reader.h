// Whitespace-separated tokens from memory or a stdio stream, and the
// parsing of 32-bit decimal integers with messages that name the token.
#ifndef STACKGEN_TOKEN_READER_H_
#define STACKGEN_TOKEN_READER_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen {

class TokenReader {
 public:
  explicit TokenReader(std::string_view data) : data_(data) {}
  explicit TokenReader(std::FILE* file) : file_(file), buffer_(1 << 16) {}

  // The next token, or nullopt at the end of input (or on a read error).
  // Only the first kMaxToken bytes of a token are kept; the rest is skipped,
  // and the kept part then ends with kCutMark.
  // The view stays valid until the next call.
  std::optional<std::string_view> Next();

  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

  static constexpr size_t kMaxToken = 4096;
  static constexpr char kCutMark = '\x7f';

 private:
  int Get();
  bool Refill();

  std::string_view data_;
  size_t pos_ = 0;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::string failure_;
  std::string token_;
};

// The value of a decimal token with optional sign if it lies within 32 bits;
// otherwise nullopt with *why set to "is not a decimal integer" or "is
// outside the 32-bit range".
std::optional<int> ParseInt32(std::string_view token, std::string* why);

// The token as quoted in messages: printable bytes kept, others as \xNN,
// long tokens shortened.
std::string Quote(std::string_view token);

}  // namespace stackgen

#endif  // STACKGEN_TOKEN_READER_H_
