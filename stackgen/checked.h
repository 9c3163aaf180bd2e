// A fixed-width integer that remembers overflow. Once any operation leaves
// the range of T the value is poisoned: it reads as zero, so that loops such
// as Euclid's end, and every later result stays poisoned. The term-by-term
// interpolation runs on Checked<int32_t>, then Checked<int64_t>, then
// Checked<__int128>, and falls back to BigInt only when all three overflowed.
#ifndef STACKGEN_CHECKED_H_
#define STACKGEN_CHECKED_H_

namespace stackgen {

template <typename T>
class Checked {
 public:
  Checked(long long v = 0) : v_(static_cast<T>(v)) {}  // NOLINT: mixes with literals

  bool poisoned() const { return poisoned_; }
  T value() const { return v_; }

  friend Checked operator+(Checked a, Checked b) {
    T r = 0;
    const bool overflow = __builtin_add_overflow(a.v_, b.v_, &r);
    return Result(overflow, r, a, b);
  }
  friend Checked operator-(Checked a, Checked b) {
    T r = 0;
    const bool overflow = __builtin_sub_overflow(a.v_, b.v_, &r);
    return Result(overflow, r, a, b);
  }
  friend Checked operator*(Checked a, Checked b) {
    T r = 0;
    const bool overflow = __builtin_mul_overflow(a.v_, b.v_, &r);
    return Result(overflow, r, a, b);
  }
  friend Checked operator/(Checked a, Checked b) {
    const bool bad = b.v_ == 0 || (b.v_ == -1 && a.v_ == Min());
    return Result(bad, bad ? 0 : a.v_ / b.v_, a, b);
  }
  friend Checked operator%(Checked a, Checked b) {
    const bool bad = b.v_ == 0 || (b.v_ == -1 && a.v_ == Min());
    return Result(bad, bad ? 0 : a.v_ % b.v_, a, b);
  }
  Checked operator-() const { return Checked(0) - *this; }

  friend bool operator==(Checked a, Checked b) { return a.v_ == b.v_; }
  friend bool operator!=(Checked a, Checked b) { return a.v_ != b.v_; }
  friend bool operator<(Checked a, Checked b) { return a.v_ < b.v_; }
  friend bool operator>(Checked a, Checked b) { return a.v_ > b.v_; }

 private:
  static constexpr T Min() { return static_cast<T>(static_cast<T>(1) << (sizeof(T) * 8 - 1)); }
  static Checked Result(bool overflow, T r, Checked a, Checked b) {
    Checked out;
    out.poisoned_ = overflow || a.poisoned_ || b.poisoned_;
    out.v_ = out.poisoned_ ? 0 : r;
    return out;
  }

  T v_ = 0;
  bool poisoned_ = false;
};

}  // namespace stackgen

#endif  // STACKGEN_CHECKED_H_
