// Listens to scripted runs of the real taxi-sim through --audio-out: the engine follows the taxi's speed, a crash is
// heard, the music ducks under a voice line, and writing the sound changes nothing else of the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_process.h"
#include "sound_analysis.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Heard {
  int exitCode = -1;
  std::string err, trace;
  std::vector<Json> records;
  sound_test::Sound sound;
  std::vector<float> mono;

  // The time of the first audio record of `clip` with `action`; -1 when there is none.
  double TimeOf(const std::string& clip, const std::string& action) const {
    for (const Json& r : records)
      if (r["kind"] == "audio" && r["clip"] == clip && r["action"] == action) return r["t"].get<double>();
    return -1;
  }
};

class SoundRuns : public testing::Test {
 protected:
  fs::path dir_ = e2e::FreshTestDir("sound-e2e");
  void TearDown() override { fs::remove_all(dir_); }

  // Plays `script` with `args`, writing the trace and (unless `audio` is false) the sound, and reads both back.
  Heard Play(const std::string& name, const std::string& script, std::vector<std::string> args, bool audio = true) {
    const fs::path trace = dir_ / (name + ".jsonl"), wav = dir_ / (name + ".wav");
    args.insert(args.end(), {"--script", std::string(E2E_SCRIPTS_DIR) + "/" + script, "--trace", trace.string()});
    if (audio) args.insert(args.end(), {"--audio-out", wav.string()});
    const e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / (name + ".out"), dir_ / (name + ".err")));
    Heard run;
    run.exitCode = done.exitCode;
    run.err = done.err;
    run.trace = e2e::ReadFile(trace);
    run.records = e2e::ParseTrace(run.trace);
    if (audio) {
      run.sound = sound_test::ReadSound(wav);
      run.mono = sound_test::Mono(run.sound);
    }
    return run;
  }
  double Fundamental(const Heard& run, double at) const {
    return sound_test::FundamentalHz(run.mono, run.sound.rate, at, 0.3, 20, 400);
  }
};

// The free-mode drive: 2 s standing, 4 s full throttle, 4 s braking to a stop; music off so the cars are heard.
const std::vector<std::string> kDriveArgs{"--scene", "GamePlay", "--pref", "CurrentMode=2",
                                          "--pref",  "Reload=1", "--pref", "Volume_Music=0.0"};

TEST_F(SoundRuns, TheEnginesFundamentalRisesWithTheTaxisSpeedAndFallsWhenItBrakes) {
  const Heard run = Play("drive", "sound_engine_drive.txt", kDriveArgs);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(run.sound.error.empty()) << run.sound.error;
  EXPECT_EQ(run.sound.rate, 48000);
  EXPECT_EQ(run.sound.channels, 2);
  EXPECT_NEAR(run.sound.Seconds(), 10.0, 0.1);

  // Standing: the idle layer at its own pitch, a four-cylinder's 900 rpm firing at 30 Hz.
  std::vector<double> idle;
  for (double t : {0.5, 1.0, 1.5}) idle.push_back(Fundamental(run, t));
  for (double f : idle) EXPECT_NEAR(f, 30, 4) << "standing";
  // On the throttle it revs up through the gears: well above idle, and rising from the first moments.
  std::vector<double> driving;
  for (double t = 3.5; t <= 6.01; t += 0.5) driving.push_back(Fundamental(run, t));
  std::vector<double> sorted = driving;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_GT(sorted[sorted.size() / 2], 3 * idle[0]) << "the median while driving";
  EXPECT_LT(Fundamental(run, 2.6), sorted.back()) << "pulling away is below full revs";
  // Braked to a stop it falls back to idle.
  for (double t : {9.0, 9.5}) EXPECT_LT(Fundamental(run, t), 1.5 * idle[0]) << "stopped, at " << t;
}

TEST_F(SoundRuns, WritingTheSoundChangesNoTraceAndTheSameRunGivesTheSameSound) {
  const Heard first = Play("first", "sound_engine_drive.txt", kDriveArgs);
  const Heard second = Play("second", "sound_engine_drive.txt", kDriveArgs);
  const Heard silent = Play("silent", "sound_engine_drive.txt", kDriveArgs, false);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_FALSE(first.trace.empty());
  EXPECT_EQ(first.trace, silent.trace);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(e2e::ReadFile(dir_ / "first.wav"), e2e::ReadFile(dir_ / "second.wav"));
}

TEST_F(SoundRuns, ACrashIsHeardAsATransientAtItsThump) {
  const Heard run =
      Play("crash", "sound_crash.txt", {"--scene", "GamePlay", "--pref", "CurrentMode=1", "--pref", "CurrentLevel=1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  double at = run.TimeOf("audio/collision_heavy", "once");
  if (at < 0) at = run.TimeOf("audio/collision_light", "once");
  ASSERT_GT(at, 1.0) << "no thump in the trace";
  // Within a tenth of a second of the thump the loudest 10 ms stand well above the half second before it.
  const double before = sound_test::LevelDb(run.mono, run.sound.rate, at - 0.5, at - 0.05);
  const double peak = sound_test::PeakWindowDb(run.mono, run.sound.rate, at, at + 0.1);
  EXPECT_GT(peak, before + 10) << "before " << before << " dB, peak " << peak << " dB";
}

TEST_F(SoundRuns, TheMusicDucksWhileAVoiceLinePlaysAndComesBackAfterIt) {
  // Effects off: the file holds the music alone, so its level is the music's (the line still ducks it).
  const Heard run = Play("voice", "sound_voice_over_music.txt",
                         {"--scene", "GamePlay", "--pref", "CurrentLevel=2", "--pref", "Volume_Effects=0.0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const double line = run.TimeOf("audio/voice_in_hurry", "play");
  ASSERT_GT(line, 0);
  ASSERT_GT(line - run.TimeOf("audio/music_normal", "play"), 3) << "the music plays before the line";
  const int rate = run.sound.rate;
  const double before = sound_test::LevelDb(run.mono, rate, line - 2.5, line - 0.5);
  const double during = sound_test::LevelDb(run.mono, rate, line + 0.4, line + 1.6);
  const double after = sound_test::LevelDb(run.mono, rate, line + 3.5, line + 5.5);
  EXPECT_LT(during, before - 6) << "before " << before << " dB, during " << during << " dB";
  EXPECT_NEAR(after, before, 4) << "after " << after << " dB";
}

TEST_F(SoundRuns, AnAudioOutThatCannotBeWrittenIsRefusedBeforeAnyFrame) {
  const fs::path trace = dir_ / "refused.jsonl";
  const e2e::Finished done =
      e2e::WaitSim(e2e::StartSim({"--scene", "GamePlay", "--max-seconds", "1", "--trace", trace.string(), "--audio-out",
                                  (dir_ / "no" / "x.wav").string()},
                                 dir_ / "refused.out", dir_ / "refused.err"));
  EXPECT_EQ(done.exitCode, 2);
  EXPECT_NE(done.err.find("--audio-out"), std::string::npos) << done.err;
  EXPECT_FALSE(fs::exists(trace));
  const e2e::Finished folder = e2e::WaitSim(e2e::StartSim(
      {"--scene", "GamePlay", "--max-seconds", "1", "--audio-out", dir_.string()}, dir_ / "f.out", dir_ / "f.err"));
  EXPECT_EQ(folder.exitCode, 2);
}

}  // namespace
