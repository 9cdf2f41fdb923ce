#include "platform/launch/run.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform/compat/charconv.h"
#include "platform/data_folder_lock.h"
#include "platform/launch/exit_codes.h"
#include "platform/launch/game_actions.h"
#include "platform/launch/input_file.h"
#include "platform/launch/script.h"
#include "platform/launch/trace_writer.h"
#include "platform/media/audio_recorder.h"
#include "platform/physics/physics_body.h"
#include "platform/runtime.h"
#include "platform/service_config.h"
#include "platform/services/device_services.h"
#include "platform/services/service_hub.h"
#include "platform/stored_settings.h"
#include "platform/ui/ad_bands.h"
#include "platform/ui/button.h"

namespace engine::launch {
namespace {

bool ParseDouble(const std::string& s, double& out) {
  auto [ptr, ec] = compat::FromChars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

bool FieldMatches(const nlohmann::ordered_json& value, const std::string& expected) {
  if (value.is_string()) return value.get<std::string>() == expected;
  if (value.is_boolean()) return expected == (value.get<bool>() ? "true" : "false");
  if (value.is_null()) return expected == "null";
  if (value.is_number()) {
    double want;
    return ParseDouble(expected, want) && value.get<double>() == want;
  }
  return value.dump() == expected;
}

bool RecordMatches(const nlohmann::ordered_json& record, const ScriptCommand& until) {
  if (record.value("kind", std::string()) != until.recordKind) return false;
  for (const auto& [field, expected] : until.fields) {
    auto it = record.find(field);
    if (it == record.end() || !FieldMatches(*it, expected)) return false;
  }
  return true;
}

// Why the settings file cannot be used as the data folder's store, before it is opened: a symbolic link would let a
// data folder write through to some other file. Empty when it may be opened (or does not exist yet).
std::string RefusedSettingsFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (std::filesystem::is_symlink(status)) {
    return "the stored settings cannot be kept there: the settings file \"" + file.string() +
           "\" is a symbolic link, which is not followed; it was left as it is";
  }
  return {};
}

// The instants of the configuration must be ones the simulated clock can count from.
std::string CheckConfigInstants(const nlohmann::json& config) {
  const auto clock = config.find("clock");
  if (clock == config.end() || !clock->is_object()) return {};
  const auto start = clock->find("start");
  if (start == clock->end() || !start->is_string()) return {};
  const std::string text = start->get<std::string>();
  if (services::ParseUtc(text)) return {};
  return "clock.start: \"" + Excerpt(text) + "\" is not a UTC instant (YYYY-MM-DDTHH:MM:SS[.fraction]Z) from " +
         services::FormatUtc(services::kEarliestUtc) + " to " + services::FormatUtc(services::kLatestUtc);
}

// Real frame lengths summed up miss a round span by rounding; a span this close counts as passed.
constexpr double kRealTimeSlack = 1e-9;

// A folder removed with its contents when the run ends.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "taxi-sim-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Session {
 public:
  Session(const RunOptions& options, const GameEntry& game, const RunHooks& hooks, std::ostream& err,
          TraceWriter& trace, Runtime& rt, media::AudioRecorder* recorder)
      : options_(options),
        game_(game),
        hooks_(hooks),
        err_(err),
        trace_(trace),
        rt_(rt),
        recorder_(recorder),
        frameSeconds_(1.0 / options.fps),
        realTime_(static_cast<bool>(hooks.frameSeconds)) {
    if (options.maxSeconds && !realTime_) frameLimit_ = std::llround(*options.maxSeconds * options.fps);
    rt_.SetInputStep([this] {
      PublishShownAds();
      if (hooks_.input) hooks_.input(rt_);
      ApplyAction();
    });
    rt_.SetPresentStep([this] {
      trace_.Flush();
      if (hooks_.present) hooks_.present(rt_);
      if (recorder_) RecordSound();
    });
  }

