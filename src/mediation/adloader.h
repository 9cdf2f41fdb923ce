#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/ui/label.h"

namespace quantora {

// Starts the package from the scene that carries it, or once it is started shows the menu banner.
class inilizationads final : public engine::ComponentOf<inilizationads> {
 public:
  static constexpr const char* kTypeName = "inilizationads";

 protected:
  void OnFirstFrame() override;
};

// Free mode's recurring pause: counts game seconds down to 1, then freezes the game behind a dialog for three real
// seconds and counts again from 60.
class Adloader final : public engine::ComponentOf<Adloader> {
 public:
  static constexpr const char* kTypeName = "Adloader";
  static void DescribeOperations(engine::Operations<Adloader>& ops);

  // The last one that passed its first frame, while it lives.
  static Adloader* Instance();

  engine::Ref<engine::ui::Label> Text;  // the dialog's 3-2-1
  float minutes = 0, seconds = 0;
  float temp = 0;
  engine::Ref<engine::ui::Label> TimerText;
  float TimerVal = 60;  // seconds until the next dialog
  bool mm_ss = false;
  bool Stop = false;
  bool initalized = false;
  engine::ObjectRef AdLoader_Dialogue;

  // Waits one frame, then starts the count (nothing calls it).
  void TimerStart();

  void VisitRefs(engine::RefVisitor& visitor) override;

 protected:
  void OnActivated() override;
  void OnFirstFrame() override;

 private:
  engine::Routine TimeCounter();
  engine::Routine FreeModeAdManager();
  engine::Routine TimerStartRoutine();
  void SplitTime();
};

// A marker for banners placed at the top; it does nothing.
class BannerOnTop final : public engine::ComponentOf<BannerOnTop> {
 public:
  static constexpr const char* kTypeName = "BannerOnTop";
};

}  // namespace quantora
