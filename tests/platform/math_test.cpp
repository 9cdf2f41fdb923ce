// Vectors, rotations, world placement through the parent chain, the seeded generator, operation argument text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/math.h"
#include "platform/operation.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace enginetest {
namespace {

using engine::Quat;
using engine::Vec3;

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  // The tolerance bounds the straight-line distance between the two points, not each component. A
  // NaN distance compares false here, so a NaN component ends up as a failure with both vectors
  // printed.
  if (Vec3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Two rotations are the same when they turn every axis the same way.
::testing::AssertionResult SameRotation(const Quat& a, const Quat& b) {
  // Components are not compared because q and -q are the same rotation with every sign flipped.
  // Turning the three unit axes removes that ambiguity, and three axes fix a rotation completely.
  for (const Vec3& axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
    auto r = Near(a * axis, b * axis, 1e-3f);
    // The first axis that differs is returned as it is, so the failure text shows where that axis
    // landed under each rotation.
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Sums, products and dot use exact equality because small whole numbers have exact float values;
// for example the dot is 4 + 10 + 18 = 32. Normalizing and interpolating go through Near, since
// they may round.
TEST(Math, VectorArithmetic) {
  EXPECT_EQ(Vec3(1, 2, 3) + Vec3(4, 5, 6), Vec3(5, 7, 9));
  EXPECT_EQ(Vec3(1, 2, 3) - Vec3(4, 5, 6), Vec3(-3, -3, -3));
  EXPECT_EQ(Vec3(1, 2, 3) * 2, Vec3(2, 4, 6));
  EXPECT_EQ(Vec3::Cross({1, 0, 0}, {0, 1, 0}), Vec3(0, 0, 1));
  EXPECT_EQ(Vec3::Dot({1, 2, 3}, {4, 5, 6}), 32);
  EXPECT_FLOAT_EQ(Vec3(3, 4, 0).Length(), 5);
  EXPECT_TRUE(Near(Vec3(0, 0, 9).Normalized(), {0, 0, 1}));
  // A zero vector has no direction. Dividing by its length would give NaN, so the rule is that it
  // normalizes to zero, and the comparison is exact.
  EXPECT_EQ(Vec3().Normalized(), Vec3());
  EXPECT_TRUE(Near(Vec3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f), {5, 10, 15}));
}

TEST(Math, AngleAxisTurnsVectorsAboutTheAxis) {
  struct Case {
    float degrees;
    Vec3 axis;
    Vec3 in;
    Vec3 out;
  };
  // The quarter turns pin the sign convention: the result is Cross(axis, in). For yaw, (0,1,0) x
  // (0,0,1) = (1,0,0). The last row turns by 0 degrees and must leave a vector of any length
  // alone.
  const Case cases[] = {
      {90, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw: forward turns to the right
      {90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch: forward turns down
      {90, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   // roll
      {180, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}}, {0, {0, 1, 0}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(Quat::AngleAxis(c.degrees, c.axis) * c.in, c.out)) << c.degrees;
}

TEST(Math, EulerAnglesRoundTrip) {
  // The pitches stay out of 90 to 270 because a triple there has a second spelling with pitch on
  // the other side, and this test wants the very same numbers back. 280 and 350 stand for -80 and
  // -10.
  for (float x : {0.f, 10.f, 45.f, 80.f, 280.f, 350.f})
    for (float y : {0.f, 30.f, 90.f, 179.f, 200.f, 359.f})
      for (float z : {0.f, 15.f, 120.f, 300.f}) {
        const Quat q = Quat::FromEuler({x, y, z});
        const Vec3 e = q.ToEuler();
        // The tolerance is in degrees. A zero angle must come back near 0 and not near 360: Near
        // sees a gap of almost 360 there, even though the rotation would be the same.
        EXPECT_TRUE(Near(e, {x, y, z}, 2e-2f)) << x << " " << y << " " << z;
        EXPECT_TRUE(SameRotation(Quat::FromEuler(e), q));
        EXPECT_GE(e.x, 0);
        EXPECT_LT(e.x, 360);
        EXPECT_GE(e.y, 0);
        EXPECT_LT(e.y, 360);
        EXPECT_GE(e.z, 0);
        EXPECT_LT(e.z, 360);
      }
}

// At these pitches yaw and roll turn about the same line, so many triples describe one rotation.
// (90, 40, 25) equals (90, 15, 0), and (270, 40, 25) equals (270, 65, 0). Hence only the rotations
// are compared, never the angles.
TEST(Math, EulerAnglesAtStraightUpOrDownStillGiveTheSameRotation) {
  for (float x : {90.f, 270.f})
    for (float y : {0.f, 40.f, 200.f})
      for (float z : {0.f, 25.f}) {
        const Quat q = Quat::FromEuler({x, y, z});
        EXPECT_TRUE(SameRotation(Quat::FromEuler(q.ToEuler()), q)) << x << " " << y << " " << z;
      }
}

TEST(Math, FromEulerAppliesRollThenPitchThenYaw) {
  const Quat q = Quat::FromEuler({30, 60, 45});
  // In a product the rightmost factor reaches the vector first, so this reads as roll 45 about z,
  // then pitch 30 about x, then yaw 60 about y. Swapping factors gives another rotation.
  const Quat manual = Quat::AngleAxis(60, {0, 1, 0}) * Quat::AngleAxis(30, {1, 0, 0}) * Quat::AngleAxis(45, {0, 0, 1});
  EXPECT_TRUE(SameRotation(q, manual));
}

TEST(Math, InverseUndoesARotationAndSlerpGoesBetween) {
  const Quat q = Quat::FromEuler({20, 70, 10});
  EXPECT_TRUE(Near(q.Inverse() * (q * Vec3{1, 2, 3}), {1, 2, 3}));
  const Quat a = Quat::Identity();
  const Quat b = Quat::AngleAxis(90, {0, 1, 0});
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0), a));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 1), b));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.5f), Quat::AngleAxis(45, {0, 1, 0})));
  // The short way round, even when the quaternions have opposite signs.
  const Quat negB{-b.x, -b.y, -b.z, -b.w};
  // negB turns vectors just as b does, but its dot product with the identity is about -0.707.
  // Interpolating without flipping the sign would go the long way and reach -135 degrees at the
  // midpoint instead of 45.
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, negB, 0.5f), Quat::AngleAxis(45, {0, 1, 0})));
}

