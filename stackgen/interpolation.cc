#include "stackgen/interpolation.h"

#include "stackgen/checked.h"
#include "stackgen/fraction.h"

namespace stackgen {
namespace {

// Lagrange's formula on Int: each basis polynomial's numerator is built in
// `row` by multiplying out (X - x[j]) from the top down, and each scaled
// coefficient is added into a[k] as one reduced term.
template <typename Int>
Int Lagrange(const int* x, const int* P, int n, Fraction<Int>* a) {
  for (int k = 0; k < n; ++k) a[k] = Fraction<Int>();
  for (int i = 0; i < n; ++i) {
    Int row[kMaxPoints];
    row[0] = 1;
    for (int k = 1; k < n; ++k) row[k] = 0;
    Int denominator = 1;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const Int xj = x[j];
      for (int k = n - 1; k >= 1; --k) row[k] = row[k - 1] - xj * row[k];
      row[0] = -xj * row[0];
      denominator = denominator * (Int(x[i]) - xj);
    }
    for (int k = 0; k < n; ++k) AddTerm(a[k], Int(P[i]) * row[k], denominator);
  }
  return CommonDenominator(a, n);
}

// Runs the procedure on a checked width; false when it overflowed.
template <typename T, typename Out>
bool TryChecked(const int* x, const int* P, int n, Out* numer, Out* D) {
  Fraction<Checked<T>> a[kMaxPoints];
  const Checked<T> d = Lagrange(x, P, n, a);
  if (d.poisoned()) return false;
  for (int k = 0; k < n; ++k) {
    if (a[k].numer.poisoned() || a[k].denom.poisoned()) return false;
  }
  for (int k = 0; k < n; ++k) numer[k] = Out(a[k].numer.value());
  *D = Out(d.value());
  return true;
}

}  // namespace

bool InterpolateSmall(const int* x, const int* P, int n, int64_t* numer, int64_t* D) {
  // 32-bit division is the cheaper; most small cases never leave 32 bits.
  return TryChecked<int32_t>(x, P, n, numer, D) || TryChecked<int64_t>(x, P, n, numer, D);
}

Polynomial Interpolate(const int* x, const int* P, int n) {
  Polynomial result;
  __int128 numer[kMaxPoints], D;
  if (TryChecked<__int128>(x, P, n, numer, &D)) {
    for (int k = 0; k < n; ++k) result.numer.push_back(BigInt::FromInt128(numer[k]));
    result.D = BigInt::FromInt128(D);
    return result;
  }
  // Past 128 bits the reduction after every term costs hundreds of gcds of
  // numbers of up to 1300 bits. The reduced result is unique, so take the
  // shorter road to it: every basis term over one common denominator, then
  // a single reduction.
  BigInt row[kMaxPoints][kMaxPoints], denominator[kMaxPoints];
  BigInt common = 1;
  for (int i = 0; i < n; ++i) {
    BigInt* r = row[i];
    r[0] = 1;
    for (int k = 1; k < n; ++k) r[k] = 0;
    denominator[i] = 1;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const BigInt xj = x[j];
      for (int k = n - 1; k >= 1; --k) r[k] = r[k - 1] - xj * r[k];
      r[0] = -xj * r[0];
      denominator[i] = denominator[i] * (BigInt(x[i]) - xj);
    }
    common = nww(common, Abs(denominator[i]));
  }
  std::vector<BigInt> sum(n, BigInt(0));
  for (int i = 0; i < n; ++i) {
    const BigInt scale = BigInt(P[i]) * (common / denominator[i]);
    for (int k = 0; k < n; ++k) sum[k] = sum[k] + scale * row[i][k];
  }
  BigInt g = common;
  for (int k = 0; k < n; ++k) g = nwd(g, Abs(sum[k]));
  for (int k = 0; k < n; ++k) result.numer.push_back(sum[k] / g);
  result.D = common / g;
  return result;
}

}  // namespace stackgen
