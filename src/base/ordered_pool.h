#pragma once
// Items 0 to count - 1 worked on by a few threads and taken by one caller in their order: the
// pool behind every scan that reads on other threads and folds in file order. At most `window`
// items are worked on or waiting ahead of the one taken last, so what is held stays bounded; an
// item's exception is carried to the caller and thrown where it takes that item.
//
// The pool starts the threads it can: fewer when the system gives no more (none at all is
// allowed), and without any each item is worked on by the caller as it takes it. So a scan never
// fails for want of threads.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tresk::base {

template <typename Result>
class OrderedPool {
 public:
  using Work = std::function<Result(std::size_t index)>;

  OrderedPool(std::size_t count, unsigned threads, std::size_t window, Work work)
      : work_(std::move(work)), slots_(count), window_(window > 0 ? window : 1) {
    // No more threads than items: a few items start only those.
    const std::size_t wanted = std::min<std::size_t>(threads, count);
    try {
      threads_.reserve(wanted);
      for (std::size_t i = 0; i < wanted; ++i) threads_.emplace_back([this] { Serve(); });
    } catch (const std::exception&) {
      // The system gives no more threads (or no memory for one): those there are do the work.
    }
  }
  ~OrderedPool() { Stop(); }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  std::size_t count() const { return slots_.size(); }
  // The threads that were started; 0 when the caller works on every item itself.
  std::size_t threads() const { return threads_.size(); }

  // The result of item `index`, the next one in order, once it is done; the exception its work
  // threw is thrown here. Later items may then be started.
  Result Take(std::size_t index) {
    if (threads_.empty()) return work_(index);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slots_[index].done; });
    Slot slot = std::move(slots_[index]);
    slots_[index] = Slot{};
    taken_ = index + 1;
    lock.unlock();
    // One more item may be started.
    room_.notify_one();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(*slot.result);
  }

 private:
  struct Slot {
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void Serve() {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock,
                   [&] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + window_; });
        if (stopping_ || next_ >= slots_.size()) return;
        index = next_++;
      }
      Slot slot;
      try {
        slot.result.emplace(work_(index));
      } catch (...) {
        slot.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.done = true;
        slots_[index] = std::move(slot);
      }
      // Only the caller waits for a result; the threads wait for room in the window.
      done_.notify_one();
    }
  }

  const Work work_;
  std::vector<Slot> slots_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable done_;  // an item is done
  std::condition_variable room_;  // an item was taken, or the pool stops
  std::size_t next_ = 0;          // the next item a thread takes up
  std::size_t taken_ = 0;         // items taken so far
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tresk::base
