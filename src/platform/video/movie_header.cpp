/*
 * Finds the length of an MP4 by walking its boxes: the top level up to 'moov', then the children
 * of 'moov' up to 'mvhd', whose timescale and duration make up the result. The walk reads through
 * a ByteSource, so buffers and files share the same code. ReadBox checks each box against its
 * container before anything inside it is used. An empty error string after a search means the box
 * is absent, a filled one that the structure is broken.
 */
#include "platform/video/movie_header.h"

#include <array>
#include <cstring>
#include <fstream>
#include <limits>

namespace engine::video {
namespace {

// Views the caller's bytes without copying them, so they must outlive the source.
class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    // Subtracting avoids the wrap that offset + count could have: in 10 bytes, offset 8 with count
    // 4 fails because 4 > 2.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    // An empty span may have a null data pointer, which memcpy must not get even for 0 bytes.
    if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Borrows the open stream and moves its read position on each call, so the stream must outlive the
// source and not be shared with another reader meanwhile.
class FileSource : public ByteSource {
 public:
  FileSource(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    if (offset > size_ || count > size_ - offset) return false;
    // seekg takes a signed offset, and a larger value would not survive the cast.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
    // An earlier short read leaves the fail bit set, which would make this seek fail as well.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in_.gcount()) == count;
  }

 private:
  std::ifstream& in_;
  std::uint64_t size_;
};

// Big-endian: 00 00 03 E8 gives 1000. Widening each byte before the shift keeps a high top byte
// out of the sign bit of int.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint64_t Be64(const std::uint8_t* p) { return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4); }

struct Box {
  std::uint64_t start = 0;    // of the header
  std::uint64_t payload = 0;  // first byte after the header
  std::uint64_t end = 0;      // one past the last byte
  std::array<char, 4> type{};
  bool Is(const char* t) const { return std::memcmp(type.data(), t, 4) == 0; }
  std::string TypeName() const {
    std::string name;
    // A corrupt type may hold control bytes; they become '?' so that the error text stays
    // readable.
    for (char c : type) name += (c >= 0x20 && c < 0x7f) ? c : '?';
    return name;
  }
};

std::string At(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

// The box starting at `offset`, which must end by `limit`; `error` says why not.
std::optional<Box> ReadBox(const ByteSource& src, std::uint64_t offset, std::uint64_t limit, std::string& error) {
  std::uint8_t head[16];
  // FindBox calls this only with offset below limit, so the subtraction cannot wrap.
  if (limit - offset < 8 || !src.ReadAt(offset, head, 8)) {
    error = "truncated box header" + At(offset);
    return std::nullopt;
  }
  Box box;
  box.start = offset;
  std::memcpy(box.type.data(), head + 4, 4);
  std::uint64_t size = Be32(head);
  box.payload = offset + 8;
  // Size 1 announces a 64-bit size after the type, which makes the header 16 bytes long instead of
  // 8.
  if (size == 1) {
    if (limit - offset < 16 || !src.ReadAt(offset + 8, head + 8, 8)) {
      error = "truncated 64-bit size of box '" + box.TypeName() + "'" + At(offset);
      return std::nullopt;
    }
    size = Be64(head + 8);
    box.payload = offset + 16;
  } else if (size == 0) {
    size = limit - offset;  // runs to the end of its container
  }
  // With offset 100 and limit 150, a size of 60 fails because only 50 bytes remain. Refusing sizes
  // smaller than the header also means FindBox moves on by at least 8 bytes per box and cannot
  // loop forever.
  if (size < box.payload - offset || size > limit - offset) {
    error =
        "box '" + box.TypeName() + "'" + At(offset) + " has size " + std::to_string(size) + ", outside its container";
    return std::nullopt;
  }
  box.end = offset + size;
  return box;
}

// The first child of `type` in [from, to), or nullopt (with `error` set when the boxes are broken).
std::optional<Box> FindBox(const ByteSource& src, std::uint64_t from, std::uint64_t to, const char* type,
                           std::string& error) {
  std::uint64_t offset = from;
  while (offset < to) {
    std::optional<Box> box = ReadBox(src, offset, to, error);
    if (!box) return std::nullopt;
    if (box->Is(type)) return box;
    offset = box->end;
  }
  return std::nullopt;
}

MovieHeaderResult Fail(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

MovieHeaderResult ReadMovieHeader(const ByteSource& source) {
  const std::uint64_t size = source.Size();
  std::string error;
  std::optional<Box> moov = FindBox(source, 0, size, "moov", error);
  if (!moov) return Fail(error.empty() ? "no 'moov' box" : error);
  error.clear();
  std::optional<Box> mvhd = FindBox(source, moov->payload, moov->end, "mvhd", error);
  if (!mvhd) return Fail(error.empty() ? "no 'mvhd' box in 'moov'" : error);

  // version and flags (4), then creation and modification times, timescale, duration.
  const std::uint64_t length = mvhd->end - mvhd->payload;
  std::uint8_t body[32];
  // The version decides how long the body must be, so these 4 bytes are read on their own first.
  if (length < 4 || !source.ReadAt(mvhd->payload, body, 4)) return Fail("'mvhd' box too short for its version");
  MovieHeader header;
  header.version = body[0];
  if (header.version == 0) {
    if (length < 20 || !source.ReadAt(mvhd->payload, body, 20)) return Fail("'mvhd' box too short (version 0)");
    // Version 0 has two 4-byte times after the first 4 bytes, which puts the timescale at 12 and
    // the duration at 16.
    header.timescale = Be32(body + 12);
    const std::uint32_t duration = Be32(body + 16);
    // All ones marks an unknown duration. It is tested at 32 bits, since once widened it would
    // pass for an ordinary number.
    if (duration == std::numeric_limits<std::uint32_t>::max()) return Fail("'mvhd' duration is unknown");
    header.duration = duration;
  } else if (header.version == 1) {
    if (length < 32 || !source.ReadAt(mvhd->payload, body, 32)) return Fail("'mvhd' box too short (version 1)");
    // The times take 8 bytes each here, so the timescale moves to 20 and the duration to 24.
    header.timescale = Be32(body + 20);
    header.duration = Be64(body + 24);
    if (header.duration == std::numeric_limits<std::uint64_t>::max()) return Fail("'mvhd' duration is unknown");
  } else {
    return Fail("'mvhd' version " + std::to_string(header.version) + " is not 0 or 1");
  }
  if (header.timescale == 0) return Fail("'mvhd' timescale is 0");
  // Exactly 86400 s still passes. The zero timescale must be ruled out before this, as Seconds
  // divides by it.
  if (!(header.Seconds() <= kMaxMovieSeconds))
    return Fail("'mvhd' duration of " + std::to_string(header.Seconds()) + " s is implausible");
  return {header, ""};
}

MovieHeaderResult ReadMovieHeader(std::span<const std::uint8_t> bytes) { return ReadMovieHeader(SpanSource(bytes)); }

MovieHeaderResult ReadMovieHeaderFile(const std::filesystem::path& file) {
  std::error_code ec;
  // The error-code overloads report file system failures without throwing; a folder also ends
  // here.
  if (!std::filesystem::is_regular_file(file, ec)) return Fail("no such file");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Fail("cannot read its size: " + ec.message());
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail("cannot open it");
  return ReadMovieHeader(FileSource(in, size));
}

}  // namespace engine::video
