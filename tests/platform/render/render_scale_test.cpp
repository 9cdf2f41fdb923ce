#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/render/render_scale.h"

namespace {

using engine::render::RenderScaleReducer;

constexpr float kBudget = 1000.0f / 60.0f;

// Feeds `frames` frames of `ms` and returns the scale after them.
float Feed(RenderScaleReducer& r, int frames, float ms) {
  float scale = r.Scale();
  for (int i = 0; i < frames; ++i) scale = r.AddFrame(ms);
  return scale;
}

TEST(RenderScaleReducer, SlowFramesLowerTheScaleOneStepPerWindowDownToTheLast) {
  RenderScaleReducer r;
  EXPECT_FLOAT_EQ(Feed(r, 29, 25), 1.0f);  // the window is not full yet
  EXPECT_FLOAT_EQ(Feed(r, 1, 25), 0.85f);
  // A change starts a fresh window: the frames before it do not count twice.
  EXPECT_FLOAT_EQ(Feed(r, 29, 25), 0.85f);
  EXPECT_FLOAT_EQ(Feed(r, 1, 25), 0.7f);
  EXPECT_FLOAT_EQ(Feed(r, 30, 25), 0.5f);
  EXPECT_FLOAT_EQ(Feed(r, 300, 25), 0.5f);
  EXPECT_EQ(r.Step(), 3);
}

TEST(RenderScaleReducer, FramesUnderBudgetOrOneLongFrameDoNotLowerIt) {
  struct Case {
    const char* what;
    std::vector<float> pattern;  // repeated
  };
  const Case cases[] = {
      {"steady at the budget", {kBudget}},
      {"steady well under it", {5}},
      {"a one-second hitch among quick frames", {1000, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
                                                 12,   12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
      {"not-a-number and negative times", {std::numeric_limits<float>::quiet_NaN(), -50, 10}},
  };
  for (const Case& c : cases) {
    RenderScaleReducer r;
    for (int i = 0; i < 600; ++i) r.AddFrame(c.pattern[static_cast<std::size_t>(i) % c.pattern.size()]);
    EXPECT_FLOAT_EQ(r.Scale(), 1.0f) << c.what;
  }
}

TEST(RenderScaleReducer, ItRisesOnlyAfterFramesStayWellUnderBudget) {
  RenderScaleReducer r;
  Feed(r, 60, 30);
  ASSERT_FLOAT_EQ(r.Scale(), 0.7f);
  // Well under from a fresh window: one step once the window has filled and the wait has run out, not before.
  const int rise = 30 + r.RaiseAfter() - 1;
  EXPECT_FLOAT_EQ(Feed(r, rise - 1, 8), 0.7f);
  EXPECT_FLOAT_EQ(Feed(r, 1, 8), 0.85f);
  // Between the thresholds: no change either way.
  EXPECT_FLOAT_EQ(Feed(r, 2000, 14), 0.85f);
  // A stretch between them also restarts the count: 12 quick frames bring the mean under, then the full wait.
  Feed(r, 100, 8);
  Feed(r, 30, 14);
  EXPECT_FLOAT_EQ(Feed(r, r.RaiseAfter(), 8), 0.85f);
  EXPECT_FLOAT_EQ(Feed(r, 11, 8), 1.0f);
}

// Feeds frames whose time follows the pixels drawn (the scale squared) for a scene costing `full` ms at scale 1;
// returns how often the scale changed.
int ScaleChanges(RenderScaleReducer& r, float full, int frames) {
  int changes = 0;
  float scale = r.Scale();
  for (int i = 0; i < frames; ++i) {
    const float next = r.AddFrame(full * scale * scale);
    if (next != scale) ++changes;
    scale = next;
  }
  return changes;
}

TEST(RenderScaleReducer, ASceneJustOverBudgetSettlesInsteadOfFlapping) {
  // 20 ms at 1, 14.5 ms at 0.85: between the thresholds there, so it stays.
  RenderScaleReducer settles;
  EXPECT_EQ(ScaleChanges(settles, 20, 10000), 1);
  EXPECT_FLOAT_EQ(settles.Scale(), 0.85f);

  // 21 ms at 1 but 10.3 ms at 0.7: each rise is taken back, and each makes the next wait twice as long, up to the
  // cap.
  RenderScaleReducer::Settings s;
  s.steps = {1.0f, 0.7f};
  RenderScaleReducer twoSteps(s);
  std::vector<int> waits;
  float scale = twoSteps.Scale();
  for (int i = 0; i < 20000; ++i) {
    const float next = twoSteps.AddFrame(21.0f * scale * scale);
    if (next > scale) waits.push_back(twoSteps.RaiseAfter());
    scale = next;
  }
  ASSERT_GE(waits.size(), 6u);
  EXPECT_EQ(std::vector<int>(waits.begin(), waits.begin() + 6), (std::vector<int>{180, 360, 720, 1440, 2880, 3600}));
  EXPECT_EQ(waits.back(), 3600);
}

TEST(RenderScaleReducer, StepsAreCleanedUp) {
  RenderScaleReducer::Settings s;
  s.steps = {0.5f, 2.0f, std::nanf(""), 1.0f, 0.5f, -1.0f, 0.75f};
  RenderScaleReducer r(s);
  EXPECT_FLOAT_EQ(r.Scale(), 1.0f);
  EXPECT_FLOAT_EQ(Feed(r, 30, 40), 0.75f);
  EXPECT_FLOAT_EQ(Feed(r, 30, 40), 0.5f);
  EXPECT_FLOAT_EQ(Feed(r, 30, 40), 0.5f);

  s.steps = {};
  RenderScaleReducer none(s);
  EXPECT_FLOAT_EQ(Feed(none, 100, 40), 1.0f);
}

}  // namespace
