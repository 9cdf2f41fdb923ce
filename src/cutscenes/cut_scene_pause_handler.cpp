/*
 * Passes the one held object reference to the engine's visitor.
 */
#include "cutscenes/cut_scene_pause_handler.h"

namespace taxi {

void CutScenePauseHandler::VisitRefs(engine::RefVisitor& v) { v.Visit(CutScene); }

}  // namespace taxi
