#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

// Fixed-size blocks carved in turn from large aligned chunks. Records made one after another (a scene's objects and
// each type's components as a builder makes them) then lie one after another in memory, so that a walk over them
// streams instead of chasing blocks scattered over the heap. A chunk whose blocks are all free goes back to the
// system. Thread-safe: runtimes on other threads share a type's pool.
class BlockPool {
 public:
  // Sizes above this are left to the general heap (PoolFor says so), so that a chunk always holds many blocks.
  static constexpr std::size_t kMaxBlockSize = 2048;

  BlockPool(std::size_t blockSize, std::size_t alignment);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();

  // A block of BlockSize() bytes at the pool's alignment; throws std::bad_alloc when the system has no memory.
  void* Allocate();
  // Takes back a block this pool gave.
  void Free(void* block) noexcept;
  std::size_t BlockSize() const { return blockSize_; }
  // Chunks held from the system now.
  std::size_t ChunkCount() const;

 private:
  struct Chunk;
  struct FreeBlock {
    FreeBlock* next;
  };

  // Held for a few instructions and almost never contended (runtimes on other threads are rare): cheaper than a
  // mutex, which an unload of many objects would pay twice per record.
  class SpinLock {
   public:
    void lock() noexcept;
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> held_{false};
  };

  Chunk* NewChunk();
  void Release(Chunk* chunk);

  const std::size_t blockSize_;
  const std::size_t firstBlock_;  // offset of the first block in a chunk, past its header
  const std::size_t capacity_;    // blocks per chunk
  mutable SpinLock lock_;
  std::vector<Chunk*> open_;  // chunks with a free block; the last one is used first
  std::size_t chunkCount_ = 0;
};

// The pool of one record type, made on first use and never destroyed (records may outlive static destruction), or
// nullptr when the type is too large or too aligned to pool: then it lives on the general heap.
template <class T>
BlockPool* PoolFor() {
  if constexpr (sizeof(T) > BlockPool::kMaxBlockSize || alignof(T) > 64) {
    return nullptr;
  } else {
    static BlockPool* const pool = new BlockPool(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return pool;
  }
}

}  // namespace engine
