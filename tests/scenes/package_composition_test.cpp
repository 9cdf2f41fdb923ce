/*
 * Checks how deployment values reach the game. Before ComposeDeploymentValues runs, lookups give
 * empty strings and together log a single report; afterwards they return what the deployment
 * settings hold. A reader installed earlier stays in place when composing runs. The reports are
 * counted from the recorder that the runtime writes its trace to.
 */
#include "scenes/package_composition.h"

#include <gtest/gtest.h>

#include <string>

#include "mediation/deployment_settings.h"
#include "platform/runtime.h"
#include "presentation/hud_fixture.h"
#include "state/deployment_values.h"

namespace taxi {
namespace {

using taxitest::Recorder;

class Composition : public ::testing::Test {
 protected:
  Composition() : rt_(Options(trace_)) {}
  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }
  int MissingReports() const {
    int n = 0;
    for (const auto& r : trace_.records)
      if (r["kind"] == "log" && r.value("text", "").starts_with("DeploymentValues: no reader")) ++n;
    return n;
  }

  // Declared before rt_, which is given a pointer to it: the recorder is built first and destroyed
  // last.
  Recorder trace_;
  engine::Runtime rt_;
};

TEST_F(Composition, TheGameReadsTheDeploymentsValuesOnceComposedAndSaysSoOnceBefore) {
  EXPECT_EQ(DeploymentValues::Get(rt_, "store.appId"), "");
  EXPECT_EQ(DeploymentValues::Get(rt_, "privacy.page"), "");
  EXPECT_EQ(MissingReports(), 1);

  ComposeDeploymentValues(rt_);
  for (const char* key : {"store.appId", "privacy.page", "crossPromo.1.page"}) {
    const std::string value = DeploymentValues::Get(rt_, key);
    EXPECT_FALSE(value.empty()) << key << ": the test deployment gives every one";
    EXPECT_EQ(value, quantora::DeploymentSettings::Of(rt_).Get(key)) << key;
  }
  EXPECT_EQ(DeploymentValues::Get(rt_, "no.such.key"), "");
  // An unknown key is also empty, but a reader has answered, so no further report is logged.
  EXPECT_EQ(MissingReports(), 1);
}

TEST_F(Composition, ComposingAgainKeepsTheReaderAlreadyInstalled) {
  DeploymentValues::Install(rt_, [](const std::string& key) { return "own:" + key; });
  ComposeDeploymentValues(rt_);
  EXPECT_EQ(DeploymentValues::Get(rt_, "store.appId"), "own:store.appId");
}

}  // namespace
}  // namespace taxi
