#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace quantora {

// The in-game rate dialog that the review prompt shows when it does not go straight to the store: five stars, a
// dismiss button that turns into "Submit" once a star is chosen, and a close button. Its buttons' handlers are
// operations (bound while the dialog is up), so a script presses them as a person clicks them.
class RateUSManager final : public engine::ComponentOf<RateUSManager> {
 public:
  static constexpr const char* kTypeName = "RateUSManager";
  static void DescribeOperations(engine::Operations<RateUSManager>& ops);

  std::vector<engine::ObjectRef> filledStars;  // the filled star images, in star order
  engine::Ref<engine::ui::Label> NotNowButtonTxt;
  engine::Ref<engine::ui::Button> NotNowBtn;
  engine::Ref<engine::ui::Button> CloseBtn;
  engine::ObjectRef parentObj;  // hidden together with the dialog
  int mIndex = 0;               // the star count chosen

  // Fills the first `index` stars and offers "Submit".
  void onRateClicked(int index);
  // Hides the dialog.
  void closePanel();
  // Hides the dialog; with a star chosen, records the rating (never offered again) and, for 4 or 5 stars, opens
  // the store's review on the next frame.
  void closeButtonPressed();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(filledStars);
    v.Visit(NotNowButtonTxt);
    v.Visit(NotNowBtn);
    v.Visit(CloseBtn);
    v.Visit(parentObj);
  }

 protected:
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  void Hide();
};

// Makes `dialog` the rate dialog, drawn on its own screen layer: a title, five star buttons (an empty star with the
// filled one over it), the dismiss button with its label, and the close button.
void BuildRateUsDialog(engine::Runtime& rt, engine::SceneObject& dialog);

}  // namespace quantora
