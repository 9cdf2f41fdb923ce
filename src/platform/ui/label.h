#pragma once

#include <algorithm>
#include <string>

#include "platform/component.h"
#include "platform/ui/color.h"

namespace engine::ui {

// Where text sits inside its rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A line or block of text.
class Label : public ComponentOf<Label> {
 public:
  static constexpr const char* kTypeName = "Label";
  static void DescribeOperations(Operations<Label>& ops);

  static constexpr int kMinFontSize = 1;
  static constexpr int kMaxFontSize = 1000;

  Label() = default;
  // Goes through SetFontSize so that the limits hold from the start: a size of 0 becomes 1, and
  // 5000 becomes 1000.
  explicit Label(std::string text, int fontSize = 32) : text_(std::move(text)) { SetFontSize(fontSize); }

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }
  // Clamped to [kMinFontSize, kMaxFontSize].
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  // Channels clamped to [0, 1]. Default: opaque black.
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color.Clamped(); }
  TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // The smallest size (layout units) the text may shrink to before it wraps; 0 takes the theme's minimum.
  int MinFontSize() const { return minFontSize_; }
  void SetMinFontSize(int size) { minFontSize_ = std::clamp(size, 0, kMaxFontSize); }
  // Titles carry a drop shadow so that they read over any background.
  bool Shadow() const { return shadow_; }
  void SetShadow(bool on) { shadow_ = on; }

 private:
  std::string text_;
  int fontSize_ = 32;
  Color color_ = Color::Black();
  TextAlignment alignment_ = TextAlignment::Center;
  int minFontSize_ = 0;
  bool shadow_ = false;
};

}  // namespace engine::ui
