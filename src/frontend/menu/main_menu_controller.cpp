/*
 * Drives the opening menu from the stored settings and sends its buttons to other screens, outside
 * pages or a rewarded video. Creation restores the time scale, activation shows the balance and
 * banner, and the first frame seeds a new player's settings and shows the balance again. The page
 * buttons share one lookup-and-open path that logs failures. Coins are paid by changing the stored
 * total and then redrawing the label from it, so the label holds no balance of its own.
 */
#include "frontend/menu/main_menu_controller.h"

#include "frontend/splash/loading_screen.h"
#include "frontend/widgets/zelk_utlllity.h"
#include "platform/media/audio_source.h"
#include "platform/services/device_access.h"
#include "platform/services/device_services.h"
#include "platform/ui/label.h"
#include "platform/ui/number_text.h"
#include "state/deployment_values.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

}  // namespace

// Only the app identifier needs converting into a page address; the other keys hold the address
// itself.
std::string menu_pages::Address(engine::Runtime& rt, const std::string& key) {
  const std::string value = DeploymentValues::Get(rt, key);
  return key == kAppId ? ZelkUtlllity::StorePageOf(value) : value;
}

bool menu_pages::Open(engine::Runtime& rt, const std::string& who, const std::string& key) {
  // The raw value is tested before any conversion, so the log can tell a key with no value from
  // one whose value gave no usable address.
  if (DeploymentValues::Get(rt, key).empty()) {
    rt.Log(who + ": no address is configured for " + key);
    return false;
  }
  const std::string address = Address(rt, key);
  // An empty address stops the test here and never reaches the opener. For kAppId this is the case
  // of a configured value that is not a store identifier.
  if (address.empty() || !engine::services::UrlsOf(rt).Open(address)) {
    rt.Log(who + ": the address of " + key + " was refused");
    return false;
  }
  return true;
}

void MainMenuController::DescribeOperations(engine::Operations<MainMenuController>& ops) {
  ops.Add("PlayButtonClicked", &MainMenuController::PlayButtonClicked)
      .Add("AboutUsButtonClicked", &MainMenuController::AboutUsButtonClicked)
      .Add("CloseAboutUs", &MainMenuController::CloseAboutUs)
      .Add("RateUsButtonClicked", &MainMenuController::RateUsButtonClicked)
      .Add("CPButton", &MainMenuController::CPButton)
      .Add("MoreApps", &MainMenuController::MoreApps)
      .Add("Privacy", &MainMenuController::Privacy)
      .Add("GetThousandCoinsButton", &MainMenuController::GetThousandCoinsButton)
      .Add("ADToGetThousandCoins", &MainMenuController::ADToGetThousandCoins)
      .Add("showIntersitial", &MainMenuController::showIntersitial)
      .Add("showbanner", &MainMenuController::showbanner)
      .Add("hidebanner", &MainMenuController::hidebanner);
}

// The time scale belongs to the runtime and not to a scene object, so it has to be set back
// explicitly.
void MainMenuController::OnCreated() {
  // A game left paused resumes normal time in the menu.
  RT().SetTimeScale(1);
}

void MainMenuController::OnActivated() {
  ShowCoins();
  Show(vehicleSelectionCanvas, false);
  // The big banner is put away before the menu's own banner is requested.
  hidebanner();
  showbanner();
}

void MainMenuController::OnFirstFrame() {
  Show(vehicleSelectionCanvas, false);
  engine::StoredSettings& prefs = RT().Settings();
  // Read this flag by its values: 0 or absent means the player is still to be seeded, and anything
  // else means it has been done. The canvas is hidden above this return, so that step also happens
  // for returning players.
  if (prefs.GetInt(stored_keys::kIsFirstTimeUser, 0) != 0) return;
  prefs.SetInt(stored_keys::kIsFirstTimeUser, 1);
  prefs.SetInt(stored_keys::kCurrentTaxi, 1);
  prefs.SetInt(MyGameConstants::MyCoins, kStartingCoins);
  prefs.SetInt(stored_keys::kCurrentLevel, kFirstLevel);
  // Sets the progress counter of the stored mode to 1, taking mode 0 when none is stored. The
  // counters of other modes are left alone.
  prefs.SetInt(stored_keys::LevelUnlocked(prefs.GetInt(MyGameConstants::CurrentMode, 0)), 1);
  // Activation showed the balance before the seeding; the label must not stay at 0 on the first launch.
  ShowCoins();
}

