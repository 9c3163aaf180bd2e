// Whitespace-separated tokens from memory or a file descriptor, with the
// line count kept for messages, and the parsing of 32-bit decimal integers
// with messages that name the token.
// A refill from a descriptor takes what one read(2) returns, and an idle
// hook runs before a read that would block, so that cases written one at a
// time down a pipe are answered one at a time.
#ifndef STACKGEN_TOKEN_READER_H_
#define STACKGEN_TOKEN_READER_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen {

class TokenReader {
 public:
  explicit TokenReader(std::string_view data) : data_(data) {}
  explicit TokenReader(int fd) : fd_(fd), buffer_(1 << 16) {}

  // Sets what runs with true before a read that would block, and with false
  // once that read has returned (the driver flushes its output there).
  void SetIdleHook(std::function<void(bool)> hook) { on_idle_ = std::move(hook); }

  // Skips separators, counting line breaks; with `keep_newline` stops
  // before a newline. Returns the byte after them, left in place, or -1.
  int SkipSpace(bool keep_newline);

  // Consumes everything up to the next newline, which stays in place.
  void SkipLine();

  // The line the next byte stands on, counted from 1.
  long long line() const { return line_; }
  // The line of the last token NextInt32() or Next() read.
  long long token_line() const { return token_line_; }

  // The next token, or nullopt at the end of input (or on a read error).
  // Only the first kMaxToken bytes of a token are kept (enough to quote it);
  // the rest is skipped, though NextInt32() and LastInt32() judge it whole.
  // The view stays valid until the next call.
  std::optional<std::string_view> Next();

  // Reads the next token as a 32-bit decimal integer, as Next() then
  // LastInt32() would: nullopt at the end of input (with *ended set) or for
  // a token that is not one (with *why set; the token is then the last one).
  // The common token, a short number inside the buffer, is parsed in place.
  std::optional<int> NextInt32(std::string* why, bool* ended);

  // The last token that NextInt32() could not read as a number, or that
  // Next() returned.
  std::string_view last() const { return token_; }

  // The value of the last token read by Next() if it is a decimal integer
  // (optional sign, digits) within 32 bits, judged on the whole token:
  // leading zeros carry no weight however many there are, even past the kept
  // bytes. Otherwise nullopt with *why set to "is not a decimal integer" or
  // "is outside the 32-bit range".
  std::optional<int> LastInt32(std::string* why) const;

  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

  static constexpr size_t kMaxToken = 4096;

 private:
  int Get() {
    if (pos_ == data_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(data_[pos_++]);
  }
  int Peek() {
    if (pos_ == data_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(data_[pos_]);
  }
  bool Refill();

  std::string_view data_;
  size_t pos_ = 0;
  int fd_ = -1;
  long long line_ = 1, token_line_ = 1;
  std::function<void(bool)> on_idle_;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::string failure_;
  std::string token_;
  // The last token judged as a number over all of its bytes: leading
  // zeros add nothing to a saturating value, however many there are.
  bool negative_ = false;
  bool bad_ = false;  // a byte other than a leading sign or a digit
  bool any_digit_ = false;
  long long value_ = 0;  // saturates just past the 32-bit range
};

// The token as quoted in messages: printable bytes kept, others as \xNN,
// long tokens shortened.
std::string Quote(std::string_view token);

}  // namespace stackgen

#endif  // STACKGEN_TOKEN_READER_H_
