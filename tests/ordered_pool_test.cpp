#include "base/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tresk::base {
namespace {

// Results come in item order whatever order the threads finish in, and never more items are
// under way than the window allows; with no threads the caller works on each item itself.
TEST(OrderedPoolTest, ResultsInOrderWithinTheWindow) {
  for (unsigned threads : {0u, 1u, 3u, 8u}) {
    for (std::size_t window : {1u, 2u, 5u}) {
      std::atomic<std::size_t> underWay{0};
      std::atomic<std::size_t> mostUnderWay{0};
      std::atomic<std::size_t> started{0};
      std::size_t taken = 0;
      OrderedPool<std::string> pool(40, threads, window, [&](std::size_t index) {
        // Items started ahead of the one taken last: done but not taken, or being worked on.
        const std::size_t ahead = ++started - taken;
        std::size_t most = mostUnderWay.load();
        while (ahead > most && !mostUnderWay.compare_exchange_weak(most, ahead)) {
        }
        ++underWay;
        std::string result = std::to_string(index * index);
        --underWay;
        return result;
      });
      EXPECT_EQ(pool.threads(), threads == 0 ? 0u : threads);
      for (std::size_t i = 0; i < pool.count(); ++i) {
        EXPECT_EQ(pool.Take(i), std::to_string(i * i)) << threads << " threads, item " << i;
        taken = i + 1;
      }
      EXPECT_LE(mostUnderWay.load(), window + 1) << threads << " threads, window " << window;
    }
  }
}

// An item's failure reaches the caller where it takes that item, after every earlier result;
// the pool then stops its threads on leaving.
TEST(OrderedPoolTest, AnItemsExceptionIsThrownWhereItIsTaken) {
  for (unsigned threads : {0u, 4u}) {
    OrderedPool<int> pool(20, threads, 3, [](std::size_t index) {
      if (index == 7) throw std::runtime_error("item 7 failed");
      return static_cast<int>(index);
    });
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(pool.Take(i), static_cast<int>(i));
    try {
      pool.Take(7);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()), "item 7 failed");
    }
  }
}

}  // namespace
}  // namespace tresk::base
