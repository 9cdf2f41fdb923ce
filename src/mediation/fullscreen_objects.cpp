/*
 * Builds the rewarded-interstitial objects, adds the full-screen managers to their existing
 * children, and fills the table of first loads. The two rewarded-interstitial objects are created
 * inactive and handed to the controller through its RewardPanel and RVInterObj pointers. The load
 * entries capture nothing and find their manager at call time, so they can be set before a manager
 * exists and do nothing while there is none.
 */
#include "mediation/package_objects.h"

#include "mediation/interstitials.h"
#include "mediation/networks/first_loads.h"
#include "mediation/quantora.h"
#include "mediation/rewarded.h"
#include "mediation/rv_inter.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace quantora {

void AddRewardedInterstitialObjects(engine::Runtime& rt, engine::SceneObject& root, Quantora& q) {
  engine::SceneObject& panelObject = rt.CreateObject("RVInterPanel", &root, false);
  auto& panel = panelObject.AddComponent<RewardedInterPanel>();
  panel.msg = &rt.CreateObject("msg", &panelObject).AddComponent<engine::ui::Label>("5");
  panel.RewardMsg = &rt.CreateObject("RewardMsg", &panelObject).AddComponent<engine::ui::Label>();
  // The button reaches the panel through the operation name "Nothanks", which must match the
  // panel's registered name letter for letter, including the small t.
  rt.CreateObject("NoThanks", &panelObject).AddComponent<engine::ui::Button>().AddBinding(panel, "Nothanks");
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
