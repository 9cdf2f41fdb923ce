// Trigger pairs by overlap alone: how far apart two placed shapes are, worked out by a test made for each pair of
// shape kinds, so that a trigger costs a few arithmetic operations per neighbour rather than a contact manifold.
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {
namespace {

// A convex collider as a core and a radius around it: a sphere is a point, a capsule a segment, a box a smaller box
// rounded by its collision margin, as Bullet's tests of a box against anything but a box see it.
struct Convex {
  enum class Kind { Segment, Box } kind = Kind::Segment;
  btVector3 p0, p1;  // the segment (a point when equal)
  btTransform pose;  // the box
  btVector3 half;    // the box's core half extents (its full ones less the margin)
  btScalar radius = 0;
};

bool MakeConvex(const btCollisionShape& shape, const btTransform& pose, Convex& out) {
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      out.kind = Convex::Kind::Segment;
      out.p0 = out.p1 = pose.getOrigin();
      out.radius = static_cast<const btSphereShape&>(shape).getRadius();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const btVector3 axis = pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
      out.kind = Convex::Kind::Segment;
      out.p0 = pose.getOrigin() - axis;
      out.p1 = pose.getOrigin() + axis;
      out.radius = capsule.getRadius();
      return true;
    }
    case BOX_SHAPE_PROXYTYPE:
      out.kind = Convex::Kind::Box;
      out.pose = pose;
      out.half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithoutMargin();
      out.radius = shape.getMargin();
      return true;
    default:
      return false;
  }
}

btScalar Clamp01(btScalar v) { return std::clamp(v, btScalar(0), btScalar(1)); }

// Squared distance between segments p1q1 and p2q2 (either may be a point).
btScalar SegmentSegment2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  constexpr btScalar kTiny = 1e-12f;
  btScalar s = 0, t = 0;
  if (a <= kTiny && e <= kTiny) return r.length2();
  if (a <= kTiny) {
    t = Clamp01(f / e);
  } else {
    const btScalar c = d1.dot(r);
    if (e <= kTiny) {
      s = Clamp01(-c / a);
    } else {
      const btScalar b = d1.dot(d2);
      const btScalar denom = a * e - b * b;
      s = denom > kTiny ? Clamp01((b * f - c * e) / denom) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Clamp01((b - c) / a);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// Squared distance from p to the box of half extents h centred at the origin (0 inside).
btScalar PointBox2(const btVector3& p, const btVector3& h) {
  btScalar d = 0;
  for (int i = 0; i < 3; ++i) {
    const btScalar excess = std::fabs(p[i]) - h[i];
    if (excess > 0) d += excess * excess;
  }
  return d;
}

// Whether the segment a..b meets the box of half extents h centred at the origin (slabs, closed).
bool SegmentHitsBox(const btVector3& a, const btVector3& b, const btVector3& h) {
  btScalar lo = 0, hi = 1;
  const btVector3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(a[i]) > h[i]) return false;
      continue;
    }
    btScalar t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

// Distance from segment a..b to the box of half extents h at the origin. The distance to a convex set along a line
// is convex in the line's parameter, so a golden-section search finds its least value.
btScalar SegmentBox(const btVector3& a, const btVector3& b, const btVector3& h) {
  if (SegmentHitsBox(a, b, h)) return 0;
  auto at = [&](btScalar t) { return PointBox2(a + (b - a) * t, h); };
  constexpr btScalar kGolden = 0.618033988749895f;
  btScalar lo = 0, hi = 1;
  btScalar x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  btScalar f1 = at(x1), f2 = at(x2);
  for (int i = 0; i < 40; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = at(x2);
    }
  }
  return std::sqrt(std::min({f1, f2, at(0), at(1)}));
}

// The point of triangle abc closest to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  const btVector3 ab = b - a, ac = c - a, ap = p - a;
  const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const btVector3 bp = p - b;
  const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const btVector3 cp = p - c;
  const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const btScalar denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Whether segment p..q crosses triangle abc (both sides closed).
