#pragma once

#include <string>

#include "platform/component.h"
#include "platform/routine.h"

namespace taxi {

// The studio video every launch opens with.
inline constexpr const char* kSplashVideoFile = "Brisa.mp4";

// Plays the studio video full screen (a touch cancels it), then loads `sceneToLoad` in place of the current scene.
// For a splash scene that does its own hand-over; the app's splash scene uses GameSplash, since the mediation
// controller brings in the main menu.
class SplashVideo : public engine::ComponentOf<SplashVideo> {
 public:
  static constexpr const char* kTypeName = "SplashVideo";

  std::string sceneToLoad;  // a registered scene's name, set in the scene

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine PlayThenLoad();
};

// On creation, plays `videoName` full screen on black, cancellable by a touch; with no name it does nothing. It
// waits for nothing: while the video plays the scene manager holds back background-loaded scenes, so the menu the
// mediation controller lets in comes right after the video.
class GameSplash : public engine::ComponentOf<GameSplash> {
 public:
  static constexpr const char* kTypeName = "GameSplash";

  std::string videoName;  // a content video file name; may be empty

 protected:
  void OnCreated() override;
};

}  // namespace taxi
