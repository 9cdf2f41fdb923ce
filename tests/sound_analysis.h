// Measuring sound files in tests: reading them, their loudness, a stretch's level and its fundamental frequency.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace sound_test {

struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::string error;           // set when the file could not be read
  double Seconds() const { return channels && rate ? samples.size() / channels / static_cast<double>(rate) : 0; }
};

inline Sound ReadSound(const std::filesystem::path& file) {
  Sound s;
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (!sf) {
    s.error = sf_strerror(nullptr);
    return s;
  }
  s.rate = info.samplerate;
  s.channels = info.channels;
  s.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_float(sf, s.samples.data(), info.frames);
  s.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) * info.channels);
  sf_close(sf);
  return s;
}

// The channels' mean, frame by frame.
inline std::vector<float> Mono(const Sound& s) {
  std::vector<float> out(s.channels ? s.samples.size() / s.channels : 0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    float sum = 0;
    for (int c = 0; c < s.channels; ++c) sum += s.samples[i * s.channels + c];
    out[i] = sum / static_cast<float>(s.channels);
  }
  return out;
}

// Gated loudness, as content/audio/make_audio.py levels its files: the mean power (over the channels) of the 50 ms
// windows louder than -50 dBFS, in dBFS; -120 when no window is.
inline double GatedLoudnessDb(const Sound& s) {
  const std::size_t size = static_cast<std::size_t>(s.rate * 0.05);
  const std::size_t frames = s.channels ? s.samples.size() / s.channels : 0;
  double kept = 0;
  std::size_t count = 0;
  for (std::size_t w = 0; size && (w + 1) * size <= frames; ++w) {
    double power = 0;
    for (std::size_t i = w * size; i < (w + 1) * size; ++i)
      for (int c = 0; c < s.channels; ++c) {
        const double v = s.samples[i * s.channels + c];
        power += v * v;
      }
    power /= static_cast<double>(size * s.channels);
    if (power > std::pow(10.0, -5.0)) {
      kept += power;
      ++count;
    }
  }
  return count ? 10 * std::log10(kept / static_cast<double>(count)) : -120;
}

// Level of the stretch [from, to) seconds of a mono signal, dBFS (-120 for silence or an empty stretch).
inline double LevelDb(const std::vector<float>& mono, int rate, double from, double to) {
  const auto a = static_cast<std::size_t>(std::max(0.0, from * rate));
  const auto b = std::min(mono.size(), static_cast<std::size_t>(std::max(0.0, to * rate)));
  if (b <= a) return -120;
  double power = 0;
  for (std::size_t i = a; i < b; ++i) power += static_cast<double>(mono[i]) * mono[i];
  power /= static_cast<double>(b - a);
  return power > 1e-12 ? 10 * std::log10(power) : -120;
}

// The loudest 10 ms of [from, to), dBFS.
inline double PeakWindowDb(const std::vector<float>& mono, int rate, double from, double to) {
  double best = -120;
  for (double t = from; t + 0.01 <= to; t += 0.005) best = std::max(best, LevelDb(mono, rate, t, t + 0.01));
  return best;
}

// The fundamental of the stretch [from, from + seconds) in Hz, between minHz and maxHz: the signal low-passed below
// 700 Hz and thinned to about 4.8 kHz, then the first autocorrelation peak (after its first dip below zero) that
// comes within 85 % of the highest, so that a period's multiples do not win. 0 when there is none.
inline double FundamentalHz(const std::vector<float>& mono, int rate, double from, double seconds, double minHz,
                            double maxHz) {
  const int step = std::max(1, rate / 4800);
  const double lowRate = static_cast<double>(rate) / step;
  // Two Butterworth low-pass sections at 700 Hz.
  const double w = std::tan(3.14159265358979 * 700 / rate);
  const double k = 1 / (1 + std::sqrt(2.0) * w + w * w);
  const double b0 = w * w * k, b1 = 2 * b0, b2 = b0, a1 = 2 * (w * w - 1) * k,
               a2 = (1 - std::sqrt(2.0) * w + w * w) * k;
  const auto a = static_cast<std::size_t>(std::max(0.0, from * rate));
  const auto n = static_cast<std::size_t>(seconds * rate);
  if (a + n > mono.size() || n < 16) return 0;
  std::vector<double> low;
  double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    double v = mono[a + i];
    for (int s = 0; s < 2; ++s) {
      const double y = b0 * v + b1 * x1[s] + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
      x2[s] = x1[s];
      x1[s] = v;
      y2[s] = y1[s];
      y1[s] = y;
      v = y;
    }
    if (i % step == 0) low.push_back(v);
  }
  double mean = 0;
  for (double v : low) mean += v;
  mean /= static_cast<double>(low.size());
  for (double& v : low) v -= mean;
  const auto lo = static_cast<std::size_t>(lowRate / maxHz), hi = static_cast<std::size_t>(lowRate / minHz) + 1;
  if (hi + 2 >= low.size()) return 0;
  std::vector<double> ac(hi + 2, 0);
  for (std::size_t lag = 0; lag < ac.size(); ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + lag < low.size(); ++i) sum += low[i] * low[i + lag];
    ac[lag] = sum;
  }
  if (!(ac[0] > 0)) return 0;
  std::size_t start = 1;
  while (start < ac.size() && ac[start] >= 0) ++start;
  start = std::max(start, lo);
  if (start >= hi) return 0;
  const double best = *std::max_element(ac.begin() + static_cast<std::ptrdiff_t>(start), ac.begin() + hi);
  std::size_t lag = start;
  while (lag < hi && ac[lag] < 0.85 * best) ++lag;
  while (lag + 1 < hi && ac[lag + 1] > ac[lag]) ++lag;
  // A parabola through the peak and its neighbours places it between samples.
  const double l = ac[lag - 1], c = ac[lag], r = ac[lag + 1];
  const double shift = (l - 2 * c + r) != 0 ? 0.5 * (l - r) / (l - 2 * c + r) : 0;
  return lowRate / (static_cast<double>(lag) + shift);
}

}  // namespace sound_test