TEST(Math, WorldPlacementFollowsTheParentChain) {
  engine::Runtime rt;
  auto& parent = rt.CreateObject("parent");
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
  parent.SetLocalScale({2, 2, 2});
  auto& child = rt.CreateObject("child", &parent);
  child.SetLocalPosition({0, 0, 1});
  // Scale comes first, then rotation, then translation: (0,0,1) doubles to (0,0,2), the 90 degree
  // yaw turns it to (2,0,0), and the parent's position makes it (12,0,0).
  EXPECT_TRUE(Near(child.WorldPosition(), {12, 0, 0}));
  EXPECT_TRUE(Near(child.WorldScale(), {2, 2, 2}));
  EXPECT_TRUE(SameRotation(child.WorldRotation(), parent.Local().localRotation));

  // Setting a world position has to undo the parent's placement. The offset (0,5,-4) is turned
  // back by 90 degrees to (4,5,0) and halved, so the local position that fits is (2, 2.5, 0).
  child.SetWorldPosition({10, 5, -4});
  EXPECT_TRUE(Near(child.WorldPosition(), {10, 5, -4}));
  const Quat wanted = Quat::FromEuler({0, 30, 0});
  child.SetWorldRotation(wanted);
  EXPECT_TRUE(SameRotation(child.WorldRotation(), wanted));

  auto& root = rt.CreateObject("root");
  root.SetWorldPosition({1, 2, 3});
  // With no parent, world and local space coincide, so the value must arrive unchanged and is
  // compared exactly.
  EXPECT_EQ(root.Local().localPosition, Vec3(1, 2, 3));
}

TEST(Random, SameSeedGivesTheSameSequence) {
  engine::Random a(42);
  engine::Random b(42);
  engine::Random c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.NextU64();
    EXPECT_EQ(x, b.NextU64());
    // The |= operator does not short-circuit, so c draws once per round and stays in step with a
    // and b. One differing draw is enough, as two seeds may agree on a single value.
    differs |= x != c.NextU64();
  }
  EXPECT_TRUE(differs);
  a.Seed(7);
  b.Seed(7);
  EXPECT_EQ(a.Value(), b.Value());
}

