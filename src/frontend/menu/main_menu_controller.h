#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/runtime.h"

namespace engine::media {
class AudioSource;
}
namespace engine::ui {
class Label;
}

namespace taxi {

// Deployment keys of the outside pages the menus open (content text "deployment" or TAXI_DEPLOY_*).
namespace menu_pages {
inline constexpr const char* kAppPage = "store.appPage";                // the app's own store page
inline constexpr const char* kCrossPromoPage = "store.crossPromoPage";  // another app of the same maker
inline constexpr const char* kDeveloperPage = "store.developerPage";    // the maker's page in the store
inline constexpr const char* kPrivacyPage = "privacy.page";             // the privacy policy

// Opens the page the deployment gives under `key` through the runtime's URL opener. With no value, or one the
// opener refuses, it logs a line naming `who` and the key (never the address) and opens nothing. True when opened.
bool Open(engine::Runtime& rt, const std::string& who, const std::string& key);
}  // namespace menu_pages

// The first screen of the menu scene: seeds a new player's progress on the very first launch, shows the balance
// and the menu banner, pays 1,000 coins for a rewarded video and leads on to the garage.
class MainMenuController : public engine::ComponentOf<MainMenuController> {
 public:
  static constexpr const char* kTypeName = "MainMenuController";
  static void DescribeOperations(engine::Operations<MainMenuController>& ops);

  // Coins a new player starts with, and what one rewarded video pays.
  static constexpr int kStartingCoins = 100;
  static constexpr int kVideoCoins = 1000;

  engine::ObjectRef vehicleSelectionCanvas;  // the garage screen
  engine::ObjectRef aboutUsScreen;
  engine::ObjectRef btnRateUs;  // not read here
  engine::Ref<engine::media::AudioSource> buttonSound;
  engine::ObjectRef consentDialogue;  // not read here
  engine::Ref<engine::ui::Label> myCoinsTxt;
  bool clearPrefs = false;  // not read here

  void PlayButtonClicked();
  void AboutUsButtonClicked();
  void CloseAboutUs();
  void RateUsButtonClicked();
  void CPButton();
  void MoreApps();
  void Privacy();
  void GetThousandCoinsButton();
  // The coins button's reward: 1,000 more coins, shown from the stored total.
  void ADToGetThousandCoins();
  void showIntersitial();
  void showbanner();
  void hidebanner();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnCreated() override;
  void OnActivated() override;
  void OnFirstFrame() override;

 private:
  void PlayButtonSound();
  void ShowCoins();
};

}  // namespace taxi
