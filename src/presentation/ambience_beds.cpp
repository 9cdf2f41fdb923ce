/*
 * Keeps one looping source per background sound and steers them by volume, not by stopping them.
 * The place is read once, on the first frame, from the stored mode. From then on each frame turns
 * the hour into a share of daylight and hands every source its on flag and volume through one
 * helper.
 */
#include "presentation/ambience_beds.h"

#include <algorithm>
#include <cmath>

#include "platform/stored_settings.h"
#include "state/mode_traits.h"
#include "state/my_game_constants.h"

namespace taxi {
namespace {

// A bed that is off plays on at volume 0; one not yet playing starts only when wanted.
void Bed(engine::Ref<engine::media::AudioSource>& bed, bool on, float volume) {
  engine::media::AudioSource* source = bed.Get();
  if (!source || !source->IsActiveAndEnabled()) return;
  source->SetVolume(on ? volume : 0.0f);
  if (on && !source->IsClipPlaying()) {
    source->SetLoop(true);
    source->Play();
  }
}

}  // namespace

AmbienceBeds::Place AmbienceBeds::PlaceOf(int mode) {
  const std::string_view chapter = ModeTraitsOf(mode).chapter;
  if (chapter == "parking") return Place::ParkingLot;
  if (chapter == "offroad") return Place::Offroad;
  return Place::City;
}

float AmbienceBeds::Daylight(float hour) {
  // The second fmod handles negative hours: -1 becomes 23.
  const float h = std::fmod(std::fmod(hour, 24.0f) + 24.0f, 24.0f);
  const float dawn = DayNightManager::kDayStart, dusk = DayNightManager::kDayEnd;
  if (h < dawn - 0.5f || h > dusk + 0.5f) return 0;
  // 4.75 gives 0.25.
  if (h < dawn + 0.5f) return h - (dawn - 0.5f);
  if (h > dusk - 0.5f) return (dusk + 0.5f) - h;
  return 1;
}

void AmbienceBeds::OnFirstFrame() { place_ = PlaceOf(RT().Settings().GetInt(MyGameConstants::CurrentMode, 0)); }

void AmbienceBeds::OnFrame() {
  const DayNightManager* days = Days.Get();
  const float day = days ? Daylight(days->TimeOfDay) : 1.0f;
  const bool outside = place_ != Place::ParkingLot;
  Bed(Traffic, place_ == Place::City, Volume);
  Bed(Wind, place_ == Place::Offroad, Volume);
  Bed(ParkingLot, place_ == Place::ParkingLot, Volume);
  // Both keep running outside, so a cross-fade never restarts either.
  Bed(Birds, outside, Volume * std::sqrt(day));
  // Square roots keep the summed power even: at day 0.5 both play at about 0.71 of Volume.
  Bed(Crickets, outside, Volume * std::sqrt(1 - day));
}

}  // namespace taxi
