/*
 * Holds the GLSL sources of three programs as string constants: lit meshes, the sun's depth pass
 * and the sky. The depth pass and the lit vertex stage both transform by uLightViewProjection, so
 * a frame must give them the same matrix for the shadow comparison to hold. The lit vertex stage
 * hands world position, normal, texture coordinates and light-space position to its fragment
 * stage; the sky's hands over its clip-space corner. GLSL matches these by name, so an output and
 * its partner's input must be renamed together.
 */
#pragma once

namespace engine::render::shaders {

// Lit meshes: material colour times texture, the sun with a filtered shadow lookup, ambient light, emission, and
// fog by distance from the camera. Attributes: 0 position, 1 normal, 2 texture coordinates.
inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(mat3(uNormalMatrix) * aNormal);
  vUv = aUv;
  // Sampling the shadow a little off the surface keeps it from shadowing itself at grazing light.
  vLight = uLightViewProjection * vec4(world.xyz + vNormal * uNormalOffset, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// Albedo times the sum of ambient and shadowed sun, plus emission, is mixed towards the fog; alpha
// takes neither light nor fog. Points outside the shadow map's square or past its far depth count
// as lit. uToSun is not normalised here, so it must arrive at unit length, and uWorldTile must not
// be zero when uWorldMapped is set. Linear fog from 50 to 150 gives (100 - 50) / 100 = 0.5 at
// distance 100; an end at or before the start becomes a hard step instead of a division by zero.
inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uSunColor;
uniform vec3 uToSun;
uniform int uShadows;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogStart;
uniform float uFogEnd;
uniform int uWorldMapped;
uniform float uWorldTile;

// The texture by the mesh's coordinates, or laid by world position on the plane the face mostly lies in.
vec4 Albedo() {
  if (uWorldMapped == 0) return texture(uTexture, vUv);
  vec3 n = abs(vNormal);
  vec3 p = vWorld / uWorldTile;
  if (n.y >= n.x && n.y >= n.z) return texture(uTexture, p.xz);
  return texture(uTexture, n.x >= n.z ? p.zy : p.xy);
}

float SunVisibility() {
  if (uShadows == 0) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  // Four filtered comparisons half a texel off the point each cover a 2x2 block: a 3x3-texel filter in four reads.
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float lit = 0.0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      lit += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * texel, p.z));
  return lit / 4.0;
}

float FogAmount(float d) {
  if (uFogMode == 1) {
    if (uFogEnd <= uFogStart) return d >= uFogStart ? 1.0 : 0.0;
    return clamp((d - uFogStart) / (uFogEnd - uFogStart), 0.0, 1.0);
  }
  if (uFogMode == 2) return clamp(1.0 - exp(-uFogDensity * d), 0.0, 1.0);
  if (uFogMode == 3) {
    float k = uFogDensity * d;
    return clamp(1.0 - exp(-k * k), 0.0, 1.0);
  }
  return 0.0;
}

void main() {
  vec4 albedo = uBaseColor * Albedo();
  float facing = max(dot(normalize(vNormal), uToSun), 0.0);
  vec3 light = uAmbient + uSunColor * facing * SunVisibility();
  vec3 color = albedo.rgb * light + uEmission;
  color = mix(color, uFogColor, FogAmount(length(vWorld - uCameraPosition)));
  fragColor = vec4(color, albedo.a);
}
)";

// Depth only, from the sun.
inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Depth comes from the rasteriser itself, so this pass needs no colour output and an empty body is
// enough.
inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// The sky behind a perspective view: one triangle over the viewport at the far plane, coloured by the direction it
// shows, from the horizon's colour (the fog's, so that fogged land meets it) up to the zenith's, with the sun's disc
// and its glow where the sun stands above the horizon.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vNdc = corner;
  gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// Subtracting the unprojected near point from the far one gives the pixel's ray without needing
// the camera's position. A ray height of 0.1 lands midway in the smoothstep, half horizon and half
// zenith. The disc's edge runs between cosines 0.9993 and 0.9997, about 2.1 to 1.4 degrees from
// the sun's centre, and the 0.6 floor keeps it bright under a dim sun colour.
inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uToSun;
uniform vec3 uSunColor;
void main() {
  vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float up = clamp(ray.y, -1.0, 1.0);
  // The change is all in the low band, as in a real sky: from about 11 degrees up it is the zenith's colour.
  vec3 color = mix(uHorizon, uZenith, smoothstep(0.0, 0.2, up));
  vec3 toSun = normalize(uToSun);
  float sunUp = smoothstep(-0.05, 0.05, toSun.y);
  float towards = max(dot(ray, toSun), 0.0);
  color += uSunColor * sunUp * 0.3 * pow(towards, 64.0);
  color = mix(color, vec3(1.0, 0.97, 0.88) * max(uSunColor, vec3(0.6)), sunUp * smoothstep(0.9993, 0.9997, towards));
  fragColor = vec4(color, 1.0);
}
)";

}  // namespace engine::render::shaders