bool SegmentHitsTriangle(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                         const btVector3& c) {
  const btVector3 n = (b - a).cross(c - a);
  const btScalar dp = n.dot(p - a), dq = n.dot(q - a);
  if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq) return false;
  const btVector3 x = p + (q - p) * (dp / (dp - dq));
  return (b - a).cross(x - a).dot(n) >= 0 && (c - b).cross(x - b).dot(n) >= 0 && (a - c).cross(x - c).dot(n) >= 0;
}

btScalar SegmentTriangle(const btVector3& p, const btVector3& q, const std::array<btVector3, 3>& t) {
  if (p != q && SegmentHitsTriangle(p, q, t[0], t[1], t[2])) return 0;
  btScalar d2 = (ClosestOnTriangle(p, t[0], t[1], t[2]) - p).length2();
  if (p == q) return std::sqrt(d2);
  d2 = std::min(d2, (ClosestOnTriangle(q, t[0], t[1], t[2]) - q).length2());
  for (int i = 0; i < 3; ++i) d2 = std::min(d2, SegmentSegment2(p, q, t[i], t[(i + 1) % 3]));
  return std::sqrt(d2);
}

// A box's reach along a unit axis.
btScalar BoxRadius(const btMatrix3x3& basis, const btVector3& half, const btVector3& axis) {
  return half[0] * std::fabs(basis.getColumn(0).dot(axis)) + half[1] * std::fabs(basis.getColumn(1).dot(axis)) +
         half[2] * std::fabs(basis.getColumn(2).dot(axis));
}

// Boxes and triangles by separating axes: the largest gap between their projections on the axes that can part
// them, at most 0 only when they overlap and never more than their true distance. Two boxes meet with sharp edges
// (Bullet's box-box test uses their full extents).
btScalar BoxBox(const Convex& a, const Convex& b) {
  const btMatrix3x3& ba = a.pose.getBasis();
  const btMatrix3x3& bb = b.pose.getBasis();
  const btVector3 marginA(a.radius, a.radius, a.radius), marginB(b.radius, b.radius, b.radius);
  const btVector3 halfA = a.half + marginA, halfB = b.half + marginB;
  const btVector3 between = b.pose.getOrigin() - a.pose.getOrigin();
  btScalar gap = -BT_LARGE_FLOAT;
  auto test = [&](btVector3 axis) {
    const btScalar len = axis.length();
    if (len < 1e-6f) return;  // parallel edges: their face axes decide
    axis /= len;
    gap = std::max(gap, std::fabs(between.dot(axis)) - BoxRadius(ba, halfA, axis) - BoxRadius(bb, halfB, axis));
  };
  for (int i = 0; i < 3; ++i) test(ba.getColumn(i));
  for (int i = 0; i < 3; ++i) test(bb.getColumn(i));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) test(ba.getColumn(i).cross(bb.getColumn(j)));
  return gap;
}

btScalar BoxTriangle(const Convex& box, const std::array<btVector3, 3>& t) {
  const btMatrix3x3& basis = box.pose.getBasis();
  const btVector3& centre = box.pose.getOrigin();
  btScalar gap = -BT_LARGE_FLOAT;
  auto test = [&](btVector3 axis) {
    const btScalar len = axis.length();
    if (len < 1e-6f) return;
    axis /= len;
    const btScalar c = centre.dot(axis), r = BoxRadius(basis, box.half, axis);
    const btScalar p0 = t[0].dot(axis), p1 = t[1].dot(axis), p2 = t[2].dot(axis);
    const btScalar lo = std::min({p0, p1, p2}), hi = std::max({p0, p1, p2});
    gap = std::max({gap, lo - (c + r), (c - r) - hi});
  };
  const std::array<btVector3, 3> edges{t[1] - t[0], t[2] - t[1], t[0] - t[2]};
  for (int i = 0; i < 3; ++i) test(basis.getColumn(i));
  test(edges[0].cross(edges[1]));
  for (int i = 0; i < 3; ++i)
    for (const btVector3& e : edges) test(basis.getColumn(i).cross(e));
  return gap - box.radius;
}

