#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/text_fit.h"

namespace engine::render {

// One glyph as baked: its box relative to the pen on the baseline (pixels of the baked size, y down) and where it
// lies in the atlas (texture coordinates).
struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  bool inAtlas = false;  // false for blank glyphs (the space) and when the atlas is full
};

// A TrueType font rasterised into one coverage texture (one byte a texel). Glyphs are baked on first use, once per
// pixel size; sizes above kMaxBakedPixels reuse that size's glyphs scaled up, so that huge labels do not fill the
// atlas. The texel at (0, 0) is full coverage, for solid shapes drawn in the same batch as text.
class FontAtlas {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kMaxBakedPixels = 96;

  struct Face {
    int bakedPixels = 0;
    float scale = 0;                             // font units to baked pixels
    float ascent = 0, descent = 0, lineGap = 0;  // baked pixels, descent negative
    std::unordered_map<std::uint32_t, Glyph> glyphs;
  };

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads the font file; false with `error` when it cannot be read or is not a TrueType font.
  bool Load(const std::string& path, std::string* error);
  bool Loaded() const { return info_ != nullptr; }

  // The face baked for text `pixels` high (clamped to 1..kMaxBakedPixels).
  Face& FaceFor(int pixels);
  // The glyph of `codepoint`, baked now when needed; the face's '?' for codepoints the font lacks.
  const Glyph& GlyphOf(Face& face, std::uint32_t codepoint);
  // Extra advance between two codepoints, baked pixels.
  float Kerning(const Face& face, std::uint32_t left, std::uint32_t right) const;

  // The width of one line of `text` drawn `pixels` high, and the distance between baselines, as the drawing lays
  // them out; nothing is baked. 0 before a font is loaded.
  float TextWidth(std::string_view text, float pixels) const;
  float LineHeight(float pixels) const;

  const std::vector<std::uint8_t>& Texels() const { return texels_; }
  // Rows changed since the last call ([first, last) rows; first == last when none), and forgets them.
  std::pair<int, int> TakeDirtyRows();
  bool Full() const { return full_; }

 private:
  struct Info;
  std::vector<unsigned char> file_;
  std::unique_ptr<Info> info_;
  std::unordered_map<int, Face> faces_;
  mutable std::unordered_map<std::uint32_t, int> advances_;  // font units, by codepoint
  std::vector<std::uint8_t> texels_;
  int penX_ = 0, penY_ = 0, rowHeight_ = 0;
  int dirtyFirst_ = kSize, dirtyLast_ = 0;
  bool full_ = false;
};

// Decodes one UTF-8 code point at `i` and moves past it; malformed bytes read as U+FFFD.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

// Text fitting measured with the atlas's font.
class AtlasTextMeasure : public ui::TextMeasure {
 public:
  explicit AtlasTextMeasure(const FontAtlas& atlas) : atlas_(atlas) {}
  float Width(std::string_view text, float pixels) override { return atlas_.TextWidth(text, pixels); }
  float LineHeight(float pixels) override { return atlas_.LineHeight(pixels); }

 private:
  const FontAtlas& atlas_;
};

}  // namespace engine::render
