// Reading key search cases from a byte stream, with the input contract
// checked: every case is either read whole or rejected with one message
// naming the token and the limit or the offending byte.
#ifndef KEYSEARCH_CASE_READER_H_
#define KEYSEARCH_CASE_READER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/solver.h"

namespace keysearch {

constexpr int kMaxWordLetters = 109;
constexpr int kMaxCipherLetters = 100009;

// Bytes from memory or from a file descriptor, one at a time. A refill from
// a descriptor takes what one read(2) returns, so a case typed at a terminal
// or written down a pipe is answered without waiting for more input.
class ByteSource {
 public:
  // Bytes from `data`, which must outlive the source.
  explicit ByteSource(std::string_view data) : data_(data) {}
  explicit ByteSource(int fd) : fd_(fd), buffer_(1 << 16) {}

  // Sets what runs with true before a read that would block, and with false
  // once that read has returned: the driver flushes its output there, so
  // that a program waiting for an answer gets it.
  void SetIdleHook(std::function<void(bool)> hook) { on_idle_ = std::move(hook); }

  // The next byte (0..255), or -1 at the end of input or on a read error.
  int Get() {
    if (pos_ == data_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(data_[pos_++]);
  }

  // Whether reading stopped on an error rather than at the end, and why.
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

 private:
  bool Refill();

  std::string_view data_;
  size_t pos_ = 0;
  int fd_ = -1;
  std::function<void(bool)> on_idle_;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::string failure_;
};

enum class ReadStatus { kCase, kEnd, kError };

// Reads the next case into *out. kEnd at the terminating bound 0 or at the
// end of input before a bound; kError with *error set on a contract violation.
ReadStatus ReadCase(ByteSource& in, CaseInput* out, std::string* error);

}  // namespace keysearch

#endif  // KEYSEARCH_CASE_READER_H_
