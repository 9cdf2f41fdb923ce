#pragma once

#include "platform/graphics/color_gradient.h"
#include "platform/graphics/directional_light.h"
#include "platform/graphics/material.h"
#include "platform/runtime.h"

#include <vector>

namespace taxi {

// A continuous 24-hour day on the game-time clock: turns and tints the sun, sets the ambient light, the sky's colour
// overhead and the fog's (the horizon's), and switches stars, clouds, the buildings' lit windows and the lamps, head
// and tail lights between day and night.
class DayNightManager : public engine::ComponentOf<DayNightManager>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "DayNightManager";

  static constexpr float kDayStart = 5;  // hours; day runs from here to kDayEnd inclusive
  static constexpr float kDayEnd = 19;

  engine::graphics::ColorGradient AmbientColor;      // over the day: 0 midnight, 0.5 noon
  engine::graphics::ColorGradient DirectionalColor;  // the sun's colour over the day
  engine::Ref<engine::graphics::DirectionalLight> Sun;
  float TimeOfDay = 10;  // hour of the day, 0 to below 24
  float startHour = 10;  // the hour the day starts at on creation (a level may set its own)
  float TimeSpeed = 0;   // game hours per second of game time
  engine::ObjectRef StarsFx, CloudsFx;
  engine::graphics::MaterialPtr CityBuildings;  // the building material whose emission lights the windows
  // Street lamps, headlights and tail lights: their emission is on from kDayEnd to kDayStart.
  std::vector<engine::graphics::MaterialPtr> NightLights;
  engine::graphics::ColorGradient SkyColor;  // overhead, over the day; empty: the sky is left alone
  engine::graphics::ColorGradient FogTint;   // times DayFogColor gives the fog's colour; empty: the fog is left alone
  engine::Color DayFogColor{0.5f, 0.5f, 0.5f, 1};  // the chapter's own fog colour, as at noon

  static bool IsDay(float hour) { return hour >= kDayStart && hour <= kDayEnd; }
  // `p` is the fraction of the day (0 midnight, 0.5 noon).
  void UpdateLighting(float p);

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Sun);
    v.Visit(StarsFx);
    v.Visit(CloudsFx);
  }

 protected:
  void OnCreated() override;
  void OnFrame() override;
};

}  // namespace taxi
