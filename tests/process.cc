/*
 * Starts tools with fork and execv, wires pipes to their standard streams and checks the results
 * with gtest expectations. RunProcess() handles a whole run: it feeds the input, drains both
 * outputs until they close and then collects the exit status. Coprocess keeps stdin open between
 * calls, so ExpectAnswersCaseByCase() can demand an answer before it writes more. Parent and child
 * close the pipe ends they do not use, because a reader sees the end of a pipe only once no
 * process holds its writing end.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testing_support {
namespace {

// In a forked child: runs `path` with `args`, or exits with status 127.
[[noreturn]] void Exec(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // execv() takes pointers to non-const char but leaves the strings alone, hence the casts; the
  // null pointer marks the end of the list.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  // _exit() skips the exit handlers and stdio buffers that the child copied from the test process.
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::string& input, const char* stdout_path,
                         const char* stdin_path) {
  ProcessResult result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(stdin_path != nullptr ? open(stdin_path, O_RDONLY) : in[0], 0);
    if (stdout_path != nullptr) {
      const int fd = open(stdout_path, O_WRONLY);
      dup2(fd, 1);
    } else {
      dup2(out[1], 1);
    }
    dup2(err[1], 2);
    // A copy of in[1] left open in the child would keep it from ever seeing the end of its own
    // stdin.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    Exec(path, args);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A tool that stops at bad input may exit with input unread; the write then fails with EPIPE
  // instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  bool in_open = true;
  if (input.empty() || stdin_path != nullptr) {
    close(in[1]);
    in_open = false;
  }
  bool out_open = true, err_open = true;
  char buf[65536];
  // The loop ends when both outputs have closed, even if input is left. With stdout_path set,
  // stdout reads as closed once the child has dropped its copy of out[1].
  while (out_open || err_open) {
    pollfd fds[3];
    int nfds = 0;
    if (out_open) fds[nfds++] = {out[0], POLLIN, 0};
    if (err_open) fds[nfds++] = {err[0], POLLIN, 0};
    if (in_open) fds[nfds++] = {in[1], POLLOUT, 0};
    if (poll(fds, nfds, -1) < 0) break;
    for (int i = 0; i < nfds; ++i) {
      // A hang-up also sets revents; the read below then returns 0, which takes that stream out of
      // the next round.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in[1]) {
        const ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += n;
        if (n < 0 || written == input.size()) {
          close(in[1]);
          in_open = false;
        }
        continue;
      }
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out[0] ? result.out : result.err;
      if (n > 0) {
        sink.append(buf, n);
      } else if (fds[i].fd == out[0]) {
        out_open = false;
      } else {
        err_open = false;
      }
    }
  }
  if (in_open) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Coprocess::Coprocess(const std::string& path, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    Exec(path, args);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  signal(SIGPIPE, SIG_IGN);
}

Coprocess::~Coprocess() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0 && WaitExit(0) == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Coprocess::Write(const std::string& text) {
  return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string Coprocess::Read(size_t bytes, int timeout_ms) {
  std::string got;
  // waited grows by 10 per pass, with or without data, so 10000 allows 1000 passes.
  for (int waited = 0; got.size() < bytes && waited < timeout_ms; waited += 10) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 10) <= 0) continue;
    char buf[4096];
    // Taking no more than asked leaves surplus output in the pipe, where the next Read() finds it.
    const ssize_t n = read(out_, buf, std::min(sizeof buf, bytes - got.size()));
    if (n <= 0) break;
    got.append(buf, n);
  }
  return got;
}

int Coprocess::WaitExit(int timeout_ms) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Tested after waitpid(), so a timeout of 0 still looks at the child once.
    if (waited >= timeout_ms) return -1;
    usleep(10000);
  }
}

void ExpectAnswersCaseByCase(const std::string& path, const std::vector<std::string>& args,
                             const std::vector<Exchange>& exchanges) {
  std::string name = path;
  for (const std::string& a : args) name += " " + a;
  Coprocess tool(path, args);
  for (const Exchange& e : exchanges) {
    ASSERT_TRUE(tool.Write(e.input)) << name;
    EXPECT_EQ(tool.Read(e.answer.size(), 10000), e.answer) << name << ": " << e.input;
  }
  // stdin is still open, so the tool has to stop at the 0 itself and not at the end of input.
  ASSERT_TRUE(tool.Write("0\n")) << name;
  EXPECT_EQ(tool.WaitExit(10000), 0) << name;
}

void ExpectEndToEnd(const std::string& path, const std::vector<EndToEndCase>& cases) {
  for (const EndToEndCase& c : cases) {
    const ProcessResult r = RunProcess(path, c.args, c.input);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

void ExpectCommandLineConventions(const std::string& path, const std::string& tool,
                                  const std::string& version, const std::string& input,
                                  const std::vector<std::string>& help_phrases) {
  const ProcessResult help = RunProcess(path, {"--help"}, "");
  EXPECT_EQ(help.status, 0) << tool;
  EXPECT_EQ(help.err, "") << tool;
  for (const std::string& phrase : help_phrases) {
    EXPECT_NE(help.out.find(phrase), std::string::npos) << tool << ": " << phrase;
  }
  const ProcessResult v = RunProcess(path, {"--version"}, "");
  EXPECT_EQ(v.status, 0) << tool;
  EXPECT_EQ(v.out, tool + " " + version + "\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--help"}, {"--version"}}) {
    const ProcessResult r = RunProcess(path, args, input, "/dev/full");
    EXPECT_EQ(r.status, 1) << tool;
    // rfind() from position 0 tests for a prefix; the system's own error text after it is left
    // open.
    EXPECT_EQ(r.err.rfind(tool + ": write error: ", 0), 0u) << r.err;
  }
}

}  // namespace testing_support
