#include "keysearch/solve/work_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace keysearch {

WorkPool::WorkPool(int threads) : threads_(threads < 1 ? 1 : threads) {}

WorkPool::~WorkPool() {
  {
    // A running task may still queue helpers for its parallel loops, so the
    // workers stay until nothing runs and nothing waits.
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkPool::Push(std::function<void()> task, bool urgent) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (urgent) {
      queue_.push_front(std::move(task));
    } else {
      queue_.push_back(std::move(task));
    }
    // Threads start with the first task, all at once, so that the set of
    // threads never changes while one of them runs.
    if (workers_.empty()) {
      for (int t = 0; t < threads_; ++t) workers_.emplace_back([this] { Work(); });
    }
  }
  ready_.notify_one();
}

int WorkPool::Idle() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::max(0, threads_ - running_ - static_cast<int>(queue_.size()));
}

void WorkPool::Submit(std::function<void()> task) { Push(std::move(task), false); }

void WorkPool::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();
    lock.lock();
    if (--running_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

void WorkPool::ParallelFor(int count, const std::function<void(int)>& body, int most) {
  if (count <= 0) return;
  struct Loop {
    std::atomic<int> next{0};
    int count;
    const std::function<void(int)>* body;
    std::mutex mu;
    std::condition_variable done_cv;
    int done = 0;
  };
  auto loop = std::make_shared<Loop>();
  loop->count = count;
  loop->body = &body;
  // Each taker runs indices until none are left; `body` outlives every call,
  // because the caller returns only once all indices are done.
  auto take = [](Loop& l) {
    int finished = 0;
    for (int i; (i = l.next.fetch_add(1)) < l.count; ++finished) (*l.body)(i);
    if (finished == 0) return;
    std::lock_guard<std::mutex> lock(l.mu);
    l.done += finished;
    if (l.done == l.count) l.done_cv.notify_all();
  };
  // Helpers go to the front of the queue: a started loop holds up its case.
  // Only workers idle now: on a busy pool (a batch of cases) a helper would
  // wait for a thread that the caller would beat to the work.
  const int helpers = std::min({Idle(), count - 1, most - 1});
  for (int h = 0; h < helpers; ++h) Push([loop, take] { take(*loop); }, true);
  take(*loop);
  std::unique_lock<std::mutex> lock(loop->mu);
  loop->done_cv.wait(lock, [&] { return loop->done == loop->count; });
}

}  // namespace keysearch
