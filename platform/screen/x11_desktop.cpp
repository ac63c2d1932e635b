/*
 * Answers questions about the desktop from an X server over two connections: one for the cursor
 * image, the pointer and the screen's sizes, and one inside X11RootGrab for pictures.
 * makeX11Desktop picks the screen, refuses a root shallower than 24 bits and hands the connection
 * to X11Desktop, which closes it. Pictures and cursor images are optional: without them their
 * methods return nothing while the rest keeps working.
 */
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

#include "platform/screen/desktop.h"
#include "platform/screen/x11_root_grab.h"

namespace screen {
namespace {

class X11Desktop : public Desktop {
 public:
  X11Desktop(xcb_connection_t* c, xcb_screen_t* s, std::unique_ptr<X11RootGrab> grab)
      : c_(c), screen_(s), grab_(std::move(grab)) {
    // XFixes expects a client to agree on a version before its other requests; no reply leaves
    // xfixes_ false and currentCursor without a result.
    auto cookie = xcb_xfixes_query_version(c_, 4, 0);
    if (auto* reply = xcb_xfixes_query_version_reply(c_, cookie, nullptr)) {
      xfixes_ = true;
      std::free(reply);
    }
  }
  ~X11Desktop() override { xcb_disconnect(c_); }

  std::vector<Rect> screens() override {
    return {{0, 0, double(screen_->width_in_pixels), double(screen_->height_in_pixels)}};
  }
  std::optional<Rect> mainScreen() override { return screens().front(); }
  std::optional<Size> mainScreenMillimetres() override {
    if (!screen_->width_in_millimeters || !screen_->height_in_millimeters) return std::nullopt;
    return Size{double(screen_->width_in_millimeters), double(screen_->height_in_millimeters)};
  }

  std::optional<Image> capture(int left, int top, int width, int height) override {
    if (!grab_) return std::nullopt;
    const uint8_t* pixels = grab_->grab(left, top, width, height);
    if (!pixels) return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.bytesPerRow = size_t(width) * 4;
    // Copied because the grabber reuses its buffer for the next grab.
    image.bytes.assign(pixels, pixels + image.bytesPerRow * size_t(height));
    // The root's depth-24 pixels carry no alpha: they are opaque.
    for (size_t i = 3; i < image.bytes.size(); i += 4) image.bytes[i] = 0xFF;
    return image;
  }

  std::optional<Cursor> currentCursor() override {
    if (!xfixes_) return std::nullopt;
    auto cookie = xcb_xfixes_get_cursor_image(c_);
    auto* reply = xcb_xfixes_get_cursor_image_reply(c_, cookie, nullptr);
    if (!reply) return std::nullopt;
    Cursor cursor;
    cursor.width = reply->width;
    cursor.height = reply->height;
    cursor.hotX = reply->xhot;
    cursor.hotY = reply->yhot;
    cursor.pixelWidth = reply->width;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
    const size_t n = size_t(reply->width) * reply->height;
    cursor.bgra.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = pixels[i];  // ARGB
      // Shifting gives blue, green, red, alpha whatever the host's byte order: 0x80402010 becomes
      // 10 20 40 80.
      cursor.bgra[i * 4] = uint8_t(p);
      cursor.bgra[i * 4 + 1] = uint8_t(p >> 8);
      cursor.bgra[i * 4 + 2] = uint8_t(p >> 16);
      cursor.bgra[i * 4 + 3] = uint8_t(p >> 24);
    }
    std::free(reply);
    return cursor;
  }

  // X counts y down from the top, so it is turned over: on a screen 200 high, root_y 40 becomes
  // 160. Without a reply the point is (0, 0).
  Point mouseLocation() override {
    auto cookie = xcb_query_pointer(c_, screen_->root);
    auto* reply = xcb_query_pointer_reply(c_, cookie, nullptr);
    if (!reply) return {};
    // Global points grow upwards from the primary display's bottom edge.
    const Point p{double(reply->root_x), double(screen_->height_in_pixels) - reply->root_y};
    std::free(reply);
    return p;
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  std::unique_ptr<X11RootGrab> grab_;  // a connection of its own
  bool xfixes_ = false;
};

}  // namespace

std::unique_ptr<Desktop> makeX11Desktop(const char* display) {
  int number = 0;
  xcb_connection_t* c = xcb_connect(display, &number);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // number is the screen chosen by the display string; running out of screens leaves rem at 0,
  // which the next test refuses.
  for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || it.data->root_depth < 24) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::make_unique<X11Desktop>(c, it.data, X11RootGrab::open(display));
}

}  // namespace screen
