/*
 * Runs one frame of a runtime with one probed object and expects its log to be non-empty.
 */
#include <gtest/gtest.h>
#include "lifecycle_probe.h"
TEST(Smoke, Builds) {
  std::vector<std::string> log;
  engine::Runtime rt;
  auto& o = rt.CreateObject("a");
  o.AddComponent<enginetest::Probe>(&log, "a");
  rt.Frame(1.0 / 60);
  EXPECT_FALSE(log.empty());
}
