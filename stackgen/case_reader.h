// Reading point sets from a token stream, with the input contract checked:
// every case is either read whole or rejected with one message naming the
// token and what is wrong with it. After a rejected case the reader says
// whether it knows where the next case starts (and stands there), so that a
// run can go on past it.
#ifndef STACKGEN_CASE_READER_H_
#define STACKGEN_CASE_READER_H_

#include <string>

#include "stackgen/interpolation.h"
#include "stackgen/token_reader.h"

namespace stackgen {

struct PointCase {
  int n = 0;  // the point count; no points are read when it is negative
  int x[kMaxPoints], P[kMaxPoints];
};

enum class ReadStatus {
  kCase,     // a case was read whole
  kEnd,      // a count of 0, or the end of input before a count
  kBadCase,  // a bad case; the reader stands at the next case's start
  kError,    // a bad case with no certain next start, or a read error
};

class CaseReader {
 public:
  // Tokens separated by any whitespace or, with `lines`, one case per line:
  // blank lines skipped, a lone 0 ending the run, a line of too few or too
  // many tokens a bad case.
  CaseReader(TokenReader& in, bool lines) : in_(in), lines_(lines) {}

  // Reads the next case into *out; for kBadCase and kError sets *error
  // (without the line and case number). After a failed read, kError with
  // in().failed() true.
  ReadStatus Next(PointCase* out, std::string* error);

  // The number of the case last read (from 1), and the line it starts on;
  // for a bad case, the line of the offending token.
  long long case_number() const { return case_number_; }
  long long line() const { return line_; }

 private:
  // Sets *error and moves to the next case's start: the next line, or past
  // `tokens_left` more tokens.
  ReadStatus Reject(std::string* error, std::string message, long long tokens_left);

  TokenReader& in_;
  const bool lines_;
  long long case_number_ = 0;
  long long line_ = 0;
};

}  // namespace stackgen

#endif  // STACKGEN_CASE_READER_H_
