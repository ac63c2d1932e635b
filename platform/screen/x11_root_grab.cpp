/*
 * Copies rectangles of the root window into a buffer held by Impl and, when asked, paints the
 * click mark and then the cursor into that copy, so the screen itself is untouched. The pixels
 * come through a shared memory segment if the server could attach it at open, otherwise through a
 * plain image request. Either way the caller gets a pointer into storage that the next grab
 * overwrites and that goes away with the grabber. Impl owns the connection and the segment, so a
 * failed open cleans up by dropping it.
 */
#include "platform/screen/x11_root_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace screen {
namespace {

// The click mark: a disc of this radius in pixels, of black at this opacity.
constexpr int kClickMarkRadius = 16;
constexpr double kClickMarkAlpha = 0.5;

}  // namespace

struct X11RootGrab::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_shm_seg_t seg = 0;
  int shmId = -1;
  uint8_t* shm = nullptr;
  std::vector<uint8_t> copy;  // the plain request's pixels
  bool xfixes = false;
  // Copes with a half-built Impl, since each resource is tested before its release. The connection
  // goes last because the detach request needs it.
  ~Impl() {
    if (c && seg) xcb_shm_detach(c, seg);
    if (shm) shmdt(shm);
    if (shmId >= 0) shmctl(shmId, IPC_RMID, nullptr);
    if (c) xcb_disconnect(c);
  }
  // Tries to set up shared memory. On failure seg stays or returns to 0, which sends grabRoot to
  // the plain request; what was already created is released by the destructor.
  void attach(size_t size) {
    shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0) return;
    void* mem = shmat(shmId, nullptr, 0);
    if (mem == reinterpret_cast<void*>(-1)) return;
    shm = static_cast<uint8_t*>(mem);
    seg = xcb_generate_id(c);
    // The checked form waits for the server's verdict, as a server that cannot reach the segment,
    // such as one on another machine, reports it only in an error.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, shmId, 0));
    if (error) {
      std::free(error);
      seg = 0;
    }
  }
  // While a pointer button is held, darkens a disc around the pointer, as a
  // screen recording that captures clicks marks them; drawn under the
  // cursor, which stays in sight. The edge is smoothed over one pixel.
  void drawClickMark(uint8_t* pixels, int x, int y, int w, int h) {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply) return;
    const bool pressed = reply->same_screen &&
                         (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
    // The pointer relative to the rectangle, which may lie outside it; the loop bounds cut the
    // disc to the picture. With the pointer at (100, 60) and a 40 × 30 grab from (80, 50), the
    // centre is (20, 10) and columns 3 to 37 are visited.
    const int cx = reply->root_x - x, cy = reply->root_y - y;
    std::free(reply);
    if (!pressed) return;
    const int r = kClickMarkRadius;
    for (int row = std::max(0, cy - r - 1); row <= std::min(h - 1, cy + r + 1); ++row) {
      for (int col = std::max(0, cx - r - 1); col <= std::min(w - 1, cx + r + 1); ++col) {
        const double distance = std::hypot(col - cx, row - cy);
        // Share of the pixel under the disc: 1 up to distance 15.5, 0.5 at 16, 0 from 16.5.
        const double cover = std::clamp(r + 0.5 - distance, 0.0, 1.0);
        if (cover <= 0) continue;
        // Full cover halves a channel, 0x30 to 0x18; half cover keeps three quarters, 0x30 to
        // 0x24.
        const double keep = 1.0 - kClickMarkAlpha * cover;
        uint8_t* d = pixels + (size_t(row) * w + col) * 4;
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::lround(d[k] * keep));
      }
    }
  }
  // Draws the current cursor over `pixels` (the rectangle at x, y of the
  // root, rows of w × 4 bytes). The image is premultiplied ARGB.
  void drawCursor(uint8_t* pixels, int x, int y, int w, int h) {
    xcb_xfixes_get_cursor_image_reply_t* reply =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (!reply) return;
    const uint32_t* image = xcb_xfixes_get_cursor_image_cursor_image(reply);
    const int cw = reply->width, ch = reply->height;
    // Only as many pixels as the reply carries.
    const int64_t have = xcb_xfixes_get_cursor_image_cursor_image_length(reply);
    if (have >= int64_t(cw) * ch) {
      // The image's top left is the pointer less the hot spot, moved into the rectangle. With the
      // pointer at (50, 40), hot spot (1, 1) and a grab from (51, 41), both are -2, so drawing
      // starts at the cursor's third row and column.
      const int left = reply->x - reply->xhot - x, top = reply->y - reply->yhot - y;
      for (int row = std::max(0, -top); row < ch && top + row < h; ++row) {
        for (int col = std::max(0, -left); col < cw && left + col < w; ++col) {
          const uint32_t p = image[size_t(row) * cw + col];
          const uint32_t alpha = p >> 24;
          if (alpha == 0) continue;
          uint8_t* d = pixels + (size_t(top + row) * w + (left + col)) * 4;
          for (int k = 0; k < 3; ++k) {
            const uint32_t s = (p >> (8 * k)) & 0xFF;
            // The colour already includes its alpha, so only the background is scaled, with 127
            // added for rounding: s 64, alpha 128 over 100 gives 64 + 50 = 114. The cap keeps a
            // colour brighter than its alpha from wrapping.
            d[k] = uint8_t(std::min<uint32_t>(255, s + (d[k] * (255 - alpha) + 127) / 255));
          }
        }
      }
    }
    std::free(reply);
  }
};

