// Reading key search cases from a byte stream, with the input contract
// checked: every case is either read whole or rejected with one message
// naming the token and the limit or the offending byte, and the line it
// stands on. After a rejected case the reader says whether it knows where
// the next case starts (and stands there), so that a run can go on past it.
#ifndef KEYSEARCH_CLI_CASE_READER_H_
#define KEYSEARCH_CLI_CASE_READER_H_

#include <string>

#include "keysearch/cli/byte_source.h"
#include "keysearch/cli/case_input.h"
#include "keysearch/config.h"

namespace keysearch {

enum class ReadStatus {
  kCase,     // a case was read whole
  kEnd,      // the terminating bound 0, or the end of input before a bound
  kBadCase,  // a bad case; the reader stands at the next case's start
  kError,    // a bad case with no certain next start, or a read error
};

class CaseReader {
 public:
  // Tokens separated by any whitespace or, with `lines`, one case per line:
  // blank lines skipped, a lone 0 ending the run, a line of too few or too
  // many tokens a bad case.
  CaseReader(ByteSource& in, bool lines) : in_(in), lines_(lines) {}

  // Reads the next case into *out. For kBadCase and kError sets *error
  // (without the line and case number); for kError after a failed read,
  // in().failed() is true.
  ReadStatus Next(CaseInput* out, std::string* error);

  // The number of the case last read (from 1), and the line it starts on;
  // for a bad case, the line of the offending token.
  long long case_number() const { return case_number_; }
  long long line() const { return line_; }

  ByteSource& in() { return in_; }

 private:
  ReadStatus Reject(std::string* error, std::string message, int tokens_left);
  bool ReadBound(long long* K, std::string* error, bool* framing_known);
  bool ReadLetters(const char* name, size_t limit, std::string* out, std::string* error);

  ByteSource& in_;
  const bool lines_;
  long long case_number_ = 0;
  long long line_ = 0;
};

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_CASE_READER_H_
