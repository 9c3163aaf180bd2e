#include "keysearch/cli/case_reader.h"

#include <algorithm>
#include <cstdio>

namespace keysearch {
namespace {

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

bool AllCapitals(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
}

// An optional sign and at least one digit.
bool IsNumber(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ReadStatus CaseReader::Reject(std::string* error, std::string message, int tokens_left) {
  *error = std::move(message);
  if (lines_) {
    in_.SkipLine();
    return ReadStatus::kBadCase;
  }
  // A case is four tokens whatever they hold, so the next one starts after
  // the rest of these.
  std::string none;
  in_.TakeToken(0, &none);
  for (int t = 0; t < tokens_left && in_.SkipSpace(false) >= 0; ++t) in_.TakeToken(0, &none);
  return ReadStatus::kBadCase;
}

// Reads the bound K: an optional sign and decimal digits, within 32 bits.
// Leading zeros carry no weight, however many there are.
bool CaseReader::ReadBound(long long* K, std::string* error, bool* framing_known) {
  std::string raw;  // the first bytes of the token, for messages
  bool digits = false, ok = true, negative = false, longer = false;
  long long value = 0;
  for (size_t i = 0;; ++i) {
    const int b = in_.Peek();
    if (b < 0 || IsSpace(b)) break;
    in_.Get();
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
  *framing_known = ok && digits;
  if (!ok || !digits) {
    *error = "bound '" + Quote(raw, longer) + "' is not a decimal integer";
    if (raw.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
      *error += "; it starts with a UTF-8 byte-order mark, which the input must not have";
    } else if (AllCapitals(raw) && case_number_ > 1) {
      *error += "; a space inside the previous case's text may have split it";
    }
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

// Reads one token of capitals of at most `limit` letters into *out; the
// reader stands after it either way.
bool CaseReader::ReadLetters(const char* name, size_t limit, std::string* out, std::string* error) {
  out->clear();
  // One byte past the limit tells a token that is too long.
  const size_t length = in_.TakeToken(limit + 1, out);
  const auto bad =
      std::find_if(out->begin(), out->end(), [](char ch) { return ch < 'A' || ch > 'Z'; });
  if (bad != out->end()) {
    const size_t at = static_cast<size_t>(bad - out->begin());
    if (at < limit) {
      *error = std::string(name) + " has byte " + DescribeByte(static_cast<unsigned char>(*bad)) +
               " at letter " + std::to_string(at + 1) + "; only capitals A-Z are allowed";
      if (std::string_view(name) == "ciphertext" && length == out->size() && IsNumber(*out)) {
        *error +=
            "; a word may be missing, so that the next case's bound was read as the ciphertext";
      }
      return false;
    }
  }
  if (length > limit) {
    *error = std::string(name) + " is longer than " + std::to_string(limit) + " letters";
    return false;
  }
  return true;
}

ReadStatus CaseReader::Next(CaseInput* out, std::string* error) {
  const int first = in_.SkipSpace(false);
  if (in_.failed()) return ReadStatus::kError;
  if (first < 0) return ReadStatus::kEnd;
  ++case_number_;
  line_ = in_.line();
  bool framing_known = false;
  if (!ReadBound(&out->K, error, &framing_known)) {
    // A bound that is no number leaves the tokens' meaning unknown: only a
    // line break marks where the next case starts.
    if (!framing_known && !lines_) return ReadStatus::kError;
    return Reject(error, *error, 3);
  }
  if (out->K == 0) {
    if (!lines_) return ReadStatus::kEnd;
    const int b = in_.SkipSpace(true);
    if (b < 0 || b == '\n') return ReadStatus::kEnd;
    return Reject(error, "bound 0 ends the run only on a line of its own", 0);
  }
  const char* names[3] = {"first word", "second word", "ciphertext"};
  std::string* targets[3] = {&out->word[0], &out->word[1], &out->c};
  const size_t limits[3] = {kMaxWordLetters, kMaxWordLetters, kMaxCipherLetters};
  for (int t = 0; t < 3; ++t) {
    const int b = in_.SkipSpace(lines_);
    if (in_.failed()) return ReadStatus::kError;
    if (b < 0 || b == '\n') {
      *error = std::string(b < 0 ? "input" : "line") + " ends before the " + names[t];
      return ReadStatus::kBadCase;  // the next case, if any, starts on the next line
    }
    const long long token_line = in_.line();
    if (!ReadLetters(names[t], limits[t], targets[t], error)) {
      if (in_.failed()) return ReadStatus::kError;
      line_ = token_line;
      return Reject(error, *error, 2 - t);
    }
  }
  if (in_.failed()) return ReadStatus::kError;
  if (lines_) {
    const int b = in_.SkipSpace(true);
    if (b >= 0 && b != '\n') {
      std::string extra;
      const size_t length = in_.TakeToken(kShownBytes, &extra);
      return Reject(error,
                    "line has a fifth token '" + Quote(extra, length > kShownBytes) +
                        "' after the ciphertext",
                    0);
    }
  }
  return ReadStatus::kCase;
}

}  // namespace keysearch
