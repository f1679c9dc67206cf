/*
 * Exercises the process-wide block pool through its public calls: sizes and alignment, resizing,
 * reserved blocks and use from several threads. The tests take their blocks from one shared
 * instance, so the counters are compared with values read beforehand and blocks are given back
 * before a test ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/BlockPool.h"

namespace platform {
namespace {

bool aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

TEST(BlockPool, BlocksHoldWhatWasAskedForAlignedAndAFreedBlockServesTheNextRequestOfItsClass) {
  BlockPool& pool = BlockPool::shared();
  for (size_t size : {size_t(1), size_t(16), size_t(17), size_t(79), size_t(512), size_t(513), size_t(4000),
                      BlockPool::kLargestClass, BlockPool::kLargestClass + 1, size_t(300000)}) {
    SCOPED_TRACE(size);
    void* block = pool.allocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(aligned16(block));
    EXPECT_GE(pool.usableSize(block), size);
    EXPECT_EQ(pool.usableSize(block), BlockPool::roundUp(size));
    // Filling up to usableSize rather than size shows that the rounding slack belongs to the
    // caller too.
    std::memset(block, 0xab, pool.usableSize(block));
    pool.release(block);
    // The same address is expected again up to kLargestClass; larger sizes are checked for size
    // and alignment alone. The allocation below takes the block out once more, so it needs the
    // second release.
    if (size <= BlockPool::kLargestClass) {
      EXPECT_EQ(pool.allocate(size), block);
    }
    if (size <= BlockPool::kLargestClass) pool.release(block);
  }
}

TEST(BlockPool, ResizeKeepsTheContentsAndFollowsReallocsContract) {
  BlockPool& pool = BlockPool::shared();
  auto* block = static_cast<unsigned char*>(pool.resize(nullptr, 40));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 40; ++i) block[i] = static_cast<unsigned char>(i);
  // Within its class a block stays where it is.
  EXPECT_EQ(pool.resize(block, 48), block);
  auto* grown = static_cast<unsigned char*>(pool.resize(block, 100000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(grown[i], i);
  // Going from 100000 bytes to 20 changes the class: 20 rounds up to a 32-byte block, and the
  // first 20 bytes must come along.
  auto* shrunk = static_cast<unsigned char*>(pool.resize(grown, 20));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(pool.usableSize(shrunk), 32u);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(shrunk[i], i);
  EXPECT_EQ(pool.resize(shrunk, 0), nullptr);
}

TEST(BlockPool, ReservedBlocksAreTakenWithoutGoingToTheHeap) {
  BlockPool& pool = BlockPool::shared();
  constexpr size_t kSize = 200;
  // Reserving comes before the counters are read, so its own heap requests stay out of the
  // comparison. Holding all 3000 blocks at once rules out reuse.
  pool.reserve(kSize, 3000);
  const uint64_t heapBefore = pool.stats().heapRequests;
  const uint64_t inUseBefore = pool.stats().blocksInUse;
  std::vector<void*> blocks;
  for (int i = 0; i < 3000; ++i) blocks.push_back(pool.allocate(kSize));
  EXPECT_EQ(pool.stats().heapRequests, heapBefore);
  EXPECT_EQ(pool.stats().blocksInUse, inUseBefore + 3000);
  for (void* b : blocks) pool.release(b);
  EXPECT_EQ(pool.stats().blocksInUse, inUseBefore);
}

TEST(BlockPool, ThreadsAllocatingAndFreeingAtOnceNeverShareABlock) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::vector<int> corrupted(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &corrupted] {
      std::vector<unsigned char*> held;
      for (int round = 0; round < kRounds; ++round) {
        auto* block = static_cast<unsigned char*>(BlockPool::shared().allocate(size_t(16 + round % 200)));
        // Sizes start at 16, so these 16 bytes fit. Another thread given the same block would
        // write its own number over them, which the count below picks up.
        std::memset(block, t, 16);
        held.push_back(block);
        if (held.size() > 32) {
          for (unsigned char* b : held) {
            for (int i = 0; i < 16; ++i) corrupted[size_t(t)] += b[i] != t;
            BlockPool::shared().release(b);
          }
          held.clear();
        }
      }
      for (unsigned char* b : held) BlockPool::shared().release(b);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupted[size_t(t)], 0) << t;
}

}  // namespace
}  // namespace platform
