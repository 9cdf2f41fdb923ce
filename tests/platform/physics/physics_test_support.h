#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/lifecycle_probe.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/triangle_mesh_collider.h"
#include "platform/physics/vehicle_body.h"

namespace enginetest {

// Records every contact call as "<label>:<call>:<other object's name>" into a shared log.
class ContactProbe : public engine::ComponentOf<ContactProbe> {
 public:
  static constexpr const char* kTypeName = "ContactProbe";

  ContactProbe(Log* log, std::string label) : log_(log), label_(std::move(label)) {}

  // Runs after each note, to act from inside a contact call.
  std::function<void(ContactProbe&, const std::string& call, engine::Collider& other)> hook;
  static inline bool hooksEnabled = true;  // off while a fixture's runtime shuts down

  std::vector<engine::Collision> collisions;
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }
  std::vector<std::string> calls;  // "<call>:<other>" in order

 protected:
  void OnTriggerEntered(engine::Collider& other) override { Note("enter", other); }
  void OnTriggerStayed(engine::Collider& other) override { Note("stay", other); }
  void OnTriggerExited(engine::Collider& other) override { Note("exit", other); }
  void OnCollisionStarted(const engine::Collision& collision) override {
    collisions.push_back(collision);
    Note("collide", *collision.collider);
  }

 private:
  void Note(const std::string& call, engine::Collider& other) {
    calls.push_back(call);
    if (log_) log_->push_back(label_ + ":" + call + ":" + other.Object().Name());
    if (hook && hooksEnabled) hook(*this, call, other);
  }

  Log* log_;
  std::string label_;
};

// Records the physics-step calls, to see where contact calls fall between them.
class StepProbe : public engine::ComponentOf<StepProbe>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "StepProbe";
  explicit StepProbe(Log* log) : log_(log) {}

 protected:
  void OnPhysicsStep() override { log_->push_back("step"); }

 private:
  Log* log_;
};

// Runs a function at every frame (frame step 6), to change the world from ordinary game code.
class FrameHook : public engine::ComponentOf<FrameHook>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "FrameHook";
  std::function<void()> onFrame;

 protected:
  void OnFrame() override {
    if (onFrame && ContactProbe::hooksEnabled) onFrame();
  }
};

// A runtime at the engine's fixed step with its physics world, a shared log and scene helpers. Frames are one fixed
// step long unless a test says otherwise.
class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.02;

  void TearDown() override { ContactProbe::hooksEnabled = false; }

  engine::PhysicsWorld& World() { return engine::PhysicsWorld::Of(rt); }

  // Runs `frames` frames of one fixed step each.
  void Run(int frames = 1, double seconds = kStep) {
    for (int i = 0; i < frames; ++i) rt.Frame(seconds);
  }
  // The log entries written by one frame.
  Log Frame(double seconds = kStep) {
    const std::size_t from = log.size();
    rt.Frame(seconds);
    return Since(log, from);
  }

  engine::SceneObject& Object(const std::string& name, const engine::Vec3& position,
                              engine::SceneObject* parent = nullptr) {
    engine::SceneObject& o = rt.CreateObject(name, parent);
    o.SetLocalPosition(position);
    return o;
  }
  // A static floor whose top is at y = 0.
  engine::SceneObject& Ground(float size = 400) {
    engine::SceneObject& g = Object("Ground", {0, -0.5f, 0});
    g.AddComponent<engine::BoxCollider>(engine::Vec3{size, 1, size});
    return g;
  }
  // A static trigger box with a probe labelled with its name.
  engine::SceneObject& TriggerBox(const std::string& name, const engine::Vec3& position,
                                  const engine::Vec3& size = {2, 2, 2}) {
    engine::SceneObject& t = Object(name, position);
    t.AddComponent<engine::BoxCollider>(size, engine::Vec3{}, true);
    Probe(t);
    return t;
  }
  // A kinematic sphere the test moves by hand, with a probe.
  engine::SceneObject& Mover(const std::string& name, const engine::Vec3& position, float radius = 0.5f) {
    engine::SceneObject& m = Object(name, position);
    m.AddComponent<engine::PhysicsBody>(1.0f, true);
    m.AddComponent<engine::SphereCollider>(radius);
    Probe(m);
    return m;
  }
  // A dynamic box, with a probe.
  engine::SceneObject& Crate(const std::string& name, const engine::Vec3& position, float mass = 1,
                             const engine::Vec3& size = {1, 1, 1}) {
    engine::SceneObject& c = Object(name, position);
    c.AddComponent<engine::PhysicsBody>(mass);
    c.AddComponent<engine::BoxCollider>(size);
    Probe(c);
    return c;
  }
  ContactProbe& Probe(engine::SceneObject& o) { return o.AddComponent<ContactProbe>(&log, o.Name()); }
  static ContactProbe& ProbeOf(engine::SceneObject& o) { return *o.GetComponent<ContactProbe>(); }

  static engine::Runtime::Options TracedOptions(TraceRecorder& recorder) {
    engine::Runtime::Options options;
    options.trace = &recorder;
    return options;
  }

  struct HooksBackOn {
    ~HooksBackOn() { ContactProbe::hooksEnabled = true; }
  };

  Log log;
  TraceRecorder trace;
  HooksBackOn hooksBackOn;  // destroyed after the runtime
  engine::Runtime rt{TracedOptions(trace)};
};

}  // namespace enginetest
