/*
 * Reads screens, windows and their pictures from an X server over one xcb connection, and makes
 * and moves the small cursor window. Most queries send a request and wait at once for its reply,
 * so each costs a round trip, and a null reply, as for a window closed meanwhile, becomes an empty
 * result. allWindows lists the top-level windows; windowListImage takes window numbers, fetches
 * their off-screen copies and lays them over one another. When the constructor could not connect,
 * x_ stays null and the public methods return empty values or do nothing.
 */
#include "casting/mirror/x11_window_server.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace casting {
namespace {

// Owns a reply, which xcb allocates with malloc, and frees it at the end of the scope. Copying is
// off because two owners would free it twice. The pointer is null when the request failed, so test
// it before using the arrow.
template <typename T>
struct Reply {
  T* p = nullptr;
  explicit Reply(T* reply) : p(reply) {}
  ~Reply() { std::free(p); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// A window picture is 32 bits a pixel only for these depths.
bool capturableDepth(uint8_t depth) { return depth == 24 || depth == 32; }

}  // namespace

// The connection and what hangs on it. The destructor also serves a constructor that gives up
// halfway. On disconnecting, the server drops this client's windows and redirections.
struct X11WindowServer::X {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  bool composite = false;
  ~X() {
    if (c) xcb_disconnect(c);
  }

  // Prefers the UTF-8 title of _NET_WM_NAME and falls back to WM_NAME; an empty or missing
  // property moves on to the next one, and with neither the name is empty.
  std::string windowName(xcb_window_t w) const {
    for (const char* atomName : {"_NET_WM_NAME", "WM_NAME"}) {
      // The 1 asks only for an atom that already exists. A name that no client has used gives
      // XCB_ATOM_NONE, and no window can have that property.
      Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(atomName)), atomName),
          nullptr));
      if (!atom || atom->atom == XCB_ATOM_NONE) continue;
      // The length counts units of 4 bytes, so at most 1024 bytes are read and a longer title is
      // cut.
      Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
      if (!prop || prop->format != 8) continue;
      const int len = xcb_get_property_value_length(prop.p);
      if (len > 0)
        return std::string(static_cast<const char*>(xcb_get_property_value(prop.p)),
                           static_cast<size_t>(len));
    }
    return {};
  }

  // WM_CLASS holds the instance and the class name, each ending in a NUL.
  std::optional<std::string> windowClass(xcb_window_t w) const {
    Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 128), nullptr));
    if (!prop || prop->format != 8) return std::nullopt;
    const int len = xcb_get_property_value_length(prop.p);
    const auto* data = static_cast<const char*>(xcb_get_property_value(prop.p));
    const std::string value(data, static_cast<size_t>(std::max(0, len)));
    const size_t split = value.find('\0');
    // For "xterm", NUL, "XTerm", NUL the first NUL is at 5 and the class name starts at 6, giving
    // "XTerm". A value with nothing after the first NUL has no class name.
    if (split == std::string::npos || split + 1 >= value.size()) return std::nullopt;
    std::string name = value.substr(split + 1);
    if (const size_t end = name.find('\0'); end != std::string::npos) name.resize(end);
    if (name.empty()) return std::nullopt;
    return name;
  }

  // The window that carries a top-level window's properties: itself, or,
  // under a window manager that frames its windows, the framed client.
  xcb_window_t clientOf(xcb_window_t w, int depth = 2) const {
    // Having a class is the sign of a client. A depth of 2 reaches the children and grandchildren
    // of a frame; when none of them has a class the window itself is returned.
    if (windowClass(w) || depth == 0) return w;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return w;
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    const int n = xcb_query_tree_children_length(tree.p);
    for (int i = 0; i < n; ++i) {
      const xcb_window_t client = clientOf(children[i], depth - 1);
      // The recursion returns the child itself when it finds nothing, so the result has to be
      // tested again.
      if (windowClass(client)) return client;
    }
    return w;
  }

  // 0 stands for unknown. The number is what the client wrote on its own window.
  int64_t windowPid(xcb_window_t w) const {
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 11, "_NET_WM_PID"), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return 0;
    Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Format 32 means items of 4 bytes, so a shorter value cannot be read as a number.
    if (!prop || prop->format != 32 || xcb_get_property_value_length(prop.p) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(prop.p));
  }

  // A viewable top-level window's bounds and depth.
  std::optional<std::pair<MVRect, uint8_t>> viewable(xcb_window_t w) const {
    // Viewable means that the window and all its ancestors are mapped; it may still be covered by
    // others.
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!geo) return std::nullopt;
    // Geometry gives a position relative to the parent, so the window's origin is translated to
    // root coordinates. It is the corner of the content, inside the border.
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr));
    if (!at) return std::nullopt;
    return std::make_pair(
        MVRect{double(at->dst_x), double(at->dst_y), double(geo->width), double(geo->height)},
        geo->depth);
  }

  // `w`×`h` pixels at (x, y) of a drawable, 32 bits each; null on failure.
  std::optional<MVPixelBuffer> image(xcb_drawable_t d, int16_t x, int16_t y, uint16_t w,
                                     uint16_t h) const {
    if (w == 0 || h == 0) return std::nullopt;
    Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, x, y, w, h, ~0u), nullptr));
    if (!img) return std::nullopt;
    // Guards the copy below. A drawable with 16 bits a pixel returns too little: 100 × 50 pixels
    // need 20000 bytes but bring 10000, and the result is none. size_t keeps large sides from
    // overflowing an int.
    const size_t need = size_t{w} * h * 4;
    if (static_cast<size_t>(xcb_get_image_data_length(img.p)) < need) return std::nullopt;
    MVPixelBuffer out;
    out.width = w;
    out.height = h;
    out.stride = w * 4;
    const uint8_t* data = xcb_get_image_data(img.p);
    out.bgra.assign(data, data + need);
    return out;
  }
};

