// Bytes from memory or from a file descriptor, with the line count kept
// for messages. A refill from a descriptor takes what one read(2) returns,
// so a case typed at a terminal or written down a pipe is answered without
// waiting for more input.
#ifndef KEYSEARCH_CLI_BYTE_SOURCE_H_
#define KEYSEARCH_CLI_BYTE_SOURCE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keysearch {

// The separators of formatted scanning.
inline bool IsSpace(int b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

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

  // The byte Get() would return, left in place.
  int Peek() {
    if (pos_ == data_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(data_[pos_]);
  }

  // Skips separators, counting line breaks; with `keep_newline` stops before
  // a newline. Returns the byte after them, left in place, or -1.
  int SkipSpace(bool keep_newline);

  // Consumes the rest of the current token (up to a separator or the end)
  // and appends its first `keep` bytes to *out; returns its length.
  size_t TakeToken(size_t keep, std::string* out);

  // Consumes everything up to the next newline, which stays in place.
  void SkipLine();

  // The line the next byte stands on, counted from 1.
  long long line() const { return line_; }

  // Whether reading stopped on an error rather than at the end, and why.
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

 private:
  bool Refill();

  std::string_view data_;
  size_t pos_ = 0;
  int fd_ = -1;
  long long line_ = 1;
  std::function<void(bool)> on_idle_;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_BYTE_SOURCE_H_
