/*
 * Builds a modal panel of volume sliders once and afterwards only shows or hides it. The slider
 * listeners share one copy of the volumes: a move changes one field of it and hands the whole set
 * to the callback given to `Build`. `root_` refers to the panel's top object and is what `Visible`
 * and `SetVisible` work on, so `Build` has to come first. Hiding a shown panel is the moment the
 * stored settings are saved.
 */
#include "platform/desktop/sound_settings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/slider.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"

namespace engine::desktop {
namespace {

// Above every layer of the game's own screens.
constexpr int kPanelSortOrder = 10000;

}  // namespace

void SoundSettingsPanel::Build(Runtime& rt, const Volumes& volumes, std::function<void(const Volumes&)> changed) {
  SceneObject& root = rt.CreateObject("SoundSettings", nullptr, false);
  rt.MarkPersistent(root);
  root.AddComponent<ui::ScreenLayer>(kPanelSortOrder);
  root.AddComponent<ui::UiRect>();
  // Dimmed behind it, the screen under the panel shows but takes no press.
  ui::AddBackdrop(rt, root);

  SceneObject& panel = rt.CreateObject("Panel", &root);
  panel.AddComponent<ui::UiRect>(ui::Vec2{0.5f, 0.5f}, ui::Vec2{0.5f, 0.5f}, ui::Vec2{0.5f, 0.5f}, ui::Vec2{},
                                 ui::Vec2{760, 420});
  panel.AddComponent<ui::Image>("", ui::ThemeOf(rt).ColorOr("panel", Color{0.08f, 0.08f, 0.1f, 0.95f}))
      .SetLook("panel");

  SceneObject& title = rt.CreateObject("Title", &panel);
  title.AddComponent<ui::UiRect>(ui::Vec2{0.5f, 1}, ui::Vec2{0.5f, 1}, ui::Vec2{0.5f, 1}, ui::Vec2{0, -20},
                                 ui::Vec2{700, 60});
  auto& heading = title.AddComponent<ui::Label>("Sound", 44);
  heading.SetColor(ui::ThemeOf(rt).ColorOr("title", Color{1, 1, 1, 1}));
  heading.SetShadow(true);

  // The three volumes share the listener: each row writes its own field.
  auto state = std::make_shared<Volumes>(volumes);
  // The listeners run long after `Build` has returned, so the volumes and the callback live on the
  // heap, owned jointly by the listeners that capture them.
  auto notify = std::make_shared<std::function<void(const Volumes&)>>(std::move(changed));
  struct Row {
    const char* name;
    const char* text;
    float Volumes::*field;
  };
  const Row rows[] = {{"Master", "Master", &Volumes::master},
                      {"Music", "Music", &Volumes::music},
                      {"Effects", "Effects", &Volumes::effects}};
  // Row centres fall at -110, -200 and -290: a step of 90 leaves 20 between rows 70 high.
  float y = -110;
  for (const Row& row : rows) {
    SceneObject& line = rt.CreateObject(row.name, &panel);
    line.AddComponent<ui::UiRect>(ui::Vec2{0.5f, 1}, ui::Vec2{0.5f, 1}, ui::Vec2{0.5f, 0.5f}, ui::Vec2{0, y},
                                  ui::Vec2{700, 70});
    SceneObject& label = rt.CreateObject("Label", &line);
    label.AddComponent<ui::UiRect>(ui::Vec2{0, 0.5f}, ui::Vec2{0, 0.5f}, ui::Vec2{0, 0.5f}, ui::Vec2{},
                                   ui::Vec2{220, 60});
    auto& text = label.AddComponent<ui::Label>(row.text, 34);
    text.SetColor(Color{1, 1, 1, 1});
    text.SetAlignment(ui::TextAlignment::Left);
    SceneObject& sliderObject = rt.CreateObject("Slider", &line);
    sliderObject.AddComponent<ui::UiRect>(ui::Vec2{1, 0.5f}, ui::Vec2{1, 0.5f}, ui::Vec2{1, 0.5f}, ui::Vec2{},
                                          ui::Vec2{460, 40});
    auto& slider = sliderObject.AddComponent<ui::Slider>(0.0f, 1.0f, volumes.*row.field);
    // Added after the slider has its starting value, so that value is not reported as a change.
    // `field` is copied because `row` is gone by the time this runs. With volumes 1, 0.5 and 0.8,
    // moving Music to 0.2 reports 1, 0.2 and 0.8.
    slider.AddValueChangedListener([state, notify, field = row.field](float value) {
      (*state).*field = value;
      if (*notify) (*notify)(*state);
    });
    y -= 90;
  }
  root_ = &root;
}

// False also when `root_` no longer leads to an object.
bool SoundSettingsPanel::Visible() const {
  const SceneObject* root = root_.Get();
  return root && root->ActiveSelf();
}

// Asking for the state the panel is already in does nothing, so hiding it twice in a row saves
// once.
void SoundSettingsPanel::SetVisible(Runtime& rt, bool visible) {
  SceneObject* root = root_.Get();
  if (!root || root->ActiveSelf() == visible) return;
  root->SetActive(visible);
  if (!visible) rt.Settings().Save();
}

}  // namespace engine::desktop