// x_ is assigned only at the end, so any early return leaves it null and the local object closes
// the connection.
X11WindowServer::X11WindowServer(const std::string& display) {
  auto x = std::make_unique<X>();
  int screenNumber = 0;
  // xcb_connect does not return null. A failed connection is an object in an error state, which
  // still has to be disconnected.
  x->c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (xcb_connection_has_error(x->c)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x->c));
  // The display string names the screen, as the 1 in ":0.1" does. The iterator is walked to it,
  // and a number past the end leaves nothing to use.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return;
  x->screen = it.data;
  // Composite wants the client to state its version before other requests. Naming a window's
  // pixmap, which windowListImage does, needs at least 0.2.
  Reply<xcb_composite_query_version_reply_t> version(
      xcb_composite_query_version_reply(x->c, xcb_composite_query_version(x->c, 0, 4), nullptr));
  if (version) {
    // Automatic redirection: the server still paints the screen, and every
    // top-level window keeps an off-screen copy of its own.
    xcb_composite_redirect_subwindows(x->c, x->screen->root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    x->composite = true;
  }
  x_ = std::move(x);
}

// Defined here, where X is a complete type, as the unique_ptr needs to delete it.
X11WindowServer::~X11WindowServer() = default;

MVSize X11WindowServer::rootSize() const {
  if (!x_) return {};
  return {double(x_->screen->width_in_pixels), double(x_->screen->height_in_pixels)};
}

// Lists the Xinerama heads in the server's order. When Xinerama is inactive or gives none, the
// whole root is the one entry, so with a connection the list is not empty.
std::vector<MVRect> X11WindowServer::screens() const {
  if (!x_) return {};
  std::vector<MVRect> out;
  Reply<xcb_xinerama_is_active_reply_t> active(
      xcb_xinerama_is_active_reply(x_->c, xcb_xinerama_is_active(x_->c), nullptr));
  if (active && active->state) {
    Reply<xcb_xinerama_query_screens_reply_t> heads(
        xcb_xinerama_query_screens_reply(x_->c, xcb_xinerama_query_screens(x_->c), nullptr));
    if (heads) {
      const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(heads.p);
      const int n = xcb_xinerama_query_screens_screen_info_length(heads.p);
      for (int i = 0; i < n; ++i)
        out.push_back({double(info[i].x_org), double(info[i].y_org), double(info[i].width),
                       double(info[i].height)});
    }
  }
  if (out.empty()) out.push_back({0, 0, rootSize().width, rootSize().height});
  return out;
}