  int RunScript(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& cmd : commands) {
      if (ended_) {
        // Once the app has quit, what is left cannot happen; only the checks among it can fail. Looking at the world
        // still works: it is the world as the app left it.
        if (cmd.kind == ScriptCommand::Kind::Expect || cmd.kind == ScriptCommand::Kind::Inspect) {
          int code = RunCommand(cmd);
          if (code != kExitOk) return code;
          continue;
        }
        if (!CannotHappenAfterQuit(cmd.kind)) continue;
        rt_.Quit();
        return Fail(cmd, "the app had already quit");
      }
      int code = RunCommand(cmd);
      if (code != kExitOk) return code;
    }
    return Finish();
  }

  int RunUnscripted() {
    if (hooks_.untilQuit) {
      while (!ended_ && Step()) {
      }
      return Finish();
    }
    const double seconds = options_.maxSeconds.value_or(60.0);
    const double start = rt_.Time().realTime;
    for (std::int64_t i = 0; !ended_ && !Elapsed(i, seconds, start); ++i) Step();
    return Finish();
  }

  // An exception escaped the frame loop: the world may be half-changed, so no more game code runs, but what the
  // player had is still traced and saved.
  int InternalError(const std::string& what) {
    const std::string message = "internal error: " + what;
    err_ << hooks_.program << ": " << message << "\n";
    try {
      rt_.Log(message);
      rt_.Settings().Save();
      WritePrefs();
    } catch (const std::exception& e) {
      err_ << hooks_.program << ": the final save failed too: " << e.what() << "\n";
    } catch (...) {
      err_ << hooks_.program << ": the final save failed too\n";
    }
    return kExitInternal;
  }

 private:
  // Commands that wait for the game or act on the world fail once the app has quit.
  static bool CannotHappenAfterQuit(ScriptCommand::Kind kind) {
    using K = ScriptCommand::Kind;
    return kind == K::Until || kind == K::Press || kind == K::Warp || kind == K::Drive || kind == K::Control ||
           kind == K::Key || kind == K::Click;
  }

  int RunCommand(const ScriptCommand& cmd) {
    switch (cmd.kind) {
      case ScriptCommand::Kind::Warp:
      case ScriptCommand::Kind::Drive:
        return RunGameCommand(cmd);
      case ScriptCommand::Kind::Wait: {
        const double start = rt_.Time().realTime;
        for (std::int64_t i = 0; !Elapsed(i, cmd.seconds, start) && !ended_; ++i)
          if (!Step()) return Fail(cmd, "the run's time limit of " + LimitText() + " s was reached");
        return kExitOk;
      }
      case ScriptCommand::Kind::Until: {
        // At least one frame, however short the limit.
        const double start = rt_.Time().realTime;
        for (std::int64_t i = 0; (i == 0 || !Elapsed(i, cmd.seconds, start)) && !ended_; ++i) {
          if (!Step()) return Fail(cmd, "the run's time limit of " + LimitText() + " s was reached");
          for (const auto& record : trace_.Recent())
            if (RecordMatches(record, cmd)) return kExitOk;
        }
        if (ended_) {
          rt_.Quit();  // the app asked to quit: its quit calls run before the failure is reported
          return Fail(cmd, "the app quit before a matching record appeared");
        }
        std::ostringstream msg;
        msg << "no matching \"" << cmd.recordKind << "\" record within " << cmd.seconds << " s";
        return Fail(cmd, msg.str());
      }
      case ScriptCommand::Kind::Expect:
        return Expect(cmd);
      case ScriptCommand::Kind::Inspect:
        Inspect(cmd);
        return kExitOk;
      default:
        action_ = &cmd;
        actionError_.clear();
        if (!Step()) return Fail(cmd, "the run's time limit of " + LimitText() + " s was reached");
        if (!actionError_.empty()) return Fail(cmd, actionError_);
        return kExitOk;
    }
  }

