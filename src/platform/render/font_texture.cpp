/*
 * Uploads a font atlas's one-byte coverage into a GL texture and keeps that texture current.
 * MakeFontTexture sends the whole atlas once and UpdateFontTexture then sends only the rows
 * changed since, so the two share the atlas's dirty-row range. On OpenGL ES both expand the texels
 * through WhiteWithCoverage first. A GL context must be current for either call.
 */
#include "platform/render/font_texture.h"

#include <cstddef>
#include <vector>

namespace engine::render {

#if defined(TAXI_GL_ES)
namespace {

// WebGL has no texture swizzle: the coverage goes into alpha beside a white luminance, which samples as
// (1, 1, 1, coverage) as the desktop's swizzled texture does.
std::vector<unsigned char> WhiteWithCoverage(const unsigned char* coverage, std::size_t count) {
  std::vector<unsigned char> pairs(count * 2);
  // Coverage {0, 128} becomes {255, 0, 255, 128}: two bytes per texel, luminance first.
  for (std::size_t i = 0; i < count; ++i) {
    pairs[2 * i] = 255;
    pairs[2 * i + 1] = coverage[i];
  }
  return pairs;
}

}  // namespace
#endif

GLuint MakeFontTexture(FontAtlas& atlas) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The rows are tightly packed, while GL's default expects each to start on a four-byte boundary.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if defined(TAXI_GL_ES)
  const std::vector<unsigned char> pairs = WhiteWithCoverage(atlas.Texels().data(), atlas.Texels().size());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, FontAtlas::kSize, FontAtlas::kSize, 0, GL_LUMINANCE_ALPHA,
               GL_UNSIGNED_BYTE, pairs.data());
#else
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.Texels().data());
#endif
  // The upload above already holds every row, so the pending range is taken and dropped; otherwise
  // the first update would send it again.
  atlas.TakeDirtyRows();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

void UpdateFontTexture(FontAtlas& atlas, GLuint texture) {
  // The range is half-open: 10 and 14 mean the four rows 10 to 13, read from offset 10 * kSize in
  // the texels, and equal ends mean there is nothing to send.
  const auto [first, last] = atlas.TakeDirtyRows();
  if (first == last) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if defined(TAXI_GL_ES)
  const std::vector<unsigned char> pairs =
      WhiteWithCoverage(atlas.Texels().data() + static_cast<std::size_t>(first) * FontAtlas::kSize,
                        static_cast<std::size_t>(last - first) * FontAtlas::kSize);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, FontAtlas::kSize, last - first, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                  pairs.data());
#else
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, FontAtlas::kSize, last - first, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.Texels().data() + static_cast<std::size_t>(first) * FontAtlas::kSize);
#endif
}

}  // namespace engine::render
