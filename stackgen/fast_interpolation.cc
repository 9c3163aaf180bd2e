#include "stackgen/fast_interpolation.h"

#include "stackgen/fraction.h"

namespace stackgen {
namespace {

// The numerators of the Lagrange basis over one common denominator: row[i]
// holds prod over j != i of (X - x[j]) and den[i] its value at x[i]; *common
// is the lcm of |den[i]|. False when a value leaves 64 bits (or the lcm
// 2^62).
bool BasisRows(const int* x, int n, int64_t (*row)[10], int64_t* den, uint64_t* common) {
  // M(X) = prod (X - x[j]), degree n, leading coefficient m[n] = 1.
  int64_t m[11] = {1};
  for (int j = 0; j < n; ++j) {
    const int64_t xj = x[j];
    m[j + 1] = m[j];
    for (int k = j; k >= 1; --k) {
      int64_t t;
      if (__builtin_mul_overflow(xj, m[k], &t) || __builtin_sub_overflow(m[k - 1], t, &m[k])) {
        return false;
      }
    }
    if (__builtin_mul_overflow(-xj, m[0], &m[0])) return false;
  }
  // Basis i: M / (X - x[i]) by synthetic division.
  *common = 1;
  for (int i = 0; i < n; ++i) {
    const int64_t xi = x[i];
    int64_t carry = 1;  // m[n]
    row[i][n - 1] = 1;
    for (int k = n - 1; k >= 1; --k) {
      int64_t t;
      if (__builtin_mul_overflow(xi, carry, &t) || __builtin_add_overflow(m[k], t, &carry)) {
        return false;
      }
      row[i][k - 1] = carry;
    }
    int64_t d = 1;
    for (int j = 0; j < n; ++j) {
      if (j != i && __builtin_mul_overflow(d, xi - x[j], &d)) return false;
    }
    den[i] = d;
    const uint64_t a = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
    const uint64_t g = BinaryGcd(*common, a);
    if (__builtin_mul_overflow(*common / g, a, common) || *common > (uint64_t{1} << 62)) {
      return false;
    }
  }
  return true;
}

// Reduces sum[0 .. n) / common to lowest terms with one gcd pass; false when
// a result leaves 32 bits.
bool Reduce(const __int128* sum, int n, uint64_t common, int32_t* numer, int32_t* D) {
  // Sums that fit in 64 bits, as nearly all do, take the cheaper division.
  bool narrow = true;
  for (int k = 0; k < n; ++k) narrow &= sum[k] >= INT64_MIN / 2 && sum[k] <= INT64_MAX / 2;
  uint64_t g = common;
  for (int k = 0; k < n && g != 1; ++k) {
    const __int128 s = sum[k] < 0 ? -sum[k] : sum[k];
    g = BinaryGcd(g, narrow ? static_cast<uint64_t>(s) % g : static_cast<uint64_t>(s % g));
  }
  const uint64_t d = common / g;
  if (d > INT32_MAX) return false;
  for (int k = 0; k < n; ++k) {
    const __int128 v = g == 1   ? sum[k]
                       : narrow ? static_cast<int64_t>(sum[k]) / static_cast<int64_t>(g)
                                : sum[k] / static_cast<__int128>(g);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    numer[k] = static_cast<int32_t>(v);
  }
  *D = static_cast<int32_t>(d);
  return true;
}

}  // namespace

bool InterpolateFast(const int* x, const int* P, int n, int32_t* numer, int32_t* D) {
  int64_t row[10][10], den[10];
  uint64_t common;
  if (!BasisRows(x, n, row, den, &common)) return false;
  // Every term over the common denominator, summed in 128 bits.
  __int128 sum[10] = {};
  for (int i = 0; i < n; ++i) {
    __int128 scale;
    if (__builtin_mul_overflow(static_cast<__int128>(static_cast<int64_t>(common) / den[i]),
                               static_cast<__int128>(P[i]), &scale)) {
      return false;
    }
    for (int k = 0; k < n; ++k) {
      __int128 t;
      if (__builtin_mul_overflow(scale, static_cast<__int128>(row[i][k]), &t) ||
          __builtin_add_overflow(sum[k], t, &sum[k])) {
        return false;
      }
    }
  }
  // One reduction: its gcd divides the common denominator and every sum.
  return Reduce(sum, n, common, numer, D);
}

}  // namespace stackgen
