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

// Deployment keys of the outside pages the menus open (content text "deployment" or TAXI_DEPLOY_*). The app's own
// page and the promoted app are the ones the other menu widgets and the garage open.
namespace menu_pages {
inline constexpr const char* kAppId = "store.appId";                  // the app's store identifier: its store page
inline constexpr const char* kCrossPromoPage = "crossPromo.1.page";   // the first promoted app of the same maker
inline constexpr const char* kDeveloperPage = "store.developerPage";  // the maker's page in the store
inline constexpr const char* kPrivacyPage = "privacy.page";           // the privacy policy

// The address of the page under `key`: the deployment's value, or for kAppId the store page of that identifier
// (empty when it is not one). Empty when the deployment gives none.
std::string Address(engine::Runtime& rt, const std::string& key);
// Opens that address through the runtime's URL opener. With no value, or one the opener refuses, it logs a line
// naming `who` and the key (never the address) and opens nothing. True when opened.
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
