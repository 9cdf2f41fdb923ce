// Small MP4 box writers for the video tests: enough of the container to give a file its length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace enginetest::mp4 {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& b, std::uint64_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void Put64(Bytes& b, std::uint64_t v) {
  Put32(b, v >> 32);
  Put32(b, v & 0xffffffffu);
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A box with a 32-bit size (or `size` when given, to write a wrong one).
inline Bytes Box(const char* type, const Bytes& payload, std::int64_t size = -1) {
  Bytes b;
  b.reserve(8 + payload.size());  // in one piece: g++ 12 misreads the growth of a small vector as an overflow
  Put32(b, size >= 0 ? static_cast<std::uint64_t>(size) : payload.size() + 8);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
// A box with the 64-bit size form.
inline Bytes Box64(const char* type, const Bytes& payload) {
  Bytes b;
  b.reserve(16 + payload.size());
  Put32(b, 1);
  b.insert(b.end(), type, type + 4);
  Put64(b, payload.size() + 16);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
// A movie header of version 0 or 1 with the fields that follow the duration (rate, volume, matrix, ...) as zeros.
inline Bytes Mvhd(int version, std::uint32_t timescale, std::uint64_t duration) {
  Bytes p{static_cast<std::uint8_t>(version), 0, 0, 0};
  if (version == 1) {
    Put64(p, 0);
    Put64(p, 0);
    Put32(p, timescale);
    Put64(p, duration);
  } else {
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, timescale);
    Put32(p, duration);
  }
  p.resize(p.size() + 80, 0);
  return Box("mvhd", p);
}
inline Bytes Ftyp() { return Box("ftyp", Bytes{'i', 's', 'o', 'm', 0, 0, 2, 0}); }
// A whole small file: ftyp, moov with its movie header, and some media data.
inline Bytes Movie(std::uint32_t timescale, std::uint64_t duration, int version = 0) {
  return Join({Ftyp(), Box("moov", Mvhd(version, timescale, duration)), Box("mdat", Bytes(64, 0x5a))});
}

inline void Write(const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The splash clip in the source tree's content folder.
inline std::filesystem::path SplashClip() { return engine::Resources::DefaultContentDir() / "video/Brisa.mp4"; }

}  // namespace enginetest::mp4