void MainMenuController::PlayButtonSound() {
  if (engine::media::AudioSource* s = buttonSound.Get()) s->Play();
}

void MainMenuController::ShowCoins() {
  if (engine::ui::Label* label = myCoinsTxt.Get())
    label->SetText(engine::ui::GroupedNumber(RT().Settings().GetInt(MyGameConstants::MyCoins, 0)));
}

// The rest of the method still runs after the menu has deactivated its own object. The loading
// display is optional: with no instance the garage is simply shown without it.
void MainMenuController::PlayButtonClicked() {
  Object().SetActive(false);
  PlayButtonSound();
  Show(vehicleSelectionCanvas, true);
  if (Loading_Screen* loading = Loading_Screen::Instance()) loading->StartLoading2("Playbtn");
}

void MainMenuController::AboutUsButtonClicked() {
  PlayButtonSound();
  Show(aboutUsScreen, true);
}

void MainMenuController::CloseAboutUs() { Show(aboutUsScreen, false); }

void MainMenuController::RateUsButtonClicked() {
  PlayButtonSound();
  // The result is ignored here and in the other page buttons, since Open has already logged any
  // failure.
  menu_pages::Open(RT(), kTypeName, menu_pages::kAppId);
}

void MainMenuController::CPButton() {
  PlayButtonSound();
  menu_pages::Open(RT(), kTypeName, menu_pages::kCrossPromoPage);
}

void MainMenuController::MoreApps() {
  PlayButtonSound();
  menu_pages::Open(RT(), kTypeName, menu_pages::kDeveloperPage);
}

void MainMenuController::Privacy() { menu_pages::Open(RT(), kTypeName, menu_pages::kPrivacyPage); }

// With ads off the reward is paid at once, without a video. Otherwise the payment waits for the
// callback.
void MainMenuController::GetThousandCoinsButton() {
  if (!quantora_calls::AdsOn()) {
    ADToGetThousandCoins();
    return;
  }
  // The video may end after the menu is gone; the handle then reads as empty and nothing is paid here.
  engine::Ref<MainMenuController> self(this);
  quantora_calls::showRewardedVideoAds(quantora::Placeholders::Reward, [self] {
    if (MainMenuController* menu = self.Get(); menu && !menu->IsDestroyed()) menu->ADToGetThousandCoins();
  });
}

void MainMenuController::ADToGetThousandCoins() {
  engine::StoredSettings& prefs = RT().Settings();
  // Adds to the total as stored at the moment of payment, not to a balance read when the button
  // was pressed. A new player's 100 becomes 1,100.
  prefs.SetInt(MyGameConstants::MyCoins, prefs.GetInt(MyGameConstants::MyCoins, 0) + kVideoCoins);
  ShowCoins();
}

void MainMenuController::showIntersitial() { quantora_calls::ShowInterestitial(quantora::Placeholders::Menu); }

void MainMenuController::showbanner() { quantora_calls::ShowBanner(quantora::Placeholders::Shop); }

void MainMenuController::hidebanner() { quantora_calls::hideBigBanner(); }

// Covers every handle field of the class, so a handle added to the header needs a line here too.
void MainMenuController::VisitRefs(engine::RefVisitor& v) {
  v.Visit(vehicleSelectionCanvas);
  v.Visit(aboutUsScreen);
  v.Visit(btnRateUs);
  v.Visit(buttonSound);
  v.Visit(consentDialogue);
  v.Visit(myCoinsTxt);
}

}  // namespace taxi
