#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class Runtime;
}

namespace engine::graphics {

class Camera;
class DirectionalLight;
class MeshRenderer;
class MiniMap;
class MiniMapItem;

// Where a component sits in a RunningList. Copies start outside every list (a copied component has not run).
class ListPlace {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  ListPlace() = default;
  ListPlace(const ListPlace&) {}
  ListPlace& operator=(const ListPlace&) { return *this; }
  bool Listed() const { return value != kNone; }

  std::size_t value = kNone;
};

// Components in the order they joined, with constant-time leave: a leaver's place is blanked and the list is packed
// once blanks outnumber members, so the order of those that stay is kept. Joining or leaving during ForEach is not
// allowed (the desktop and the visibility queries only read).
template <class T>
class RunningList {
 public:
  void Add(T* item, ListPlace& place) {
    if (place.Listed()) return;
    place.value = items_.size();
    items_.push_back({item, &place});
  }
  void Remove(ListPlace& place) {
    if (!place.Listed() || place.value >= items_.size()) return;
    items_[place.value] = {};
    place.value = ListPlace::kNone;
    if (++blanks_ * 2 > items_.size()) Pack();
  }
  std::size_t Size() const { return items_.size() - blanks_; }
  std::vector<T*> Items() const {
    std::vector<T*> out;
    out.reserve(Size());
    for (const Entry& e : items_)
      if (e.item) out.push_back(e.item);
    return out;
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Entry& e : items_)
      if (e.item) f(*e.item);
  }

 private:
  struct Entry {
    T* item = nullptr;
    ListPlace* place = nullptr;
  };
  void Pack() {
    std::size_t out = 0;
    for (const Entry& e : items_)
      if (e.item) {
        e.place->value = out;
        items_[out++] = e;
      }
    items_.resize(out);
    blanks_ = 0;
  }
  std::vector<Entry> items_;
  std::size_t blanks_ = 0;
};

// What the desktop draws, per runtime: the running cameras, renderers, lights and minimap pieces (each component is
// listed from its activation to its deactivation, which the runtime always runs before freeing it; those hooks are
// final in the listed types so that no subclass can skip them), and the screen they are drawn on.
class GraphicsRegistry {
 public:
  static GraphicsRegistry& Of(Runtime& rt);

  // The screen in pixels, set by the desktop from its window (headless: 1280 x 720). Values below 1 are stored as 1.
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  void SetScreenSize(int width, int height);

  // Running cameras in drawing order: lower depth first; equal depths in the order they were activated. Cameras
  // destroyed this frame are left out at once.
  std::vector<Camera*> CamerasInDrawOrder() const;
  const RunningList<Camera>& Cameras() const { return cameras_; }
  const RunningList<MeshRenderer>& Renderers() const { return renderers_; }
  const RunningList<DirectionalLight>& Lights() const { return lights_; }
  const RunningList<MiniMap>& MiniMaps() const { return miniMaps_; }
  const RunningList<MiniMapItem>& MiniMapItems() const { return items_; }

 private:
  friend class Camera;
  friend class MeshRenderer;
  friend class DirectionalLight;
  friend class MiniMap;
  friend class MiniMapItem;

  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  RunningList<Camera> cameras_;
  RunningList<MeshRenderer> renderers_;
  RunningList<DirectionalLight> lights_;
  RunningList<MiniMap> miniMaps_;
  RunningList<MiniMapItem> items_;
};

}  // namespace engine::graphics
