#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/graphics/graphics_registry.h"

namespace engine::graphics {

// A scene object marked on the minimap by an icon at its world position. The minimaps list it while it is active and
// enabled and its icon exists.
class MiniMapItem : public ComponentOf<MiniMapItem> {
 public:
  static constexpr const char* kTypeName = "MiniMapItem";
  static void DescribeOperations(Operations<MiniMapItem>& ops);

  MiniMapItem() = default;
  explicit MiniMapItem(std::string icon, const Color& color = Color::White(), float size = 24.0f)
      : icon_(std::move(icon)), color_(color) {
    SetIconSize(size);
  }

  // Resource name of the icon image; empty draws a plain dot. Default empty.
  const std::string& Icon() const { return icon_; }
  void SetIcon(std::string icon) { icon_ = std::move(icon); }
  // Tints the icon. Default: opaque white.
  const Color& IconColor() const { return color_; }
  void SetIconColor(const Color& color) { color_ = color; }
  // Width and height of the icon on the map, in pixels; 0 or more (negative and NaN are stored as 0). Default 24.
  float IconSize() const { return size_; }
  void SetIconSize(float pixels);
  // Whether its icon is made when it first becomes active. Default true.
  bool ShowOnStart() const { return showOnStart_; }
  void SetShowOnStart(bool on) { showOnStart_ = on; }

  // The icon exists (whether or not the item is active now).
  bool Shown() const { return shown_; }
  // Makes the icon; making it again does nothing.
  void CreateIcon() { shown_ = true; }
  void RemoveIcon() { shown_ = false; }
  // Active, enabled and with an icon: what a minimap shows.
  bool Listed() const { return shown_ && IsActiveAndEnabled(); }

 protected:
  void OnCreated() override;
  void OnActivated() final;
  void OnDeactivated() final;

 private:
  std::string icon_;
  Color color_ = Color::White();
  float size_ = 24.0f;
  bool showOnStart_ = true;
  bool shown_ = false;
  ListPlace place_;
};

}  // namespace engine::graphics
