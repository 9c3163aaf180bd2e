#include "stackgen/stack_code.h"

#include <cstring>

namespace stackgen {
namespace {

// Writes text at p and returns the end.
char* Put(char* p, const char* text, size_t size) {
  std::memcpy(p, text, size);
  return p + size;
}

// Writes "NUM v\n" at p and returns the end.
char* PutNum(char* p, int64_t v) {
  p = Put(p, "NUM ", 4);
  if (v < 0) *p++ = '-';
  uint64_t m = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (count > 0) *p++ = digits[--count];
  *p++ = '\n';
  return p;
}

// Room for any block: at most 8 DUP lines of 4 bytes, NUM 0, and for each
// of at most 10 coefficients a NUM line of up to 16 bytes with ADD or SUB
// and MUL, then NUM D, DIV, END and the empty line.
constexpr size_t kRoom = 32 + 6 + 10 * 24 + 16 + 9;

}  // namespace

void AppendConstantCode(std::string* out, int32_t y) {
  char buf[kRoom];
  char* p = Put(buf, "POP\n", 4);
  p = PutNum(p, y);
  p = Put(p, "END\n\n", 5);
  out->append(buf, p - buf);
}

void AppendHornerCode(std::string* out, int n, const int32_t* numer, int32_t D) {
  char buf[kRoom];
  char* p = buf;
  // A count of n <= 0 writes neither copies nor coefficients; n - 2 must not
  // be formed in int for the most negative count.
  for (int i = 2; i < n; ++i) p = Put(p, "DUP\n", 4);
  p = Put(p, "NUM 0\n", 6);
  for (int k = (n > 0 ? n : 0) - 1; k >= 0; --k) {
    const int32_t v = numer[k];
    if (v > 0 || v == INT32_MIN) {
      // INT32_MIN has no 32-bit magnitude; adding it as it is stays exact.
      p = PutNum(p, v);
      p = Put(p, "ADD\n", 4);
    } else {
      p = PutNum(p, -static_cast<int64_t>(v));
      p = Put(p, "SUB\n", 4);
    }
    if (k > 0) p = Put(p, "MUL\n", 4);
  }
  p = PutNum(p, D);
  p = Put(p, "DIV\nEND\n\n", 9);
  out->append(buf, p - buf);
}

std::string HornerCode(int n, const std::vector<int32_t>& numer, int32_t D) {
  std::string out;
  AppendHornerCode(&out, n, numer.data(), D);
  return out;
}

}  // namespace stackgen
