#include "mediation/adloader.h"

#include <cmath>
#include <sstream>

#include "mediation/fullscreen_support.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace quantora {
namespace {

std::string Number(float value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

struct LastAdloader {
  engine::Ref<Adloader> ref;
};

}  // namespace

void inilizationads::OnFirstFrame() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // The package is initialised whatever the switch says, so that a later fetch that turns ads on finds it ready
  // instead of quitting on the first request; only the banner waits for the switch.
  if (!q->AdsSDKInitialized) {
    q->initQuantora(engine::services::AdPositionA::Top, engine::services::BannerPositionB::TopCenter, false);
    return;
  }
  if (!AdsEnabled()) return;
  q->ShowBanner(Placeholders::Shop, engine::services::AdSizeA::Banner(), engine::services::AdPositionA::Top,
                engine::services::BannerPositionB::TopCenter);
}

void Adloader::DescribeOperations(engine::Operations<Adloader>& ops) { ops.Add("TimerStart", &Adloader::TimerStart); }

Adloader* Adloader::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt ? rt->Statics<LastAdloader>().ref.Get() : nullptr;
}

void Adloader::VisitRefs(engine::RefVisitor& visitor) {
  visitor.Visit(Text);
  visitor.Visit(TimerText);
  visitor.Visit(AdLoader_Dialogue);
}

void Adloader::OnFirstFrame() { RT().Statics<LastAdloader>().ref = this; }

void Adloader::OnActivated() { StartRoutine(TimeCounter()); }

void Adloader::TimerStart() { StartRoutine(TimerStartRoutine()); }

engine::Routine Adloader::TimerStartRoutine() {
  co_await engine::NextFrame{};
  StartRoutine(TimeCounter());
}

void Adloader::SplitTime() {
  minutes = std::floor(TimerVal / 60);
  seconds = std::fmod(TimerVal, 60.0f);
}

engine::Routine Adloader::TimeCounter() {
  // One step per second of game time, for as long as the object is active.
  for (;;) {
    co_await engine::WaitSeconds{1};
    if (!Stop) {
      TimerVal -= 1;
      if (mm_ss)
        SplitTime();
      else
        RT().Log("Timer Text:" + Number(TimerVal));
    } else if (mm_ss) {
      SplitTime();
    }
    RT().Log("TimerVal :" + Number(TimerVal));
    if (TimerVal == 1) {
      StartRoutine(FreeModeAdManager());
      if (engine::SceneObject* dialog = AdLoader_Dialogue.Get()) dialog->SetActive(true);
    }
  }
}

engine::Routine Adloader::FreeModeAdManager() {
  RT().SetTimeScale(0.00001);
  for (int i = 3; i >= 1; --i) {
    if (auto* label = Text.Get()) label->SetText(std::to_string(i));
    co_await engine::WaitRealSeconds{1};
  }
  if (engine::SceneObject* dialog = AdLoader_Dialogue.Get()) dialog->SetActive(false);
  TimerVal = 60;
  RT().SetTimeScale(1);
}

}  // namespace quantora