  // Starts a game command in one frame's input step, then, while it is pending, runs frames (polling it in each
  // one's input step) until it ends, its limit in game time passes, or the app quits.
  int RunGameCommand(const ScriptCommand& cmd) {
    const bool drive = cmd.kind == ScriptCommand::Kind::Drive;
    const std::string what = drive ? "drive to \"" + cmd.words[1] + "\"" : "warp to \"" + cmd.words[2] + "\"";
    action_ = &cmd;
    actionError_.clear();
    pending_.reset();
    progress_ = {};
    const double startTime = rt_.Time().time;
    if (!Step()) return Fail(cmd, "the run's time limit of " + LimitText() + " s was reached");
    if (!actionError_.empty()) return GameCommandFailed(cmd, actionError_, startTime);
    // At time scale 0 no game time passes: real time bounds the wait too, at ten times the limit.
    const double realStart = rt_.Time().realTime;
    for (std::int64_t frames = 0; pending_; ++frames) {
      const bool realLimit = Elapsed(frames, cmd.seconds * 10, realStart);
      if (ended_) {
        AbandonPending();
        rt_.Quit();
        return GameCommandFailed(cmd, "the app quit before the " + what + " ended", startTime);
      }
      const double elapsed = rt_.Time().time - startTime;
      if (elapsed >= cmd.seconds || realLimit) {
        AbandonPending();
        std::ostringstream msg;
        msg << "the " << what << " did not end within " << cmd.seconds << " s of game time";
        if (realLimit) msg << " (" << cmd.seconds * 10 << " s of real time passed)";
        return GameCommandFailed(cmd, msg.str(), startTime);
      }
      if (!Step()) {
        AbandonPending();
        return GameCommandFailed(cmd, "the run's time limit of " + LimitText() + " s was reached", startTime);
      }
      if (progress_.status == PendingCommand::Status::Failed) {
        pending_.reset();
        return GameCommandFailed(cmd, progress_.message.empty() ? "the game reported a failure" : progress_.message,
                                 startTime);
      }
      if (progress_.status == PendingCommand::Status::Done) pending_.reset();
    }
    TraceGameCommand(cmd, true, progress_.message, startTime);
    return kExitOk;
  }

  int GameCommandFailed(const ScriptCommand& cmd, const std::string& why, double startTime) {
    TraceGameCommand(cmd, false, why, startTime);
    return Fail(cmd, why);
  }

  // `warp` (`who`, `target`) once done; `drive` (`target`, `result`, `seconds`, `message`) once it ends either way.
  void TraceGameCommand(const ScriptCommand& cmd, bool done, const std::string& message, double startTime) {
    nlohmann::ordered_json fields;
    if (cmd.kind == ScriptCommand::Kind::Warp) {
      if (!done) return;
      fields["who"] = cmd.words[1];
      fields["target"] = cmd.words[2];
      rt_.Trace("warp", std::move(fields));
      return;
    }
    fields["target"] = cmd.words[1];
    fields["result"] = done ? "arrived" : "failed";
    fields["seconds"] = std::round((rt_.Time().time - startTime) * 1000) / 1000;
    fields["message"] = message;
    rt_.Trace("drive", std::move(fields));
  }

  void AbandonPending() {
    if (!pending_) return;
    rt_.Dispatch(nullptr, "game command abandoned", [&] { pending_->Abandon(rt_); });
    pending_.reset();
  }

  void StartGameCommand(const ScriptCommand& cmd) {
    if (!game_.gameCommand) {
      actionError_ = "this game has no game commands (" + cmd.words[0] + ")";
      return;
    }
    GameCommandResult result;
    if (!rt_.Dispatch(nullptr, "game command", [&] { result = game_.gameCommand(rt_, cmd.words); })) {
      actionError_ = "the game's " + cmd.words[0] + " command threw (see the log)";
      return;
    }
    if (!result.error.empty()) {
      actionError_ = result.error;
      return;
    }
    pending_ = std::move(result.pending);
  }

