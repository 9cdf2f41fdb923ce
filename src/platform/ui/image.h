#pragma once

#include <string>

#include "platform/component.h"
#include "platform/ui/color.h"

namespace engine::ui {

// How an Image shows a partial fill amount.
enum class FillMethod {
  None,        // the whole sprite, whatever the fill amount
  Horizontal,  // from the left edge
  Vertical,    // from the bottom edge
  Radial,      // a 360-degree wedge, clockwise from the top
};

// A sprite drawn in its UiRect, tinted by a colour.
class Image : public ComponentOf<Image> {
 public:
  static constexpr const char* kTypeName = "Image";
  static void DescribeOperations(Operations<Image>& ops);

  Image() = default;
  explicit Image(std::string sprite, const Color& color = Color::White()) : sprite_(std::move(sprite)) {
    SetColor(color);
  }

  // Resource name of the sprite; empty draws a plain rectangle of the colour.
  const std::string& Sprite() const { return sprite_; }
  void SetSprite(const std::string& sprite) { sprite_ = sprite; }
  // Channels clamped to [0, 1]. Default: opaque white.
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color.Clamped(); }
  // Clamped to [0, 1]; NaN reads as 0. Default 1.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = Color::Clamp01(amount); }
  FillMethod Fill() const { return fillMethod_; }
  void SetFillMethod(FillMethod method) { fillMethod_ = method; }
  // The theme's look it is drawn with ("button", "panel", "card", "chip", "backdrop" ...): its sprite as a nine-slice
  // under this image's colour. Empty: a button's plain image takes the "button" look, another plain image that does
  // not cover the screen the "plain" look; a sprite is drawn whole.
  const std::string& Look() const { return look_; }
  void SetLook(const std::string& look) { look_ = look; }
  // Whether the image catches pointer presses (and blocks what lies behind it).
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

 private:
  std::string sprite_;
  std::string look_;
  Color color_ = Color::White();
  float fillAmount_ = 1.0f;
  FillMethod fillMethod_ = FillMethod::None;
  bool raycastTarget_ = true;
};

}  // namespace engine::ui
