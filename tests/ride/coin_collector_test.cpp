/*
 * Moves a kinematic taxi over rows of coin spheres and checks what a pickup does to the stored
 * "MyCoins" balance, the coin object, the sound, the sparkle and the collector's list. The fixture
 * builds sound, taxi and collector; a test then places its own objects at z = 50 and calls PickUp,
 * which sets the taxi there, runs frames so that physics can see the overlap, and parks it at z =
 * -50. Results are read from the settings and from the collector's public fields, so they mean
 * something only after those frames.
 */
#include "ride/coin_collector.h"

#include <gtest/gtest.h>

#include "platform/media/audio_source.h"
#include "platform/physics/sphere_collider.h"
#include "platform/ui/label.h"
#include "presentation/sound_controller.h"
#include "ride/coin_handler.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

// The taxi's hit volume with its collector, on a kinematic body that the test moves over a row of coins.
class CoinPickup : public RuntimeTest {
 protected:
  CoinPickup() {
    engine::SceneObject& sound = rt_.CreateObject("Sound");
    auto& controller = sound.AddComponent<SoundController>();
    coinSound_ = &rt_.CreateObject("Coin", &sound).AddComponent<engine::media::AudioSource>();
    coinSound_->SetClip("media/audio/beep_1s");
    controller.CoinSound = coinSound_;

    taxi_ = &rt_.CreateObject("Taxi");
    taxi_->SetTag("MyCar");
    taxi_->AddComponent<engine::PhysicsBody>(1300.0f, true);
    // The trigger box and the collector sit on a child of the body's object, so setting the taxi's
    // position carries the volume along.
    engine::SceneObject& volume = rt_.CreateObject("MyCar_Trig", taxi_);
    volume.SetTag("MyCar_Trig");
    volume.AddComponent<engine::BoxCollider>(engine::Vec3{2, 1.5f, 4.5f}, engine::Vec3{}, true);
    collector_ = &volume.AddComponent<CoinCollector>();
    // The template is created inactive and must stay a template: the first test expects the shown
    // particle to be a different, active object.
    sparkle_ = &rt_.CreateObject("Sparkle", nullptr, false);
    collector_->StarParticle = sparkle_;
    Park();
    Frames(1);
  }

  engine::SceneObject& AddCoins(int n) {
    engine::SceneObject& row = rt_.CreateObject("Coins");
    for (int i = 0; i < n; ++i) {
      engine::SceneObject& coin = rt_.CreateObject("Coin_" + std::to_string(i), &row);
      coin.SetTag("Coin");
      // Coins stand 10 apart. Half the box width plus the coin radius is 1 + 0.8 = 1.8, so a taxi
      // at x = 10 * i touches coin i and none of its neighbours.
      coin.SetWorldPosition({static_cast<float>(i) * 10, 0, 50});
      coin.AddComponent<engine::SphereCollider>(0.8f, engine::Vec3{}, true);
    }
    return row;
  }
  void Park() { taxi_->SetWorldPosition({0, 0, -50}); }
  // Drives over coin `i` of the row and away again.
  void PickUp(int i) {
    taxi_->SetWorldPosition({static_cast<float>(i) * 10, 0, 50});
    Frames(2);  // two frames hold at least one physics step
    Park();
    Frames(2);
  }
  // The fallback of -1 tells a key that was never written from a stored 0.
  int Balance() { return rt_.Settings().GetInt("MyCoins", -1); }

  engine::SceneObject* taxi_ = nullptr;
  engine::SceneObject* sparkle_ = nullptr;
  CoinCollector* collector_ = nullptr;
  engine::media::AudioSource* coinSound_ = nullptr;
};