  void PollGameCommand() {
    PendingCommand::Progress progress;
    if (!rt_.Dispatch(nullptr, "game command", [&] { progress = pending_->Poll(rt_); })) {
      progress = {PendingCommand::Status::Failed, "the game's command threw while pending (see the log)"};
    }
    progress_ = std::move(progress);
  }

  // `control NAME on|off`: the game (through its driving layer) holds or lets go of an on-screen control at once and
  // traces it; a game command that would wait is let go of and fails the line.
  void HoldControl(const ScriptCommand& cmd) {
    if (!game_.gameCommand) {
      actionError_ = "this game has no game commands (control)";
      return;
    }
    const std::vector<std::string> words{"control", cmd.control, cmd.on ? "on" : "off"};
    GameCommandResult result;
    if (!rt_.Dispatch(nullptr, "game command", [&] { result = game_.gameCommand(rt_, words); })) {
      actionError_ = "the game's control command threw (see the log)";
      return;
    }
    if (result.pending) {
      rt_.Dispatch(nullptr, "game command abandoned", [&] { result.pending->Abandon(rt_); });
      actionError_ = "the game's control command did not end at once";
      return;
    }
    actionError_ = std::move(result.error);
  }

  // Whether a span of `seconds` that started at real time `start` has passed after `frames` frames: frames at --fps
  // on the simulated clock, real seconds with a real-time frame source.
  bool Elapsed(std::int64_t frames, double seconds, double start) const {
    if (realTime_) return rt_.Time().realTime - start >= seconds - kRealTimeSlack;
    return frames >= std::llround(seconds * options_.fps);
  }

  // One frame; false when the time limit stops it.
  bool Step() {
    if (frameLimit_ && rt_.Time().frame >= *frameLimit_) return false;
    if (realTime_ && options_.maxSeconds && rt_.Time().realTime >= *options_.maxSeconds - kRealTimeSlack) return false;
    trace_.ClearRecent();
    trace_.SetFrame(rt_.Time().frame + 1);
    double seconds = frameSeconds_;
    if (realTime_) {
      seconds = hooks_.frameSeconds();
      trace_.SetRealTime(rt_.Time().realTime + seconds);
    }
    rt_.Frame(seconds);
    action_ = nullptr;
    if (rt_.QuitRequested()) ended_ = true;
    return true;
  }

  void ApplyAction() {
    if (!action_) {
      if (pending_ && progress_.status == PendingCommand::Status::Pending) PollGameCommand();
      return;
    }
    const ScriptCommand& cmd = *action_;
    switch (cmd.kind) {
      case ScriptCommand::Kind::Press: {
        ui::Button* button = ui::FindPressable(rt_, cmd.target, cmd.argument);
        if (!button) {
          actionError_ = "no active, interactable button bound to " + cmd.target +
                         (cmd.argument ? " with argument \"" + *cmd.argument + "\"" : std::string());
          return;
        }
        nlohmann::ordered_json fields;
        fields["target"] = cmd.target;
        fields["object"] = button->Object().Name();
        rt_.Trace("press", std::move(fields));
        button->Click();
        return;
      }
      case ScriptCommand::Kind::Touch:
        ++rt_.Input().touchesBegan;
        return;
      case ScriptCommand::Kind::Focus:
        rt_.SetFocus(cmd.on);
        return;
      case ScriptCommand::Kind::Network:
        rt_.Device().networkReachable = cmd.on;
        return;
      case ScriptCommand::Kind::TimeScale:
        rt_.SetTimeScale(cmd.value);
        return;
      case ScriptCommand::Kind::Quit:
        rt_.RequestQuit();
        return;
      case ScriptCommand::Kind::Ad:
        ActOnAd(cmd);
        return;
      case ScriptCommand::Kind::Package:
        if (!game_.packageCommand) {
          actionError_ = "this game has no package";
          return;
        }
        rt_.Dispatch(nullptr, "package", [&] { actionError_ = game_.packageCommand(rt_, cmd.words); });
        return;
      case ScriptCommand::Kind::Warp:
      case ScriptCommand::Kind::Drive:
        StartGameCommand(cmd);
        return;
      case ScriptCommand::Kind::Control:
        HoldControl(cmd);
        return;
      case ScriptCommand::Kind::Key:
      case ScriptCommand::Kind::Click:
      case ScriptCommand::Kind::Screenshot:
        if (!hooks_.window) {
          actionError_ = "this run has no window (only the desktop game's script can use it)";
          return;
        }
        actionError_ = hooks_.window(rt_, cmd);
        return;
      default:
        return;
    }
  }

