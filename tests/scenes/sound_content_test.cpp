// The game's sound files as a listener meets them: every line and cue at its loudness, loops without a click, and
// all of it within its size budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_fixture.h"
#include "sound_analysis.h"

namespace taxi::test {
namespace {

namespace fs = std::filesystem;

fs::path AudioDir() { return ContentDir() / "audio"; }

fs::path SoundFile(const std::string& name) {
  for (const char* ending : {".wav", ".ogg"})
    if (fs::exists(AudioDir() / (name + ending))) return AudioDir() / (name + ending);
  return {};
}

TEST(SoundContent, EveryLineCueAndLoopIsWithinThreeDecibelsOfItsLoudnessTarget) {
  const nlohmann::json doc = nlohmann::json::parse(ReadText(AudioDir() / "loudness.json"));
  const double tolerance = doc.at("tolerance_db").get<double>();
  EXPECT_LE(tolerance, 3.0);
  const auto& targets = doc.at("targets");
  std::set<std::string> listed;
  for (const auto& [name, target] : targets.items()) {
    SCOPED_TRACE(name);
    listed.insert(name);
    const fs::path file = SoundFile(name);
    ASSERT_FALSE(file.empty()) << "no file for the listed sound";
    const sound_test::Sound sound = sound_test::ReadSound(file);
    ASSERT_TRUE(sound.error.empty()) << sound.error;
    EXPECT_NEAR(sound_test::GatedLoudnessDb(sound), target.get<double>(), tolerance);
  }
  // A sound added without a target would escape the check: every voice line and cue is listed.
  for (const auto& entry : fs::directory_iterator(AudioDir())) {
    const std::string ending = entry.path().extension().string();
    if (ending != ".wav" && ending != ".ogg") continue;
    EXPECT_TRUE(listed.count(entry.path().stem().string())) << entry.path().filename() << " has no loudness target";
  }
}

// The loops of the game: music, beds and the car's layers.
class LoopingSound : public testing::TestWithParam<const char*> {};

TEST_P(LoopingSound, JoinsItsEndToItsStartWithoutAClick) {
  const sound_test::Sound sound = sound_test::ReadSound(SoundFile(GetParam()));
  ASSERT_TRUE(sound.error.empty()) << sound.error;
  const std::vector<float> mono = sound_test::Mono(sound);
  ASSERT_GT(mono.size(), 1000u);
  // The jump from the last sample to the first is an ordinary step of the sound: no bigger than all but the
  // biggest thousandth of the steps inside it.
  std::vector<float> steps;
  for (std::size_t i = 1; i < mono.size(); ++i) steps.push_back(std::fabs(mono[i] - mono[i - 1]));
  const auto rank = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000);
  std::nth_element(steps.begin(), rank, steps.end());
  EXPECT_LE(std::fabs(mono.front() - mono.back()), *rank);
}

INSTANTIATE_TEST_SUITE_P(Sounds, LoopingSound,
                         testing::Values("music_menu", "music_normal", "music_police_chase", "music_criminal_chase",
                                         "bed_city_traffic", "bed_birds", "bed_crickets", "bed_offroad_wind",
                                         "bed_parking_lot", "engine_idle", "engine_on_low", "engine_on_high",
                                         "engine_off_low", "engine_off_high", "engine_reverse_whine", "tyre_squeal",
                                         "horn", "siren"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The median pitch of a line's loud stretches: what tells its speaker apart.
double SpeakingPitch(const std::string& name) {
  const sound_test::Sound sound = sound_test::ReadSound(SoundFile(name));
  EXPECT_TRUE(sound.error.empty()) << name << ": " << sound.error;
  const std::vector<float> mono = sound_test::Mono(sound);
  std::vector<double> pitches;
  for (double t = 0; t + 0.05 < sound.Seconds(); t += 0.025) {
    if (sound_test::LevelDb(mono, sound.rate, t, t + 0.05) < -35) continue;
    const double f = sound_test::FundamentalHz(mono, sound.rate, t, 0.05, 60, 400);
    if (f > 0) pitches.push_back(f);
  }
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

TEST(SoundContent, EachSpeakerHasAVoiceOfItsOwn) {
  // The lady's line is the voice as recorded; the men speak well below her, the girl above, the spy between.
  const double lady = SpeakingPitch("voice_passenger_call");
  ASSERT_GT(lady, 120);
  for (const char* man : {"voice_driver_call", "voice_go_go_go", "voice_catch_car"})
    EXPECT_LT(SpeakingPitch(man), 0.85 * lady) << man;
  EXPECT_GT(SpeakingPitch("voice_in_hurry"), 1.05 * lady);
  const double spy = SpeakingPitch("voice_keep_quiet");
  EXPECT_LT(spy, lady);
  EXPECT_GT(spy, SpeakingPitch("voice_go_go_go"));
}

TEST(SoundContent, AllOfItFitsInThirtyMegabytes) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(ContentDir())) {
    const std::string ending = entry.path().extension().string();
    if (entry.is_regular_file() && (ending == ".wav" || ending == ".ogg" || ending == ".flac"))
      bytes += entry.file_size();
  }
  EXPECT_GT(bytes, 0u);
  EXPECT_LE(bytes, 30u * 1000 * 1000);
}

}  // namespace
}  // namespace taxi::test