TEST_F(CoinPickup, ACoinPaysOneIntoTheStoredBalanceWithSoundAndSparkle) {
  engine::SceneObject& row = AddCoins(2);
  engine::SceneObject& coin = *row.Child(1);
  EXPECT_EQ(Balance(), -1);
  PickUp(1);
  EXPECT_EQ(Balance(), 1) << "an absent balance reads as 0";
  EXPECT_FALSE(coin.ActiveSelf());
  ASSERT_EQ(collector_->Coins.size(), 1u);
  EXPECT_EQ(collector_->Coins[0].Get(), &coin);
  EXPECT_TRUE(coinSound_->IsPlaying());
  ASSERT_TRUE(collector_->Particle);
  EXPECT_NE(collector_->Particle.Get(), sparkle_);
  EXPECT_TRUE(collector_->Particle->ActiveSelf());
  EXPECT_LT(engine::Vec3::Distance(collector_->Particle->WorldPosition(), coin.WorldPosition()), 0.01f);

  // Overwriting the setting between two pickups shows that the collector adds to the stored value
  // and not to a count of its own: 250 becomes 251.
  rt_.Settings().SetInt("MyCoins", 250);
  PickUp(0);
  EXPECT_EQ(Balance(), 251);
}

TEST_F(CoinPickup, TheHundredthPickupShowsEveryCoinAgainOnce) {
  engine::SceneObject& row = AddCoins(101);
  // Coins 0 to 98 make 99 pickups and coin 100 the hundredth, so coin 99 is still untouched when
  // the refill comes.
  for (int i = 0; i < 99; ++i) PickUp(i);
  EXPECT_FALSE(row.Child(0)->ActiveSelf());
  PickUp(100);
  for (int i = 0; i < 99; ++i) EXPECT_TRUE(row.Child(i)->ActiveSelf()) << i;
  // The hundredth coin comes back under the taxi and is picked up again at the next step.
  ASSERT_EQ(collector_->Coins.size(), 101u);
  EXPECT_EQ(collector_->Coins[100].Get(), row.Child(100));
  EXPECT_EQ(Balance(), 101);

  // A refilled coin pays again and is listed twice.
  PickUp(7);
  EXPECT_EQ(Balance(), 102);
  ASSERT_EQ(collector_->Coins.size(), 102u);
  EXPECT_EQ(collector_->Coins[7], collector_->Coins[101]);

  // Adds 99 pickups to the 102 listed, which gives 201. Coins 7 and 100 were taken again after the
  // refill already, so the whole row is hidden at the end.
  for (int i = 0; i < 100; ++i) {
    if (i != 7) PickUp(i);
  }
  EXPECT_EQ(collector_->Coins.size(), 201u) << "past the two-hundredth pickup";
  for (engine::SceneObject* coin : row.Children()) EXPECT_FALSE(coin->ActiveSelf()) << "no second refill";
  EXPECT_EQ(Balance(), 201);
}

TEST_F(CoinPickup, OtherObjectsPayNothingAndATaskShowsItsConfirmation) {
  engine::SceneObject& panel = rt_.CreateObject("TaskConfirmationBg", nullptr, false);
  collector_->TaskConfirmationBg = &panel;
  engine::SceneObject& task = rt_.CreateObject("Task");
  task.SetTag("Task");
  task.SetWorldPosition({0, 0, 50});
  task.AddComponent<engine::SphereCollider>(1.0f, engine::Vec3{}, true);
  // The untagged rock stands where PickUp(1) drives and the task where PickUp(0) does, so the coin
  // helper reaches both.
  engine::SceneObject& rock = rt_.CreateObject("Rock");
  rock.SetWorldPosition({10, 0, 50});
  rock.AddComponent<engine::SphereCollider>(1.0f);
  PickUp(1);
  EXPECT_TRUE(rock.ActiveSelf());
  PickUp(0);
  EXPECT_TRUE(panel.ActiveSelf());
  EXPECT_FALSE(task.ActiveSelf());
  EXPECT_EQ(Balance(), -1);
  EXPECT_TRUE(collector_->Coins.empty());
}

TEST_F(CoinPickup, TheBalanceLabelFollowsTheStoredValue) {
  engine::SceneObject& bar = rt_.CreateObject("CoinBar");
  auto& label = rt_.CreateObject("Label", &bar).AddComponent<engine::ui::Label>();
  bar.AddComponent<CoinHandler>().Coin = &label;
  Frames(2);
  // The label shows 0 for a missing key, where Balance() would return -1.
  EXPECT_EQ(label.Text(), "0");
  AddCoins(1);
  PickUp(0);
  Frames(1);
  EXPECT_EQ(label.Text(), "1");
}

}  // namespace
}  // namespace taxi::ridetest
