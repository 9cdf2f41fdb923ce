/*
 * Registers the label setters callable by name and keeps the font size within its limits.
 */
#include "platform/ui/label.h"

#include <algorithm>

namespace engine::ui {

void Label::DescribeOperations(Operations<Label>& ops) {
  ops.Add("SetText", &Label::SetText).Add("SetFontSize", &Label::SetFontSize);
}

void Label::SetFontSize(int size) { fontSize_ = std::clamp(size, kMinFontSize, kMaxFontSize); }

}  // namespace engine::ui
