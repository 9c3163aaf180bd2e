#include "keysearch/cli/byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keysearch {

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

int ByteSource::SkipSpace(bool keep_newline) {
  for (int b; (b = Peek()) >= 0; ++pos_) {
    if (!IsSpace(b) || (keep_newline && b == '\n')) return b;
    if (b == '\n') ++line_;
  }
  return -1;
}

size_t ByteSource::TakeToken(size_t keep, std::string* out) {
  size_t length = 0;
  // Whole buffers at a time: a ciphertext is most of the input.
  while (pos_ < data_.size() || Refill()) {
    const char* begin = data_.data() + pos_;
    const char* end = data_.data() + data_.size();
    const char* stop = std::find_if(begin, end, [](char ch) { return IsSpace(ch); });
    const size_t run = static_cast<size_t>(stop - begin);
    if (length < keep) out->append(begin, std::min(run, keep - length));
    length += run;
    pos_ += run;
    if (stop != end) break;
  }
  return length;
}

void ByteSource::SkipLine() {
  for (int b; (b = Peek()) >= 0 && b != '\n';) ++pos_;
}

}  // namespace keysearch
