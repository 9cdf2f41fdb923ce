#include "platform/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace {

TEST(BlockPool, BlocksAreDistinctAlignedAndMadeInAddressOrderAcrossChunks) {
  struct Case {
    std::size_t size;
    std::size_t alignment;
  };
  for (const Case& c : {Case{24, 16}, Case{80, 16}, Case{192, 64}, Case{2000, 16}}) {
    SCOPED_TRACE(c.size);
    engine::BlockPool pool(c.size, c.alignment);
    std::vector<char*> blocks;
    for (int i = 0; i < 3000; ++i) {
      auto* block = static_cast<char*>(pool.Allocate());
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
      std::memset(block, i & 0xff, c.size);  // the whole block is writable without touching a neighbour
      blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
      ASSERT_EQ(static_cast<unsigned char>(blocks[i][c.size - 1]), i & 0xff) << "block " << i << " was overwritten";
    EXPECT_EQ(std::set<char*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_GT(pool.ChunkCount(), 1u);
    // Within a chunk, a fresh pool hands blocks out one after another.
    EXPECT_EQ(blocks[1] - blocks[0], static_cast<std::ptrdiff_t>(pool.BlockSize()));
    for (char* block : blocks) pool.Free(block);
    EXPECT_EQ(pool.ChunkCount(), 1u) << "empty chunks go back to the system, but one";
  }
}

TEST(BlockPool, AFreedBlockIsReusedBeforeTheChunkGrows) {
  engine::BlockPool pool(64, 16);
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  pool.Free(a);
  EXPECT_EQ(pool.Allocate(), a);
  void* c = pool.Allocate();
  EXPECT_NE(c, b);
  EXPECT_NE(c, a);
  for (void* p : {a, b, c}) pool.Free(p);
}

TEST(BlockPool, FreeingAFullChunksBlockMakesItUsableAgain) {
  engine::BlockPool pool(1024, 16);
  std::vector<void*> first;
  // Fill the first chunk and spill into a second, then free one block of the first: the next block comes from it.
  while (pool.ChunkCount() < 2) first.push_back(pool.Allocate());
  void* spilled = first.back();
  first.pop_back();
  void* freed = first.front();
  pool.Free(freed);
  void* again = pool.Allocate();
  EXPECT_EQ(again, freed) << "the chunk with room is used before the newest one";
  pool.Free(again);
  pool.Free(spilled);
  for (std::size_t i = 1; i < first.size(); ++i) pool.Free(first[i]);
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

class PooledProbe : public engine::ComponentOf<PooledProbe> {
 public:
  static constexpr const char* kTypeName = "PooledProbe";
  int value = 0;
};
// Derived further: a different size, so it lives on the general heap and must be freed there.
class BiggerProbe : public PooledProbe {
 public:
  char extra[200] = {};
};

TEST(BlockPool, ATypesComponentsMadeInARowLieInCreationOrder) {
  engine::Runtime rt;
  std::vector<const void*> components;
  for (int i = 0; i < 200; ++i) {
    engine::SceneObject& o = rt.CreateObject("O");
    components.push_back(&o.AddComponent<PooledProbe>());
    o.AddComponent<BiggerProbe>().extra[199] = 1;
  }
  // Ascending within a chunk, and chunks are 64 KiB: 200 small components take one step down at most.
  int descents = 0;
  for (std::size_t i = 1; i < components.size(); ++i) descents += components[i] < components[i - 1];
  EXPECT_LE(descents, 1);
  EXPECT_LE(sizeof(engine::SceneObject), 192u);
  rt.Destroy(*rt.FindByName("O"));
  rt.Frame(0.02);
  EXPECT_EQ(rt.LiveObjects().size(), 199u);
}

}  // namespace
