/*
 * Runs the in-game star dialog and builds its object tree. onRateClicked keeps the star count and
 * turns the dismiss label into "Submit"; closeButtonPressed reads that label to tell a rating from
 * a dismissal. A submitted rating goes to the controller as events, a stored value and, for four
 * or five stars, a request for the store's review.
 */
#include "mediation/rate_us_manager.h"

#include "mediation/empty_star_model.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace quantora {
namespace {

constexpr const char* kNotNow = "Not Now";
constexpr const char* kSubmit = "Submit";

}  // namespace

// Each activation returns the dialog to its unrated state. mIndex keeps its old value, but the
// label is back at "Not Now", so an earlier choice cannot be submitted by accident.
void RateUSManager::OnActivated() {
  for (const engine::ObjectRef& star : filledStars)
    if (star) star->SetActive(false);
  // The listeners test this handle on each click, so one that outlives the component does nothing.
  const engine::Ref<RateUSManager> self(this);
  if (CloseBtn)
    CloseBtn->AddClickListener([self] {
      if (self) self->closePanel();
    });
  if (NotNowBtn)
    NotNowBtn->AddClickListener([self] {
      if (self) self->closeButtonPressed();
    });
  if (NotNowButtonTxt) NotNowButtonTxt->SetText(kNotNow);
}

// OnActivated adds the dismiss listener every time; if it stayed, a press after reopening would
// run closeButtonPressed twice and log the rating twice.
void RateUSManager::OnDeactivated() {
  if (NotNowBtn) NotNowBtn->ClearClickListeners();
}

// `index` counts from 1 and positions from 0: with 3, the images at 0, 1 and 2 are filled and
// those at 3 and 4 cleared.
void RateUSManager::onRateClicked(int index) {
  mIndex = index;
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
  // Stored for low ratings as well, so any submitted rating ends the prompts.
  if (Quantora* q = Quantora::Instance()) q->setUserReviewValue(1);
  if (stars == 4 || stars == 5) {
    if (Quantora* q = Quantora::Instance()) q->openReviewDialogByStorefront();
    if (Quantora* q = Quantora::Instance()) q->logEvent("GoodRatingGiven");
  } else if (Quantora* q = Quantora::Instance()) {
    q->logEvent("BadRatingGiven");
  }
}

void BuildRateUsDialog(engine::Runtime& rt, engine::SceneObject& dialog) {
  auto& manager = dialog.AddComponent<RateUSManager>();
  engine::SceneObject& stars = rt.CreateObject("Stars", &dialog);
  for (int i = 1; i <= 5; ++i) {
    engine::SceneObject& star = rt.CreateObject("Star" + std::to_string(i), &stars);
    star.AddComponent<engine::ui::Button>();
    auto& model = star.AddComponent<EmptyStarModel>();
    model.manager = &manager;
    model.currentIndex = i;
    // Pushed in star order, star 1 at position 0, because onRateClicked fills by position.
    manager.filledStars.push_back(&rt.CreateObject("Filled", &star, /*active=*/false));
  }
  engine::SceneObject& notNow = rt.CreateObject("NotNowButton", &dialog);
  manager.NotNowBtn = &notNow.AddComponent<engine::ui::Button>();
  manager.NotNowButtonTxt = &rt.CreateObject("Label", &notNow).AddComponent<engine::ui::Label>();
  manager.CloseBtn = &rt.CreateObject("CloseButton", &dialog).AddComponent<engine::ui::Button>();
  manager.parentObj = &dialog;
}

}  // namespace quantora
