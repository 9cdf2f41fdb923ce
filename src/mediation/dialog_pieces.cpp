#include "mediation/dialog_pieces.h"

#include "platform/color.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"

namespace quantora {

// The package's dialogs are drawn in the game's skin: these are the engine's shared screen pieces under the names the
// dialogs' builders use.

void MakeDialogLayer(engine::Runtime& rt, engine::SceneObject& dialog, int order) {
  dialog.AddComponent<engine::ui::ScreenLayer>(order);
  // The dimmed backdrop takes every press, so nothing behind the dialog can be pressed.
  engine::ui::AddBackdrop(rt, dialog);
}

engine::SceneObject& AddDialogPanel(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                    engine::ui::Vec2 anchor, engine::ui::Vec2 size) {
  return engine::ui::AddPanel(rt, parent, name, anchor, size);
}

engine::ui::Label& AddDialogText(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                 const std::string& text, engine::ui::Vec2 anchor, engine::ui::Vec2 size,
                                 int fontSize) {
  engine::ui::Label& label = engine::ui::AddLabel(rt, parent, name, text, anchor, size, fontSize);
  label.SetColor(engine::Color::White());
  return label;
}

engine::ui::Button& AddDialogButton(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                    const std::string& caption, engine::ui::Vec2 anchor, engine::ui::Vec2 size,
                                    engine::Component& target, const std::string& operation) {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, size, "button");
  if (!operation.empty()) button.AddBinding(target, operation);
  return button;
}

}  // namespace quantora
