// A pool of worker threads for independent tasks, and a parallel loop whose
// caller works too, so that a task may itself run a parallel loop on the same
// pool without waiting on threads that wait on it. Threads start on the first
// task, never before, so a run that needs none pays nothing.
#ifndef KEYSEARCH_SOLVE_WORK_POOL_H_
#define KEYSEARCH_SOLVE_WORK_POOL_H_

#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace keysearch {

class WorkPool {
 public:
  // A pool of `threads` workers (at least 1).
  explicit WorkPool(int threads);
  ~WorkPool();  // waits for every task
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  int threads() const { return threads_; }

  // Workers neither running a task nor claimed by a queued one: how many a
  // task may hand work to now without holding up the tasks queued before.
  int Idle();

  // Queues `task` to run on a worker.
  void Submit(std::function<void()> task);

  // Runs body(i) for every i in [0, count), on the calling thread and on
  // whichever workers are idle when it starts, at most `most` threads in
  // all; returns when all have finished.
  void ParallelFor(int count, const std::function<void(int)>& body, int most = INT_MAX);

 private:
  void Push(std::function<void()> task, bool urgent);
  void Work();

  const int threads_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::condition_variable idle_;  // nothing queued and nothing running
  int running_ = 0;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVE_WORK_POOL_H_
