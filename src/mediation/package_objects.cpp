/*
 * Assembles the package's object tree and hands back its controller. The analytics service is
 * settled first, then an inactive root receives the controller, its values and its child objects,
 * and switching the root on is the last step. Two further objects, for remote switches and
 * attribution, stand beside the root and not under it.
 */
#include "mediation/package_objects.h"

#include "analytics/orbisk_helper.h"
#include "analytics/orbisk_remote_config.h"
#include "analytics/quantora_trailmark.h"
#include "mediation/deployment_settings.h"
#include "mediation/format_objects.h"
#include "mediation/no_internet_dialog.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"
#include "platform/services_http/http_analytics.h"

namespace quantora {

namespace {

// The primary analytics service is the real one when the deployment names an endpoint, else the simulated one.
void ChooseAnalyticsService(engine::Runtime& rt, const DeploymentSettings& deployment) {
  engine::services::HttpAnalyticsSettings settings;
  settings.endpoint = deployment.Get("analytics.endpoint");
  if (settings.endpoint.empty()) return;
  settings.apiKey = deployment.Get("analytics.apiKey");
  settings.caFile = deployment.Get("analytics.caFile");
  // The data folder is the one that holds the settings file; a run whose settings have no folder
  // yields an empty path and keeps the service it has.
  settings.dataFolder = rt.Settings().File().parent_path();
  if (settings.dataFolder.empty()) {
    rt.Log(
        "analytics: the deployment names an endpoint but this run keeps no data folder; the simulated service "
        "is used");
    return;
  }
  // A null result leaves the hub's present service in place; otherwise the hub takes ownership of
  // the new one.
  if (auto service = engine::services::MakeHttpAnalytics(rt, settings))
    engine::services::ServiceHub::Of(rt).Replace(
        std::unique_ptr<engine::services::AnalyticsService>(std::move(service)));
}

}  // namespace

Quantora& BuildPackageObjects(engine::Runtime& rt, const PackageSceneValues& values) {
  const DeploymentSettings& deployment = DeploymentSettings::Of(rt);
  // Done before any object exists, so no component built below can start on a service that is then
  // replaced.
  ChooseAnalyticsService(rt, deployment);

  // Built inactive so that every reference is in place before the first creation call runs.
  engine::SceneObject& root = rt.CreateObject("Quantora", nullptr, /*active=*/false);
  rt.MarkPersistent(root);
  auto& q = root.AddComponent<Quantora>();
  q.SplashSceneName = values.SplashSceneName;
  q.MainMenuSceneName = values.MainMenuSceneName;
  q.EnableOrbisk = values.EnableOrbisk;
  q.EnableBannerOnInit = values.EnableBannerOnInit;
  q.isChildDirected = values.isChildDirected;
  // Runs after the scene's values, so where both set the same field the deployment's value stands.
  deployment.ApplyTo(q);

  engine::SceneObject& orbisk = rt.CreateObject("OrbiskHelper", &root, /*active=*/false);
  orbisk.AddComponent<OrbiskHelper>();
  q.OrbiskHelperObj = &orbisk;

  // Inactive in its own right, not just through the root, so it stays hidden when the root is
  // switched on.
  engine::SceneObject& dialog = rt.CreateObject("NoInternetDialog", &root, /*active=*/false);
  BuildNoInternetDialog(rt, dialog);
  q.NoInternetDialog = &dialog;

  q.RateUsDialog = &rt.CreateObject("RateUsDialog", &root, false);
  q.OpenAdBG = &rt.CreateObject("OpenAdBG", &root, false);
  AddRewardedInterstitialObjects(rt, root, q);
  // These objects start without components. They are made before the two manager calls below,
  // which are given the root; keep that order.
  for (const char* manager : {"InterestitialsManager", "RVManager", "NetworkABanners", "NetworkBBanners",
                              "NetworkAOpenAds", "NetworkBOpenAds", "StorefrontReviewManager"})
    rt.CreateObject(manager, &root);
  AddFullScreenManagers(root);

  engine::SceneObject& remote = rt.CreateObject("OrbiskRemoteConfig");
  remote.AddComponent<OrbiskRemoteConfig>().Default_Values.EnableAds = values.EnableAds;

  engine::SceneObject& attribution = rt.CreateObject("Quantora_Trailmark");
  auto& trailmark = attribution.AddComponent<Quantora_Trailmark>();
  trailmark.TrailmarkDevKey = deployment.Get("attribution.devKey");
  trailmark.ItunesID = deployment.Get("attribution.appId");

  AddBannerAndPromptManagers(rt, root, q);
  // Comes after the scene and deployment values, so it can override both, and before activation,
  // so components start with its changes. An empty function is skipped because calling one would
  // throw.
  if (values.configure) values.configure(q);
  root.SetActive(true);
  return q;
}

}  // namespace quantora
