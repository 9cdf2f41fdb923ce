#include "mediation/dialog_pieces.h"

#include "platform/color.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"

namespace quantora {
namespace {

constexpr engine::Color kBackdrop{0, 0, 0, 0.6f};
constexpr engine::Color kPanel{0.12f, 0.14f, 0.2f, 0.97f};
constexpr engine::Color kButton{0.2f, 0.45f, 0.85f, 1};

}  // namespace

void MakeDialogLayer(engine::Runtime& rt, engine::SceneObject& dialog, int order) {
  dialog.AddComponent<engine::ui::ScreenLayer>(order);
  engine::SceneObject& backdrop = engine::ui::AddFill(rt, dialog, "Backdrop");
  backdrop.AddComponent<engine::ui::Image>("", kBackdrop);
  // A button without a handler: it only keeps clicks from reaching the screens behind.
  backdrop.AddComponent<engine::ui::Button>();
}

engine::SceneObject& AddDialogPanel(engine::Runtime& rt, engine::SceneObject& parent, const std::string& name,
                                    engine::ui::Vec2 anchor, engine::ui::Vec2 size) {
  engine::SceneObject& panel = engine::ui::AddBox(rt, parent, name, anchor, size);
  panel.AddComponent<engine::ui::Image>("", kPanel);
  return panel;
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
  engine::SceneObject& o = engine::ui::AddBox(rt, parent, name, anchor, size);
  o.AddComponent<engine::ui::Image>("", kButton);
  auto& button = o.AddComponent<engine::ui::Button>();
  AddDialogText(rt, o, "Label", caption, {0.5f, 0.5f}, size, 40);
  if (!operation.empty()) button.AddBinding(target, operation);
  return button;
}

}  // namespace quantora