TEST(Random, DrawsStayInTheirRanges) {
  engine::Random r(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const double v = r.Value();
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    // The integer range leaves out its maximum, so Range(-2, 3) has five outcomes. The float range
    // below may return its maximum, hence LE there.
    const int n = r.Range(-2, 3);
    EXPECT_GE(n, -2);
    EXPECT_LT(n, 3);
    seen.insert(n);
    const float f = r.Range(0.5f, 1.5f);
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 1.5f);
  }
  // All five values must turn up, which catches a draw that never reaches one end. The fixed seed
  // makes the 2000 draws repeat exactly, so this cannot fail by chance.
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its minimum";
  EXPECT_EQ(r.Range(5, 1), 5);
  EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
  // The span is 4294967295, more than an int holds, so the width must not be computed in plain
  // int. The minimum is written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_GE(r.Range(-2147483647 - 1, 2147483647), -2147483647 - 1);
}

TEST(Random, RuntimeGeneratorFollowsItsSeed) {
  engine::Runtime::Options a;
  a.seed = 9;
  engine::Runtime first(std::move(a));
  // The first draw has to match a fresh generator's first draw, so building the runtime must not
  // use up any numbers from it.
  const auto x = first.Rng().NextU64();
  engine::Random same(9);
  EXPECT_EQ(x, same.NextU64());
}

TEST(Operation, ArgumentText) {
  EXPECT_EQ(engine::OpArgText({}), "");
  EXPECT_EQ(engine::OpArgText(true), "true");
  EXPECT_EQ(engine::OpArgText(false), "false");
  EXPECT_EQ(engine::OpArgText(3), "3");
  EXPECT_EQ(engine::OpArgText(-12), "-12");
  // Floats print in short form, without the padding of std::to_string, which would give
  // "0.500000".
  EXPECT_EQ(engine::OpArgText(0.5f), "0.5");
  EXPECT_EQ(engine::OpArgText(std::string("abc")), "abc");
}

TEST(Math, CachedWorldPlacementFollowsEveryMoveAboveItAndVersionsTellWhatMoved) {
  engine::Runtime rt;
  auto& street = rt.CreateObject("street");
  auto& car = rt.CreateObject("car", &street);
  auto& wheel = rt.CreateObject("wheel", &car);
  auto& other = rt.CreateObject("other");
  wheel.SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(Near(wheel.WorldPosition(), {1, 0, 0}));  // cached from here on

  struct Seen {
    std::uint32_t street, car, wheel, other;
  };
  // Reads versions only, no placements. Callers compare them for inequality, so nothing here
  // depends on how far a version advances per move.
  auto seen = [&] {
    return Seen{street.TransformVersion(), car.TransformVersion(), wheel.TransformVersion(), other.TransformVersion()};
  };
  Seen before = seen();
  street.SetLocalPosition({0, 0, 10});
  Seen after = seen();
  EXPECT_NE(after.street, before.street);
  EXPECT_NE(after.wheel, before.wheel) << "a descendant of what moved counts as moved";
  EXPECT_EQ(after.other, before.other);
  EXPECT_TRUE(Near(wheel.WorldPosition(), {1, 0, 10}));

  car.SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
  // The car's yaw turns the wheel's (1,0,0) into (0,0,-1), and the street's z of 10 makes that 9.
  // Below, the street's scale doubles the offset to -2, which gives 8.
  EXPECT_TRUE(Near(wheel.WorldPosition(), {0, 0, 9}));
  street.SetLocalScale({2, 2, 2});
  EXPECT_TRUE(Near(wheel.WorldPosition(), {0, 0, 8}));

  before = seen();
  wheel.SetParent(&other);
  EXPECT_NE(wheel.TransformVersion(), before.wheel) << "reparenting keeps the local placement, so the world moves";
  EXPECT_TRUE(Near(wheel.WorldPosition(), {1, 0, 0}));
  // Changes travel down the tree and not up: losing a child does not count as a move of the former
  // parent.
  EXPECT_EQ(car.TransformVersion(), before.car);
}

