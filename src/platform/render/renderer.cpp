/*
 * Draws the scene's cameras with OpenGL into an offscreen target at the render scale, then
 * stretches the result over the window and runs the overlay on top. Init builds the programs,
 * shadow map and white texture into a Gpu, and Draw does nothing without one. Each frame Draw
 * gathers the drawable meshes once, then for each camera renders the sun's shadow map, the sky and
 * the lit meshes in that order. Mesh buffers and textures are uploaded on first use and kept in
 * the Gpu's caches. The calls that touch GL, destruction included, need the same context current.
 */
#include "platform/render/gl_api.h"

#include "platform/render/renderer.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/graphics/camera.h"
#include "platform/graphics/directional_light.h"
#include "platform/graphics/environment.h"
#include "platform/graphics/frustum.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/render/gl_program.h"
#include "platform/render/renderer_shaders.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine::render {
namespace {

using graphics::Bounds;
using graphics::Camera;
using graphics::DirectionalLight;
using graphics::Frustum;
using graphics::Mat4;
using graphics::Mesh;
using graphics::MeshRenderer;

#if defined(TAXI_GL_ES)
// A phone's GPU (and the CPU rasteriser of a browser without one) draws the sun's view at a quarter of the texels.
constexpr GLsizei kShadowMapSize = 1024;
#else
// The depth texture, the shadow viewport, the texel snapping and the normal offset are all
// computed from this one value, so it can change without touching them.
constexpr GLsizei kShadowMapSize = 2048;
#endif
// How far in front of a perspective camera the sun's shadows reach, in metres: beyond it the map's texels would be
// too coarse to read as shadows.
constexpr float kShadowDistance = 80.0f;
// Casters this far beyond the seen part (towards the sun) still cast into it.
constexpr float kShadowCasterReach = 200.0f;

// The GL copy of one mesh. The weak owner does not keep the mesh alive; it only tells whether the
// mesh at the cache's key address is still the one that was uploaded.
struct MeshBuffers {
  std::weak_ptr<const Mesh> owner;
  GLuint vao = 0, vbo = 0, ebo = 0;
};

// Uniform locations in the lit program, filled once by Init. GL ignores a write to location -1, so
// a uniform the shader compiler removed needs no special case.
struct Uniforms {
  GLint model = -1, normalMatrix = -1, viewProjection = -1, lightViewProjection = -1, normalOffset = -1;
  GLint texture = -1, shadowMap = -1, baseColor = -1, emission = -1, ambient = -1, sunColor = -1, toSun = -1;
  GLint shadows = -1, cameraPosition = -1, fogMode = -1, fogColor = -1, fogDensity = -1, fogStart = -1, fogEnd = -1;
  GLint worldMapped = -1, worldTile = -1;
};

// One renderer ready to draw: its world placement and bounds, read once per frame.
struct DrawItem {
  // These are plain pointers into the scene, valid only during the Draw that gathered them; the
  // list is emptied before the overlay runs.
  const MeshRenderer* renderer;
  const Mesh* mesh;
  Mat4 model;
  Mat4 normalMatrix;
  Bounds bounds;
  int layer;
};

// GL skips the name 0 when deleting, so an entry that was never filled may be passed too. The
// reset also clears the owner, which makes the entry ready for a new upload.
void FreeBuffers(MeshBuffers& b) {
  glDeleteVertexArrays(1, &b.vao);
  glDeleteBuffers(1, &b.vbo);
  glDeleteBuffers(1, &b.ebo);
  b = {};
}

// The view of a light travelling along `direction`: rows right, up, forward (no translation).
Mat4 LightRotation(const Vec3& direction) {
  const Vec3 forward = direction.Normalized();
  // Crossing two nearly parallel vectors gives almost zero, which cannot be normalised well. A
  // light within about 8 degrees of vertical therefore uses z as its up: straight down, (0, -1,
  // 0), gives right (1, 0, 0) and up (0, 0, 1).
  const Vec3 worldUp = std::fabs(forward.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  const Vec3 right = Vec3::Cross(worldUp, forward).Normalized();
  const Vec3 up = Vec3::Cross(forward, right);
  Mat4 m;
  const Vec3 rows[3] = {right, up, forward};
  for (int r = 0; r < 3; ++r) {
    m(r, 0) = rows[r].x;
    m(r, 1) = rows[r].y;
    m(r, 2) = rows[r].z;
  }
  return m;
}

}  // namespace

// Owner of every GL object the renderer makes, together with the caches. Init fills it step by
// step and hands it to the renderer only when complete, so its members start at 0 or -1 and the
// destructor can run on a half-filled one.
struct Renderer::Gpu {
  bool ready = false;
  GLuint lit = 0, shadow = 0, sky = 0;
  GLuint skyVao = 0;  // a core profile draws only with a vertex array bound, even one with no attributes
  GLint skyInverseViewProjection = -1, skyZenith = -1, skyHorizon = -1, skyToSun = -1, skySunColor = -1;
  Uniforms u;
  GLint shadowModel = -1, shadowLightViewProjection = -1;
  GLuint shadowFbo = 0, shadowDepth = 0;
  GLuint whiteTexture = 0;
  GLuint offscreenFbo = 0, offscreenColor = 0, offscreenDepth = 0;
  int offscreenW = 0, offscreenH = 0;
  std::unordered_map<const Mesh*, MeshBuffers> meshes;
  std::unordered_map<std::string, GLuint> textures;  // 0 for an image that could not be read
  // These count uploads since Init and never go down, unlike the sizes of the maps. A count that
  // climbs while the scene stays the same means that something is being uploaded again and again.
  std::size_t meshUploads = 0, textureUploads = 0;
  std::vector<DrawItem> items;

