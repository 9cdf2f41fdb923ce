/*
 * Turns triangle lists into static Bullet collision shapes. A TriangleMesh checks its indices
 * once, on construction, and keeps any fault as text. CreateShape reads that text first and logs
 * it instead of building, so Tree runs only on a usable mesh. The search tree is built on first
 * need and shared by the colliders that hold the same mesh.
 */
#include "platform/physics/triangle_mesh_collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/physics/physics_internal.h"
#include "platform/runtime.h"

namespace engine {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Bullet reads the vertices in place");

struct TriangleMesh::Bullet {
  // The tree refers to this array, so the array is declared first and destroyed last.
  btTriangleIndexVertexArray array;
  std::unique_ptr<btBvhTriangleMeshShape> tree;
};

TriangleMesh::TriangleMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
  if (indices_.empty()) {
    problem_ = "the mesh has no triangle";
  } else if (indices_.size() % 3 != 0) {
    problem_ = "the index count " + std::to_string(indices_.size()) + " is not a multiple of 3";
  } else {
    // Stops at the first bad index: with 4 vertices the valid ones are 0 to 3, so a 4 is reported.
    for (std::uint32_t i : indices_)
      if (i >= vertices_.size()) {
        problem_ = "index " + std::to_string(i) + " is past the " + std::to_string(vertices_.size()) + " vertices";
        break;
      }
  }
}

TriangleMesh::~TriangleMesh() = default;

btBvhTriangleMeshShape* TriangleMesh::Tree() const {
  // call_once makes colliders sharing the mesh, even on different threads, wait for a single
  // build.
  std::call_once(built_, [this] {
    bullet_ = std::make_unique<Bullet>();
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(TriangleCount());
    // Bullet keeps these pointers and copies nothing, so both vectors must stay unchanged while
    // the tree lives.
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
    mesh.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
    mesh.m_numVertices = static_cast<int>(vertices_.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
    mesh.m_vertexStride = sizeof(Vec3);
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    bullet_->array.addIndexedMesh(mesh, PHY_INTEGER);
    bullet_->tree = std::make_unique<btBvhTriangleMeshShape>(&bullet_->array, true);
  });
  return bullet_->tree.get();
}

TriangleMeshCollider::TriangleMeshCollider(std::shared_ptr<const TriangleMesh> mesh) : mesh_(std::move(mesh)) {}

TriangleMeshCollider::TriangleMeshCollider(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices)
    : mesh_(std::make_shared<TriangleMesh>(std::move(vertices), std::move(indices))) {}

void TriangleMeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

void TriangleMeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
  SetMesh(std::make_shared<TriangleMesh>(std::move(vertices), std::move(indices)));
}

btCollisionShape* TriangleMeshCollider::CreateShape(const Vec3& scale) const {
  const std::string problem = !mesh_ ? std::string("no mesh") : mesh_->Problem();
  if (!problem.empty()) {
    RT().Log("TriangleMeshCollider on \"" + Object().Name() + "\": " + problem + "; left out of the simulation");
    return nullptr;
  }
  // The scale is applied by a thin wrapper around the shared tree, so objects of different sizes
  // need no tree of their own.
  return new btScaledBvhTriangleMeshShape(mesh_->Tree(), physics_detail::ToBt(scale));
}

}  // namespace engine
