#include "platform/block_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include <sanitizer/asan_interface.h>

namespace engine {
namespace {

// Aligned to its own size, so that a block finds its chunk by masking its address.
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;
constexpr std::size_t kCacheLine = 64;

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

}  // namespace

struct BlockPool::Chunk {
  BlockPool* pool;
  FreeBlock* free = nullptr;  // blocks freed in this chunk
  std::size_t live = 0;       // blocks given out and not yet freed
  std::size_t carved = 0;     // blocks taken from the untouched end so far
  bool open = false;          // listed in open_
};

void BlockPool::SpinLock::lock() noexcept {
  while (held_.exchange(true, std::memory_order_acquire))
    while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
}

BlockPool::BlockPool(std::size_t blockSize, std::size_t alignment)
    : blockSize_(RoundUp(std::max(blockSize, sizeof(FreeBlock)), alignment)),
      // Blocks of whole cache lines start on one, so that each takes no more lines than it must.
      firstBlock_(RoundUp(sizeof(Chunk), blockSize_ % kCacheLine == 0 ? std::max(alignment, kCacheLine) : alignment)),
      capacity_((kChunkSize - firstBlock_) / blockSize_) {}

BlockPool::~BlockPool() {
  for (Chunk* chunk : open_)
    if (chunk->live == 0) Release(chunk);
}

BlockPool::Chunk* BlockPool::NewChunk() {
  void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
  if (!memory) throw std::bad_alloc();
  auto* chunk = new (memory) Chunk{this};
  // Blocks not given out read as freed memory under the address sanitizer.
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + firstBlock_, kChunkSize - firstBlock_);
  ++chunkCount_;
  return chunk;
}

void BlockPool::Release(Chunk* chunk) {
  --chunkCount_;
  ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkSize);
  chunk->~Chunk();
  std::free(chunk);
}

void* BlockPool::Allocate() {
  std::lock_guard guard(lock_);
  if (open_.empty()) {
    Chunk* chunk = NewChunk();
    chunk->open = true;
    open_.push_back(chunk);
  }
  Chunk* chunk = open_.back();
  void* block;
  if (chunk->free) {
    FreeBlock* freed = chunk->free;
    ASAN_UNPOISON_MEMORY_REGION(freed, sizeof(FreeBlock));
    chunk->free = freed->next;
    block = freed;
  } else {
    block = reinterpret_cast<char*>(chunk) + firstBlock_ + chunk->carved * blockSize_;
    ++chunk->carved;
  }
  ++chunk->live;
  if (!chunk->free && chunk->carved == capacity_) {
    chunk->open = false;
    open_.pop_back();
  }
  ASAN_UNPOISON_MEMORY_REGION(block, blockSize_);
  return block;
}

void BlockPool::Free(void* block) noexcept {
  if (!block) return;
  std::lock_guard guard(lock_);
  auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkSize - 1));
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = chunk->free;
  chunk->free = freed;
  ASAN_POISON_MEMORY_REGION(block, blockSize_);
  --chunk->live;
  if (chunk->live == 0 && open_.size() > 1) {
    // Empty: back to the system, keeping one open chunk so that a make-and-free pattern does not churn chunks.
    if (chunk->open) std::erase(open_, chunk);
    Release(chunk);
    return;
  }
  if (!chunk->open) {
    chunk->open = true;
    open_.push_back(chunk);
  }
}

std::size_t BlockPool::ChunkCount() const {
  std::lock_guard guard(lock_);
  return chunkCount_;
}

}  // namespace engine
