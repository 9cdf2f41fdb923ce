/*
 * Keeps the light in the runtime's GraphicsRegistry list from activation to deactivation, and
 * works out its direction from the object's rotation on each call, so no cached direction can go
 * stale.
 */
#include "platform/graphics/directional_light.h"

#include <cmath>

#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine::graphics {

void DirectionalLight::DescribeOperations(Operations<DirectionalLight>& ops) {
  ops.Add("SetIntensity", &DirectionalLight::SetIntensity);
}

// NaN fails the comparison and so takes the zero branch.
void DirectionalLight::SetIntensity(float intensity) { intensity_ = intensity > 0 ? intensity : 0.0f; }

Vec3 DirectionalLight::Direction() const { return (Object().WorldRotation() * Vec3{0, 0, 1}).Normalized(); }

void DirectionalLight::OnActivated() { GraphicsRegistry::Of(RT()).lights_.Add(this, place_); }

void DirectionalLight::OnDeactivated() { GraphicsRegistry::Of(RT()).lights_.Remove(place_); }

}  // namespace engine::graphics
