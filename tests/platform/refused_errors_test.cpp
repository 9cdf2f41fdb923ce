// The shipped programs' handler of programmer errors: logged with their place, the call refused, the frame going on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/component.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace {

using engine::Runtime;

// Keeps the text of each "log" record in arrival order and drops every other kind, so a test can
// count and search what was logged.
class LogLines : public engine::TraceSink {
 public:
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    if (kind == "log") lines.push_back(fields["text"].get<std::string>());
  }
  std::vector<std::string> lines;
};

class FrameCounter : public engine::ComponentOf<FrameCounter>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "FrameCounter";
  void OnFrame() override { ++frames; }
  int frames = 0;
};

// Swaps in the refusing handler for one test at a time. The handler is process-wide state, so the
// one found at the start is put back for whatever test runs next.
class RefusedErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Setting an empty handler is how the current one is obtained: the call returns what it
    // replaces.
    previous_ = engine::SetAssertHandler({});
    engine::InstallRefusingAssertHandler();
  }
  void TearDown() override { engine::SetAssertHandler(previous_); }
  engine::AssertHandler previous_;
};

TEST_F(RefusedErrors, ErrorsGameCodeCanReachAreLoggedWithTheirPlaceAndTheCallRefused) {
  // Declared before the runtime, which holds a pointer to it, so that it is destroyed after the
  // runtime.
  LogLines log;
  Runtime::Options options;
  options.trace = &log;
  Runtime rt(std::move(options));
  rt.Scenes().Register("Level", [](Runtime&) {});
  engine::SceneObject& car = rt.CreateObject("Car");
  engine::SceneObject& passenger = rt.CreateObject("Passenger", &car);
  engine::SceneObject& street = rt.CreateObject("Street");
  FrameCounter& counter = street.AddComponent<FrameCounter>();

  struct Case {
    const char* what;
    std::function<void()> act;
    // Part of the source file name the log line must contain: where the check was made, not this
    // test.
    const char* place;
  };
  const Case cases[] = {
      // "Drop the passenger before the car goes": the car is already being destroyed, with the passenger in it.
      {"reparenting an object being destroyed",
       [&] {
         // Destruction waits for the frame's end, so both objects still exist for the next call
         // and for the parent check after the loop.
         rt.Destroy(car);
         passenger.SetParent(&street);
       },
       "scene_object.cpp"},
      {"an object under its own descendant", [&] { street.SetParent(&street); }, "scene_object.cpp"},
      {"a scene that does not exist", [&] { rt.Scenes().Load("NoSuchScene"); }, "scene_manager.cpp"},
      {"a delayed call of an unknown operation", [&] { counter.CallLater("NoSuchOperation", 1.0); }, "component.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the count of one below covers this case alone.
    log.lines.clear();
    EXPECT_TRUE(rt.Dispatch(nullptr, "game code", c.act)) << "nothing escapes the call";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("engine error at "), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.place), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("refused"), std::string::npos) << log.lines[0];
  }
  EXPECT_EQ(passenger.Parent(), &car) << "destruction is final: it stays where it was";
  EXPECT_EQ(street.Parent(), nullptr);
  const int before = counter.frames;
  // Two frames also give a wrongly queued scene load time to show in the active scene's name.
  rt.Frame(0.016);
  rt.Frame(0.016);
  EXPECT_EQ(counter.frames, before + 2) << "the frames go on";
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "") << "no scene load was queued";
}

TEST_F(RefusedErrors, MisuseFromAThreadWithoutARuntimeStillStopsTheProgram) {
  // Nothing can be refused safely off the runtime's thread: the program stops, as in debug builds.
  Runtime rt;
  // The statement runs in a child process, which must die with this text on its error output. The
  // join keeps it waiting for the thread's check; returning normally would fail the test.
  EXPECT_DEATH(
      {
        std::thread other([&] { rt.CheckThread("a frame from another thread"); });
        other.join();
      },
      "engine assertion failed");
}

}  // namespace
