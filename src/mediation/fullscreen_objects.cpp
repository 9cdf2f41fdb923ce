#include "mediation/package_objects.h"

#include "mediation/interstitials.h"
#include "mediation/networks/first_loads.h"
#include "mediation/quantora.h"
#include "mediation/rewarded.h"
#include "mediation/rv_inter.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"

namespace quantora {

namespace {

// The offer panel lies over every screen of the game (the loading overlay and the ad banners included) and under the
// full-screen ads.
constexpr int kOfferPanelLayer = 800;

}  // namespace

void AddRewardedInterstitialObjects(engine::Runtime& rt, engine::SceneObject& root, Quantora& q) {
  using engine::ui::AddBox;
  using engine::ui::AddLabel;
  engine::SceneObject& panelObject = rt.CreateObject("RVInterPanel", &root, false);
  panelObject.AddComponent<engine::ui::ScreenLayer>(kOfferPanelLayer);
  // A dimmed screen behind the panel takes the clicks meant for the screen under it: an offer is answered, not
  // clicked through.
  engine::SceneObject& backdrop = engine::ui::AddFill(rt, panelObject, "Backdrop");
  backdrop.AddComponent<engine::ui::Image>("", engine::Color{0, 0, 0, 0.6f});
  backdrop.AddComponent<engine::ui::Button>();
  engine::SceneObject& card = AddBox(rt, panelObject, "Card", {0.5f, 0.5f}, {900, 460});
  card.AddComponent<engine::ui::Image>("", engine::Color{0.1f, 0.12f, 0.16f, 0.95f});

  auto& panel = panelObject.AddComponent<RewardedInterPanel>();
  panel.RewardMsg = &AddLabel(rt, panelObject, "RewardMsg", "", {0.5f, 0.5f}, {860, 90}, 52, {0, 150});
  panel.RewardMsg->SetColor(engine::Color::White());
  AddLabel(rt, panelObject, "Note", "The advertisement starts in", {0.5f, 0.5f}, {860, 60}, 36, {0, 70})
      .SetColor(engine::Color::White());
  panel.msg = &AddLabel(rt, panelObject, "msg", "5", {0.5f, 0.5f}, {200, 120}, 96, {0, -20});
  panel.msg->SetColor(engine::Color{1, 0.85f, 0.1f, 1});
  engine::SceneObject& noThanks = AddBox(rt, panelObject, "NoThanks", {0.5f, 0.5f}, {360, 100}, true, {0, -160});
  noThanks.AddComponent<engine::ui::Image>("", engine::Color{0.3f, 0.3f, 0.3f, 1});
  noThanks.AddComponent<engine::ui::Button>().AddBinding(panel, "Nothanks");
  AddLabel(rt, noThanks, "Label", "No thanks", {0.5f, 0.5f}, {360, 100}, 40).SetColor(engine::Color::White());
  q.RewardPanel = &panel;

  engine::SceneObject& rvInter = rt.CreateObject("RVInterObj", &root, false);
  rvInter.AddComponent<NetworkARVInter>();
  q.RVInterObj = &rvInter;
}

void AddFullScreenManagers(engine::SceneObject& root) {
  if (engine::SceneObject* o = root.FindChild("InterestitialsManager")) o->AddComponent<InterestitialsManager>();
  if (engine::SceneObject* o = root.FindChild("RVManager")) o->AddComponent<RVManager>();

  // What the app-open controllers start once a network is up. Each looks its manager up when it runs: the
  // rewarded-interstitial one only comes alive when its object is switched on, just before its load.
  FirstLoads& loads = FirstLoads::Of(root.RT());
  // These entries are set even when the children above were not found.
  loads.loadNetworkAInterAd = [] {
    if (InterestitialsManager* m = InterestitialsManager::Instance()) m->loadNetworkAInterAd();
  };
  loads.loadNetworkBAd = [] {
    if (InterestitialsManager* m = InterestitialsManager::Instance()) m->loadNetworkBAd();
  };
  loads.loadNetworkARewardedAds = [] {
    if (RVManager* m = RVManager::Instance()) m->loadNetworkARewardedAds();
  };
  // Goes through the controller because it holds the object to be switched on. The load entry
  // below finds no manager until that has happened.
  loads.enabelRVInterAds = [] {
    if (Quantora* q = Quantora::Instance()) q->enabelRVInterAds();
  };
  loads.loadNetworkARVInter = [] {
    if (NetworkARVInter* m = NetworkARVInter::Instance()) m->loadNetworkARVInter();
  };
}

}  // namespace quantora
