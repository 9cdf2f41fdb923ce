#pragma once

#include <string>

#include "platform/component.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_rect.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

namespace quantora {

// Pieces of the package's own dialogs, built in code from the engine's screen pieces. Sizes are layout units of the
// layer's 1920 by 1080 reference screen.

// The sort order of the no-internet and rate dialogs: over the game's screens, the loading overlay and the ad
// banners (engine::ui::kOverAdBannersOrder), under the rewarded-interstitial offer and the full-screen ads.
constexpr int kPackageDialogLayer = 700;
static_assert(kPackageDialogLayer >= engine::ui::kOverAdBannersOrder);

// Makes `dialog` a screen layer above the game's (sort order `order`) with a dimming backdrop over the whole
// screen, so that nothing behind it, a banner included, takes a click.
void MakeDialogLayer(engine::Runtime& rt, engine::SceneObject& dialog, int order);
// A panel (a plain rectangle of the dialog colour) centred on `anchor`.
engine::SceneObject& AddDialogPanel(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                    engine::ui::Vec2 anchor, engine::ui::Vec2 size);
// A white text.
engine::ui::Label& AddDialogText(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                 const std::string& text, engine::ui::Vec2 anchor, engine::ui::Vec2 size, int fontSize);
// A button with its caption on child "Label", bound to `operation` of `target` (so that a script's `press` finds it).
engine::ui::Button& AddDialogButton(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                    const std::string& caption, engine::ui::Vec2 anchor, engine::ui::Vec2 size,
                                    engine::Component& target, const std::string& operation);

}  // namespace quantora
