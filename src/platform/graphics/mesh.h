#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bounds.h"
#include "platform/graphics/material.h"
#include "platform/math.h"

namespace engine::graphics {

struct TexCoord {
  float u = 0, v = 0;
  bool operator==(const TexCoord&) const = default;
};

// A run of triangles drawn with one material.
struct Submesh {
  std::uint32_t firstIndex = 0;  // into Mesh::indices
  std::uint32_t indexCount = 0;  // a multiple of 3
  std::uint32_t material = 0;    // into Mesh::materials
};

// Triangles with per-vertex positions (metres), unit normals and texture coordinates, in the mesh's own space.
// Immutable once loaded and shared by every renderer that draws it; its materials are the defaults those renderers
// start with (shared too, see Material).
struct Mesh {
  std::string name;  // the content name it was loaded by
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;           // one per position
  std::vector<TexCoord> uvs;           // one per position; (0, 0) where the file has none
  std::vector<std::uint32_t> indices;  // three per triangle, each below positions.size()
  std::vector<Submesh> submeshes;
  std::vector<MaterialPtr> materials;  // one or more when there are submeshes, never null
  Bounds bounds;                       // around every position; empty for an empty mesh

  // A mesh that failed to load (or has no triangles) is empty: it draws nothing and is never visible.
  bool Empty() const { return submeshes.empty(); }
  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace engine::graphics
