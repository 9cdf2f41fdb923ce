/*
 * Checks a height grid, samples its ground height and builds a Bullet terrain shape from it.
 * Taking a grid first moves the collider's centre to the middle of the grid's bounds; the shape is
 * later built from the same heights. Problem() gates both steps, so an unusable grid leaves the
 * centre as it was and yields no shape.
 */
#include "platform/physics/heightfield_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"
#include "platform/runtime.h"

namespace engine {

std::string Heightfield::Problem() const {
  if (columns < 2 || rows < 2) return "fewer than 2 x 2 heights";
  if (heights.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    return std::to_string(heights.size()) + " heights for a grid of " + std::to_string(columns) + " x " +
           std::to_string(rows);
  // The negated test also rejects a NaN cell size, which compares false with 0.
  if (!(cellSize > 0) || !std::isfinite(cellSize)) return "a cell size that is not above 0";
  for (float h : heights)
    if (!std::isfinite(h)) return "a height that is not finite";
  return {};
}

float Heightfield::HeightAt(float x, float z) const {
  const float fx = std::clamp(x / cellSize, 0.0f, static_cast<float>(columns - 1));
  const float fz = std::clamp(z / cellSize, 0.0f, static_cast<float>(rows - 1));
  // Capping the cell at columns - 2 keeps its far corner inside the grid: with 3 columns and fx =
  // 2, c is 1 and u is 1, which reads column 2.
  const int c = std::min(columns - 2, static_cast<int>(fx)), r = std::min(rows - 2, static_cast<int>(fz));
  const float u = fx - static_cast<float>(c), v = fz - static_cast<float>(r);
  auto h = [&](int dc, int dr) { return heights[static_cast<std::size_t>((r + dr) * columns + c + dc)]; };
  // The two triangles either side of the (c, r)-(c + 1, r + 1) diagonal.
  if (u >= v) return h(0, 0) + (h(1, 0) - h(0, 0)) * u + (h(1, 1) - h(1, 0)) * v;
  return h(0, 0) + (h(0, 1) - h(0, 0)) * v + (h(1, 1) - h(0, 1)) * u;
}

HeightfieldCollider::HeightfieldCollider(std::shared_ptr<const Heightfield> field) : field_(std::move(field)) {
  PlaceGrid();
}

void HeightfieldCollider::SetField(std::shared_ptr<const Heightfield> field) {
  field_ = std::move(field);
  PlaceGrid();
  ShapeChanged();
}

void HeightfieldCollider::PlaceGrid() {
  if (!field_ || !field_->Problem().empty()) return;
  const auto [lo, hi] = std::minmax_element(field_->heights.begin(), field_->heights.end());
  // With 5 columns 2 m apart, x is 2 * 4 / 2 = 4; heights from 1 to 3 give y = 2.
  SetCenter({field_->cellSize * static_cast<float>(field_->columns - 1) / 2, (*lo + *hi) / 2,
             field_->cellSize * static_cast<float>(field_->rows - 1) / 2});
}

btCollisionShape* HeightfieldCollider::CreateShape(const Vec3& scale) const {
  const std::string problem = !field_ ? std::string("no heights") : field_->Problem();
  if (!problem.empty()) {
    RT().Log("HeightfieldCollider on \"" + Object().Name() + "\": " + problem + "; left out of the simulation");
    return nullptr;
  }
  // This has to be the range PlaceGrid() halves, as Bullet centres the shape vertically on the
  // middle of the range it is given.
  const auto [lo, hi] = std::minmax_element(field_->heights.begin(), field_->heights.end());
  // Up along y, heights read in place, cells split along the (c, r)-(c + 1, r + 1) diagonal.
  auto* shape = new btHeightfieldTerrainShape(field_->columns, field_->rows, field_->heights.data(), *lo, *hi, 1, true);
  // Bullet spaces grid points one unit apart, so the cell size goes into the x and z scale;
  // heights are already metres.
  shape->setLocalScaling(physics_detail::ToBt(Vec3{scale.x * field_->cellSize, scale.y, scale.z * field_->cellSize}));
  return shape;
}

}  // namespace engine
