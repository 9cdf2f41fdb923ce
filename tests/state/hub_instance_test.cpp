#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "platform/runtime.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace {

using taxitest::Listener;
using ::testing::ElementsAre;

// One argument-free event per hub, so the same checks run against every hub type.
template <class Hub>
struct HubProbe;
template <>
struct HubProbe<taxi::GameDelegates> {
  static auto& Event(taxi::GameDelegates& hub) { return hub.ShowLevelSuccessDialog; }
};
template <>
struct HubProbe<taxi::LevelDelegates> {
  static auto& Event(taxi::LevelDelegates& hub) { return hub.SetTheLevel; }
};
template <>
struct HubProbe<taxi::VehicleDelegates> {
  static auto& Event(taxi::VehicleDelegates& hub) { return hub.CarHit; }
};
template <>
struct HubProbe<taxi::SoundDelegate> {
  static auto& Event(taxi::SoundDelegate& hub) { return hub.ButtonClickSound; }
};

template <class Hub>
class HubInstanceTest : public ::testing::Test {
 protected:
  void RegisterGamePlay() {
    rt.Scenes().Register("GamePlay", [](engine::Runtime& r) {
      r.CreateObject("Level");
      r.CreateObject("Hubs").AddComponent<Hub>();
    });
  }
  void LoadGamePlay() {
    rt.Scenes().Load("GamePlay");
    rt.Frame(1.0 / 60);
  }

  std::vector<std::string> log;
  engine::Runtime rt;
};

using HubTypes =
    ::testing::Types<taxi::GameDelegates, taxi::LevelDelegates, taxi::VehicleDelegates, taxi::SoundDelegate>;
TYPED_TEST_SUITE(HubInstanceTest, HubTypes);

TYPED_TEST(HubInstanceTest, ReloadFindsTheNewHubWithoutTheOldHandlers) {
  using Hub = TypeParam;
  this->RegisterGamePlay();
  // Kept through reloads, so a stale hub would still reach this handler.
  engine::SceneObject& keeper = this->rt.CreateObject("Keeper");
  this->rt.MarkPersistent(keeper);
  Listener& listener = keeper.AddComponent<Listener>(&this->log, "keeper");

  this->LoadGamePlay();
  Hub* old = Hub::Instance();
  ASSERT_NE(old, nullptr);
  const engine::Ref<Hub> oldHandle(old);
  HubProbe<Hub>::Event(*old).Add(listener, [&] { listener.Note("heard"); });
  HubProbe<Hub>::Event (*Hub::Instance())();
  ASSERT_THAT(this->log, ElementsAre("keeper:heard"));

  this->LoadGamePlay();
  EXPECT_FALSE(oldHandle);
  Hub* fresh = Hub::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh, this->rt.template FindFirstActive<Hub>());
  HubProbe<Hub>::Event (*fresh)();
  EXPECT_THAT(this->log, ElementsAre("keeper:heard"));
}

TYPED_TEST(HubInstanceTest, SceneWithoutHubYieldsNothingUntilOneIsAdded) {
  using Hub = TypeParam;
  this->rt.Scenes().Register("Menu", [](engine::Runtime& r) { r.CreateObject("Canvas"); });
  this->rt.Scenes().Load("Menu");
  this->rt.Frame(1.0 / 60);

  EXPECT_EQ(Hub::Instance(), nullptr);

  // The empty result is cached, but an empty cache never hides a hub that appears later.
  Hub& added = this->rt.CreateObject("Hubs").template AddComponent<Hub>();
  EXPECT_EQ(Hub::Instance(), &added);
}

TYPED_TEST(HubInstanceTest, DestroyedHubIsReplacedByTheNextOneInTheScene) {
  using Hub = TypeParam;
  Hub& first = this->rt.CreateObject("First").template AddComponent<Hub>();
  Hub& second = this->rt.CreateObject("Second").template AddComponent<Hub>();
  ASSERT_EQ(Hub::Instance(), &first);

  // A disabled hub is still the scene's hub; only destruction drops it from the cache.
  first.SetEnabled(false);
  EXPECT_EQ(Hub::Instance(), &first);

  this->rt.Destroy(first.Object());
  EXPECT_EQ(Hub::Instance(), &second);
}

TYPED_TEST(HubInstanceTest, EachRuntimeStartsWithoutACachedHub) {
  using Hub = TypeParam;
  {
    engine::Runtime earlier;
    earlier.CreateObject("Hubs").AddComponent<Hub>();
    ASSERT_NE(Hub::Instance(), nullptr);
  }
  // This runtime (made before the earlier one) is current again. Fill the component slots in a different order,
  // so a handle carried over from the earlier runtime would name the listener.
  this->rt.CreateObject("Other").template AddComponent<Listener>(&this->log, "other");
  Hub& hub = this->rt.CreateObject("Hubs").template AddComponent<Hub>();

  EXPECT_EQ(Hub::Instance(), &hub);
}

}  // namespace
