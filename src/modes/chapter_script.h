#pragma once

#include <vector>

#include "platform/runtime.h"

namespace taxi {

// Brings up the chapter of the stored mode in the gameplay scene: on creation it activates the mode's chapter root
// and its companion objects. Runs in every mode.
class ChapterScript : public engine::ComponentOf<ChapterScript> {
 public:
  static constexpr const char* kTypeName = "ChapterScript";

  std::vector<engine::ObjectRef> Chapters_Array;       // chapter root per mode number (0 to 3); an empty entry: none
  std::vector<engine::ObjectRef> Chapters_Essentials;  // companion objects per mode, same indexing
  int CurrentMode = 0;                                 // the mode used at start, read on creation
  int currentChapDebug = 0;                            // mode forced while `testing` is on
  bool testing = false;                                // off in normal play

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Chapters_Array);
    v.Visit(Chapters_Essentials);
  }

 protected:
  void OnCreated() override;
};

}  // namespace taxi
