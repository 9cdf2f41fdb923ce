#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/color.h"

namespace engine::graphics {

// How a surface is drawn. Materials are shared by pointer: every renderer holding the same one changes with it, as
// when the day-night cycle lights every building's windows through their one material.
class Material {
 public:
  // The keyword that switches emission on; game code enables and disables it by this name.
  static constexpr const char* kEmissionKeyword = "_EMISSION";
  // The keyword that lays the texture by world position instead of by the mesh's texture coordinates: one repeat every
  // kWorldTileMetres on the plane a face mostly lies in (the ground's, a wall's), so that props scaled to any size and
  // long roads keep their grain at one size.
  static constexpr const char* kWorldMappedKeyword = "_WORLDMAP";
  static constexpr float kWorldTileMetres = 4.0f;

  Material() = default;
  explicit Material(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Multiplies the texture. Default: opaque white.
  const Color& BaseColor() const { return baseColor_; }
  void SetBaseColor(const Color& color) { baseColor_ = color; }
  // Path of the base colour image inside the content folder ('/'-separated); empty for none.
  const std::string& Texture() const { return texture_; }
  void SetTexture(std::string path) { texture_ = std::move(path); }
  // Light the surface gives off while the emission keyword is on (linear RGB, may exceed 1). Default: black.
  const Color& EmissionColor() const { return emissionColor_; }
  void SetEmissionColor(const Color& color) { emissionColor_ = color; }

  // Shader switches by name. Names are case-sensitive; enabling twice or disabling an absent one does nothing.
  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
  const std::set<std::string>& Keywords() const { return keywords_; }

  // The emission the desktop draws: the emission colour while the emission keyword is on, else black.
  Color ShownEmission() const { return IsKeywordEnabled(kEmissionKeyword) ? emissionColor_ : Color::Black(); }

 private:
  std::string name_;
  Color baseColor_ = Color::White();
  std::string texture_;
  Color emissionColor_ = Color::Black();
  std::set<std::string> keywords_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine::graphics