std::unique_ptr<X11RootGrab> X11RootGrab::open(const char* display) {
  auto impl = std::make_unique<Impl>();
  int number = 0;
  impl->c = xcb_connect(display, &number);
  if (!impl->c || xcb_connection_has_error(impl->c)) return nullptr;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(impl->c));
  for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || it.data->root_depth < 24) return nullptr;
  impl->root = it.data->root;
  // The cursor's image needs the extension's version agreed first.
  if (auto* version = xcb_xfixes_query_version_reply(
          impl->c, xcb_xfixes_query_version(impl->c, 4, 0), nullptr)) {
    impl->xfixes = version->major_version >= 2;
    std::free(version);
  }
  const int w = it.data->width_in_pixels, h = it.data->height_in_pixels;
  // Sized for the whole root, the largest rectangle grabRoot accepts, so one segment serves all
  // grabs.
  impl->attach(size_t(w) * size_t(h) * 4);
  std::unique_ptr<X11RootGrab> grab(new X11RootGrab(std::move(impl)));
  grab->width_ = w;
  grab->height_ = h;
  return grab;
}

X11RootGrab::X11RootGrab(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11RootGrab::~X11RootGrab() = default;

bool X11RootGrab::sharedMemory() const { return impl_->seg != 0; }
bool X11RootGrab::cursorImages() const { return impl_->xfixes; }

const uint8_t* X11RootGrab::grab(int x, int y, int w, int h, bool cursor) {
  uint8_t* pixels = grabRoot(x, y, w, h);
  if (pixels && cursor) {
    impl_->drawClickMark(pixels, x, y, w, h);
    if (impl_->xfixes) impl_->drawCursor(pixels, x, y, w, h);
  }
  return pixels;
}

uint8_t* X11RootGrab::grabRoot(int x, int y, int w, int h) {
  // Parts outside the root are refused, not cut: on a root 320 wide, x 310 with w 20 reaches 330
  // and gives null.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) return nullptr;
  xcb_connection_t* c = impl_->c;
  if (impl_->seg) {
    auto cookie = xcb_shm_get_image(c, impl_->root, int16_t(x), int16_t(y), uint16_t(w),
                                    uint16_t(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, impl_->seg, 0);
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c, cookie, nullptr);
    if (!reply) return nullptr;
    std::free(reply);
    return impl_->shm;
  }
  auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, impl_->root, int16_t(x), int16_t(y),
                              uint16_t(w), uint16_t(h), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
  if (!reply) return nullptr;
  const size_t need = size_t(w) * size_t(h) * 4;
  const size_t length = size_t(xcb_get_image_data_length(reply));
  // A reply shorter than 4 bytes a pixel is refused, or the copy below would read past its end.
  if (length < need) {
    std::free(reply);
    return nullptr;
  }
  impl_->copy.assign(xcb_get_image_data(reply), xcb_get_image_data(reply) + need);
  std::free(reply);
  return impl_->copy.data();
}

}  // namespace screen
