#pragma once

#include <cstdint>
#include <string>

#include "platform/services/sim_config.h"

namespace engine::services {

// How one simulated ad format of one network behaves; read from its member of the network's configuration.
struct FormatSettings {
  Answers fill;                            // one answer per load: filled or not
  Answers showFailure = Answers::Never();  // one answer per show: fails or not
  double loadLatency = 0;                  // real seconds from load to its result
  double showLatency = 0;                  // real seconds from show to opened (or to the failure)
  bool paid = true;                        // a paid event follows each impression
  std::int64_t revenueMicros = 10000;      // network A: millionths of the currency unit
  std::string currency = "USD";            // network A
  double revenue = 0.01;                   // network B: US dollars
  std::string rewardType = "coins";        // rewarded formats
  double rewardAmount = 1;
  bool rewardFirst = true;     // watched to the end: reward before close, or close before reward
  double onScreenSeconds = 5;  // a full-screen ad closes itself after this long on screen
  CallbackThread thread = CallbackThread::Main;
};

enum class FormatKind { FullScreen, Rewarded, Banner };

// Reads one format's member; `networkA` chooses the form of the revenue ({"micros", "currency"} or a number).
inline FormatSettings ReadFormat(ConfigReader& network, const char* name, FormatKind kind, bool networkA) {
  FormatSettings s;
  ConfigReader r = network.Child(name);
  s.fill = r.AnswersOf("fill", s.fill);
  const bool fullScreen = kind != FormatKind::Banner;
  const auto latency = fullScreen ? r.Latencies("latency", {"load", "show"}) : r.Latencies("latency", {"load"});
  s.loadLatency = latency.at("load");
  if (fullScreen) {
    s.showLatency = latency.at("show");
    s.showFailure = r.AnswersOf("showFailure", s.showFailure);
    s.onScreenSeconds = r.Seconds("onScreenSeconds", s.onScreenSeconds);
  }
  s.paid = r.Bool("paid", s.paid);
  if (networkA) {
    ConfigReader revenue = r.Child("revenue");
    s.revenueMicros = revenue.Integer("micros", s.revenueMicros);
    s.currency = revenue.Text("currency", s.currency);
  } else {
    s.revenue = r.Number("revenue", s.revenue);
  }
  if (kind == FormatKind::Rewarded) {
    ConfigReader reward = r.Child("reward");
    s.rewardType = reward.Text("type", s.rewardType);
    s.rewardAmount = reward.Number("amount", s.rewardAmount);
    s.rewardFirst = r.Choice("rewardOrder", {"rewardFirst", "closeFirst"}, "rewardFirst") == "rewardFirst";
  }
  s.thread = r.Thread();
  return s;
}

}  // namespace engine::services
