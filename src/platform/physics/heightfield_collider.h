#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/collider.h"

namespace engine {

// Ground heights on a regular grid, for a HeightfieldCollider: `columns` x `rows` heights (metres), row-major (row r,
// column c at index r * columns + c), `cellSize` metres apart; column c lies at x = c * cellSize and row r at
// z = r * cellSize from the collider's object. Each cell is two triangles split along its diagonal from (c, r) to
// (c + 1, r + 1). Shared and immutable, so that copies share one grid.
struct Heightfield {
  int columns = 0, rows = 0;
  float cellSize = 1;
  std::vector<float> heights;

  // Empty when usable, else why not (fewer than 2 x 2 heights, a count that is not columns x rows, a cell size not
  // above 0, a height that is not finite).
  std::string Problem() const;
  // The height of the triangulated ground at (x, z) from the object's origin (clamped into the grid).
  float HeightAt(float x, float z) const;
};

// A static ground of heights on a grid (terrain): far cheaper for the simulation than the same ground as a triangle
// mesh, as contacts look up only the cells a shape covers. Static only, like TriangleMeshCollider; a grid with a
// problem is left out of the simulation with a log line.
class HeightfieldCollider final : public ComponentOf<HeightfieldCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "HeightfieldCollider";

  HeightfieldCollider() = default;
  explicit HeightfieldCollider(std::shared_ptr<const Heightfield> field);

  const std::shared_ptr<const Heightfield>& Field() const { return field_; }
  void SetField(std::shared_ptr<const Heightfield> field);

 private:
  btCollisionShape* CreateShape(const Vec3& scale) const override;
  std::shared_ptr<const void> ShapeData() const override { return field_; }
  bool StaticOnly() const override { return true; }
  // Bullet centres its grid on the grid's middle; the collider's centre puts the grid's first height at the origin.
  void PlaceGrid();

  std::shared_ptr<const Heightfield> field_;
};

}  // namespace engine
