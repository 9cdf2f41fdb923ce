/*
 * Opens a video file through the FFmpeg libraries and hands out its frames one by one as RGBA
 * pixels with a time in seconds. Open builds a complete Impl before storing it in impl_, so the
 * other methods need only test that pointer. Next asks the decoder for a frame and feeds it
 * packets until one comes out. At the end of the stream or on a failure, `finished` is set, and
 * further calls return nothing until another Open succeeds.
 */
#include "platform/video/decode/video_decoder.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace engine::video {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Frames larger than this are refused: a corrupt header must not make us allocate gigabytes.
constexpr int kMaxSide = 8192;

}  // namespace

struct VideoDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool flushing = false;  // the demuxer is done; draining the decoder
  bool finished = false;
  // The frame size and pixel format the scaler was made for; Next rebuilds it when one of them
  // differs.
  int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;

  // These calls accept null, so an Impl abandoned halfway through Open is released correctly too.
  ~Impl() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Defaulted here, after Impl is complete, so that the owning pointer can delete it.
VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Close() { impl_.reset(); }
bool VideoDecoder::IsOpen() const { return impl_ != nullptr; }
int VideoDecoder::Width() const { return impl_ ? impl_->codec->width : 0; }
int VideoDecoder::Height() const { return impl_ ? impl_->codec->height : 0; }

double VideoDecoder::DurationSeconds() const {
  if (!impl_) return 0;
  const AVStream* s = impl_->format->streams[impl_->stream];
  // Stream durations count in the stream's own time base: 900000 ticks of 1/90000 are 10 seconds.
  // The container's duration, in AV_TIME_BASE units, is the fallback, and 0 means that neither is
  // known.
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0) return static_cast<double>(s->duration) * av_q2d(s->time_base);
  if (impl_->format->duration != AV_NOPTS_VALUE && impl_->format->duration > 0)
    return static_cast<double>(impl_->format->duration) / AV_TIME_BASE;
  return 0;
}

bool VideoDecoder::Open(const std::filesystem::path& file) {
  // Failures come back through Error(); the libraries' own lines on standard error would only repeat them.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  // Closing first means a failed Open leaves the decoder closed rather than still on the previous
  // file.
  Close();
  error_.clear();
  auto impl = std::make_unique<Impl>();
  const std::string name = file.string();
  std::error_code ec;
  // The error_code overload turns a failed lookup into an ordinary error message instead of an
  // exception.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error_ = "no such file: " + name;
    return false;
  }
  int rc = avformat_open_input(&impl->format, name.c_str(), nullptr, nullptr);
  if (rc < 0) {
    error_ = "cannot open " + name + ": " + AvError(rc);
    return false;
  }
  rc = avformat_find_stream_info(impl->format, nullptr);
  if (rc < 0) {
    error_ = "cannot read the streams of " + name + ": " + AvError(rc);
    return false;
  }
  const AVCodec* decoder = nullptr;
  rc = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (rc < 0 || !decoder) {
    error_ = "no decodable video stream in " + name;
    return false;
  }
  impl->stream = rc;
  impl->codec = avcodec_alloc_context3(decoder);
  if (!impl->codec) {
    error_ = "out of memory";
    return false;
  }
  // The codec context needs the stream's parameters before avcodec_open2, since some decoders
  // cannot start without them.
  rc = avcodec_parameters_to_context(impl->codec, impl->format->streams[impl->stream]->codecpar);
  if (rc >= 0) rc = avcodec_open2(impl->codec, decoder, nullptr);
  if (rc < 0) {
    error_ = "cannot start the decoder for " + name + ": " + AvError(rc);
    return false;
  }
  if (impl->codec->width <= 0 || impl->codec->height <= 0 || impl->codec->width > kMaxSide ||
      impl->codec->height > kMaxSide) {
    error_ = "implausible frame size in " + name;
    return false;
  }
  impl->packet = av_packet_alloc();
  impl->frame = av_frame_alloc();
  if (!impl->packet || !impl->frame) {
    error_ = "out of memory";
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

std::optional<VideoFrame> VideoDecoder::Next() {
  // The message lasts only until the next call, so read it straight after an empty result to tell
  // a failure from the normal end.
  error_.clear();
  if (!impl_ || impl_->finished) return std::nullopt;
  Impl& d = *impl_;
  auto fail = [&](std::string why) -> std::optional<VideoFrame> {
    error_ = std::move(why);
    d.finished = true;
    return std::nullopt;
  };
  for (;;) {
    // Asked before any packet is read, because one packet may yield several frames or none. EAGAIN
    // means that the decoder needs more input.
    int rc = avcodec_receive_frame(d.codec, d.frame);
    if (rc == 0) break;
    if (rc == AVERROR_EOF) {
      d.finished = true;
      return std::nullopt;
    }
    if (rc != AVERROR(EAGAIN)) return fail("decoding failed: " + AvError(rc));
    // A draining decoder gets no more input, so EAGAIN here could never be satisfied.
    if (d.flushing) return fail("the decoder stopped before the end of the stream");
    // Feed the next packet of our stream, or start draining at the end of the file.
    for (;;) {
      rc = av_read_frame(d.format, d.packet);
      if (rc == AVERROR_EOF) {
        d.flushing = true;
        // A null packet starts draining, which releases the frames the decoder still holds back,
        // for instance for reordering.
        rc = avcodec_send_packet(d.codec, nullptr);
        if (rc < 0 && rc != AVERROR_EOF) return fail("cannot drain the decoder: " + AvError(rc));
        break;
      }
      if (rc < 0) return fail("cannot read the file: " + AvError(rc));
      const bool ours = d.packet->stream_index == d.stream;
      if (ours) rc = avcodec_send_packet(d.codec, d.packet);
      // Released before the checks below, so skipped and rejected packets do not leak.
      av_packet_unref(d.packet);
      if (!ours) continue;
      if (rc < 0) return fail("a broken packet: " + AvError(rc));
      break;
    }
  }

  AVFrame* f = d.frame;
  // The size can change in mid-stream, so the check made in Open does not cover later frames.
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide) {
    av_frame_unref(f);
    return fail("implausible frame size");
  }
  if (!d.scaler || d.scalerWidth != f->width || d.scalerHeight != f->height || d.scalerFormat != f->format) {
    sws_freeContext(d.scaler);
    // Source and target sizes are equal, so only the pixel format is converted.
    d.scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                              AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    d.scalerWidth = f->width;
    d.scalerHeight = f->height;
    d.scalerFormat = f->format;
    if (!d.scaler) {
      av_frame_unref(f);
      return fail("cannot convert the frames to RGBA");
    }
  }
  VideoFrame out;
  out.width = f->width;
  out.height = f->height;
  // Four bytes per pixel with no row padding, at most 8192 x 8192 x 4 = 268435456 bytes.
  out.rgba.resize(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 4);
  std::uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {f->width * 4, 0, 0, 0};
  const int rows = sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  const std::int64_t pts = f->best_effort_timestamp;
  const AVStream* s = d.format->streams[d.stream];
  std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  // Times count from the stream's start: with start 1800, timestamp 5400 and time base 1/90000,
  // the frame is at 0.04 seconds. A frame without a timestamp gets 0.
  out.seconds = pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts - start) * av_q2d(s->time_base);
  av_frame_unref(f);
  // Compared with out.height because the unref above has already reset the frame's own fields.
  if (rows != out.height) return fail("cannot convert the frames to RGBA");
  return out;
}

}  // namespace engine::video
