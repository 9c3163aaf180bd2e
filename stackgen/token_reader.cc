/*
 * Cuts a byte stream into whitespace-separated tokens and reads them as 32-bit decimal integers.
 * The bytes sit in one window, data_ with the cursor pos_, which Refill replaces whole once it is
 * used up, so a token may span several windows. NextInt32 parses a number in place when its end
 * lies inside the window; otherwise Next walks the token byte by byte and leaves the findings that
 * LastInt32 judges.
 */
#include "stackgen/token_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace stackgen {

bool TokenReader::Refill() {
  if (fd_ < 0 || failed_) return false;
  // A file or a full pipe is always ready, so batches never pay for idling.
  pollfd ready{fd_, POLLIN, 0};
  const bool idle = on_idle_ && poll(&ready, 1, 0) == 0;
  if (idle) on_idle_(true);
  ssize_t got;
  do {
    got = read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  // The hook below may make calls that change errno, so the read's own value is kept first.
  const int read_errno = errno;
  if (idle) on_idle_(false);
  if (got <= 0) {
    if (got < 0) {
      failed_ = true;
      failure_ = std::strerror(read_errno);
    }
    fd_ = -1;  // the end of input stays the end
    return false;
  }
  data_ = std::string_view(buffer_.data(), static_cast<size_t>(got));
  pos_ = 0;
  return true;
}

namespace {

bool IsSpace(int b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

int TokenReader::SkipSpace(bool keep_newline) {
  while (pos_ < data_.size() || Refill()) {
    // Within the buffer: a separator or two between most tokens.
    for (const size_t end = data_.size(); pos_ < end; ++pos_) {
      const unsigned char b = static_cast<unsigned char>(data_[pos_]);
      if (!IsSpace(b) || (keep_newline && b == '\n')) return b;
      if (b == '\n') ++line_;
    }
  }
  return -1;
}

// Leaving the newline in place lets the next SkipSpace count it, which keeps line() right.
void TokenReader::SkipLine() {
  for (int b; (b = Peek()) >= 0 && b != '\n';) ++pos_;
}

std::optional<int> TokenReader::NextInt32(std::string* why, bool* ended) {
  *ended = false;
  SkipSpace(false);
  token_line_ = line_;
  const size_t i = pos_;
  const size_t end = data_.size();
  // Up to ten digits with an optional sign, ended by a separator inside the
  // buffer: anything else takes the general road.
  size_t j = i;
  const bool negative = j < end && data_[j] == '-';
  if (j < end && (data_[j] == '-' || data_[j] == '+')) ++j;
  const size_t digits_begin = j;
  int64_t value = 0;
  // At most 9999999999 is gathered, far inside 64 bits; an eleventh digit leaves the loop standing
  // on a digit, not a separator, and so goes to Next.
  while (j < end && j - digits_begin < 10 && data_[j] >= '0' && data_[j] <= '9') {
    value = value * 10 + (data_[j++] - '0');
  }
  if (j > digits_begin && j < end && IsSpace(static_cast<unsigned char>(data_[j]))) {
    value = negative ? -value : value;
    if (value >= INT32_MIN && value <= INT32_MAX) {
      // A good number is never quoted, so last() need not hold it.
      pos_ = j;
      return static_cast<int>(value);
    }
  }
  // pos_ still stands at the token's start, so Next reads it again from its first byte.
  if (!Next()) {
    *ended = true;
    return std::nullopt;
  }
  return LastInt32(why);
}

std::optional<std::string_view> TokenReader::Next() {
  if (SkipSpace(false) < 0) return std::nullopt;
  token_line_ = line_;
  std::string& token = token_;
  token.clear();
  negative_ = bad_ = any_digit_ = false;
  value_ = 0;
  for (size_t i = 0;; ++i) {
    const int b = Peek();
    if (b < 0 || IsSpace(b)) break;
    ++pos_;
    if (token.size() < kMaxToken) token += static_cast<char>(b);
    if (b >= '0' && b <= '9') {
      any_digit_ = true;
      // Once at 2^32 the value stays there, since ten times it is clamped back; further digits
      // neither overflow nor return it to the range.
      value_ = std::min(value_ * 10 + (b - '0'), 1LL << 32);
    } else if (i == 0 && (b == '+' || b == '-')) {
      negative_ = b == '-';
    } else {
      bad_ = true;
    }
  }
  return std::string_view(token);
}

std::optional<int> TokenReader::LastInt32(std::string* why) const {
  if (bad_ || !any_digit_) {
    *why = "is not a decimal integer";
    return std::nullopt;
  }
  const long long value = negative_ ? -value_ : value_;
  if (value < -2147483648LL || value > 2147483647LL) {
    *why = "is outside the 32-bit range";
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string Quote(std::string_view token) {
  std::string out;
  // As an unsigned char, byte 0xE9 prints as \xE9; a negative char would be sign-extended to more
  // digits.
  for (unsigned char ch : token.substr(0, 24)) {
    if (ch > ' ' && ch < 0x7f) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    }
  }
  return token.size() > 24 ? out + "..." : out;
}

}  // namespace stackgen
