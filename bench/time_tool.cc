// Times whole runs of a tool on input files: for each file, runs the tool
// with that file as stdin (stdout discarded) several times and prints the
// median wall time and the largest peak resident set size.
//
//   time_tool RUNS TOOL FILE...
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool RunOnce(const char* tool, const char* input, double* seconds, long* peak_kb) {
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
    execl(tool, tool, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  clock_gettime(CLOCK_MONOTONIC, &end);
  *seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  *peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: time_tool RUNS TOOL FILE...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::printf("%-28s %10s %10s\n", "input", "wall ms", "peak MB");
  for (int i = 3; i < argc; ++i) {
    std::vector<double> walls;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
      double s = 0;
      long kb = 0;
      if (!RunOnce(argv[2], argv[i], &s, &kb)) {
        std::fprintf(stderr, "time_tool: %s failed on %s\n", argv[2], argv[i]);
        return 1;
      }
      walls.push_back(s);
      peak = std::max(peak, kb);
    }
    std::sort(walls.begin(), walls.end());
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-28s %10.1f %10.1f\n", name.c_str(), walls[walls.size() / 2] * 1e3,
                peak / 1024.0);
  }
  return 0;
}
