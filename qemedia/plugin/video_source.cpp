/*
 * Keeps one picture buffer for the chosen screen, refreshes it from the desktop with the pointer
 * drawn in, and hands remote key and mouse events on while control is allowed. lockScreen() has to
 * succeed before grab() yields a picture, because it sets the rectangle and sizes the buffer. The
 * range grab() returns points into that member buffer, so the next grab() changes its contents and
 * another lockScreen() may move it.
 */
#include "qemedia/plugin/video_source.h"

#include <cstring>

#include "qemedia/core/share_log.h"

namespace qemedia {

VideoSource::VideoSource(screen::Desktop* desktop, input::InputSink* sink)
    : desktop_(desktop), sink_(sink) {}

VideoSource::~VideoSource() {
  // Must come before the reset: releaseInput() does nothing once the injector is gone, and held
  // keys and buttons would stay down.
  releaseInput();
  injector_.reset();
}

int VideoSource::lockScreen() {
  std::optional<screen::Rect> chosen = desktop_ ? desktop_->mainScreen() : std::nullopt;
  // A screen whose origin truncates to (0, 0) wins over mainScreen(), which serves only as the
  // fallback.
  if (desktop_)
    for (const auto& s : desktop_->screens())
      if (int(s.x) == 0 && int(s.y) == 0) {
        chosen = s;
        break;
      }
  if (!chosen) {
    qlog("[e]monitor not detected!");
    return 19;
  }
  left_ = int(chosen->x);
  top_ = int(chosen->y);
  right_ = int(chosen->x + chosen->width);
  bottom_ = int(chosen->y + chosen->height);
  qlog("[i]monitor size %ux%u", uint32_t(width()), uint32_t(height()));
  // A rectangle without area leaves the buffer empty, and grab() then skips both capture and
  // cursor.
  buffer_.assign(size_t(std::max(0, width())) * size_t(std::max(0, height())) * 4, 0);
  return 0;
}

VideoSource::Grab VideoSource::grab() {
  if (desktop_ && !buffer_.empty()) {
    if (const auto image = desktop_->capture(left_, top_, width(), height())) {
      // The capture's rows may be longer than the screen's: copied row by row.
      const size_t row = size_t(width()) * 4;
      for (int y = 0; y < height() && y < image->height; ++y) {
        const size_t from = size_t(y) * image->bytesPerRow;
        // Stops at the first row that would read past the image; the rows below keep their earlier
        // pixels.
        if (from + row > image->bytes.size() || image->bytesPerRow < row) break;
        std::memcpy(buffer_.data() + size_t(y) * row, image->bytes.data() + from, row);
      }
    }
    // No image keeps the last picture.
    if (const auto cursor = desktop_->currentCursor())
      paintCursor(buffer_, width(), height(), *cursor, desktop_->mouseLocation());
  }
  return {buffer_.data(), static_cast<uint32_t>(buffer_.size())};
}

void VideoSource::paintCursor(std::vector<uint8_t>& buffer, int W, int H,
                              const screen::Cursor& cursor, screen::Point pointer) {
  if (H <= 0 || W <= 0 || buffer.empty()) return;
  const size_t R = buffer.size() / size_t(H);
  const int x0 = int(pointer.x - cursor.hotX);
  // The pointer's y counts upwards from the bottom edge and buffer rows count downwards: with H
  // 900, y 700 and hotY 4 the cursor's top row is 196.
  const int y0 = H - int(pointer.y + cursor.hotY);
  const int w = int(cursor.width), h = int(cursor.height), pw = cursor.pixelWidth;
  if (w <= 0 || h <= 0 || pw <= 0) return;
  for (int i = 0; i < h; ++i) {
    const int r = y0 + i;
    if (r < 0 || r >= H) continue;
    for (int j = 0; j < w; ++j) {
      const int c = x0 + j;
      if (c < 0 || c >= W) continue;
      // Maps a point to a pixel of a cursor image that may be denser. With w 16 and pw 32, i 1 and
      // j 3 give 128 * 35 / 16 = 280, which is pixel row 2, column 6.
      const size_t src = size_t(4) * pw * (size_t(i) * pw + j) / size_t(w);
      if (src + 4 > cursor.bgra.size()) continue;
      const uint8_t* s = &cursor.bgra[src];
      const int a = s[3];
      if (a == 0) continue;
      uint8_t* d = &buffer[size_t(r) * R + size_t(c) * 4];
      // Moves the colour towards the cursor's by a/256: d 100, s 200 and a 128 give 150. The
      // fourth byte is left alone.
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(int(d[k]) + (a * (int(s[k]) - int(d[k]))) / 256);
    }
  }
}

void VideoSource::setControl(bool on) {
  // Turning control on again keeps the existing injector and its state.
  if (on && !injector_) injector_ = std::make_unique<EventInjector>(sink_);
  if (!on) injector_.reset();
}

void VideoSource::injectKey(uint32_t keysym, bool down) {
  if (!injector_) return;
  // The key stays out of the log: it is what the viewer types, passwords too.
  qlog("[i][sharer] got key event: %u, %u", 0u, uint32_t(down));
  injectKeysym(sink_, keysym, down);
}

void VideoSource::injectMouse(uint16_t x, uint16_t y, uint32_t value) {
  if (injector_) injector_->injectPointer(x, y, value);
}

void VideoSource::releaseInput() {
  if (!injector_) return;
  releaseAllKeys(sink_);
  injector_->releaseButtons();
}

}  // namespace qemedia
