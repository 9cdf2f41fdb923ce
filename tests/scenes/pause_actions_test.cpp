// The game's pause and resume as the frame sources call them: presses of the buttons bound to the pause controller.
#include <gtest/gtest.h>

#include "platform/launch/game_actions.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "scenes/pause_actions.h"

namespace {

// Stands in for the game's pause controller: its type name and operations are what the bindings name.
class PauseController : public engine::ComponentOf<PauseController> {
 public:
  static constexpr const char* kTypeName = "GPUIController";
  static void DescribeOperations(engine::Operations<PauseController>& ops) {
    ops.Add("ShowPauseDialog", &PauseController::Show).Add("ResumeGame", &PauseController::Resume);
  }
  void Show() {
    ++shown;
    pauseButton->SetActive(false);
    dialog->SetActive(true);
  }
  void Resume() {
    ++resumed;
    dialog->SetActive(false);
    pauseButton->SetActive(true);
  }
  engine::SceneObject* pauseButton = nullptr;
  engine::SceneObject* dialog = nullptr;
  int shown = 0, resumed = 0;
};

class PauseActions : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = &rt_.CreateObject("GPUI").AddComponent<PauseController>();
    engine::SceneObject& pause = rt_.CreateObject("PauseButton");
    pause.AddComponent<engine::ui::Button>().AddBinding(*controller_, "ShowPauseDialog");
    engine::SceneObject& dialog = rt_.CreateObject("PauseDialog", nullptr, false);
    engine::SceneObject& resume = rt_.CreateObject("Resume", &dialog);
    resume.AddComponent<engine::ui::Button>().AddBinding(*controller_, "ResumeGame");
    controller_->pauseButton = &pause;
    controller_->dialog = &dialog;
    engine::launch::RegisterGameActions(rt_, taxi::PauseActions());
  }
  // What the pause key does: resume when paused, else pause.
  bool PauseKey() { return engine::launch::ResumeGame(rt_) || engine::launch::PauseGame(rt_); }

  engine::Runtime rt_;
  PauseController* controller_ = nullptr;
};

TEST_F(PauseActions, ThePauseKeyPausesThenResumes) {
  EXPECT_TRUE(PauseKey());
  EXPECT_EQ(controller_->shown, 1);
  EXPECT_EQ(controller_->resumed, 0);
  EXPECT_TRUE(PauseKey());
  EXPECT_EQ(controller_->shown, 1);
  EXPECT_EQ(controller_->resumed, 1);
}

TEST_F(PauseActions, PauseDoesNothingWhileTheDialogIsUp) {
  EXPECT_TRUE(engine::launch::PauseGame(rt_));
  EXPECT_FALSE(engine::launch::PauseGame(rt_));  // the dialog is up: no second pause, no resume
  EXPECT_EQ(controller_->shown, 1);
  EXPECT_EQ(controller_->resumed, 0);
}

TEST(PauseActionsWithoutButtons, NothingToPress) {
  engine::Runtime rt;
  engine::launch::RegisterGameActions(rt, taxi::PauseActions());
  EXPECT_FALSE(engine::launch::ResumeGame(rt));
  EXPECT_FALSE(engine::launch::PauseGame(rt));
}

}  // namespace
