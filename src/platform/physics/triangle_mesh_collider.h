#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/physics/collider.h"

class btBvhTriangleMeshShape;

namespace engine {

// Triangles for a TriangleMeshCollider: positions in the object's local space (metres) and three indices per triangle.
// Shared, immutable once made, so that copies of a collider (and of a template) share one mesh and its search tree.
class TriangleMesh {
 public:
  TriangleMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
  ~TriangleMesh();
  TriangleMesh(const TriangleMesh&) = delete;
  TriangleMesh& operator=(const TriangleMesh&) = delete;

  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  std::size_t TriangleCount() const { return indices_.size() / 3; }
  // Empty when the mesh is usable, else why not (no triangle, an index past the vertices, a count not a multiple of
  // three).
  const std::string& Problem() const { return problem_; }

 private:
  friend class TriangleMeshCollider;
  struct Bullet;
  // The search tree over the triangles, built on first use and shared by every collider using this mesh.
  btBvhTriangleMeshShape* Tree() const;

  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  std::string problem_;
  mutable std::once_flag built_;
  mutable std::unique_ptr<Bullet> bullet_;
};

// A static triangle mesh (a road, terrain, a building's shell). Static only: below a PhysicsBody it is left out of the
// simulation, with a log line. As a trigger it reports what touches its surface, not what is inside it.
class TriangleMeshCollider final : public ComponentOf<TriangleMeshCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "TriangleMeshCollider";

  TriangleMeshCollider() = default;
  explicit TriangleMeshCollider(std::shared_ptr<const TriangleMesh> mesh);
  TriangleMeshCollider(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);

  const std::shared_ptr<const TriangleMesh>& Mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const TriangleMesh> mesh);
  void SetMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);

 private:
  btCollisionShape* CreateShape(const Vec3& scale) const override;
  std::shared_ptr<const void> ShapeData() const override { return mesh_; }
  bool StaticOnly() const override { return true; }

  std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace engine
