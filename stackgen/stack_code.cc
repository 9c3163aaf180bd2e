#include "stackgen/stack_code.h"

namespace stackgen {
namespace {

void AppendNum(std::string& out, int64_t v) {
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  *--p = '\n';
  uint64_t m = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (v < 0) *--p = '-';
  out += "NUM ";
  out.append(p, end);
}

}  // namespace

std::string ConstantCode(int32_t y) {
  std::string out = "POP\n";
  AppendNum(out, y);
  return out + "END\n\n";
}

std::string HornerCode(int n, const std::vector<int32_t>& numer, int32_t D) {
  std::string out;
  // A count of n <= 0 writes neither copies nor coefficients; n - 2 must not
  // be formed in int for the most negative count.
  for (int i = 2; i < n; ++i) out += "DUP\n";
  out += "NUM 0\n";
  for (int k = static_cast<int>(numer.size()) - 1; k >= 0; --k) {
    const int32_t v = numer[k];
    if (v > 0 || v == INT32_MIN) {
      // INT32_MIN has no 32-bit magnitude; adding it as it is stays exact.
      AppendNum(out, v);
      out += "ADD\n";
    } else {
      AppendNum(out, -static_cast<int64_t>(v));
      out += "SUB\n";
    }
    if (k > 0) out += "MUL\n";
  }
  AppendNum(out, D);
  out += "DIV\nEND\n\n";
  return out;
}

}  // namespace stackgen
