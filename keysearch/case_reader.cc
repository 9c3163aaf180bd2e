#include "keysearch/case_reader.h"

#include <algorithm>
#include <cerrno>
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

// Reads the bound K: an optional sign and decimal digits, within 32 bits.
bool ReadBound(ByteSource& in, int first, long long* K, std::string* error) {
  std::string shown;  // the token as quoted in messages, shortened
  bool digits = false, ok = true, negative = false;
  long long value = 0;
  int b = first;
  for (size_t i = 0; b >= 0 && !IsSpace(b); ++i, b = in.Get()) {
    if (shown.size() < 24) shown += static_cast<char>(b);
    if (i == 0 && (b == '+' || b == '-')) {
      negative = b == '-';
    } else if (b >= '0' && b <= '9') {
      digits = true;
      value = std::min(value * 10 + (b - '0'), 1LL << 32);  // saturates; only the range matters
    } else {
      ok = false;
    }
  }
  if (shown.size() == 24) shown += "...";
  if (!ok || !digits) {
    *error = "bound '" + shown + "' is not a decimal integer";
    return false;
  }
  value = negative ? -value : value;
  if (value < -2147483648LL || value > 2147483647LL) {
    *error = "bound '" + shown + "' is outside the 32-bit range";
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
  if (file_ == nullptr || failed_) return false;
  const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got == 0) {
    if (std::ferror(file_) != 0) {
      failed_ = true;
      failure_ = std::strerror(errno);
    }
    return false;
  }
  data_ = std::string_view(buffer_.data(), got);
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
