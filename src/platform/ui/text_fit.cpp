/*
 * Finds the size and line breaks at which a text fits a box, by measuring one candidate after
 * another. FitLabel turns a label's layout units into pixels and hands over to FitText, which
 * splits the text at its line breaks and tries the full size, then smaller sizes, then wrapped
 * lines. Each try builds a complete FittedText, so the first one that fits is returned as it
 * stands.
 */
#include "platform/ui/text_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/label.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_rect.h"

namespace engine::ui {
namespace {

// Room for rounding: the drawing snaps each line to whole pixels.
constexpr float kSlack = 0.5f;

// Gives at least one line: an empty text is one empty line, and a break at the end adds an empty
// last line that counts towards the height.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find('\n', begin);
    lines.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return lines;
}

// Greedy wrapping at spaces; a word longer than the width keeps its own line.
std::vector<std::string> Wrap(TextMeasure& measure, const std::vector<std::string>& paragraphs, float width,
                              float pixels) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t i = 0;
    while (i <= paragraph.size()) {
      std::size_t end = paragraph.find(' ', i);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(i, end - i);
      i = end + 1;
      // Leading and repeated spaces make empty words, which are dropped here, so "a  b" comes out
      // as "a b".
      if (word.empty() && end < paragraph.size()) continue;
      const std::string candidate = line.empty() ? word : line + " " + word;
      // The first word of a line is taken without measuring; otherwise a word wider than the box
      // would push an empty line ahead of itself.
      if (line.empty() || measure.Width(candidate, pixels) <= width + kSlack) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

FittedText Measure(TextMeasure& measure, std::vector<std::string> lines, float pixels, float boxWidth,
                   float boxHeight) {
  FittedText f;
  f.pixels = pixels;
  for (const std::string& line : lines) f.width = std::max(f.width, measure.Width(line, pixels));
  f.height = measure.LineHeight(pixels) * static_cast<float>(lines.size());
  f.lines = std::move(lines);
  f.fits = f.width <= boxWidth + kSlack && f.height <= boxHeight + kSlack;
  return f;
}

}  // namespace

FittedText FitText(TextMeasure& measure, std::string_view text, float boxWidth, float boxHeight, float pixels,
                   float minPixels) {
  if (!(pixels > 0)) pixels = 1;
  // A minimum that is not positive, is NaN or exceeds the size becomes the size itself, which
  // leaves wrapping as the only way to fit.
  if (!(minPixels > 0) || minPixels > pixels) minPixels = pixels;
  const std::vector<std::string> paragraphs = SplitLines(text);
  FittedText f = Measure(measure, paragraphs, pixels, boxWidth, boxHeight);
  if (f.fits) return f;
  // Both passes step down a pixel at a time: sizes are baked per whole pixel, so finer steps would draw the same.
  const float top = std::floor(pixels);
  // From 20.5 pixels with a minimum of 12.3 this tries 20, 19 and so on down to 13; 12.3 itself is
  // tried only wrapped, in the last return.
  for (float p = top; p >= minPixels; p -= 1) {
    f = Measure(measure, paragraphs, p, boxWidth, boxHeight);
    if (f.fits) return f;
  }
  for (float p = top; p >= minPixels; p -= 1) {
    f = Measure(measure, Wrap(measure, paragraphs, boxWidth, p), p, boxWidth, boxHeight);
    if (f.fits) return f;
  }
  return Measure(measure, Wrap(measure, paragraphs, boxWidth, minPixels), minPixels, boxWidth, boxHeight);
}

FittedText FitLabel(TextMeasure& measure, const Theme& theme, const Label& label, const Rect& box, float scale) {
  const float pixels = static_cast<float>(label.FontSize()) * scale;
  // With a theme share of 0.6 and a floor of 11 pixels, a 20 pixel label may shrink to 12. A 10
  // pixel label would get 11, which the std::min below brings back to 10.
  const float minPixels = label.MinFontSize() > 0 ? static_cast<float>(label.MinFontSize()) * scale
                                                  : std::max(pixels * theme.minTextScale, theme.minTextPixels);
  return FitText(measure, label.Text(), box.width, box.height, pixels, std::min(pixels, minPixels));
}

}  // namespace engine::ui
