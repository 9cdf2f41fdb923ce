#pragma once

#include "platform/render/gl_api.h"

#include "platform/render/font_atlas.h"

namespace engine::render {

// The atlas's coverage as a texture of the current GL context: white, with the coverage as alpha. Returns 0 (and
// leaves no texture behind) when it cannot be made.
GLuint MakeFontTexture(FontAtlas& atlas);
// Copies the rows the atlas baked since the texture was made or last updated.
void UpdateFontTexture(FontAtlas& atlas, GLuint texture);

}  // namespace engine::render
