/*
 * Builds and hands out one set of outside parties per runtime. The first call of Of constructs the
 * simulation and the simulated parties from the configuration; each call also makes sure that a
 * scene component exists to drive the simulation. Accessors return a replacement where one has
 * been set, otherwise the simulated party. They dereference what Build creates, so a hub must be
 * reached through Of before they are used.
 */
#include "platform/services/service_hub.h"

#include "platform/runtime.h"
#include "platform/service_config.h"
#include "platform/services/sim_ad_network_a.h"
#include "platform/services/sim_ad_network_b.h"
#include "platform/services/sim_analytics.h"
#include "platform/services/sim_parties.h"
#include "platform/services/system_parties.h"

namespace engine::services {

ServiceHub& ServiceHub::Of(Runtime& rt) {
  rt.CheckThread("the outside services");
  ServiceHub& hub = rt.Statics<ServiceHub>();
  // A null rt_ marks a hub that has not been built, so Build runs once per runtime.
  if (!hub.rt_) hub.Build(rt);
  hub.EnsureStep();
  return hub;
}

ServiceHub* ServiceHub::IfBuilt(Runtime& rt) {
  ServiceHub& hub = rt.Statics<ServiceHub>();
  return hub.rt_ ? &hub : nullptr;
}

// Shutdown runs while the parties still exist, since members are destroyed only after this body. A
// hub that was never built has no simulation to stop.
ServiceHub::~ServiceHub() {
  if (sim_) sim_->Shutdown();
}

void ServiceHub::Build(Runtime& rt) {
  rt_ = &rt;
  sim_ = std::make_shared<Simulation>(rt);
  sim_->SetConfigFolder(rt.Statics<ServiceConfigOrigin>().folder);
  const nlohmann::json& values = rt.Statics<ServiceConfig>().values;
  // Each party reads its own member; the root reader reports the members nobody read when it ends.
  ConfigReader root(&values, "", sim_->ConfigProblems());
  {
    // Screen, reachability and Android bridge share one reader because their settings sit in the
    // same "device" member.
    ConfigReader device = root.Child("device");
    screen_ = std::make_unique<SimScreen>(device);
    reach_ = std::make_unique<SimReachability>(*sim_, device);
    android_ = std::make_unique<SimAndroidBridge>(*sim_, device);
  }
  clock_ = std::make_unique<SimWallClock>(*sim_, root.Child("clock"));
  urls_ = std::make_unique<SimUrlOpener>(*sim_);
  // The screen is looked up through the hub at each call instead of being stored. The captured
  // `this` stays valid because the hub can be neither copied nor moved.
  networkA_ = std::make_shared<SimAdNetworkA>(*sim_, root.Child("adNetworkA"),
                                              [this]() -> const ScreenOrientation& { return Screen(); });
  networkB_ = std::make_shared<SimAdNetworkB>(*sim_, root.Child("adNetworkB"));
  consent_ = std::make_shared<SimConsent>(*sim_, root.Child("consent"));
  analytics_ = std::make_shared<SimAnalytics>(*sim_, root.Child("analytics"));
  second_ = std::make_shared<SimSecondAnalytics>(*sim_, root.Child("secondAnalytics"));
  attribution_ = std::make_shared<SimAttribution>(*sim_, root.Child("attribution"));
  {
    ConfigReader store = root.Child("store");
    review_ = std::make_shared<SimStoreReview>(*sim_, store.Child("review"));
    update_ = std::make_shared<SimStoreUpdate>(*sim_, store.Child("update"));
  }
  // The simulation keeps these callbacks and may outlive the hub, as the step component shares it.
  // Weak pointers let the networks be freed with the hub; after that the callbacks report no
  // banners and no click.
  std::weak_ptr<SimAdNetworkA> a = networkA_;
  sim_->AddBannerSource("A", {[a] { return a.lock() ? a.lock()->BannersOnScreen() : std::vector<ScreenBanner>{}; },
                              [a](std::string_view format) { return a.lock() && a.lock()->ClickBanner(format); }});
  std::weak_ptr<SimAdNetworkB> b = networkB_;
  sim_->AddBannerSource("B", {[b] { return b.lock() ? b.lock()->BannersOnScreen() : std::vector<ScreenBanner>{}; },
                              [b](std::string_view format) { return b.lock() && b.lock()->ClickBanner(format); }});
}

// Creates the driving component again if its object has been destroyed, which is why Of calls this
// every time and not just after Build.
void ServiceHub::EnsureStep() {
  if (ServiceStep* step = step_.Get(); step && !step->IsDestroyed()) return;
  SceneObject& object = rt_->CreateObject("OutsideServices");
  // Marked persistent so that the object is not tied to the scene in which the hub was first used.
  rt_->MarkPersistent(object);
  step_ = &object.AddComponent<ServiceStep>(sim_);
}

AdNetworkA& ServiceHub::NetworkA() { return *networkA_; }
AdNetworkB& ServiceHub::NetworkB() { return *networkB_; }
ConsentService& ServiceHub::Consent() { return *consent_; }
// A replacement set through Replace takes effect from the next call. A reference obtained earlier
// still names the former party, so callers should ask the hub again rather than keep it.
AnalyticsService& ServiceHub::Analytics() { return analyticsOverride_ ? *analyticsOverride_ : *analytics_; }
SecondAnalyticsService& ServiceHub::SecondAnalytics() { return *second_; }
AttributionService& ServiceHub::Attribution() { return *attribution_; }
StoreReview& ServiceHub::Review() { return *review_; }
StoreUpdate& ServiceHub::Update() { return *update_; }
AndroidBridge& ServiceHub::Android() { return *android_; }
Reachability& ServiceHub::NetworkReach() { return reachOverride_ ? *reachOverride_ : *reach_; }
ScreenOrientation& ServiceHub::Screen() { return *screen_; }
WallClock& ServiceHub::UtcClock() { return clockOverride_ ? *clockOverride_ : *clock_; }
UrlOpener& ServiceHub::Urls() { return urlsOverride_ ? *urlsOverride_ : *urls_; }

void ServiceHub::UseSystemParties() {
  Replace(std::unique_ptr<Reachability>(std::make_unique<SystemReachability>()));
  Replace(std::unique_ptr<WallClock>(std::make_unique<SystemWallClock>()));
  Replace(std::unique_ptr<UrlOpener>(std::make_unique<SystemUrlOpener>()));
}

}  // namespace engine::services
