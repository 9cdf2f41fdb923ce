/*
 * Mirrors a font atlas's coverage bytes in a one-channel GL texture. The first function uploads
 * the whole atlas, the second copies again just the rows baked since, and both empty the atlas's
 * dirty range as they go, so rows taken by one caller are gone for another.
 */
#include "platform/render/font_texture.h"

#include <cstddef>

namespace engine::render {

GLuint MakeFontTexture(FontAtlas& atlas) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.Texels().data());
  atlas.TakeDirtyRows();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

void UpdateFontTexture(FontAtlas& atlas, GLuint texture) {
  const auto [first, last] = atlas.TakeDirtyRows();
  if (first == last) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With rows 10 to 13 dirty the range is [10, 14): the copy starts at byte 10 x 2048 = 20480 and
  // is 4 rows high.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, FontAtlas::kSize, last - first, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.Texels().data() + static_cast<std::size_t>(first) * FontAtlas::kSize);
}

}  // namespace engine::render
