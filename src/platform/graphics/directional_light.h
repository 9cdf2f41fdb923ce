#pragma once

#include "platform/color.h"
#include "platform/component.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/math.h"

namespace engine::graphics {

// Light from far away (the sun): parallel rays along its object's forward axis (+z turned by the world rotation), so
// turning the object turns the light. Lights the scene while active and enabled.
class DirectionalLight : public ComponentOf<DirectionalLight> {
 public:
  static constexpr const char* kTypeName = "DirectionalLight";
  static void DescribeOperations(Operations<DirectionalLight>& ops);

  DirectionalLight() = default;
  explicit DirectionalLight(const Color& color, float intensity = 1.0f) : color_(color) { SetIntensity(intensity); }

  // Default: opaque white.
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  // A multiplier of the colour, 0 or more (negative and NaN are stored as 0). Default 1.
  float Intensity() const { return intensity_; }
  void SetIntensity(float intensity);
  // The unit vector the light travels along, in world space.
  Vec3 Direction() const;

 protected:
  void OnActivated() final;
  void OnDeactivated() final;

 private:
  Color color_ = Color::White();
  float intensity_ = 1.0f;
  ListPlace place_;
};

}  // namespace engine::graphics