// A reader that records versions without reading world placements (a physics sync that writes a pose back, say)
// must still see every later move, of the object or of anything above it.
TEST(Math, EveryMoveChangesTheVersionEvenWhenNoWorldPlacementWasReadBetween) {
  engine::Runtime rt;
  auto& car = rt.CreateObject("car");
  auto& wheel = rt.CreateObject("wheel", &car);
  car.SetLocalPosition({1, 0, 0});
  const std::uint32_t carSeen = car.TransformVersion();
  const std::uint32_t wheelSeen = wheel.TransformVersion();
  car.SetLocalPosition({2, 0, 0});
  EXPECT_NE(car.TransformVersion(), carSeen);
  EXPECT_NE(wheel.TransformVersion(), wheelSeen);
  // This read must make the wheel ready to notice the next move. If a move stopped at objects
  // already marked stale, the rotation below would be lost, as no world placement has been read so
  // far.
  const std::uint32_t wheelSeenAgain = wheel.TransformVersion();
  car.SetLocalRotation(Quat::AngleAxis(30, {0, 1, 0}));
  EXPECT_NE(wheel.TransformVersion(), wheelSeenAgain);
  EXPECT_TRUE(Near(car.WorldPosition(), {2, 0, 0}));

  // Only the child's version is read: moving the parent, never read and already stale, must still change it.
  auto& bus = rt.CreateObject("bus");
  auto& door = rt.CreateObject("door", &bus);
  bus.SetLocalPosition({5, 0, 0});
  const std::uint32_t doorSeen = door.TransformVersion();
  bus.SetLocalPosition({6, 0, 0});
  EXPECT_NE(door.TransformVersion(), doorSeen);
  // A child moved under another parent after its version was read.
  const std::uint32_t doorBefore = door.TransformVersion();
  door.SetParent(&car);
  EXPECT_NE(door.TransformVersion(), doorBefore);
  const std::uint32_t doorUnderCar = door.TransformVersion();
  car.SetLocalPosition({3, 0, 0});
  EXPECT_NE(door.TransformVersion(), doorUnderCar);
  // The car still carries its 30 degree yaw, but the door's local position is zero, so the
  // rotation has nothing to swing and the door sits at the car's position.
  EXPECT_TRUE(Near(door.WorldPosition(), {3, 0, 0}));
}

TEST(Math, ADegenerateRotationIsStoredAsTheIdentityAndKeepsPositionsFinite) {
  engine::Runtime rt;
  auto& car = rt.CreateObject("car");
  auto& wheel = rt.CreateObject("wheel", &car);
  wheel.SetLocalPosition({1, 0, 2});
  // None of these can be normalized: the length is zero, NaN or infinite. Stored as given, they
  // would spread NaN into the world position of each child, which is why the wheel is checked too.
  for (const Quat& bad : {Quat{0, 0, 0, 0}, Quat{NAN, 0, 0, 1}, Quat{0, INFINITY, 0, 0}}) {
    car.SetLocalRotation(bad);
    EXPECT_EQ(car.Local().localRotation, Quat::Identity());
    EXPECT_TRUE(Near(wheel.WorldPosition(), {1, 0, 2}));
  }
  // This one has length 2 and a usable direction, so it is divided down to (0,0,0,1) and not
  // replaced.
  car.SetLocalRotation(Quat{0, 0, 0, 2});
  EXPECT_EQ(car.Local().localRotation, Quat::Identity()) << "rotations are stored normalised";
}

TEST(Math, LookRotationPointsForwardWithUpAsCloseAsItCan) {
  struct Case {
    Vec3 forward, up;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
      {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, -5, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const Quat q = Quat::LookRotation(c.forward, c.up);
    EXPECT_TRUE(Near(q * Vec3{0, 0, 1}, c.forward.Normalized()))
        << c.forward.x << "," << c.forward.y << "," << c.forward.z;
    EXPECT_NEAR(Quat::Dot(q, q), 1.0f, 1e-4f);
    // When forward runs along up, as in the last two cases, no level right vector is defined by
    // the pair, so only the forward direction and unit length are checked. (1,1,0) has a dot of
    // about 0.707 and is checked in full.
    if (std::fabs(Vec3::Dot(c.forward.Normalized(), c.up)) < 0.99f) {
      EXPECT_NEAR(Vec3::Dot(q * Vec3{1, 0, 0}, c.up), 0.0f, 1e-4f) << "right stays level";
    }
  }
  EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
  engine::Runtime rt;
  auto& arrow = rt.CreateObject("arrow");
  arrow.SetLocalPosition({1, 0, 1});
  // LookAt takes a point, not a direction: from (1,0,1) to (1,0,5) is (0,0,4), so forward is +z.
  // The next target gives (-4,0,0), so forward is -x.
  arrow.LookAt({1, 0, 5});
  EXPECT_TRUE(Near(arrow.Forward(), {0, 0, 1}));
  arrow.LookAt({-3, 0, 1});
  EXPECT_TRUE(Near(arrow.Forward(), {-1, 0, 0}));
}

}  // namespace
}  // namespace enginetest