  // The screens lay themselves out around the banners the networks show; they read them once a frame, before input
  // so that a click lands on the layout that is drawn.
  void PublishShownAds() {
    services::ServiceHub* hub = services::ServiceHub::IfBuilt(rt_);
    if (!hub) return;
    std::vector<ui::ShownAd> ads;
    for (const services::ScreenBanner& banner : hub->Sim().Banners())
      ads.push_back({banner.format == "mediumRectangle", ui::AdAnchorOf(banner.position)});
    if (ads != ui::ShownAds(rt_)) ui::SetShownAds(rt_, std::move(ads));
  }

  // The person's action on the full-screen ad on screen; its events come at the next simulation step.
  void ActOnAd(const ScriptCommand& cmd) {
    services::Simulation& sim = services::ServiceHub::Of(rt_).Sim();
    const std::optional<services::ScreenAd> ad = sim.FullScreenAd();
    if (!ad) {
      actionError_ = "no full-screen ad is on screen to " + cmd.adAction;
      return;
    }
    bool acted = false;
    if (cmd.adAction == "close")
      acted = sim.CloseAd();
    else if (cmd.adAction == "reward")
      acted = sim.WatchAdToEnd();
    else if (cmd.adAction == "click")
      acted = sim.ClickAd();
    else if (cmd.adAction == "fail")
      acted = sim.FailAd();
    if (!acted) actionError_ = "the full-screen ad on screen did not take \"" + cmd.adAction + "\"";
  }

