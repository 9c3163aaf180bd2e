// Searches for slow keysearch inputs: draws cases from structured families
// (short periods, words one letter from occurring, periodic words, words
// that share a stretch of letters or join two cuts of the text,
// near-periodic and block-built ciphertexts, random ones with a repetitive
// stretch, and texts of low factor complexity without a short period: a
// long period, long runs of one letter, Fibonacci and Thue-Morse words;
// K near |W0| + |W1|), times the whole search of each on one thread, and
// mutates the slowest found so far. Each search runs in a child process,
// so that its peak memory is measured too. Prints each new slowest case's
// time, peak and family, writes the slowest to OUT and the one of the
// largest peak to OUT.peak, and at the end the slowest and the largest
// peak of each family of text.
//
//   slow_search SECONDS SEED OUT
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "keysearch/solve/solver.h"
#include "keysearch/testing/low_complexity_words.h"

namespace {

using keysearch::CaseInput;

struct Candidate {
  CaseInput in;
  std::string family;
  double seconds = 0;
  long peak_kb = 0;  // the child's peak resident set
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string Letters(int n, int alphabet) {
    std::string s(n, 'A');
    for (char& ch : s) ch = static_cast<char>('A' + Pick(0, alphabet - 1));
    return s;
  }

  // A ciphertext of one of the structured shapes.
  std::string Text(std::string* family) {
    // Mostly the longest texts; some of any length, and some short ones,
    // below the sizes where the search builds its larger tables.
    const int size = Pick(0, 7);
    const int n = size == 0 ? Pick(200, 4000) : size <= 2 ? Pick(1000, 100009) : 100009;
    const int shape = Pick(0, 9);
    std::string c;
    if (shape == 0) {  // periodic
      const int period = Pick(0, 1) ? Pick(1, 4) : Pick(5, 300);
      const std::string unit = Letters(period, Pick(1, 26));
      while (static_cast<int>(c.size()) < n) c += unit;
      *family = "periodic/" + std::to_string(period);
    } else if (shape == 1) {  // near-periodic
      const int period = Pick(1, 60);
      const std::string unit = Letters(period, Pick(1, 26));
      while (static_cast<int>(c.size()) < n) c += unit;
      c.resize(n);
      const int mutations = std::vector<int>{1, 3, 10, 100, 1000, 5000}[Pick(0, 5)];
      for (int i = 0; i < mutations; ++i) c[Pick(0, n - 1)] = static_cast<char>('A' + Pick(0, 25));
      *family = "near-periodic/" + std::to_string(period) + "/" + std::to_string(mutations);
    } else if (shape == 2) {  // built from a few blocks
      std::vector<std::string> blocks(Pick(2, 5));
      const int len = Pick(2, 40), alphabet = Pick(1, 26);
      for (std::string& b : blocks) b = Letters(len, alphabet);
      while (static_cast<int>(c.size()) < n)
        c += blocks[Pick(0, static_cast<int>(blocks.size()) - 1)];
      *family = "blocks/" + std::to_string(blocks.size()) + "x" + std::to_string(len);
    } else if (shape == 3) {  // small alphabet, random
      const int alphabet = Pick(1, 4);
      c = Letters(n, alphabet);
      *family = "random/" + std::to_string(alphabet);
    } else if (shape == 4) {  // random, but for one periodic stretch
      c = Letters(n, 26);
      const int period = Pick(0, 1) ? Pick(1, 8) : Pick(9, 300);
      const std::string unit = Letters(period, Pick(1, 26));
      const int len = Pick(std::min(n, 500), std::min(n, 40000)), at = Pick(0, n - len);
      for (int i = 0; i < len; ++i) c[at + i] = unit[i % period];
      *family = "stretch/" + std::to_string(period) + "/" + std::to_string(len);
    } else if (shape == 6) {  // a long period: a random block repeated
      const int period = Pick(1000, 8000);
      const std::string unit = Letters(period, Pick(2, 26));
      while (static_cast<int>(c.size()) < n) c += unit;
      *family = "long-period/" + std::to_string(period);
    } else if (shape == 7) {  // long runs of one letter
      const int alphabet = Pick(2, 26), shortest = Pick(20, 400);
      const int longest = shortest + Pick(0, 800);
      while (static_cast<int>(c.size()) < n) {
        c += std::string(Pick(shortest, longest), static_cast<char>('A' + Pick(0, alphabet - 1)));
      }
      *family = "runs/" + std::to_string(shortest) + "-" + std::to_string(longest);
    } else if (shape == 8) {  // a Fibonacci or a Thue-Morse word, its letters drawn
      const char a = static_cast<char>('A' + Pick(0, 25)), b = static_cast<char>('A' + Pick(0, 25));
      if (Pick(0, 1)) {
        c = keysearch::FibonacciWord(n, a, b);
        *family = "fibonacci";
      } else {
        c = keysearch::ThueMorseWord(n, a, b);
        *family = "thue-morse";
      }
      // A few letters changed, or none.
      for (int i = Pick(0, 1) ? Pick(1, 100) : 0; i > 0; --i) {
        c[Pick(0, n - 1)] = static_cast<char>('A' + Pick(0, 25));
      }
    } else {
      c = Letters(n, 26);
      *family = "random/26";
    }
    c.resize(n);
    return c;
  }

