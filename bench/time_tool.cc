// Times whole runs of a tool on input files: for each file, runs the tool
// with that file as stdin (stdout discarded) several times and prints the
// median wall time and the largest peak resident set size. With --pair, runs
// two commands in turn on each file and prints the median of the ratios of
// their paired wall times, which holds when the machine's speed drifts, and
// the largest peak of the first. With --pair-files, runs one command on two
// files in turn the same way, and takes an exit status of 1 (a rejected
// case) as a finished run too.
//
//   time_tool RUNS 'TOOL [ARGS]' FILE...
//   time_tool --pair RUNS 'TOOL_A [ARGS]' 'TOOL_B [ARGS]' FILE...
//   time_tool --pair-files RUNS 'TOOL [ARGS]' FILE_A FILE_B
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool RunOnce(const std::vector<std::string>& command, const char* input, double* seconds,
             long* peak_kb, bool rejections_allowed = false) {
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int in = open(input, O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  clock_gettime(CLOCK_MONOTONIC, &end);
  *seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  *peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) &&
         (WEXITSTATUS(status) == 0 || (rejections_allowed && WEXITSTATUS(status) == 1));
}

std::string Name(const char* path) {
  const std::string name = path;
  return name.substr(name.find_last_of('/') + 1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --pair-files: one command on two files in turn, the ratio of the pairs.
int PairFiles(int runs, const std::vector<std::string>& command, const char* a, const char* b) {
  std::printf("%-28s %10s %10s %10s %10s\n", "inputs A, B", "A ms", "B ms", "A/B", "A peak MB");
  std::vector<double> walls_a, walls_b, ratios;
  long peak = 0;
  for (int r = 0; r < runs; ++r) {
    double sa = 0, sb = 0;
    long kb = 0, kb_b = 0;
    if (!RunOnce(command, a, &sa, &kb, true) || !RunOnce(command, b, &sb, &kb_b, true)) {
      std::fprintf(stderr, "time_tool: a run failed on %s or %s\n", a, b);
      return 1;
    }
    walls_a.push_back(sa);
    walls_b.push_back(sb);
    ratios.push_back(sa / sb);
    peak = std::max(peak, kb);
  }
  std::printf("%-28s %10.1f %10.1f %10.3f %10.1f\n", (Name(a) + ", " + Name(b)).c_str(),
              Median(walls_a) * 1e3, Median(walls_b) * 1e3, Median(ratios), peak / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--pair-files") == 0) {
    return PairFiles(std::max(1, std::atoi(argv[2])), Words(argv[3]), argv[4], argv[5]);
  }
  const bool pair = argc > 1 && std::strcmp(argv[1], "--pair") == 0;
  const int first_file = pair ? 5 : 3;
  if (argc <= first_file) {
    std::fprintf(stderr, "usage: time_tool [--pair] RUNS TOOL [TOOL_B] FILE...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[pair ? 2 : 1]));
  const std::vector<std::string> a = Words(argv[pair ? 3 : 2]);
  const std::vector<std::string> b = pair ? Words(argv[4]) : std::vector<std::string>{};
  if (pair) {
    std::printf("%-28s %10s %10s %10s %10s\n", "input", "A ms", "B ms", "A/B", "A peak MB");
  } else {
    std::printf("%-28s %10s %10s\n", "input", "wall ms", "peak MB");
  }
  for (int i = first_file; i < argc; ++i) {
    std::vector<double> walls_a, walls_b, ratios;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
      double sa = 0, sb = 0;
      long kb = 0, kb_b = 0;
      if (!RunOnce(a, argv[i], &sa, &kb) || (pair && !RunOnce(b, argv[i], &sb, &kb_b))) {
        std::fprintf(stderr, "time_tool: a run failed on %s\n", argv[i]);
        return 1;
      }
      walls_a.push_back(sa);
      peak = std::max(peak, kb);
      if (pair) {
        walls_b.push_back(sb);
        ratios.push_back(sa / sb);
      }
    }
    if (pair) {
      std::printf("%-28s %10.1f %10.1f %10.3f %10.1f\n", Name(argv[i]).c_str(),
                  Median(walls_a) * 1e3, Median(walls_b) * 1e3, Median(ratios), peak / 1024.0);
    } else {
      std::printf("%-28s %10.1f %10.1f\n", Name(argv[i]).c_str(), Median(walls_a) * 1e3,
                  peak / 1024.0);
    }
  }
  return 0;
}