btScalar ConvexConvex(const Convex& a, const Convex& b) {
  using K = Convex::Kind;
  if (a.kind == K::Segment && b.kind == K::Segment)
    return std::sqrt(SegmentSegment2(a.p0, a.p1, b.p0, b.p1)) - a.radius - b.radius;
  if (a.kind == K::Box && b.kind == K::Box) return BoxBox(a, b);
  const Convex& box = a.kind == K::Box ? a : b;
  const Convex& seg = a.kind == K::Box ? b : a;
  const btTransform inverse = box.pose.inverse();
  const btVector3 p = inverse * seg.p0, q = inverse * seg.p1;
  if (seg.p0 == seg.p1) {
    // A sphere inside the box reads as overlapping by its depth; outside, the plain distance.
    const btScalar d2 = PointBox2(p, box.half);
    return (d2 > 0 ? std::sqrt(d2) : 0) - seg.radius - box.radius;
  }
  return SegmentBox(p, q, box.half) - seg.radius - box.radius;
}

// The least separation of a convex collider from the triangles of a mesh near it, in the mesh's own frame.
class NearestTriangle final : public btTriangleCallback {
 public:
  explicit NearestTriangle(const Convex& convex) : convex_(convex) {}
  void processTriangle(btVector3* triangle, int, int) override {
    if (best <= 0) return;
    const std::array<btVector3, 3> t{triangle[0], triangle[1], triangle[2]};
    const btScalar d = convex_.kind == Convex::Kind::Box ? BoxTriangle(convex_, t)
                                                         : SegmentTriangle(convex_.p0, convex_.p1, t) - convex_.radius;
    best = std::min(best, d);
  }
  btScalar best = BT_LARGE_FLOAT;

 private:
  const Convex& convex_;
};

btScalar ConvexMesh(const Convex& world, const btConcaveShape& mesh, const btTransform& meshPose, btScalar reach) {
  // Into the mesh's frame, where its triangles are handed out.
  const btTransform inverse = meshPose.inverse();
  Convex local = world;
  btVector3 lo, hi;
  if (world.kind == Convex::Kind::Box) {
    local.pose = inverse * world.pose;
    btTransformAabb(local.half, local.radius, local.pose, lo, hi);
  } else {
    local.p0 = inverse * world.p0;
    local.p1 = inverse * world.p1;
    const btVector3 r(world.radius, world.radius, world.radius);
    lo = local.p0;
    lo.setMin(local.p1);
    hi = local.p0;
    hi.setMax(local.p1);
    lo -= r;
    hi += r;
  }
  const btVector3 margin(reach, reach, reach);
  NearestTriangle nearest(local);
  mesh.processAllTriangles(&nearest, lo - margin, hi + margin);
  return nearest.best;
}

}  // namespace

btScalar Separation(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                    const btTransform& poseB, btScalar reach) {
  Convex ca, cb;
  const bool convexA = MakeConvex(a, poseA, ca);
  const bool convexB = MakeConvex(b, poseB, cb);
  if (convexA && convexB) return ConvexConvex(ca, cb);
  if (convexA && b.isConcave()) return ConvexMesh(ca, static_cast<const btConcaveShape&>(b), poseB, reach);
  if (convexB && a.isConcave()) return ConvexMesh(cb, static_cast<const btConcaveShape&>(a), poseA, reach);
  return BT_LARGE_FLOAT;  // two meshes (both static: never a pair) or a shape no collider makes
}

bool BothSpheres(const btCollisionShape& a, const btCollisionShape& b) {
  return a.getShapeType() == SPHERE_SHAPE_PROXYTYPE && b.getShapeType() == SPHERE_SHAPE_PROXYTYPE;
}

}  // namespace engine::physics_detail
