#include "stackgen/driver.h"

#include "stackgen/fast_interpolation.h"
#include "stackgen/interpolation.h"
#include "stackgen/modular_interpolation.h"
#include "stackgen/stack_code.h"

namespace stackgen {
namespace {

// A value for a message: in full up to 40 digits, else its ends.
std::string Shown(const BigInt& v) {
  const std::string s = v.ToString();
  if (s.size() <= 40) return s;
  // The sign uses one of the 20 leading characters but is not counted as a digit: a negative
  // number of 46 characters is reported as 45 digits.
  return s.substr(0, 20) + "..." + s.substr(s.size() - 10) + " (" +
         std::to_string(s.size() - (v.IsNegative() ? 1 : 0)) + " digits)";
}

bool Fits32(const BigInt& v) {
  const std::optional<int64_t> w = v.ToInt64();
  return w && *w >= INT32_MIN && *w <= INT32_MAX;
}

}  // namespace

bool AppendCaseCode(int n, const int* x, const int* P, std::string* out, std::string* error) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      if (x[i] == x[j]) {
        *error = "points " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                 " share the abscissa " + std::to_string(x[i]);
        return false;
      }
    }
  }
  if (n == 1) {
    AppendConstantCode(out, P[0]);
    return true;
  }
  if (n <= 0) {
    AppendHornerCode(out, n, nullptr, 1);
    return true;
  }
  // Most cases go through one reduction in 128 bits.
  int32_t fast[kMaxPoints], fast_d;
  // Cases with huge intermediates but a small answer, such as wide
  // abscissas, are found modulo a prime and certified exactly.
  if (InterpolateFast(x, P, n, fast, &fast_d) || InterpolateModular(x, P, n, fast, &fast_d)) {
    AppendHornerCode(out, n, fast, fast_d);
    return true;
  }
  // The rest reduce term by term in checked 64 bits, or need BigInts.
  int64_t small[kMaxPoints], small_d;
  Polynomial poly;
  if (InterpolateSmall(x, P, n, small, &small_d)) {
    bool fits = small_d <= INT32_MAX;
    for (int k = 0; k < n; ++k) fits &= small[k] >= INT32_MIN && small[k] <= INT32_MAX;
    if (fits) {
      int32_t narrow[kMaxPoints];
      for (int k = 0; k < n; ++k) narrow[k] = static_cast<int32_t>(small[k]);
      AppendHornerCode(out, n, narrow, static_cast<int32_t>(small_d));
      return true;
    }
    poly.numer.assign(small, small + n);
    poly.D = small_d;
  } else {
    // Past 64 bits the exact road would spend hundreds of gcds on digits for
    // a message; where a coefficient is proven too large, name it instead.
    const int large = LargeCoefficient(x, P, n);
    if (large >= 0) {
      *error = "the X^" + std::to_string(large) +
               " coefficient, in lowest terms, has a numerator or denominator outside the "
               "32-bit range";
      return false;
    }
    poly = Interpolate(x, P, n);
  }
  std::vector<int32_t> numer(n);
  for (int k = n - 1; k >= 0; --k) {
    if (!Fits32(poly.numer[k])) {
      *error = "the numerator " + Shown(poly.numer[k]) + " of the X^" + std::to_string(k) +
               " coefficient is outside the 32-bit range";
      return false;
    }
    numer[k] = static_cast<int32_t>(*poly.numer[k].ToInt64());
  }
  if (!Fits32(poly.D)) {
    *error = "the common denominator " + Shown(poly.D) + " is outside the 32-bit range";
    return false;
  }
  AppendHornerCode(out, n, numer.data(), static_cast<int32_t>(*poly.D.ToInt64()));
  return true;
}

std::string CaseCode(int n, const int* x, const int* P, std::string* error) {
  std::string out;
  return AppendCaseCode(n, x, P, &out, error) ? out : std::string();
}

int RunCases(TokenReader& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options,
             const std::function<void(std::string_view)>& report) {
  auto to_report = [&](const std::string& line) {
    if (report) {
      report(line);
      return;
    }
    if (!diagnostic->empty()) *diagnostic += '\n';
    *diagnostic += line;
  };
  CaseReader reader(in, options.lines);
  std::string code;  // one block, its storage reused from case to case
  bool any_bad = false;
  for (;;) {
    PointCase points;
    std::string error;
    ReadStatus status = reader.Next(&points, &error);
    if (in.failed()) {
      to_report("read error: " + in.failure());
      return 1;
    }
    if (status == ReadStatus::kEnd) return any_bad ? 1 : 0;
    code.clear();
    if (status == ReadStatus::kCase &&
        !AppendCaseCode(points.n, points.x, points.P, &code, &error)) {
      status = ReadStatus::kBadCase;  // every token was read, so the run may go on
    }
    if (status != ReadStatus::kCase) {
      any_bad = true;
      const std::string number = "case " + std::to_string(reader.case_number()) + ": ";
      if (status == ReadStatus::kError && options.keep_going) {
        error += "; the next case's start is unknown, so the run stops here";
      }
      if (options.keep_going && !emit("error: " + number + error + "\n\n")) return 1;
      to_report("line " + std::to_string(reader.line()) + ": " + number + error);
      if (!options.keep_going || status == ReadStatus::kError) return 1;
      continue;
    }
    if (!emit(code)) return 1;
  }
}

}  // namespace stackgen
