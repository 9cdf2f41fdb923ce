#pragma once

#include <string>
#include <vector>

#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "presentation/player_vehicle_source.h"

namespace taxi {

class DayNightManager;

// The gameplay scene's HUD and its registry of shared scene references. Registers itself as `instance` on
// creation, so that every gameplay component can reach the shared objects.
class GPUIController : public engine::ComponentOf<GPUIController> {
 public:
  static constexpr const char* kTypeName = "GPUIController";
  static void DescribeOperations(engine::Operations<GPUIController>& ops);

  // The registered HUD of the loaded gameplay scene; nullptr when there is none.
  static GPUIController* instance();

  engine::ObjectRef DriveCanvas;     // the on-screen driving controls layer
  engine::ObjectRef DriveCamera;     // the driving camera
  engine::ObjectRef MapLoading;      // overlay shown while the scene reloads itself
  engine::ObjectRef FreeMode;        // root of the free-mode content, shown in free mode
  engine::ObjectRef CutsceneParent;  // parent of the opening cut scenes, shown in ride and offroad mode
  engine::ObjectRef pauseDialog;
  engine::ObjectRef levelFailDialog;
  engine::ObjectRef levelCompleteDialog;
  engine::ObjectRef coinBar;  // child 0 carries the label with the balance
  engine::ObjectRef MiniMap;  // child 0 carries the minimap whose target is the taxi; hidden in parking mode
  std::vector<engine::ObjectRef> Customers;  // its length bounds the random passenger figure index
  engine::Ref<engine::media::AudioSource> buttonSound;
  engine::ObjectRef AdLoading;  // the free-mode timed-ad loader object
  engine::ObjectRef RoadCrossingCutScene, RoadAccidentCutScene, FuelCutScene, FireHydrantCutScene,
      ZebraCrossingCutscene, LakeViewCutscene, FullviewCutscene, StormCutscene, pinetree, WoodenbridgeCutscene,
      mapcanvas;
  engine::ObjectRef citysun, offroadsun;     // objects carrying the chapters' directional lights
  engine::Ref<engine::Component> dnmanager;  // the DayNightManager
  bool islevelcomplete = false;
  bool once = false;
  bool oneScreenTrue = false;
  std::string levelFailType;

  // The player vehicle manager, through the interface the HUD needs of it; nullptr when there is none.
  PlayerVehicleSource* vmc() const;
  void SetVehicleManager(engine::Component& manager);

  // Result dialogs; called by events, by the vehicle manager's leaving scene and by parking levels.
  void ShowCompleteDialog();
  void ShowLevelFailDialog();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  engine::Ref<engine::Component> vmc_;
};

}  // namespace taxi
