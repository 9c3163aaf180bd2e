#include "stackgen/token_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace stackgen {

bool TokenReader::Refill() {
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

int TokenReader::Get() {
  if (pos_ == data_.size() && !Refill()) return -1;
  return static_cast<unsigned char>(data_[pos_++]);
}

std::optional<std::string_view> TokenReader::Next() {
  auto space = [](int b) { return b == ' ' || (b >= '\t' && b <= '\r'); };
  int b = Get();
  while (b >= 0 && space(b)) b = Get();
  if (b < 0) return std::nullopt;
  std::string& token = token_;
  token.clear();
  for (; b >= 0 && !space(b); b = Get()) {
    if (token.size() < kMaxToken) {
      token += static_cast<char>(b);
    } else if (token.size() == kMaxToken) {
      token += kCutMark;
    }
  }
  return std::string_view(token);
}

std::optional<int> ParseInt32(std::string_view token, std::string* why) {
  size_t i = token.size() > 0 && (token[0] == '+' || token[0] == '-') ? 1 : 0;
  const bool negative = i == 1 && token[0] == '-';
  if (i == token.size()) {
    *why = "is not a decimal integer";
    return std::nullopt;
  }
  long long value = 0;
  for (; i < token.size(); ++i) {
    if (token[i] == TokenReader::kCutMark && i == TokenReader::kMaxToken) {
      value = 1LL << 32;  // thousands of digits: out of range even if all zeros follow
      break;
    }
    if (token[i] < '0' || token[i] > '9') {
      *why = "is not a decimal integer";
      return std::nullopt;
    }
    value = std::min(value * 10 + (token[i] - '0'), 1LL << 32);  // saturates past the range
  }
  if (negative) value = -value;
  if (value < -2147483648LL || value > 2147483647LL) {
    *why = "is outside the 32-bit range";
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string Quote(std::string_view token) {
  std::string out;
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