  // Checks the world between frames; takes no frame.
  int Expect(const ScriptCommand& cmd) {
    const SceneObject* object = rt_.FindByPath(cmd.path);
    if (!object) return Fail(cmd, "no object at \"" + Excerpt(cmd.path) + "\"");
    if (cmd.active && object->ActiveInHierarchy() != *cmd.active)
      return Fail(cmd, cmd.path + (*cmd.active ? " is inactive, expected active" : " is active, expected inactive"));
    if (cmd.near) {
      const auto& [x, y, z, radius] = *cmd.near;
      const Vec3 at = object->WorldPosition();
      const double distance =
          Vec3::Distance(at, Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
      if (!(distance <= radius)) {
        std::ostringstream msg;
        msg << cmd.path << " is at (" << at.x << ", " << at.y << ", " << at.z << "), " << distance << " m from (" << x
            << ", " << y << ", " << z << "), expected within " << radius << " m";
        return Fail(cmd, msg.str());
      }
    }
    return kExitOk;
  }

  // Writes what a person would want to know of one object; a path that names nothing gives nulls.
  void Inspect(const ScriptCommand& cmd) {
    const SceneObject* object = rt_.FindByPath(cmd.path);
    nlohmann::ordered_json fields;
    fields["path"] = cmd.path;
    if (!object) {
      fields["active"] = nullptr;
      fields["position"] = nullptr;
      fields["rotation"] = nullptr;
    } else {
      const Vec3 p = object->WorldPosition();
      const Vec3 r = object->WorldRotation().ToEuler();
      fields["active"] = object->ActiveInHierarchy();
      fields["position"] = {TraceFloat(p.x), TraceFloat(p.y), TraceFloat(p.z)};
      fields["rotation"] = {TraceFloat(r.x), TraceFloat(r.y), TraceFloat(r.z)};
    }
    const PhysicsBody* body = object ? object->GetComponent<PhysicsBody>() : nullptr;
    if (body) {
      const Vec3 v = body->Velocity();
      fields["velocity"] = {TraceFloat(v.x), TraceFloat(v.y), TraceFloat(v.z)};
      fields["kinematic"] = body->IsKinematic();
    } else {
      fields["velocity"] = nullptr;
      fields["kinematic"] = nullptr;
    }
    rt_.Trace("object", std::move(fields));
    trace_.Flush();
  }

  int Fail(const ScriptCommand& cmd, const std::string& why) {
    std::string message = Excerpt(cmd.text, 200) + ": " + why;
    nlohmann::ordered_json fields;
    fields["line"] = cmd.line;
    fields["message"] = message;
    rt_.Trace("error", std::move(fields));
    RunEnded();
    err_ << hooks_.program << ": script line " << cmd.line << ": " << message << "\n";
    WritePrefs();
    return kExitFailed;
  }

  int Finish() {
    RunEnded();
    rt_.Quit();
    WritePrefs();
    return kExitOk;
  }

  void RunEnded() {
    if (endedCalled_ || !hooks_.ended) return;
    endedCalled_ = true;
    hooks_.ended(rt_);
  }

  // The stored values as the disk has them; values that never reached it are listed apart, so that the record
  // claims nothing a relaunch would not find.
  void WritePrefs() {
    const auto json = [](const StoredValue& value) -> nlohmann::ordered_json {
      if (value.kind == StoredValue::Kind::Int) return value.intValue;
      return TraceFloat(value.floatValue);
    };
    const StoredSettings& settings = rt_.Settings();
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [key, value] : settings.OnDisk()) values[key] = json(value);
    nlohmann::ordered_json fields;
    fields["values"] = std::move(values);
    if (settings.HasUnsavedChanges()) {
      const std::vector<std::string> keys = settings.UnsavedKeys();
      nlohmann::ordered_json unsaved = nlohmann::ordered_json::object();
      for (const auto& [key, value] : settings.All())
        if (std::binary_search(keys.begin(), keys.end(), key)) unsaved[key] = json(value);
      fields["unsaved"] = std::move(unsaved);
    }
    rt_.Trace("prefs", std::move(fields));
    trace_.Close();
  }

  // The volumes are read each frame, so a settings change made by the run is heard from that frame on.
  void RecordSound() {
    services::ServiceHub* hub = services::ServiceHub::Find(rt_);
    const bool muted = !rt_.Device().focused || (hub && hub->Sim().FullScreenAd().has_value());
    recorder_->Capture(rt_, media::LoadVolumes(rt_.Settings()), muted);
  }

  std::string LimitText() const {
    std::ostringstream s;
    s << options_.maxSeconds.value_or(0);
    return s.str();
  }

  const RunOptions& options_;
  const GameEntry& game_;
  const RunHooks& hooks_;
  std::ostream& err_;
  TraceWriter& trace_;
  Runtime& rt_;
  media::AudioRecorder* recorder_;
  double frameSeconds_;
  bool realTime_;
  bool endedCalled_ = false;
  std::optional<std::int64_t> frameLimit_;
  const ScriptCommand* action_ = nullptr;
  std::string actionError_;
  std::unique_ptr<PendingCommand> pending_;  // the game command the script waits for
  PendingCommand::Progress progress_;        // as its last poll reported
  bool ended_ = false;
};

// Hands each record to the run's observer, then to the trace as it was.
class ObservedTrace : public TraceSink {
 public:
  ObservedTrace(TraceSink& trace, const std::function<void(std::string_view, const nlohmann::ordered_json&)>& see)
      : trace_(trace), see_(see) {}
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    see_(kind, fields);
    trace_.Record(kind, std::move(fields));
  }

 private:
  TraceSink& trace_;
  const std::function<void(std::string_view, const nlohmann::ordered_json&)>& see_;
};

}  // namespace

