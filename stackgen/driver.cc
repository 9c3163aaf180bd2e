#include "stackgen/driver.h"

#include "stackgen/interpolation.h"
#include "stackgen/stack_code.h"

namespace stackgen {
namespace {

// A value for a message: in full up to 40 digits, else its ends.
std::string Shown(const BigInt& v) {
  const std::string s = v.ToString();
  if (s.size() <= 40) return s;
  return s.substr(0, 20) + "..." + s.substr(s.size() - 10) + " (" +
         std::to_string(s.size() - (v.IsNegative() ? 1 : 0)) + " digits)";
}

bool Fits32(const BigInt& v) {
  const std::optional<int64_t> w = v.ToInt64();
  return w && *w >= INT32_MIN && *w <= INT32_MAX;
}

}  // namespace

std::string CaseCode(int n, const int* x, const int* P, std::string* error) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      if (x[i] == x[j]) {
        *error = "points " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                 " share the abscissa " + std::to_string(x[i]);
        return {};
      }
    }
  }
  if (n == 1) return ConstantCode(P[0]);
  if (n <= 0) return HornerCode(n, {}, 1);
  // Most cases finish in 64 bits and fit; only the rest need BigInts.
  int64_t small[kMaxPoints], small_d;
  Polynomial poly;
  if (InterpolateSmall(x, P, n, small, &small_d)) {
    bool fits = small_d <= INT32_MAX;
    for (int k = 0; k < n; ++k) fits &= small[k] >= INT32_MIN && small[k] <= INT32_MAX;
    if (fits) {
      return HornerCode(n, std::vector<int32_t>(small, small + n), static_cast<int32_t>(small_d));
    }
    poly.numer.assign(small, small + n);
    poly.D = small_d;
  } else {
    poly = Interpolate(x, P, n);
  }
  std::vector<int32_t> numer(n);
  for (int k = n - 1; k >= 0; --k) {
    if (!Fits32(poly.numer[k])) {
      *error = "the numerator " + Shown(poly.numer[k]) + " of the X^" + std::to_string(k) +
               " coefficient is outside the 32-bit range";
      return {};
    }
    numer[k] = static_cast<int32_t>(*poly.numer[k].ToInt64());
  }
  if (!Fits32(poly.D)) {
    *error = "the common denominator " + Shown(poly.D) + " is outside the 32-bit range";
    return {};
  }
  return HornerCode(n, numer, static_cast<int32_t>(*poly.D.ToInt64()));
}

int RunCases(TokenReader& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic) {
  for (long long number = 1;; ++number) {
    std::string why;
    auto fail = [&](const std::string& what) {
      *diagnostic = in.failed() ? "read error: " + in.failure()
                                : "case " + std::to_string(number) + ": " + what;
      return 1;
    };
    const std::optional<std::string_view> count = in.Next();
    if (!count) return in.failed() ? fail("") : 0;
    const std::optional<int> n = in.LastInt32(&why);
    if (!n) return fail("count '" + Quote(*count) + "' " + why);
    if (*n == 0) return 0;
    if (*n > kMaxPoints) {
      return fail("count " + std::to_string(*n) + " is above the limit of " +
                  std::to_string(kMaxPoints) + " points");
    }
    int x[kMaxPoints], P[kMaxPoints];
    for (int i = 0; i < *n; ++i) {
      for (int* target : {&x[i], &P[i]}) {
        auto label = [&] {
          return std::string(target == &x[i] ? "x" : "y") + " of point " + std::to_string(i + 1);
        };
        const std::optional<std::string_view> token = in.Next();
        if (!token) return fail("input ends before " + label());
        const std::optional<int> v = in.LastInt32(&why);
        if (!v) return fail(label() + " '" + Quote(*token) + "' " + why);
        *target = *v;
      }
    }
    std::string error;
    const std::string code = CaseCode(*n, x, P, &error);
    if (!error.empty()) return fail(error);
    if (!emit(code)) return 1;
  }
}

}  // namespace stackgen
