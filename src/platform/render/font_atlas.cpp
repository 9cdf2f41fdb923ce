/*
 * Rasterises glyphs on demand into a shared coverage texture, packing them left to right in rows.
 * A face holds the scale and the glyphs of one pixel size; GlyphOf looks a codepoint up there and
 * bakes it on a miss, moving the pen and widening the dirty row range that TakeDirtyRows hands
 * out. Load has to succeed before faces yield real metrics or glyphs. TextWidth and LineHeight
 * work from the font's own metrics and leave the texture alone.
 */
#include "platform/render/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine::render {

struct FontAtlas::Info {
  stbtt_fontinfo font;
};

namespace {

constexpr int kPadding = 1;  // keeps bilinear filtering from bleeding between neighbours

}  // namespace

FontAtlas::FontAtlas() : texels_(static_cast<std::size_t>(kSize) * kSize, 0) {
  // The full-coverage block for solid shapes.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) texels_[static_cast<std::size_t>(y) * kSize + x] = 255;
  // The first glyph starts at x = 3, clear of the 2x2 solid block and its padding.
  penX_ = 2 + kPadding;
  rowHeight_ = 2;
  dirtyFirst_ = 0;
  dirtyLast_ = 2;
}

// Defined here because unique_ptr needs the complete Info to destroy it.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read font " + path;
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto info = std::make_unique<Info>();
  // stbtt keeps pointers into the bytes, which the atlas owns from here on.
  const int offset = bytes.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info->font, bytes.data(), offset)) {
    if (error) *error = "not a TrueType font: " + path;
    return false;
  }
  // Both are replaced only after parsing succeeds, so a failed load keeps the previous font.
  // Moving the vector keeps its buffer, so the pointers inside info stay valid.
  file_ = std::move(bytes);
  info_ = std::move(info);
  // Drops faces of the previous font, and empty ones made before any load; Face and Glyph
  // references taken earlier dangle from here.
  faces_.clear();
  return true;
}

FontAtlas::Face& FontAtlas::FaceFor(int pixels) {
  pixels = std::clamp(pixels, 1, kMaxBakedPixels);
  auto [it, added] = faces_.try_emplace(pixels);
  Face& face = it->second;
  if (added && info_) {
    face.bakedPixels = pixels;
    face.scale = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    face.ascent = static_cast<float>(ascent) * face.scale;
    face.descent = static_cast<float>(descent) * face.scale;
    face.lineGap = static_cast<float>(gap) * face.scale;
  }
  return face;
}

const Glyph& FontAtlas::GlyphOf(Face& face, std::uint32_t codepoint) {
  if (auto it = face.glyphs.find(codepoint); it != face.glyphs.end()) return it->second;
  // The entry is cached even if it stays blank. References into an unordered_map survive
  // rehashing, so `glyph` stays valid through the nested call below.
  Glyph& glyph = face.glyphs[codepoint];
  if (!info_) return glyph;
  const int index = stbtt_FindGlyphIndex(&info_->font, static_cast<int>(codepoint));
  // The '?' test ends the recursion when the font lacks '?' too; its glyph 0 is then baked.
  if (index == 0 && codepoint != '?') return glyph = GlyphOf(face, '?');

  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info_->font, index, &advance, &bearing);
  glyph.advance = static_cast<float>(advance) * face.scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&info_->font, index, face.scale, face.scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return glyph;

  // A 10-wide glyph still fits at penX_ 2037 (2037 + 10 + 1 = 2048); at 2038 it starts a new row
  // below the tallest glyph of this one.
  if (penX_ + w + kPadding > kSize) {
    penX_ = kPadding;
    penY_ += rowHeight_ + kPadding;
    rowHeight_ = 0;
  }
  if (penY_ + h + kPadding > kSize) {
    full_ = true;  // drawn as a blank; the atlas keeps what it has
    glyph.advance = static_cast<float>(advance) * face.scale;
    return glyph;
  }
  stbtt_MakeGlyphBitmap(&info_->font, &texels_[static_cast<std::size_t>(penY_) * kSize + penX_], w, h, kSize,
                        face.scale, face.scale, index);
  constexpr float inv = 1.0f / kSize;
  glyph.x0 = static_cast<float>(x0);
  glyph.y0 = static_cast<float>(y0);
  glyph.x1 = static_cast<float>(x1);
  glyph.y1 = static_cast<float>(y1);
  glyph.u0 = static_cast<float>(penX_) * inv;
  glyph.v0 = static_cast<float>(penY_) * inv;
  glyph.u1 = static_cast<float>(penX_ + w) * inv;
  glyph.v1 = static_cast<float>(penY_ + h) * inv;
  glyph.inAtlas = true;
  dirtyFirst_ = std::min(dirtyFirst_, penY_);
  dirtyLast_ = std::max(dirtyLast_, penY_ + h);
  penX_ += w + kPadding;
  rowHeight_ = std::max(rowHeight_, h);
  return glyph;
}

float FontAtlas::Kerning(const Face& face, std::uint32_t left, std::uint32_t right) const {
  if (!info_) return 0;
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(left), static_cast<int>(right))) *
         face.scale;
}

float FontAtlas::TextWidth(std::string_view text, float pixels) const {
  if (!info_ || !(pixels > 0)) return 0;
  // Uses the unclamped size, while advances_ holds unscaled font units, so one cache serves every
  // size.
  const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixels);
  float units = 0;
  std::uint32_t prev = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') break;
    // A codepoint the font lacks is drawn as its '?', so it is measured as one.
    if (stbtt_FindGlyphIndex(&info_->font, static_cast<int>(cp)) == 0) cp = '?';
    auto [it, added] = advances_.try_emplace(cp, 0);
    if (added) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(cp), &advance, &bearing);
      it->second = advance;
    }
    if (prev)
      units +=
          static_cast<float>(stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(prev), static_cast<int>(cp)));
    units += static_cast<float>(it->second);
    prev = cp;
  }
  return units * scale;
}

float FontAtlas::LineHeight(float pixels) const {
  if (!info_ || !(pixels > 0)) return 0;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
  // Descent is negative, so subtracting adds it: 800, -200 and gap 100 at 20 pixels give 1100 *
  // 0.02 = 22.
  return static_cast<float>(ascent - descent + gap) * stbtt_ScaleForPixelHeight(&info_->font, pixels);
}

std::pair<int, int> FontAtlas::TakeDirtyRows() {
  std::pair<int, int> rows{dirtyFirst_, std::max(dirtyFirst_, dirtyLast_)};
  if (rows.first >= rows.second) rows = {0, 0};
  // An inverted range is the empty state: the next bake's min and max replace both ends.
  dirtyFirst_ = kSize;
  dirtyLast_ = 0;
  return rows;
}

// Needs i < text.size(). Each path advances i, so decoding loops end.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  std::uint32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text consumes the rest as one U+FFFD.
  if (i + static_cast<std::size_t>(extra) >= text.size()) {
    i = text.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Stops at the offending byte so it is decoded next: C3 41 gives U+FFFD, then 'A'.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 2, 130, 8364 (U+20AC).
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace engine::render