int Run(const RunOptions& options, const GameEntry& game, std::ostream& err, const RunHooks& hooks) {
  const std::string& program = hooks.program;
  // Every input is checked before any file is touched: a bad argument leaves the data folder, its stored
  // settings and the trace file as they were.
  std::vector<ScriptCommand> commands;
  if (options.scriptFile) {
    std::string error;
    auto text = ReadInputFile(*options.scriptFile, kMaxScriptBytes, error);
    if (!text) {
      err << program << ": --script: " << error << "\n";
      return kExitBadInput;
    }
    auto parsed = ParseScript(*text);
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
      err << program << ": " << *options.scriptFile << ":" << e->line << ": " << e->message << "\n";
      return kExitBadInput;
    }
    commands = std::get<std::vector<ScriptCommand>>(std::move(parsed));
  }

  ServiceConfig config;
  std::filesystem::path configFolder;
  if (options.configFile) {
    std::string error;
    auto text = ReadInputFile(options.configFile->string(), kMaxConfigBytes, error);
    if (!text) {
      err << program << ": --config: " << error << "\n";
      return kExitBadInput;
    }
    auto parsed = ParseConfig(*text, error);
    if (!parsed) {
      err << program << ": --config " << options.configFile->string() << ": " << error << "\n";
      return kExitBadInput;
    }
    if (std::string instant = CheckConfigInstants(*parsed); !instant.empty()) {
      err << program << ": --config " << options.configFile->string() << ": " << instant << "\n";
      return kExitBadInput;
    }
    config.values = std::move(*parsed);
    // Files the configuration names by a relative path are read from its own folder (standard input: from here).
    if (*options.configFile != std::filesystem::path("-")) {
      configFolder = options.configFile->parent_path();
      if (configFolder.empty()) configFolder = ".";
    }
    config.given = true;
  }

  const std::string scene = options.scene.empty() ? game.firstScene : options.scene;
  {
    // The scenes are only known once registered, which needs a runtime; this one touches no file.
    Runtime probe;
    game.registerScenes(probe.Scenes());
    if (!probe.Scenes().Has(scene)) {
      err << program << ": --scene: no scene named \"" << Excerpt(scene) << "\"\n";
      return kExitBadInput;
    }
  }

  // What can be seen of an output file without creating it; anything else shows when it is opened.
  const auto writable = [](const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path parent = file.parent_path();
    if (parent.empty()) parent = ".";
    return !std::filesystem::is_directory(file, ec) && std::filesystem::is_directory(parent, ec);
  };
  if (options.traceFile && !writable(*options.traceFile)) {
    err << program << ": --trace " << options.traceFile->string() << ": cannot be written\n";
    return kExitBadInput;
  }
  if (options.audioOut && !writable(*options.audioOut)) {
    err << program << ": --audio-out " << options.audioOut->string() << ": cannot be written\n";
    return kExitBadInput;
  }

  std::optional<TempFolder> temp;
  std::filesystem::path dataDir;
  if (options.dataDir) {
    dataDir = *options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (!std::filesystem::is_directory(dataDir, ec)) {
      err << program << ": --data " << dataDir.string() << ": not a folder that can be created or used\n";
      return kExitBadInput;
    }
  } else {
    temp.emplace();
    if (temp->Path().empty()) {
      err << program << ": cannot create a temporary data folder\n";
      return kExitBadInput;
    }
    dataDir = temp->Path();
  }
  // Held until the run ends: a second launch on this folder is refused instead of racing this one's saves.
  DataFolderLock::Failure lockFailure;
  std::string lockMessage;
  std::optional<DataFolderLock> lock = DataFolderLock::TryAcquire(dataDir, lockFailure, lockMessage);
  if (!lock) {
    err << program << ": --data: " << lockMessage << "\n";
    return kExitBadInput;
  }

  const std::filesystem::path settingsFile = dataDir / "settings.db";
  if (std::string why = RefusedSettingsFile(settingsFile); !why.empty()) {
    err << program << ": --data " << dataDir.string() << ": " << why << "\n";
    return kExitBadInput;
  }

  std::FILE* out = stdout;
  if (!options.traceFile && hooks.discardTrace) {
    out = std::fopen("/dev/null", "wb");
    if (!out) {
      err << program << ": cannot open /dev/null for the trace\n";
      return kExitBadInput;
    }
  } else if (options.traceFile) {
    out = std::fopen(options.traceFile->c_str(), "wb");
    if (!out) {
      err << program << ": --trace " << options.traceFile->string() << ": cannot be written\n";
      return kExitBadInput;
    }
  }
  struct Closer {
    std::FILE* f;
    ~Closer() {
      if (f && f != stdout) std::fclose(f);
    }
  } closer{out};

  TraceWriter trace(out, options.fps);
  std::vector<std::string> storeMessages;
  auto settings = StoredSettings::Open(settingsFile, [&](const std::string& message) {
    storeMessages.push_back(message);
    err << program << ": " << message << "\n";
  });
  if (!settings->IsPersistent() || settings->IsReadOnly()) {
    // A run that could keep nothing is refused; the store left any file it could not use untouched.
    err << program << ": --data " << dataDir.string() << ": the stored settings cannot be kept there\n";
    return kExitBadInput;
  }
  media::AudioRecorder recorder;
  if (options.audioOut) {
    std::string error;
    if (!recorder.Open(*options.audioOut, &error)) {
      err << program << ": --audio-out " << options.audioOut->string() << ": cannot be written: " << error << "\n";
      return kExitBadInput;
    }
  }
  Runtime::Options rtOptions;
  rtOptions.seed = options.seed;
  ObservedTrace observed(trace, hooks.traced);
  rtOptions.trace = hooks.traced ? static_cast<TraceSink*>(&observed) : &trace;
  rtOptions.settings = std::move(settings);
  int code;
  int failedSaves = 0;
  {
    Runtime rt(std::move(rtOptions));
    Session session(options, game, hooks, err, trace, rt, recorder.IsOpen() ? &recorder : nullptr);
    try {
      for (const std::string& m : storeMessages) rt.Log(m);
      rt.Statics<ServiceConfig>() = std::move(config);
      rt.Statics<services::ServiceConfigOrigin>().folder = configFolder;
      game.registerScenes(rt.Scenes());
      RegisterGameActions(rt, game.actions);
      for (const auto& [key, text] : options.prefs) {
        StoredValue value;
        ParsePrefValue(text, value);
        if (value.kind == StoredValue::Kind::Int)
          rt.Settings().SetInt(key, value.intValue);
        else
          rt.Settings().SetFloat(key, value.floatValue);
      }
      if (!options.prefs.empty()) rt.Settings().Save();
      if (hooks.started) rt.Dispatch(nullptr, "run start", [&] { hooks.started(rt); });
      rt.Scenes().Load(scene);
      code = options.scriptFile ? session.RunScript(commands) : session.RunUnscripted();
    } catch (const std::exception& e) {
      code = session.InternalError(e.what());
    } catch (...) {
      code = session.InternalError("an exception that is not a std::exception");
    }
    failedSaves = rt.FailedSaves();
  }
  trace.Flush();
  if (code == kExitOk && failedSaves > 0) {
    err << program << ": " << failedSaves << (failedSaves == 1 ? " save" : " saves")
        << " of the stored settings failed during the run\n";
    code = kExitNotSaved;
  }
  if (trace.WriteFailed()) {
    err << program << ": writing the trace failed\n";
    if (code == kExitOk) code = kExitFailed;
  }
  if (std::string error; !recorder.Close(&error)) {
    err << program << ": writing --audio-out failed: " << error << "\n";
    if (code == kExitOk) code = kExitFailed;
  }
  return code;
}

}  // namespace engine::launch
