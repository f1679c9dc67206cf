/*
 * Serves small requests from one free list per size class and passes larger ones to malloc.
 * allocate pops a block and carves a new slab when the list is empty; release reads the class from
 * the header in front of the payload and pushes the block back. Slabs are not returned to the
 * heap, while large blocks are. All lists and counts sit in one PoolState behind one mutex.
 */
#include "platform/core/BlockPool.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {
namespace {

// Every block starts with a header of this size: payloads stay 16-byte aligned.
constexpr size_t kHeader = 16;
// Marks a block that came straight from malloc; it cannot clash with a class index, which stays
// below 39.
constexpr uint32_t kLargeClass = 0xffffffffu;
constexpr size_t kSlabBytes = 64 * 1024;

// 16 to 512 bytes in steps of 16, then powers of two up to the largest class.
constexpr size_t kStepClasses = 32;
constexpr size_t kClassCount = kStepClasses + 7;  // 1 K, 2 K, ... 64 K

// Index 0 is 16 bytes, 31 is 512, 32 is 1024 and 38 is 65536.
constexpr size_t classSize(size_t index) {
  return index < kStepClasses ? (index + 1) * 16 : size_t(512) << (index - kStepClasses + 1);
}
static_assert(classSize(kClassCount - 1) == BlockPool::kLargestClass);

// The smallest class that fits: 17 bytes give index 1 (32 bytes), 600 give index 32 (1024). Size 0
// takes the smallest class. The size must not exceed kLargestClass, or the loop runs past the last
// class.
size_t classOf(size_t size) {
  if (size <= 512) return size == 0 ? 0 : (size - 1) / 16;
  size_t index = kStepClasses;
  while (classSize(index) < size) ++index;
  return index;
}

struct Header {
  uint32_t sizeClass;
  uint32_t unused;
  size_t largeSize;  // payload bytes of a large block
};
static_assert(sizeof(Header) <= kHeader);

// Overlays the payload of a free block, so the header in front keeps its class for the next use.
struct FreeBlock {
  FreeBlock* next;
};

struct PoolState {
  std::mutex lock;
  std::array<FreeBlock*, kClassCount> free{};
  BlockPool::Stats stats;

  // A slab of blocks of one class; false when the heap has none.
  bool refill(size_t index, size_t atLeast) {
    // The caller must hold the lock, since the list and the counts change here.
    const size_t stride = kHeader + classSize(index);
    // A 16-byte class has a stride of 32 and gets 2048 blocks. The 64 K class has a stride of
    // 65552, which gives 0, so the count is raised to 1.
    size_t count = kSlabBytes / stride;
    if (count < atLeast) count = atLeast;
    if (count == 0) count = 1;
    auto* slab = static_cast<unsigned char*>(std::malloc(stride * count));
    if (!slab) return false;
    ++stats.heapRequests;
    for (size_t i = 0; i < count; ++i) {
      unsigned char* at = slab + i * stride;
      reinterpret_cast<Header*>(at)->sizeClass = uint32_t(index);
      auto* block = reinterpret_cast<FreeBlock*>(at + kHeader);
      block->next = free[index];
      free[index] = block;
    }
    return true;
  }
};

PoolState& poolState() {
  // Never destroyed: libraries free blocks from their own exit-time destructors.
  static PoolState* instance = new PoolState;
  return *instance;
}

// Valid only for pointers that allocate or resize returned.
Header* headerOf(const void* block) {
  return reinterpret_cast<Header*>(static_cast<unsigned char*>(const_cast<void*>(block)) - kHeader);
}

}  // namespace

BlockPool& BlockPool::shared() {
  static BlockPool pool;
  return pool;
}

size_t BlockPool::roundUp(size_t size) { return size > kLargestClass ? size : classSize(classOf(size)); }

void* BlockPool::allocate(size_t size) {
  PoolState& s = poolState();
  if (size > kLargestClass) {
    auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (!raw) return nullptr;
    auto* header = reinterpret_cast<Header*>(raw);
    header->sizeClass = kLargeClass;
    header->largeSize = size;
    // The lock covers just the counts; malloc has already run outside it.
    const std::lock_guard guard(s.lock);
    ++s.stats.heapRequests;
    ++s.stats.blocksInUse;
    return raw + kHeader;
  }
  const size_t index = classOf(size);
  const std::lock_guard guard(s.lock);
  if (!s.free[index] && !s.refill(index, 1)) return nullptr;
  FreeBlock* block = s.free[index];
  s.free[index] = block->next;
  ++s.stats.blocksInUse;
  return block;
}

void BlockPool::release(void* block) {
  if (!block) return;
  PoolState& s = poolState();
  Header* header = headerOf(block);
  const std::lock_guard guard(s.lock);
  --s.stats.blocksInUse;
  if (header->sizeClass == kLargeClass) {
    // The header is the address malloc gave, so it is what must be freed, not the payload.
    std::free(header);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = s.free[header->sizeClass];
  s.free[header->sizeClass] = freed;
}

// Needs no lock, because the header does not change while the caller holds the block. The block
// must not be null.
size_t BlockPool::usableSize(const void* block) const {
  const Header* header = headerOf(block);
  return header->sizeClass == kLargeClass ? header->largeSize : classSize(header->sizeClass);
}

void* BlockPool::resize(void* block, size_t size) {
  if (!block) return allocate(size);
  if (size == 0) {
    release(block);
    return nullptr;
  }
  // A block for 100 bytes has 112. Growing to 105 keeps it, while shrinking to 96 moves it to the
  // smaller class.
  const size_t have = usableSize(block);
  // A block keeps its class while the new size fits it.
  if (size <= have && roundUp(size) == have) return block;
  void* moved = allocate(size);
  // As with realloc, the old block stays valid when no new one can be had.
  if (!moved) return nullptr;
  std::memcpy(moved, block, have < size ? have : size);
  release(block);
  return moved;
}

void BlockPool::reserve(size_t size, size_t count) {
  if (size > kLargestClass || count == 0) return;
  const size_t index = classOf(size);
  PoolState& s = poolState();
  const std::lock_guard guard(s.lock);
  size_t have = 0;
  // Counting stops at count, so a long free list costs no more than the request.
  for (const FreeBlock* b = s.free[index]; b && have < count; b = b->next) ++have;
  // One slab covers the whole shortfall, often with blocks to spare.
  if (have < count) s.refill(index, count - have);
}

BlockPool::Stats BlockPool::stats() const {
  PoolState& s = poolState();
  const std::lock_guard guard(s.lock);
  return s.stats;
}

}  // namespace platform