  // A known word: cut from the text (often one letter from fitting), or
  // periodic, or random.
  std::string Word(const std::string& c, std::string* family) {
    const int len = Pick(0, 2) ? Pick(90, 109) : Pick(1, 109);
    const int shape = Pick(0, 4);
    std::string w;
    if (shape == 4 && len >= 2) {
      // Two cuts of the text, one after the other: on a text with a
      // repetitive stretch, one may lie in it and the other elsewhere.
      const int first = Pick(1, len - 1);
      w = c.substr(Pick(0, static_cast<int>(c.size()) - first), first);
      w += c.substr(Pick(0, static_cast<int>(c.size()) - (len - first)), len - first);
      *family += " two-cuts";
    } else if (shape <= 1 || shape == 4) {
      w = c.substr(Pick(0, static_cast<int>(c.size()) - len), len);
      if (shape == 1) {
        const int where = std::vector<int>{0, len - 1, len / 2, Pick(0, len - 1)}[Pick(0, 3)];
        w[where] = static_cast<char>('A' + (w[where] - 'A' + Pick(1, 25)) % 26);
        *family += " near-word";
      } else {
        *family += " cut-word";
      }
    } else if (shape == 2) {
      const std::string unit = Letters(Pick(1, 4), Pick(1, 26));
      while (static_cast<int>(w.size()) < len) w += unit;
      w.resize(len);
      w[Pick(0, len - 1)] = static_cast<char>('A' + Pick(0, 25));
      *family += " periodic-word";
    } else {
      w = Letters(len, 26);
      *family += " random-word";
    }
    return w;
  }

  long long Bound(const CaseInput& in) {
    const long long sum = static_cast<long long>(in.word[0].size() + in.word[1].size());
    switch (Pick(0, 3)) {
      case 0:
        return 110;
      case 1:
        return 2147483647;
      case 2:
        return sum + Pick(-3, 1);
      default:
        return Pick(1, 220);
    }
  }

  // A word that shares a long stretch of letters with `other`, at either
  // end or in the middle, the rest random or repeated letters.
  std::string Sharing(const std::string& other, std::string* family) {
    const int len = static_cast<int>(other.size());
    const int n = Pick(std::min(len, 8), len);
    std::string w = other.substr(Pick(0, len - n), n);
    const std::string pad =
        Pick(0, 1) ? Letters(Pick(0, 109 - n), 26) : std::string(Pick(0, 109 - n), w[0]);
    const int split = Pick(0, static_cast<int>(pad.size()));
    w = pad.substr(0, split) + w + pad.substr(split);
    if (Pick(0, 1))
      w[Pick(0, static_cast<int>(w.size()) - 1)] = static_cast<char>('A' + Pick(0, 25));
    *family += " sharing-word";
    return w;
  }

  Candidate Draw() {
    Candidate cand;
    cand.in.c = Text(&cand.family);
    cand.in.word[0] = Word(cand.in.c, &cand.family);
    cand.in.word[1] =
        Pick(0, 3) == 0 ? Sharing(cand.in.word[0], &cand.family) : Word(cand.in.c, &cand.family);
    cand.in.K = Bound(cand.in);
    return cand;
  }

  // A small change to a slow case: a letter of a word or of the text, or K.
  Candidate Mutate(const Candidate& from) {
    Candidate cand = from;
    cand.family += "+";
    std::string& target = Pick(0, 2) == 0 ? cand.in.c : cand.in.word[Pick(0, 1)];
    switch (Pick(0, 3)) {
      case 0:
        target[Pick(0, static_cast<int>(target.size()) - 1)] = static_cast<char>('A' + Pick(0, 25));
        break;
      case 1:
        cand.in.K = std::min(2147483647LL, std::max(1LL, cand.in.K + Pick(-3, 3)));
        break;
      case 2:
        if (target.size() > 1) target.pop_back();
        break;
      default:
        if (&target != &cand.in.c && target.size() < 109)
          target += target[Pick(0, static_cast<int>(target.size()) - 1)];
        break;
    }
    return cand;
  }

