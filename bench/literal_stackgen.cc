// The reference procedure in plain 32-bit ints, for speed comparisons only:
// it overflows silently, so its output is wrong on many inputs.
#include <cstdio>
#include <cstdlib>

namespace {

struct Fraction {
  int numer = 0, denom = 1;
};

// Euclid's algorithm: a smaller first argument just costs one round that swaps the two, and nwd(p,
// 0) is p.
int nwd(int p, int q) {
  while (q != 0) {
    const int r = p % q;
    p = q;
    q = r;
  }
  return p;
}

int nww(int p, int q) {
  const int g = nwd(p, q);
  // Dividing before multiplying keeps the intermediate value small.
  return g == 0 ? 0 : q * (p / g);
}

// Adds t/d to f over the least common multiple, then reduces: 1/2 + 1/6 gives m = 6, 1 * 1 + 3 * 1
// = 4, so 2/3. A zero d leaves f unchanged.
void AddTerm(Fraction& f, int t, int d) {
  if (d < 0) {
    t = -t;
    d = -d;
  }
  const int g = nwd(std::abs(t), d);
  if (g == 0) return;
  d /= g;
  t /= g;
  const int m = nww(f.denom, d);
  if (d == 0 || f.denom == 0) return;
  f.numer = (m / d) * t + (m / f.denom) * f.numer;
  f.denom = m;
  if (f.denom < 0) {
    f.numer = -f.numer;
    f.denom = -f.denom;
  }
  const int r = nwd(std::abs(f.numer), std::abs(f.denom));
  if (r == 0) return;
  f.numer /= r;
  f.denom /= r;
}

}  // namespace

int main() {
  int n;
  int x[10], P[10];
  Fraction a[10];
  while (std::scanf("%d", &n) == 1 && n != 0) {
    for (int i = 0; i < n; ++i) {
      if (std::scanf("%d%d", &x[i], &P[i]) != 2) return 0;
    }
    if (n == 1) {
      std::printf("POP\nNUM %d\nEND\n\n", P[0]);
      continue;
    }
    for (int k = 0; k < n; ++k) a[k] = Fraction();
    for (int i = 0; i < n; ++i) {
      int row[10] = {1};
      int denominator = 1;
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        // Multiplies the polynomial in row, lowest power first, by (X - x[j]); k runs downwards so
        // that row[k - 1] is still the old value.
        for (int k = n - 1; k >= 1; --k) row[k] = row[k - 1] - x[j] * row[k];
        row[0] = -x[j] * row[0];
        denominator *= x[i] - x[j];
      }
      // Sums the Lagrange terms power by power.
      for (int k = 0; k < n; ++k) AddTerm(a[k], P[i] * row[k], denominator);
    }
    int D = 1;
    for (int k = 0; k < n; ++k) D = nww(D, a[k].denom);
    for (int k = 0; k < n; ++k) a[k].numer = a[k].denom == 0 ? 0 : (D / a[k].denom) * a[k].numer;
    // Horner's scheme below uses n - 1 MULs, each consuming one copy of the input already on the
    // stack.
    for (int i = 0; i < n - 2; ++i) std::printf("DUP\n");
    std::printf("NUM 0\n");
    for (int k = n - 1; k >= 0; --k) {
      if (a[k].numer > 0) {
        std::printf("NUM %d\nADD\n", a[k].numer);
      } else {
        // Literals are printed without a sign, so negative coefficients are subtracted.
        std::printf("NUM %d\nSUB\n", -a[k].numer);
      }
      if (k > 0) std::printf("MUL\n");
    }
    std::printf("NUM %d\nDIV\nEND\n\n", D);
  }
  return 0;
}
