#include "keysearch/case_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace keysearch {
namespace {

// The separators of formatted scanning.
bool IsSpace(int b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// Skips separators; returns the first byte after them, or -1.
int SkipSpace(ByteSource& in) {
  int b = in.Get();
  while (b >= 0 && IsSpace(b)) b = in.Get();
  return b;
}

std::string DescribeByte(int b) {
  char buf[32];
  if (b > ' ' && b < 0x7f) {
    std::snprintf(buf, sizeof buf, "'%c' (0x%02X)", b, b);
  } else {
    std::snprintf(buf, sizeof buf, "0x%02X", b);
  }
  return buf;
}

// The token as quoted in messages: printable ASCII kept, every other byte
// as \xNN (so neither a NUL nor an escape sequence reaches the terminal),
// and only the first kShownBytes bytes, with "..." when there were more.
constexpr size_t kShownBytes = 24;

std::string Quote(std::string_view raw, bool longer) {
  std::string out;
  for (unsigned char ch : raw) {
    if (ch > ' ' && ch < 0x7f) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    }
  }
  return longer ? out + "..." : out;
}

// Reads the bound K: an optional sign and decimal digits, within 32 bits.
// Leading zeros carry no weight, however many there are.
bool ReadBound(ByteSource& in, int first, long long* K, std::string* error) {
  std::string raw;  // the first bytes of the token, for messages
  bool digits = false, ok = true, negative = false, longer = false;
  long long value = 0;
  int b = first;
  for (size_t i = 0; b >= 0 && !IsSpace(b); ++i, b = in.Get()) {
    if (raw.size() < kShownBytes) {
      raw += static_cast<char>(b);
    } else {
      longer = true;
    }
    if (i == 0 && (b == '+' || b == '-')) {
      negative = b == '-';
    } else if (b >= '0' && b <= '9') {
      digits = true;
      value = std::min(value * 10 + (b - '0'), 1LL << 32);  // saturates; only the range matters
    } else {
      ok = false;
    }
  }
  if (!ok || !digits) {
    *error = "bound '" + Quote(raw, longer) + "' is not a decimal integer";
    return false;
  }
  value = negative ? -value : value;
  if (value < -2147483648LL || value > 2147483647LL) {
    *error = "bound '" + Quote(raw, longer) + "' is outside the 32-bit range";
    return false;
  }
  *K = value;
  return true;
}

// Reads one token of capitals of at most `limit` letters into *out.
bool ReadLetters(ByteSource& in, const char* name, size_t limit, std::string* out,
                 std::string* error) {
  out->clear();
  int b = SkipSpace(in);
  if (b < 0) {
    *error = std::string("input ends before the ") + name;
    return false;
  }
  for (; b >= 0 && !IsSpace(b); b = in.Get()) {
    if (b < 'A' || b > 'Z') {
      *error = std::string(name) + " has byte " + DescribeByte(b) + " at letter " +
               std::to_string(out->size() + 1) + "; only capitals A-Z are allowed";
      return false;
    }
    if (out->size() == limit) {
      *error = std::string(name) + " is longer than " + std::to_string(limit) + " letters";
      return false;
    }
    out->push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace

bool ByteSource::Refill() {
  if (fd_ < 0 || failed_) return false;
  // A file or a full pipe is always ready, so batches never pay for idling.
  pollfd ready{fd_, POLLIN, 0};
  const bool idle = on_idle_ && poll(&ready, 1, 0) == 0;
  if (idle) on_idle_(true);
  ssize_t got;
  do {
    got = read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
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

ReadStatus ReadCase(ByteSource& in, CaseInput* out, std::string* error) {
  const int first = SkipSpace(in);
  if (first < 0) return ReadStatus::kEnd;
  if (!ReadBound(in, first, &out->K, error)) return ReadStatus::kError;
  if (out->K == 0) return ReadStatus::kEnd;
  if (!ReadLetters(in, "first word", kMaxWordLetters, &out->word[0], error) ||
      !ReadLetters(in, "second word", kMaxWordLetters, &out->word[1], error) ||
      !ReadLetters(in, "ciphertext", kMaxCipherLetters, &out->c, error)) {
    return ReadStatus::kError;
  }
  return ReadStatus::kCase;
}

}  // namespace keysearch
