/*
 * Keeps the item in the graphics registry's list while it is active; minimaps walk that list and
 * skip items whose icon flag is off.
 */
#include "platform/graphics/mini_map_item.h"

#include "platform/runtime.h"

namespace engine::graphics {

void MiniMapItem::DescribeOperations(Operations<MiniMapItem>& ops) {
  ops.Add("CreateIcon", &MiniMapItem::CreateIcon).Add("RemoveIcon", &MiniMapItem::RemoveIcon);
}

void MiniMapItem::SetIconSize(float pixels) { size_ = pixels > 0 ? pixels : 0.0f; }

void MiniMapItem::OnCreated() {
  // Only raises the flag, so an icon created earlier survives.
  if (showOnStart_) shown_ = true;
}

void MiniMapItem::OnActivated() { GraphicsRegistry::Of(RT()).items_.Add(this, place_); }

void MiniMapItem::OnDeactivated() { GraphicsRegistry::Of(RT()).items_.Remove(place_); }

}  // namespace engine::graphics