  // The sky dome of a perspective camera, drawn behind everything: its zenith the camera's clear colour (which the
  // time of day sets), its horizon the fog's colour where there is fog (else the zenith lightened towards white).
  void DrawSky(const Mat4& viewProjection, const Color& clear, const graphics::FogSettings& fog,
               const DirectionalLight* sun) {
    // The inverse lets the shader turn screen positions back into view directions. A matrix
    // without one leaves the camera's plain clear colour in place.
    const std::optional<Mat4> inverse = viewProjection.Inverse();
    if (!inverse) return;
    const Color zenith = clear;
    // Without fog each channel moves 45% of the way to white: 0.2 becomes 0.2 + 0.8 * 0.45 = 0.56.
    const Color horizon = fog.enabled ? fog.color
                                      : Color{clear.r + (1 - clear.r) * 0.45f, clear.g + (1 - clear.g) * 0.45f,
                                              clear.b + (1 - clear.b) * 0.45f, 1};
    glUseProgram(sky);
    glUniformMatrix4fv(skyInverseViewProjection, 1, GL_FALSE, inverse->m.data());
    glUniform3f(skyZenith, zenith.r, zenith.g, zenith.b);
    glUniform3f(skyHorizon, horizon.r, horizon.g, horizon.b);
    if (sun) {
      const Vec3 toSun = -sun->Direction();
      const Color& c = sun->GetColor();
      const float k = sun->Intensity();
      glUniform3f(skyToSun, toSun.x, toSun.y, toSun.z);
      glUniform3f(skySunColor, c.r * k, c.g * k, c.b * k);
    } else {
      // A program keeps its uniform values between draws, so these are written without a sun as
      // well; otherwise the sun of an earlier frame would stay in the sky.
      glUniform3f(skyToSun, 0, -1, 0);
      glUniform3f(skySunColor, 0, 0, 0);
    }
    // The sky writes no depth, so meshes drawn afterwards cover it at any distance. LEQUAL lets
    // fragments lying exactly at the cleared depth pass, which LESS would reject. Both settings
    // are put back below: the mesh pass needs them, and glClear leaves the depth buffer untouched
    // while the mask is off.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(skyVao);
    // One triangle with no vertex attributes; the vertex shader has to make the three corners
    // itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
  }

  // Also runs when Init gives up halfway. Names still 0 are ignored by the delete calls, so no
  // record of how far Init got is needed.
  ~Gpu() {
    for (auto& [mesh, buffers] : meshes) FreeBuffers(buffers);
    for (auto& [path, texture] : textures)
      if (texture) glDeleteTextures(1, &texture);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &shadowDepth);
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteRenderbuffers(1, &offscreenColor);
    glDeleteRenderbuffers(1, &offscreenDepth);
    glDeleteFramebuffers(1, &offscreenFbo);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteProgram(lit);
    glDeleteProgram(shadow);
    glDeleteProgram(sky);
  }

