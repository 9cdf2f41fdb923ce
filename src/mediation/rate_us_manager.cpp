/*
 * Shows a five-star rating dialog and turns the choice into analytics events, a stored review
 * value and, for a high rating, the storefront's review. BuildRateUsDialog makes the objects and
 * hands them to the component; each activation then resets the stars and the label and binds the
 * buttons. onRateClicked stores the chosen star and changes the label to "Submit", and
 * closeButtonPressed reads that label to tell a rating from a dismissal.
 */
#include "mediation/rate_us_manager.h"

#include "mediation/dialog_pieces.h"
#include "mediation/empty_star_model.h"
#include "mediation/quantora.h"
#include "platform/color.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_build.h"

namespace quantora {
namespace {

// These two texts also carry the dialog's state: closeButtonPressed compares the label with
// kSubmit, so they must differ from each other.
constexpr const char* kNotNow = "Not Now";
constexpr const char* kSubmit = "Submit";

}  // namespace

void RateUSManager::DescribeOperations(engine::Operations<RateUSManager>& ops) {
  ops.Add("onRateClicked", &RateUSManager::onRateClicked)
      .Add("closePanel", &RateUSManager::closePanel)
      .Add("closeButtonPressed", &RateUSManager::closeButtonPressed);
}

void RateUSManager::OnActivated() {
  for (const engine::ObjectRef& star : filledStars)
    if (star) star->SetActive(false);
  // The close button keeps its handler across openings: added once.
  if (CloseBtn && !CloseBtn->HasBinding("RateUSManager.closePanel")) CloseBtn->AddBinding(*this, "closePanel");
  // Added on each opening and cleared in OnDeactivated, so handlers do not pile up over several
  // openings.
  if (NotNowBtn) NotNowBtn->AddBinding(*this, "closeButtonPressed");
  if (NotNowButtonTxt) NotNowButtonTxt->SetText(kNotNow);
}

void RateUSManager::OnDeactivated() {
  if (NotNowBtn) NotNowBtn->ClearBindings();
}

void RateUSManager::onRateClicked(int index) {
  mIndex = index;
  // The index counts from 1 and i from 0: index 3 fills positions 0, 1 and 2 and empties 3 and 4,
  // so a lower second choice also takes stars away.
  for (std::size_t i = 0; i < filledStars.size(); ++i)
    if (filledStars[i]) filledStars[i]->SetActive(static_cast<int>(i) < index);
  if (NotNowButtonTxt) NotNowButtonTxt->SetText(kSubmit);
}

void RateUSManager::Hide() {
  Object().SetActive(false);
  if (parentObj) parentObj->SetActive(false);
}

void RateUSManager::closePanel() { Hide(); }

void RateUSManager::closeButtonPressed() {
  // Read before hiding: the label is the dialog's record of whether a star was chosen.
  const bool submitted = NotNowButtonTxt && NotNowButtonTxt->Text() == kSubmit;
  const int stars = mIndex;
  Hide();
  if (!submitted) return;
  if (Quantora* q = Quantora::Instance()) q->logEvent("UserRatedInGame");
  if (Quantora* q = Quantora::Instance()) q->setUserReviewValue(1);
  // A 5 opens the storefront review and logs GoodRatingGiven; a 3 logs BadRatingGiven and opens
  // nothing.
  if (stars == 4 || stars == 5) {
    if (Quantora* q = Quantora::Instance()) q->openReviewDialogByStorefront();
    if (Quantora* q = Quantora::Instance()) q->logEvent("GoodRatingGiven");
  } else if (Quantora* q = Quantora::Instance()) {
    q->logEvent("BadRatingGiven");
  }
}

namespace {
// Null when the button or its "Label" child is missing; closeButtonPressed then treats every press
// as a dismissal.
engine::ui::Label* notNowLabel(RateUSManager& manager) {
  engine::SceneObject* label = manager.NotNowBtn ? manager.NotNowBtn->Object().FindChild("Label") : nullptr;
  return label ? label->GetComponent<engine::ui::Label>() : nullptr;
}
}  // namespace

void BuildRateUsDialog(engine::Runtime& rt, engine::SceneObject& dialog) {
  constexpr engine::Color kEmptyStar{0.35f, 0.35f, 0.4f, 1};
  constexpr engine::Color kFilledStar{1, 0.8f, 0.1f, 1};
  MakeDialogLayer(rt, dialog, kPackageDialogLayer);
  auto& manager = dialog.AddComponent<RateUSManager>();
  // The panel is drawn first; the texts and buttons lie over it, as children of the dialog.
  AddDialogPanel(rt, dialog, "Panel", {0.5f, 0.5f}, {1200, 700});
  AddDialogText(rt, dialog, "Title", "Enjoying the game?", {0.5f, 0.72f}, {1100, 90}, 60);
  AddDialogText(rt, dialog, "Message", "Tap a star to rate it.", {0.5f, 0.62f}, {1100, 70}, 38);
  engine::SceneObject& stars = engine::ui::AddBox(rt, dialog, "Stars", {0.5f, 0.49f}, {900, 160});
  for (int i = 1; i <= 5; ++i) {
    engine::SceneObject& star =
        engine::ui::AddBox(rt, stars, "Star" + std::to_string(i), {0.1f + 0.2f * (i - 1), 0.5f}, {140, 140});
    star.AddComponent<engine::ui::Image>("", kEmptyStar);
    star.AddComponent<engine::ui::Button>();
    auto& model = star.AddComponent<EmptyStarModel>();
    model.manager = &manager;
    model.currentIndex = i;
    engine::SceneObject& filled = engine::ui::AddFill(rt, star, "Filled", /*active=*/false);
    filled.AddComponent<engine::ui::Image>("", kFilledStar);
    AddDialogText(rt, star, "Number", std::to_string(i), {0.5f, 0.5f}, {140, 140}, 48);
    // Pushed in star order, because onRateClicked takes the position in this list as the star's
    // rank.
    manager.filledStars.push_back(&filled);
  }
  // Unbound here: the dialog binds its handlers while it is up.
  manager.NotNowBtn = &AddDialogButton(rt, dialog, "NotNowButton", kNotNow, {0.5f, 0.33f}, {420, 110}, manager, "");
  // Must follow the NotNowBtn assignment, since notNowLabel searches that button.
  manager.NotNowButtonTxt = notNowLabel(manager);
  manager.CloseBtn = &AddDialogButton(rt, dialog, "CloseButton", "X", {0.79f, 0.78f}, {90, 90}, manager, "");
  manager.parentObj = &dialog;
}

}  // namespace quantora
