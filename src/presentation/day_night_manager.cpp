/*
 * Advances the hour of the day and pushes all that depends on it each frame. Stars, clouds and
 * emission keywords flip at the limits of IsDay, while the gradient colours and the sun's angle
 * follow the fraction of the day smoothly.
 */
#include "presentation/day_night_manager.h"

#include <cmath>

#include "platform/graphics/environment.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

void Light(const engine::graphics::MaterialPtr& material, bool on) {
  if (!material) return;
  if (on)
    material->EnableKeyword(engine::graphics::Material::kEmissionKeyword);
  else
    material->DisableKeyword(engine::graphics::Material::kEmissionKeyword);
}

}  // namespace

void DayNightManager::OnCreated() {
  // startHour replaces whatever TimeOfDay was set to.
  TimeOfDay = startHour;
  // Both stay off until the first OnFrame picks one.
  Show(StarsFx, false);
  Show(CloudsFx, false);
  UpdateLighting(TimeOfDay / 24);
}

void DayNightManager::OnFrame() {
  TimeOfDay = std::fmod(TimeOfDay + static_cast<float>(RT().Time().deltaTime) * TimeSpeed, 24.0f);
  // fmod keeps the sign, so -0.5 becomes 23.5 here.
  if (TimeOfDay < 0) TimeOfDay += 24;  // a negative speed runs the day backwards
  const bool day = IsDay(TimeOfDay);
  Show(StarsFx, !day);
  Show(CloudsFx, day);
  Light(CityBuildings, !day);
  for (const engine::graphics::MaterialPtr& light : NightLights) Light(light, !day);
  UpdateLighting(TimeOfDay / 24);
}

void DayNightManager::UpdateLighting(float p) {
  engine::graphics::Environment& environment = engine::graphics::Environment::Of(RT());
  environment.ambientColor = AmbientColor.Evaluate(p);
  if (!SkyColor.Keys().empty()) environment.skyColor = SkyColor.Evaluate(p);
  if (!FogTint.Keys().empty()) {
    const engine::Color tint = FogTint.Evaluate(p);
    environment.fog.color = {DayFogColor.r * tint.r, DayFogColor.g * tint.g, DayFogColor.b * tint.b, 1};
  }
  if (engine::graphics::DirectionalLight* sun = Sun.Get()) {
    sun->SetColor(DirectionalColor.Evaluate(p));
    // The pitch is -90 at midnight, 0 at 6 o'clock, 90 at noon and 180 at 18.
    sun->Object().SetLocalRotation(engine::Quat::FromEuler({p * 360 - 90, 170, 0}));
  }
}

}  // namespace taxi