  // Makes a framebuffer with a depth texture and no colour, which the sun's pass writes and the
  // lit pass samples. On failure the objects stay in their members for the destructor to free.
  bool MakeShadowMap(std::string* error) {
    glGenTextures(1, &shadowDepth);
    glBindTexture(GL_TEXTURE_2D, shadowDepth);
#if defined(TAXI_GL_ES)
    // OpenGL ES takes a 24-bit depth texture only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of the depth test instead of the
    // depth, and linear filtering then blends neighbouring results, which softens shadow edges.
    // LEQUAL gives 1, meaning lit, where the reference depth is not beyond the stored one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
#if defined(TAXI_GL_ES)
    const GLenum none = GL_NONE;  // OpenGL ES has only the plural call
    glDrawBuffers(1, &none);
#else
    glDrawBuffer(GL_NONE);
#endif
    // The draw and read buffer choices belong to the bound framebuffer, so they are made while
    // shadowFbo is bound and leave the window's own untouched. There is no colour attachment to
    // draw to or read from.
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "the shadow map's framebuffer is incomplete (status " + std::to_string(status) + ")";
      return false;
    }
    return true;
  }

  bool ResizeOffscreen(int w, int h) {
    if (offscreenFbo && w == offscreenW && h == offscreenH) return true;
    // The three names are made once; a new size only gives the same renderbuffers new storage. The
    // framebuffer is left bound after a resize, so callers bind the one they want next.
    if (!offscreenFbo) {
      glGenFramebuffers(1, &offscreenFbo);
      glGenRenderbuffers(1, &offscreenColor);
      glGenRenderbuffers(1, &offscreenDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, offscreenColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreenDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreenFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, offscreenColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, offscreenDepth);
    offscreenW = w;
    offscreenH = h;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Returns the mesh's GL buffers, uploading them on first use. The cache is keyed by address, so
  // renderers sharing a mesh share one upload. A live entry is returned as it is: vertices changed
  // in place after the upload are not sent again.
  const MeshBuffers& BuffersFor(const std::shared_ptr<const Mesh>& mesh) {
    MeshBuffers& b = meshes[mesh.get()];
    // A dead entry at this address belonged to an earlier mesh that has since been freed.
    if (b.vao && !b.owner.expired()) return b;
    if (b.vao) FreeBuffers(b);
    b.owner = mesh;
    const std::size_t n = mesh->positions.size();
    std::vector<float> vertices;
    vertices.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3& p = mesh->positions[i];
      // Normals and texture coordinates may be shorter than the positions, or absent. The missing
      // ones are filled in, a normal as straight up, so that every vertex still has its eight
      // floats.
      const Vec3 normal = i < mesh->normals.size() ? mesh->normals[i] : Vec3{0, 1, 0};
      const graphics::TexCoord uv = i < mesh->uvs.size() ? mesh->uvs[i] : graphics::TexCoord{};
      vertices.insert(vertices.end(), {p.x, p.y, p.z, normal.x, normal.y, normal.z, uv.u, uv.v});
    }
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ebo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    // The element buffer binding is stored in the bound vertex array, so it has to be made after
    // glBindVertexArray. Drawing later binds only the vertex array and gets the indices with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    // One vertex takes 32 bytes: position at 0, normal at 12, texture coordinates at 24. The
    // attribute numbers 0, 1 and 2 must match the inputs of the shaders.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    ++meshUploads;
    return b;
  }

  // Buffers of meshes no renderer holds any more.
  void FreeDeadMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      // The expired owner is the only sign that a mesh is gone, so its buffers live on until this
      // sweep. erase returns the next entry, which is why the iterator advances in only one of the
      // branches.
      if (it->second.owner.expired()) {
        FreeBuffers(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Returns a texture that can be bound in every case, falling back to the white one for an empty
  // path or an unreadable image. Loading binds the new texture to the active unit, so the caller
  // has to select the unit first.
  GLuint TextureFor(Runtime& rt, const std::string& path) {
    if (path.empty()) return whiteTexture;
    auto found = textures.find(path);
    if (found != textures.end()) return found->second ? found->second : whiteTexture;
    const std::string file = (rt.Content().Dir() / path).string();
    int w = 0, h = 0, channels = 0;
    // The final 4 asks stb_image for RGBA whatever the file holds, matching the upload format
    // below; channels receives the file's own count and is not used.
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    GLuint texture = 0;
    if (pixels) {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      stbi_image_free(pixels);
    } else {
      rt.Log("Renderer: texture \"" + path + "\" cannot be read (" + stbi_failure_reason() + "), drawn white");
    }
    ++textureUploads;
    // A failure is stored as 0 too, so a missing file is tried and logged once rather than in
    // every frame.
    textures.emplace(path, texture);
    return texture ? texture : whiteTexture;
  }
};

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

bool Renderer::Init(std::string* error) {
  // The old resources go before the new ones are made, so a failed Init leaves the renderer
  // without a Gpu rather than with the previous one. Draw then returns empty stats.
  gpu_.reset();
  if (std::string problem = CoreProfileProblem(); !problem.empty()) {
    if (error) *error = problem;
    return false;
  }
  // Built in a local pointer: each early return below destroys it and with it whatever was already
  // created.
  auto gpu = std::make_unique<Gpu>();
  gpu->lit = BuildProgram(shaders::kLitVertex, shaders::kLitFragment, error);
  if (!gpu->lit) return false;
  gpu->shadow = BuildProgram(shaders::kShadowVertex, shaders::kShadowFragment, error);
  if (!gpu->shadow) return false;
  if (!gpu->MakeShadowMap(error)) return false;
  gpu->sky = BuildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
  if (!gpu->sky) return false;
  gpu->skyInverseViewProjection = glGetUniformLocation(gpu->sky, "uInverseViewProjection");
  gpu->skyZenith = glGetUniformLocation(gpu->sky, "uZenith");
  gpu->skyHorizon = glGetUniformLocation(gpu->sky, "uHorizon");
  gpu->skyToSun = glGetUniformLocation(gpu->sky, "uToSun");
  gpu->skySunColor = glGetUniformLocation(gpu->sky, "uSunColor");
  glGenVertexArrays(1, &gpu->skyVao);

  const GLuint p = gpu->lit;
  Uniforms& u = gpu->u;
  u.model = glGetUniformLocation(p, "uModel");
  u.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
  u.viewProjection = glGetUniformLocation(p, "uViewProjection");
  u.lightViewProjection = glGetUniformLocation(p, "uLightViewProjection");
  u.normalOffset = glGetUniformLocation(p, "uNormalOffset");
  u.texture = glGetUniformLocation(p, "uTexture");
  u.shadowMap = glGetUniformLocation(p, "uShadowMap");
  u.baseColor = glGetUniformLocation(p, "uBaseColor");
  u.emission = glGetUniformLocation(p, "uEmission");
  u.ambient = glGetUniformLocation(p, "uAmbient");
  u.sunColor = glGetUniformLocation(p, "uSunColor");
  u.toSun = glGetUniformLocation(p, "uToSun");
  u.shadows = glGetUniformLocation(p, "uShadows");
  u.cameraPosition = glGetUniformLocation(p, "uCameraPosition");
  u.fogMode = glGetUniformLocation(p, "uFogMode");
  u.fogColor = glGetUniformLocation(p, "uFogColor");
  u.fogDensity = glGetUniformLocation(p, "uFogDensity");
  u.fogStart = glGetUniformLocation(p, "uFogStart");
  u.fogEnd = glGetUniformLocation(p, "uFogEnd");
  u.worldMapped = glGetUniformLocation(p, "uWorldMapped");
  u.worldTile = glGetUniformLocation(p, "uWorldTile");
  gpu->shadowModel = glGetUniformLocation(gpu->shadow, "uModel");
  gpu->shadowLightViewProjection = glGetUniformLocation(gpu->shadow, "uLightViewProjection");
  // glUniform writes to the program in use, so the lit program is bound first. These three values
  // never change afterwards: colour textures go to unit 0 and the shadow map to unit 1, and Draw
  // binds them accordingly.
  glUseProgram(p);
  glUniform1i(u.texture, 0);
  glUniform1i(u.shadowMap, 1);
  glUniform1f(u.worldTile, graphics::Material::kWorldTileMetres);
  glUseProgram(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &gpu->whiteTexture);
  glBindTexture(GL_TEXTURE_2D, gpu->whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minification filter expects mipmaps. This texture has only one level and would
  // count as incomplete without a filter that ignores them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    if (error) *error = "OpenGL error " + std::to_string(e) + " while making the renderer's resources";
    return false;
  }
  gpu->ready = true;
  gpu_ = std::move(gpu);
  return true;
}

// NaN is caught first because clamp would hand it through, and the target size computed from it
// would be meaningless. Other values are limited: 0.1 becomes 0.25 and 2 becomes 1.
void Renderer::SetRenderScale(float scale) { renderScale_ = std::isnan(scale) ? 1.0f : std::clamp(scale, 0.25f, 1.0f); }

int Renderer::OffscreenWidth() const { return gpu_ ? gpu_->offscreenW : 0; }
int Renderer::OffscreenHeight() const { return gpu_ ? gpu_->offscreenH : 0; }

GpuCacheStats Renderer::CacheStats() const {
  if (!gpu_) return {};
  return {gpu_->meshes.size(), gpu_->meshUploads, gpu_->textures.size(), gpu_->textureUploads};
}

FrameStats Renderer::Draw(Runtime& rt, int windowWidth, int windowHeight, const std::function<void()>& overlay) {
  FrameStats stats;
  stats.renderScale = renderScale_;
  if (!gpu_ || !gpu_->ready) return stats;
  Gpu& g = *gpu_;
  // A minimised window may report 0, so every size is kept at 1 or more. At a scale of 0.85, a
  // window of 1280x720 is drawn at 1088x612.
  const int ww = std::max(windowWidth, 1), wh = std::max(windowHeight, 1);
  const int ow = std::max(1, static_cast<int>(std::lround(ww * renderScale_)));
  const int oh = std::max(1, static_cast<int>(std::lround(wh * renderScale_)));
  if (!g.ResizeOffscreen(ow, oh)) {
    rt.Log("Renderer: the offscreen target of " + std::to_string(ow) + "x" + std::to_string(oh) +
           " is incomplete; nothing drawn");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return stats;
  }

  const graphics::GraphicsRegistry& registry = graphics::GraphicsRegistry::Of(rt);
  const graphics::Environment& environment = graphics::Environment::Of(rt);

  // Everything drawable, placed once for all cameras and the shadow passes.
  g.items.clear();
  registry.Renderers().ForEach([&](const MeshRenderer& r) {
    const graphics::MeshPtr& mesh = r.GetMesh();
    // Only what passes here reaches the item list, so the shadow and lit passes need no further
    // checks for a missing or empty mesh.
    if (r.IsDestroyed() || !r.IsActiveAndEnabled() || !mesh || mesh->Empty()) return;
    const SceneObject& o = r.Object();
    const Mat4 model = Mat4::TRS(o.WorldPosition(), o.WorldRotation(), o.WorldScale());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling: a
    // scale of (2, 1, 1) halves a normal's x instead of doubling it. A scale of 0 on some axis has
    // no inverse, hence the fallback.
    const Mat4 normalMatrix = model.Inverse().value_or(Mat4{}).Transposed();
    // Uploading here means every item already has its cache entry when drawSubmeshes looks it up
    // by address.
    g.BuffersFor(mesh);
    g.items.push_back({&r, mesh.get(), model, normalMatrix, r.WorldBounds(), o.Layer()});
  });

  const DirectionalLight* sun = nullptr;
  registry.Lights().ForEach([&](const DirectionalLight& light) {
    // The first active light with an intensity above 0 becomes the sun for all cameras; later ones
    // are ignored.
    if (!sun && !light.IsDestroyed() && light.IsActiveAndEnabled() && light.Intensity() > 0) sun = &light;
  });

  glBindFramebuffer(GL_FRAMEBUFFER, g.offscreenFbo);
  // glClear respects the scissor rectangle, so the test has to be off for the whole target to be
  // cleared. Parts that no camera's viewport covers stay black.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, ow, oh);
  glClearColor(0, 0, 0, 1);
#if defined(TAXI_GL_ES)
  glClearDepthf(1.0f);
#else
  glClearDepth(1.0);
#endif
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  // Meshes come from files and builders with either winding; both faces are drawn.
  glDisable(GL_CULL_FACE);

  // Draws one item's submeshes with the program in use; the caller has already set the model
  // matrix. The shadow pass leaves the materials out, but its draws and triangles are counted like
  // the others.
  auto drawSubmeshes = [&](const DrawItem& item, bool withMaterials) {
    const MeshBuffers& buffers = g.meshes[item.mesh];
    glBindVertexArray(buffers.vao);
    const auto& materials = item.renderer->Materials();
    for (std::size_t s = 0; s < item.mesh->submeshes.size(); ++s) {
      const graphics::Submesh& sub = item.mesh->submeshes[s];
      if (sub.indexCount == 0) continue;
      if (withMaterials) {
        // A submesh beyond the end of the material list, or with an empty slot, is drawn white and
        // without emission.
        const graphics::Material* material = s < materials.size() ? materials[s].get() : nullptr;
        const Color base = material ? material->BaseColor() : Color::White();
        const Color emission = material ? material->ShownEmission() : Color::Black();
        glUniform4f(g.u.baseColor, base.r, base.g, base.b, base.a);
        glUniform3f(g.u.emission, emission.r, emission.g, emission.b);
        glUniform1i(g.u.worldMapped,
                    material && material->IsKeywordEnabled(graphics::Material::kWorldMappedKeyword) ? 1 : 0);
        // Unit 0 has to be active before TextureFor, which binds a newly loaded image to the
        // active unit. With unit 1 still selected it would take the shadow map's place.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.TextureFor(rt, material ? material->Texture() : std::string()));
      }
      // The last argument is a byte offset into the element buffer, not an index: firstIndex 6
      // gives 24.
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.firstIndex) * sizeof(std::uint32_t)));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(sub.indexCount / 3);
    }
  };

  for (Camera* camera : registry.CamerasInDrawOrder()) {
    if (!camera->IsActiveAndEnabled()) continue;
    const graphics::ViewportRect& v = camera->Viewport();
    // Both edges are clamped and rounded, rather than an origin and a size, so viewports that
    // share an edge share the same pixel column. On a target 1001 wide, the halves become 0 to 501
    // and 501 to 1001 with no gap. A rectangle with no pixels left is skipped.
    const float fx0 = std::clamp(v.x, 0.0f, 1.0f), fy0 = std::clamp(v.y, 0.0f, 1.0f);
    const float fx1 = std::clamp(v.x + v.width, 0.0f, 1.0f), fy1 = std::clamp(v.y + v.height, 0.0f, 1.0f);
    const int x0 = static_cast<int>(std::lround(fx0 * ow)), x1 = static_cast<int>(std::lround(fx1 * ow));
    const int y0 = static_cast<int>(std::lround(fy0 * oh)), y1 = static_cast<int>(std::lround(fy1 * oh));
    if (x1 <= x0 || y1 <= y0) continue;

    // The camera's own projection, with its aspect taken from this window rather than the registry's screen.
    Mat4 projection = camera->ProjectionMatrix();
    const float aspect = ((fx1 - fx0) * static_cast<float>(ww)) / ((fy1 - fy0) * static_cast<float>(wh));
    // The horizontal entry of the projection is inversely proportional to the aspect, so the ratio
    // swaps one aspect for the other: from 1.6 to 2.0 multiplies it by 0.8 and widens the view.
    // The aspect is taken from the window's size, because the blit stretches the target back to
    // that shape.
    projection(0, 0) *= camera->Aspect() / aspect;
    const Mat4 view = camera->ViewMatrix();
    const Mat4 viewProjection = projection * view;
    const Frustum frustum(viewProjection);
    const bool perspective = !camera->Orthographic();
    const Vec3 eye = camera->Object().WorldPosition();
    // A reach of 0 means no limit. It applies to orthographic cameras and to a drawDistance of 0
    // or less.
    const float reach = perspective ? options_.drawDistance : 0;
    // Whether `item` lies within the draw distance: the nearest point of its bounds to the camera.
    auto nearEnough = [&](const DrawItem& item) {
      if (!(reach > 0)) return true;
      // Clamping the eye into the box gives the box's nearest point. An eye inside it gives a
      // distance of 0, so a large object around the camera is always kept, however far away its
      // centre is.
      const Vec3 nearest{std::clamp(eye.x, item.bounds.min.x, item.bounds.max.x),
                         std::clamp(eye.y, item.bounds.min.y, item.bounds.max.y),
                         std::clamp(eye.z, item.bounds.min.z, item.bounds.max.z)};
      return (nearest - eye).Length() <= reach;
    };

    // The cameras share one shadow map, which is redrawn for each of them. A camera's lit pass
    // must therefore come before the next camera's shadow pass.
    Mat4 lightViewProjection;
    bool shadows = false;
    if (sun && (perspective || options_.orthographicShadows)) {
      // The shadow volume: the part of this camera's view near enough to shadow, seen from the sun.
      Mat4 nearProjection = projection;
      if (perspective) {
        const float n = std::max(camera->NearClipPlane(), 0.0001f);
        // The far end is cut to 80 m but kept beyond the near plane: a far plane of 500 gives 80,
        // and one of 50 stays 50. The inner max stops the upper limit from falling below the lower
        // one, for which clamp is undefined.
        const float f = std::clamp(camera->FarClipPlane(), n + 0.001f, std::max(kShadowDistance, n + 0.001f));
        // Only the two depth entries change, so the view keeps its width and height. With n = 1
        // and f = 80 they are 81/79 and -160/79, which after the division by depth put 1 at -1 and
        // 80 at 1.
        nearProjection(2, 2) = (f + n) / (f - n);
        nearProjection(2, 3) = -2.0f * f * n / (f - n);
      }
      const Frustum seen(nearProjection * view);
      const Mat4 rotation = LightRotation(sun->Direction());
      Bounds box;
      // Turning the corners into the sun's axes and boxing them gives the area the map has to
      // cover, as seen along the light.
      for (const Vec3& corner : seen.Corners()) box.Encapsulate(rotation.MultiplyPointAffine(corner));
      if (!box.Empty()) {
        // The larger side is used for both directions, so texels are square, and the minimum of
        // 0.5 keeps the texel size above 0 for a tiny view.
        const float half = std::max({box.Extents().x, box.Extents().y, 0.5f});
        // Whole texels only, so the map does not crawl as the camera moves.
        const float texel = 2 * half / kShadowMapSize;
        // With half = 51.2 and a map of 2048, a texel is 0.05; a centre at 1.23 is 24.6 texels,
        // rounds to 25 and becomes 1.25.
        const float cx = std::round(box.Center().x / texel) * texel, cy = std::round(box.Center().y / texel) * texel;
        // The near side moves back towards the sun, so casters outside the view are still in the
        // map. A box from 10 to 90 gives zMin = -190 and a depth of 280; the translation below
        // then puts zMin at 0.
        const float zMin = box.min.z - kShadowCasterReach;
        const float depth = box.max.z - zMin;
        lightViewProjection =
            Mat4::Orthographic(half, half, 0.0f, depth) * Mat4::Translation({-cx, -cy, -zMin}) * rotation;
        shadows = true;

        const Frustum lightVolume(lightViewProjection);
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        // This clears the whole map only because the scissor test is off here, which each camera
        // restores at the end of its turn.
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, so that a lit surface does not
        // shadow itself through rounding. It is turned off again before the lit pass, whose depths
        // must not shift.
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(g.shadow);
        glUniformMatrix4fv(g.shadowLightViewProjection, 1, GL_FALSE, lightViewProjection.m.data());
        for (const DrawItem& item : g.items) {
          // Casters are tested against the sun's volume and not the camera's view, since an object
          // off screen can still throw a shadow into the picture.
          if (!camera->DrawsLayer(item.layer) || !lightVolume.Intersects(item.bounds) || !nearEnough(item)) continue;
          glUniformMatrix4fv(g.shadowModel, 1, GL_FALSE, item.model.m.data());
          drawSubmeshes(item, false);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, g.offscreenFbo);
      }
    }

    glViewport(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the viewport, so the scissor rectangle is what keeps this camera's clear
    // from erasing the cameras drawn before it.
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    const Color& clear = camera->ClearColor();
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The sky follows the clear and precedes the meshes. An environment sky colour with alpha 0
    // counts as not set, and the camera's clear colour takes its place.
    if (perspective)
      g.DrawSky(viewProjection, environment.skyColor.a > 0 ? environment.skyColor : clear, environment.fog, sun);

    glUseProgram(g.lit);
    glUniformMatrix4fv(g.u.viewProjection, 1, GL_FALSE, viewProjection.m.data());
    glUniformMatrix4fv(g.u.lightViewProjection, 1, GL_FALSE, lightViewProjection.m.data());
    glUniform1i(g.u.shadows, shadows ? 1 : 0);
    // Four times 80 m divided by the map size: 0.156 for a map of 2048 and 0.3125 for 1024. A
    // smaller map has coarser texels and gets a larger offset.
    glUniform1f(g.u.normalOffset, shadows ? 4.0f * kShadowDistance / kShadowMapSize : 0.0f);
    const Color& ambient = environment.ambientColor;
    glUniform3f(g.u.ambient, ambient.r, ambient.g, ambient.b);
    if (sun) {
      const Color& c = sun->GetColor();
      const float k = sun->Intensity();
      const Vec3 toSun = -sun->Direction();
      glUniform3f(g.u.sunColor, c.r * k, c.g * k, c.b * k);
      glUniform3f(g.u.toSun, toSun.x, toSun.y, toSun.z);
    } else {
      glUniform3f(g.u.sunColor, 0, 0, 0);
      glUniform3f(g.u.toSun, 0, 1, 0);
    }
    glUniform3f(g.u.cameraPosition, eye.x, eye.y, eye.z);
    // A map seen from high above would be fogged away: only perspective views are fogged.
    const graphics::FogSettings& fog = environment.fog;
    int fogMode = 0;
    // 0 stands for no fog, so the modes are shifted up by one; the shader's numbering has to
    // follow the order of the enum.
    if (fog.enabled && perspective) fogMode = 1 + static_cast<int>(fog.mode);
    glUniform1i(g.u.fogMode, fogMode);
    glUniform3f(g.u.fogColor, fog.color.r, fog.color.g, fog.color.b);
    glUniform1f(g.u.fogDensity, fog.density);
    glUniform1f(g.u.fogStart, fog.start);
    glUniform1f(g.u.fogEnd, fog.end);
    // The shadow map stays on unit 1 for the whole mesh pass, while drawSubmeshes changes only
    // unit 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowDepth);

    for (const DrawItem& item : g.items) {
      if (!camera->DrawsLayer(item.layer) || !frustum.Intersects(item.bounds) || !nearEnough(item)) continue;
      glUniformMatrix4fv(g.u.model, 1, GL_FALSE, item.model.m.data());
      glUniformMatrix4fv(g.u.normalMatrix, 1, GL_FALSE, item.normalMatrix.m.data());
      drawSubmeshes(item, true);
    }
    // The next camera's shadow pass clears and draws the full map, which this camera's rectangle
    // would cut off.
    glDisable(GL_SCISSOR_TEST);
  }
  // The overlay is foreign code, so no vertex array, program or texture of the renderer stays
  // bound for it to change by accident.
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  g.items.clear();

  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.offscreenFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Equal sizes are copied pixel for pixel; otherwise linear filtering smooths the enlargement.
  glBlitFramebuffer(0, 0, ow, oh, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, ow == ww && oh == wh ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  glDisable(GL_DEPTH_TEST);
  // The overlay draws straight to the window, after the stretch, so its text stays at full
  // resolution whatever the render scale.
  if (overlay) overlay();

  // Done once per frame after drawing, while the context is still current, so meshes dropped since
  // the last frame give their buffers back.
  g.FreeDeadMeshes();
  return stats;
}

std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Reads the back buffer, whose content is undefined after a swap, so the call belongs between
  // Draw and the swap.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  // GL's rows start at the bottom; images start at the top.
  std::vector<std::uint8_t> topDown(bottomUp.size());
  // Row y of the image comes from row height - 1 - y of GL: with a height of 3, the top row is
  // GL's row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                topDown.data() + static_cast<std::size_t>(y) * row);
  return topDown;
}

bool Renderer::WritePng(const std::string& path, int width, int height, std::string* error) const {
  // ReadPixels returns an empty vector for such a size, so it is refused here with a message
  // before the encoder gets a pointer to no pixels.
  if (width <= 0 || height <= 0) {
    if (error)
      *error = "a screenshot needs a size above 0, not " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  const std::vector<std::uint8_t> pixels = ReadPixels(width, height);
  if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
    if (error) *error = "cannot write the PNG file \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace engine::render
