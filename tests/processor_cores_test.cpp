#include "platform/processor_cores.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <bit>

#include "analysis/chunked_scan.h"

namespace tresk {
namespace {

// Runs the test body allowed on the first `count` processors it may run on now, as taskset (or
// Windows' start /affinity) would start the program; the old affinity is restored afterwards.
class AffinityTest : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override {
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &saved_, &system));
  }
  void TearDown() override {
    SetProcessAffinityMask(GetCurrentProcess(), saved_);
  }

  // False when the process may not run on that many.
  bool Allow(int count) {
    DWORD_PTR set = 0;
    int kept = 0;
    for (unsigned cpu = 0; cpu < 8 * sizeof saved_ && kept < count; ++cpu) {
      const DWORD_PTR bit = DWORD_PTR{1} << cpu;
      if (saved_ & bit) {
        set |= bit;
        ++kept;
      }
    }
    return kept == count && SetProcessAffinityMask(GetCurrentProcess(), set);
  }
  unsigned SavedCount() const {
    return static_cast<unsigned>(std::popcount(saved_));
  }

  DWORD_PTR saved_ = 0;
#else
  void SetUp() override {
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved_), &saved_), 0);
  }
  void TearDown() override {
    sched_setaffinity(0, sizeof(saved_), &saved_);
  }

  // False when the thread may not run on that many.
  bool Allow(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int kept = 0;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &set);
        ++kept;
      }
    }
    return kept == count && sched_setaffinity(0, sizeof(set), &set) == 0;
  }
  unsigned SavedCount() const {
    return static_cast<unsigned>(CPU_COUNT(&saved_));
  }

  cpu_set_t saved_;
#endif
};

TEST_F(AffinityTest, UsableCoresFollowTheAffinity) {
  ASSERT_TRUE(Allow(1));
  EXPECT_EQ(platform::UsableCores(), 1u);
  EXPECT_EQ(analysis::MachineChunkPlan().workers, 0u) << "one core reads every file alone";
  if (!Allow(2)) GTEST_SKIP() << "this machine lets the test run on one processor only";
  EXPECT_EQ(platform::UsableCores(), 2u);
  EXPECT_EQ(analysis::MachineChunkPlan().workers, 2u);
}

TEST_F(AffinityTest, AllTheCoresWithoutLimit) {
  EXPECT_EQ(platform::UsableCores(), SavedCount());
  EXPECT_EQ(analysis::ChunkPlanFor(64).workers, 64u) << "no fixed cap";
}

}  // namespace
}  // namespace tresk
