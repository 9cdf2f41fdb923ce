#include "presentation/day_night_manager.h"

#include <cmath>

#include "platform/graphics/environment.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

}  // namespace

void DayNightManager::OnCreated() {
  TimeOfDay = startHour;
  Show(StarsFx, false);
  Show(CloudsFx, false);
  UpdateLighting(TimeOfDay / 24);
}

void DayNightManager::OnFrame() {
  TimeOfDay = std::fmod(TimeOfDay + static_cast<float>(RT().Time().deltaTime) * TimeSpeed, 24.0f);
  if (TimeOfDay < 0) TimeOfDay += 24;  // a negative speed runs the day backwards
  const bool day = IsDay(TimeOfDay);
  Show(StarsFx, !day);
  Show(CloudsFx, day);
  if (CityBuildings) {
    if (day)
      CityBuildings->DisableKeyword(engine::graphics::Material::kEmissionKeyword);
    else
      CityBuildings->EnableKeyword(engine::graphics::Material::kEmissionKeyword);
  }
  UpdateLighting(TimeOfDay / 24);
}

void DayNightManager::UpdateLighting(float p) {
  engine::graphics::Environment::Of(RT()).ambientColor = AmbientColor.Evaluate(p);
  if (engine::graphics::DirectionalLight* sun = Sun.Get()) {
    sun->SetColor(DirectionalColor.Evaluate(p));
    sun->Object().SetLocalRotation(engine::Quat::FromEuler({p * 360 - 90, 170, 0}));
  }
}

}  // namespace taxi