// Picks the screen that shows the largest part of the focused window. Without such a window, or
// when it lies on no screen, the first of the list is taken.
std::optional<MVRect> X11WindowServer::mainScreen() const {
  const std::vector<MVRect> all = screens();
  if (all.empty()) return std::nullopt;
  Reply<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(x_->c, xcb_get_input_focus(x_->c), nullptr));
  // The focus names the window that has it, perhaps a child: its top-level
  // window is the one that sits on a screen.
  xcb_window_t w = focus ? focus->focus : XCB_WINDOW_NONE;
  // Climbs from the focused window to the child of the root above it. No focus and focus that
  // follows the pointer are special values, not windows, and end the walk before a query.
  while (w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != x_->screen->root) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_->c, xcb_query_tree(x_->c, w), nullptr));
    if (!tree) break;
    if (tree->parent != x_->screen->root) {
      w = tree->parent;
      continue;
    }
    const auto bounds = x_->viewable(w);
    if (!bounds) break;
    const MVRect& b = bounds->first;
    const MVRect* best = nullptr;
    double bestArea = 0;
    for (const MVRect& screen : all) {
      const double width = std::min(b.x + b.width, screen.x + screen.width) - std::max(b.x, screen.x);
      const double height =
          std::min(b.y + b.height, screen.y + screen.height) - std::max(b.y, screen.y);
      // Example: two screens of 1920 × 1080 side by side and a window at x 1800, 400 wide and 300
      // high. It covers 120 × 300 = 36000 on the first and 280 × 300 = 84000 on the second, so the
      // second wins. A width or height of zero or less means no overlap.
      if (width > 0 && height > 0 && width * height > bestArea) {
        best = &screen;
        bestArea = width * height;
      }
    }
    if (best) return *best;
    break;
  }
  return all.front();
}

