#include "platform/web/web_video_presenter.h"

#include <emscripten.h>

// JavaScript, which the C++ formatter would take apart.
// clang-format off

// The page's video element, fed from the packed file system through an object address.
EM_JS(int, TaxiVideoBegin, (const char* path), {
  const name = UTF8ToString(path);
  let bytes;
  try {
    bytes = FS.readFile(name);
  } catch (e) {
    console.error('taxi-web: the video ' + name + ' cannot be read: ' + e);
    return 0;
  }
  const old = Module.taxiVideo;
  if (old) {
    old.element.pause();
    URL.revokeObjectURL(old.url);
  }
  const url = URL.createObjectURL(new Blob([bytes], {type: 'video/mp4'}));
  const element = document.createElement('video');
  element.muted = true;
  element.playsInline = true;
  element.preload = 'auto';
  element.src = url;
  const canvas = document.createElement('canvas');
  Module.taxiVideo = {element, url, canvas, context: canvas.getContext('2d', {willReadFrequently: true}), copied: -1};
  element.addEventListener('error', () => console.error('taxi-web: the browser cannot play the video ' + name));
  const started = element.play();
  if (started) started.catch((e) => console.error('taxi-web: the video ' + name + ' did not start: ' + e));
  return 1;
});

// Copies the video's newest picture into `rgba` (`capacity` bytes). 1: a new picture, its size in width and height;
// 0: none new; a negative number: the bytes needed when the buffer is too small.
EM_JS(int, TaxiVideoCopy, (unsigned char* rgba, int capacity, int* width, int* height), {
  const v = Module.taxiVideo;
  if (!v || v.element.readyState < 2 || !v.element.videoWidth) return 0;
  if (v.element.currentTime === v.copied) return 0;
  const w = v.element.videoWidth;
  const h = v.element.videoHeight;
  if (capacity < w * h * 4) return -(w * h * 4);
  if (v.canvas.width !== w || v.canvas.height !== h) {
    v.canvas.width = w;
    v.canvas.height = h;
  }
  v.context.drawImage(v.element, 0, 0, w, h);
  HEAPU8.set(v.context.getImageData(0, 0, w, h).data, rgba);
  HEAP32[width >> 2] = w;
  HEAP32[height >> 2] = h;
  v.copied = v.element.currentTime;
  return 1;
});

EM_JS(void, TaxiVideoEnd, (), {
  const v = Module.taxiVideo;
  if (!v) return;
  v.element.pause();
  v.element.removeAttribute('src');
  URL.revokeObjectURL(v.url);
  Module.taxiVideo = null;
});

// clang-format on

namespace engine::web {

WebVideoPresenter::~WebVideoPresenter() {
  if (playing_) TaxiVideoEnd();
}

bool WebVideoPresenter::Begin(const std::filesystem::path& file, double durationSeconds) {
  if (playing_) TaxiVideoEnd();
  shown_ = false;
  // A file the browser cannot read ends the video at once, as on the desktop.
  playing_ = TaxiVideoBegin(file.c_str()) == 1;
  return playing_;
}

void WebVideoPresenter::Show(double seconds) {
  if (!playing_) return;
  int width = 0, height = 0;
  int result = TaxiVideoCopy(frame_.rgba.data(), static_cast<int>(frame_.rgba.size()), &width, &height);
  if (result < 0) {
    frame_.rgba.resize(static_cast<std::size_t>(-result));
    result = TaxiVideoCopy(frame_.rgba.data(), static_cast<int>(frame_.rgba.size()), &width, &height);
  }
  if (result != 1) return;
  frame_.width = width;
  frame_.height = height;
  shown_ = true;
  ++revision_;
}

void WebVideoPresenter::End() {
  if (playing_) TaxiVideoEnd();
  playing_ = false;
  shown_ = false;
}

}  // namespace engine::web
