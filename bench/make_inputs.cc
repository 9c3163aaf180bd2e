// Writes the benchmark inputs of both tools into a directory:
//   keysearch_max.in         one max-size case with a random key
//   keysearch_repetitive.in  every placement fits at every length
//   keysearch_short.in       short known words
//   keysearch_adversarial.in words that occur nowhere
//   keysearch_small.in       2000 small random cases
//   stackgen_batch.in        100000 point sets of 1-10 points whose code fits
// The generator is seeded, so every run writes the same bytes.
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "stackgen/driver.h"

namespace {

std::mt19937_64 rng(20261221);

int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::string Letters(int n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = static_cast<char>('A' + Pick(0, 25));
  return s;
}

std::string Encrypt(const std::string& plain, const std::string& shifts) {
  std::string c = plain;
  for (size_t i = 0; i < c.size(); ++i) {
    c[i] = static_cast<char>('A' + (plain[i] - 'A' + shifts[i % shifts.size()]) % 26);
  }
  return c;
}

std::string Cut(const std::string& text, int len) {
  return text.substr(Pick(0, static_cast<int>(text.size()) - len), len);
}

bool Write(const std::string& dir, const char* name, const std::string& body) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  return std::fclose(f) == 0 && ok;
}

std::string KnownPlaintextCase(int n, int len0, int len1, int max_key, int K) {
  const std::string plain = Letters(n);
  std::string shifts;
  const int key_len = Pick(1, max_key);
  for (int i = 0; i < key_len; ++i) shifts += static_cast<char>(Pick(0, 25));
  return std::to_string(K) + " " + Cut(plain, len0) + " " + Cut(plain, len1) + " " +
         Encrypt(plain, shifts) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_inputs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = Write(dir, "keysearch_max.in", KnownPlaintextCase(100009, 109, 109, 109, 109) + "0\n");
  ok &= Write(dir, "keysearch_repetitive.in",
              "110 " + std::string(109, 'A') + " " + std::string(109, 'A') + " " +
                  std::string(100009, 'A') + "\n0\n");
  ok &= Write(dir, "keysearch_short.in", KnownPlaintextCase(100009, 12, 9, 109, 110) + "0\n");
  ok &= Write(dir, "keysearch_adversarial.in",
              "110 " + Letters(100) + " " + Letters(100) + " " + Letters(100009) + "\n0\n");
  std::string small;
  for (int i = 0; i < 2000; ++i) {
    const int n = Pick(1, 60);
    small +=
        KnownPlaintextCase(n, Pick(1, std::min(n, 12)), Pick(1, std::min(n, 12)), 8, Pick(1, 20));
  }
  ok &= Write(dir, "keysearch_small.in", small + "0\n");
  // Point sets whose code fits in 32 bits, drawn by rejection.
  std::string points;
  for (int cases = 0; cases < 100000;) {
    const int n = Pick(1, 10);
    std::set<int> xs;
    while (static_cast<int>(xs.size()) < n) xs.insert(Pick(-20, 20));
    int x[10], y[10], i = 0;
    for (int v : xs) {
      x[i] = v;
      y[i++] = Pick(-1000, 1000);
    }
    std::string error;
    stackgen::CaseCode(n, x, y, &error);
    if (!error.empty()) continue;
    ++cases;
    points += std::to_string(n);
    for (int k = 0; k < n; ++k) points += " " + std::to_string(x[k]) + " " + std::to_string(y[k]);
    points += "\n";
  }
  ok &= Write(dir, "stackgen_batch.in", points + "0\n");
  if (!ok) {
    std::perror("make_inputs");
    return 1;
  }
  return 0;
}
