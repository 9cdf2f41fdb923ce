/*
 * Registers the image setters that can be called by name, as button bindings do.
 */
#include "platform/ui/image.h"

namespace engine::ui {

void Image::DescribeOperations(Operations<Image>& ops) {
  ops.Add("SetSprite", &Image::SetSprite)
      .Add("SetFillAmount", &Image::SetFillAmount)
      .Add("SetRaycastTarget", &Image::SetRaycastTarget);
}

}  // namespace engine::ui
