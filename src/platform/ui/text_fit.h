#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

// What text fitting needs of a font: the width of a run of text and the height of a line, both in pixels, for text
// `pixels` high. The desktop measures with the font it draws with, so a layout that fits here fits on screen.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual float Width(std::string_view text, float pixels) = 0;
  // Baseline to baseline.
  virtual float LineHeight(float pixels) = 0;
};

// Text laid out in a box: the size it is drawn at and its lines.
struct FittedText {
  float pixels = 0;
  std::vector<std::string> lines;
  float width = 0;   // of the widest line
  float height = 0;  // of the block of lines
  bool fits = true;  // false when even the smallest size with wrapping leaves the box
};

// Fits `text` into a box of `boxWidth` x `boxHeight` pixels: at `pixels` when it fits as it is (its own line
// breaks kept); else the largest size down to `minPixels` at which it fits on its lines; else wrapped at spaces at
// the largest size from `pixels` down to `minPixels` that fits; else wrapped at `minPixels` with `fits` false. A
// word wider than the box at the smallest size stays whole on its line.
FittedText FitText(TextMeasure& measure, std::string_view text, float boxWidth, float boxHeight, float pixels,
                   float minPixels);

class Label;
struct Rect;
struct Theme;

// A label's text fitted into its box (window pixels) at `scale` pixels per layout unit: from its font size down to
// its own minimum size, or the theme's (a share of its size, not below the theme's smallest pixels).
FittedText FitLabel(TextMeasure& measure, const Theme& theme, const Label& label, const Rect& box, float scale);

}  // namespace engine::ui