 private:
  std::mt19937 rng_;
};

// One search, in a child process so that its peak memory is its own: the
// wall time and the child's peak resident set (KB, the few MB the parent
// holds at the fork among them). Falls back to the search in this process,
// with no peak, where the fork fails.
struct Measured {
  double seconds = 0;
  long peak_kb = 0;
};

Measured Measure(const CaseInput& in) {
  int fds[2];
  const pid_t pid = pipe(fds) == 0 ? fork() : -1;
  if (pid == 0) {
    close(fds[0]);
    const auto start = std::chrono::steady_clock::now();
    const keysearch::Verdict v = keysearch::Solve(in);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = write(fds[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(ok && v.wynik.size() < (size_t{1} << 30) ? 0 : 1);
  }
  Measured m;
  if (pid < 0) {
    const auto start = std::chrono::steady_clock::now();
    keysearch::Solve(in);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
  }
  close(fds[1]);
  if (read(fds[0], &m.seconds, sizeof m.seconds) != sizeof m.seconds) m.seconds = 0;
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid) m.peak_kb = usage.ru_maxrss;
  return m;
}

void Save(const char* path, const CaseInput& in) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  std::fprintf(out, "%lld %s %s %s\n0\n", in.K, in.word[0].c_str(), in.word[1].c_str(),
               in.c.c_str());
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: slow_search SECONDS SEED OUT\n");
    return 2;
  }
  const double budget = std::atof(argv[1]);
  Generator gen(static_cast<unsigned>(std::atoi(argv[2])));
  std::vector<Candidate> slowest;  // the few slowest, slowest first
  const auto start = std::chrono::steady_clock::now();
  long tried = 0;
  std::map<std::string, Candidate> by_family;  // the slowest of each family of text
  std::map<std::string, Candidate> largest;    // the largest peak of each family
  long largest_kb = 0;
  const std::string peak_out = std::string(argv[3]) + ".peak";
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget) {
    Candidate cand = slowest.empty() || gen.Pick(0, 1)
                         ? gen.Draw()
                         : gen.Mutate(slowest[gen.Pick(0, static_cast<int>(slowest.size()) - 1)]);
    const Measured m = Measure(cand.in);
    cand.seconds = m.seconds;
    cand.peak_kb = m.peak_kb;
    ++tried;
    if (slowest.empty() || cand.seconds > slowest[0].seconds) {
      std::printf("%8.3f s %6.1f MB  K=%lld |W0|=%zu |W1|=%zu |C|=%zu  %s\n", cand.seconds,
                  cand.peak_kb / 1024.0, cand.in.K, cand.in.word[0].size(), cand.in.word[1].size(),
                  cand.in.c.size(), cand.family.c_str());
      std::fflush(stdout);
      Save(argv[3], cand.in);
    }
    if (cand.peak_kb > largest_kb) {
      largest_kb = cand.peak_kb;
      Save(peak_out.c_str(), cand.in);
    }
    const std::string shape = cand.family.substr(0, cand.family.find_first_of("/ "));
    Candidate& worst = by_family[shape];
    if (cand.seconds > worst.seconds) worst = cand;
    Candidate& big = largest[shape];
    if (cand.peak_kb > big.peak_kb) big = cand;
    slowest.push_back(cand);
    std::sort(slowest.begin(), slowest.end(),
              [](const Candidate& a, const Candidate& b) { return a.seconds > b.seconds; });
    if (slowest.size() > 8) slowest.pop_back();
  }
  std::printf("tried %ld cases; slowest %.3f s (%s); largest peak %.1f MB\n", tried,
              slowest[0].seconds, slowest[0].family.c_str(), largest_kb / 1024.0);
  for (const auto& [shape, worst] : by_family) {
    const Candidate& big = largest[shape];
    std::printf(
        "family %-14s slowest %.3f s  K=%lld |W0|=%zu |W1|=%zu |C|=%zu  %s;  largest peak %.1f "
        "MB\n",
        shape.c_str(), worst.seconds, worst.in.K, worst.in.word[0].size(), worst.in.word[1].size(),
        worst.in.c.size(), worst.family.c_str(), big.peak_kb / 1024.0);
  }
  return 0;
}
