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
  for (int i = 0; i < n - 2; ++i) out += "DUP\n";
  out += "NUM 0\n";
  for (int k = n - 1; k >= 0; --k) {
    const int32_t v = numer[k];
    if (v > 0) {
      AppendNum(out, v);
      out += "ADD\n";
    } else if (v == INT32_MIN) {
      // Its magnitude has no 32-bit form; adding it as it is stays exact.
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