std::vector<X11WindowEntry> X11WindowServer::allWindows() const {
  if (!x_) return {};
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(x_->c, xcb_query_tree(x_->c, x_->screen->root), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  const int n = xcb_query_tree_children_length(tree.p);
  std::vector<X11WindowEntry> out;
  // The tree lists the bottom window first; the list runs front to back.
  for (int i = n - 1; i >= 0; --i) {
    // A window manager's frame often lacks the title, class and process number, so they are read
    // from the client inside. The entry's number and bounds stay those of the top-level window.
    const xcb_window_t client = x_->clientOf(children[i]);
    X11WindowEntry entry{
        children[i], {}, x_->windowName(client), x_->windowClass(client), x_->windowPid(client)};
    if (const auto v = x_->viewable(children[i])) {
      entry.bounds = v->first;
    } else {
      // A window that is not viewable stays in the list with this mark, and onScreenWindows
      // filters by it. Its geometry can be used directly, since its parent is the root.
      entry.sharingState = 0;
      Reply<xcb_get_geometry_reply_t> geo(
          xcb_get_geometry_reply(x_->c, xcb_get_geometry(x_->c, children[i]), nullptr));
      if (!geo) continue;  // gone meanwhile
      entry.bounds = {double(geo->x), double(geo->y), double(geo->width), double(geo->height)};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<X11WindowEntry> X11WindowServer::onScreenWindows() const {
  std::vector<X11WindowEntry> out;
  for (auto& entry : allWindows())
    if (entry.sharingState != 0) out.push_back(std::move(entry));
  return out;
}

// The picture is read from the root and does not include the pointer, which the server leaves out
// of such reads.
std::optional<MVPixelBuffer> X11WindowServer::screenImage(const MVRect& r) const {
  if (!x_) return std::nullopt;
  const MVSize root = rootSize();
  // The server refuses a read that reaches outside the root, so such a rectangle is turned down
  // before asking.
  if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || r.x + r.width > root.width ||
      r.y + r.height > root.height)
    return std::nullopt;
  auto out = x_->image(x_->screen->root, int16_t(r.x), int16_t(r.y), uint16_t(r.width),
                       uint16_t(r.height));
  if (out)
    for (size_t i = 3; i < out->bgra.size(); i += 4) out->bgra[i] = 255;
  return out;
}

// Takes the numbers front first and returns one picture covering the bounds of the windows it
// could read. A window that is hidden, gone or of another depth is left out; only when none remain
// is there no picture.
std::optional<MVPixelBuffer> X11WindowServer::windowListImage(
    const std::vector<int64_t>& numbers) const {
  if (!x_ || !x_->composite) return std::nullopt;
  struct Layer {
    MVRect bounds;
    MVPixelBuffer pixels;
    bool alpha;
  };
  std::vector<Layer> layers;
  for (int64_t number : numbers) {
    // Window ids are 32 bits wide and 0 is no window, so other numbers would name something else
    // after the cast.
    if (number <= 0 || number > UINT32_MAX) continue;
    const auto w = static_cast<xcb_window_t>(number);
    const auto v = x_->viewable(w);
    if (!v || !capturableDepth(v->second)) continue;
    const xcb_pixmap_t pixmap = xcb_generate_id(x_->c);
    // The checked form brings an error back here, for instance when the window has just closed,
    // instead of leaving it in the event queue. No pixmap exists then, so there is nothing to free
    // but the error.
    xcb_generic_error_t* error =
        xcb_request_check(x_->c, xcb_composite_name_window_pixmap_checked(x_->c, w, pixmap));
    if (error) {
      std::free(error);
      continue;
    }
    Reply<xcb_get_geometry_reply_t> geo(
        xcb_get_geometry_reply(x_->c, xcb_get_geometry(x_->c, pixmap), nullptr));
    // The window's pixmap holds its border around the content.
    std::optional<MVPixelBuffer> pixels;
    if (geo)
      pixels = x_->image(pixmap, int16_t(geo->border_width), int16_t(geo->border_width),
                         uint16_t(v->first.width), uint16_t(v->first.height));
    // The name keeps the off-screen copy alive in the server, so it is given back whether or not
    // the read worked.
    xcb_free_pixmap(x_->c, pixmap);
    if (pixels) layers.push_back({v->first, std::move(*pixels), v->second == 32});
  }
  if (layers.empty()) return std::nullopt;
  MVRect all = layers.front().bounds;
  for (const Layer& l : layers) {
    // The right and bottom edges are taken before x and y move, as they depend on the old values.
    // Windows at x 0 and x 50, each 100 wide, give a right edge of 150 and a width of 150.
    const double right = std::max(all.x + all.width, l.bounds.x + l.bounds.width);
    const double bottom = std::max(all.y + all.height, l.bounds.y + l.bounds.height);
    all.x = std::min(all.x, l.bounds.x);
    all.y = std::min(all.y, l.bounds.y);
    all.width = right - all.x;
    all.height = bottom - all.y;
  }
  // The listed windows' bounds, however far apart; a picture the memory
  // cannot hold is no picture.
  std::optional<MVPixelBuffer> picture;
  try {
    picture = MVPixelBuffer::filled(int(all.width), int(all.height), 0, 0, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  MVPixelBuffer& out = *picture;
  // Back to front; a window of depth 32 is blended by its alpha.
  for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
    // The window's place inside the picture. It is not negative, because the picture starts at the
    // least x and y of the layers.
    const int ox = int(l->bounds.x - all.x), oy = int(l->bounds.y - all.y);
    for (int y = 0; y < l->pixels.height; ++y) {
      const uint8_t* src = l->pixels.bgra.data() + size_t(y) * l->pixels.stride;
      uint8_t* dst = out.bgra.data() + size_t(oy + y) * out.stride + size_t(ox) * 4;
      for (int x = 0; x < l->pixels.width; ++x, src += 4, dst += 4) {
        // The fourth byte of a 24-bit window has no meaning, so it counts as opaque. For alpha
        // 128, a source of 100 over 200 gives 100 + 200 * 127 / 255 = 199. The cap at 255 catches
        // sources brighter than their alpha allows.
        const unsigned a = l->alpha ? src[3] : 255;
        // Premultiplied source over an opaque picture.
        for (int k = 0; k < 3; ++k)
          dst[k] = uint8_t(std::min(255u, src[k] + dst[k] * (255 - a) / 255));
        dst[3] = 255;
      }
    }
  }
  return picture;
}

std::optional<MVPoint> X11WindowServer::pointer() const {
  if (!x_) return std::nullopt;
  Reply<xcb_query_pointer_reply_t> p(
      xcb_query_pointer_reply(x_->c, xcb_query_pointer(x_->c, x_->screen->root), nullptr));
  // False when the pointer is on another X screen, where its position says nothing about this
  // root.
  if (!p || !p->same_screen) return std::nullopt;
  return MVPoint{double(p->root_x), double(p->root_y)};
}

// Makes, fills and shows the window that follows the pointer, and returns its number, or 0 when it
// could not be made. The picture becomes the window's background, so the server repaints it
// without any event handling here.
int64_t X11WindowServer::createCursorWindow(const MVPixelBuffer& image) {
  if (!x_ || !image.valid() || image.width < 1 || image.height < 1) return 0;
  // A visual of depth 32 lets the arrow's surroundings stay clear.
  xcb_visualid_t visual = x_->screen->root_visual;
  uint8_t depth = x_->screen->root_depth;
  for (auto d = xcb_screen_allowed_depths_iterator(x_->screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != 32) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        visual = v.data->visual_id;
        depth = 32;
        break;
      }
    if (depth == 32) break;
  }
  // The pixels below are written as 32 bits each, which fits only these depths.
  if (!capturableDepth(depth)) return 0;
  xcb_connection_t* c = x_->c;
  const xcb_window_t root = x_->screen->root;
  const xcb_pixmap_t background = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, background, root, kCursorWidth, kCursorHeight);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, background, 0, nullptr);
  // The image fills the window; its pixels premultiplied, as the server
  // composes a window of depth 32.
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kCursorHeight; ++y)
    for (int x = 0; x < kCursorWidth; ++x) {
      // Takes the nearest pixel: column x of the window reads column x * image.width /
      // kCursorWidth, so an image of any size is stretched over the whole window.
      const uint8_t* q = image.bgra.data() +
                         static_cast<size_t>(y * image.height / kCursorHeight) * image.stride +
                         static_cast<size_t>(x * image.width / kCursorWidth) * 4;
      const uint32_t a = q[3];
      // Packs alpha, red, green and blue from the high byte down, each colour scaled by alpha. A
      // red of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
      const uint32_t p = a << 24 | (q[2] * a / 255) << 16 | (q[1] * a / 255) << 8 | q[0] * a / 255;
      // Without alpha the clear parts show white.
      pixels.push_back(depth == 32 ? p : (a ? p | 0xFF000000 : 0xFFFFFFFF));
    }
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, background, gc, kCursorWidth, kCursorHeight, 0, 0, 0,
                depth, uint32_t(pixels.size() * 4),
                reinterpret_cast<const uint8_t*>(pixels.data()));
  xcb_free_gc(c, gc);
  const xcb_colormap_t colormap = xcb_generate_id(c);
  xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, root, visual);
  const xcb_window_t w = xcb_generate_id(c);
  // The values follow the order of the mask's bits: background, border, override-redirect,
  // colormap. A window whose depth differs from the root's needs its own border pixel and colormap
  // or the server refuses it. Override-redirect keeps the window manager from framing it, so it
  // stays a direct child of the root.
  const uint32_t values[] = {background, 0, 1, colormap};
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_create_window_checked(
             c, depth, w, root, 0, 0, kCursorWidth, kCursorHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
             visual,
             XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
             values));
  // The server holds its own reference to the background for the window, so the name can go, also
  // when the creation failed.
  xcb_free_pixmap(c, background);
  xcb_free_colormap(c, colormap);
  if (error) {
    std::free(error);
    return 0;
  }
  static const char kTitle[] = "virtual_cursor";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kTitle - 1, kTitle);
  xcb_map_window(c, w);
  const uint32_t top[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, top);
  // The answer itself is not used. Waiting for it sends the buffered requests and makes sure that
  // the server has handled them, so the window is already mapped when its number is returned.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return w;
}

// Raises the window at every move, so that one raised since does not cover it. Going through
// int32_t keeps a negative position: -5 becomes the bit pattern that the server reads as -5.
void X11WindowServer::moveWindow(int64_t number, double x, double y) {
  if (!x_ || number <= 0 || number > UINT32_MAX) return;
  const uint32_t values[] = {uint32_t(int32_t(x)), uint32_t(int32_t(y)), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(x_->c, xcb_window_t(number),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                       values);
  // No reply is awaited, so without the flush the move could sit in the buffer.
  xcb_flush(x_->c);
}

// Numbers that cannot be window ids are ignored, among them the 0 that createCursorWindow returns
// on failure.
void X11WindowServer::destroyWindow(int64_t number) {
  if (!x_ || number <= 0 || number > UINT32_MAX) return;
  xcb_destroy_window(x_->c, xcb_window_t(number));
  xcb_flush(x_->c);
}

}  // namespace casting
