#include "platform/processor_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "analysis/chunked_scan.h"

namespace tresk {
namespace {

// Runs the test body with the calling thread allowed on the first `count` processors it may run
// on now, as taskset would start the program; the old affinity is restored afterwards.
class AffinityTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sched_getaffinity(0, sizeof(saved_), &saved_), 0); }
  void TearDown() override { sched_setaffinity(0, sizeof(saved_), &saved_); }

  // False when the thread may not run on that many.
  bool Allow(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &set);
        ++kept;
      }
    }
    return kept == count && sched_setaffinity(0, sizeof(set), &set) == 0;
  }

  cpu_set_t saved_;
};

TEST_F(AffinityTest, UsableCoresFollowTheAffinity) {
  ASSERT_TRUE(Allow(1));
  EXPECT_EQ(platform::UsableCores(), 1u);
  EXPECT_EQ(MachineChunkPlan().workers, 0u) << "one core reads every file alone";
  if (!Allow(2)) GTEST_SKIP() << "this machine lets the test run on one processor only";
  EXPECT_EQ(platform::UsableCores(), 2u);
  EXPECT_EQ(MachineChunkPlan().workers, 2u);
}

TEST_F(AffinityTest, AllTheCoresWithoutLimit) {
  EXPECT_EQ(platform::UsableCores(), static_cast<unsigned>(CPU_COUNT(&saved_)));
  EXPECT_EQ(ChunkPlanFor(64).workers, 64u) << "no fixed cap";
}

}  // namespace
}  // namespace tresk
