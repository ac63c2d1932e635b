#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/screen/window_list.h"

namespace screen {
namespace {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : XCB_ATOM_NONE;
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t longs) {
  if (name == XCB_ATOM_NONE) return nullptr;
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, longs), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
  return reply;
}

std::optional<std::string> title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName) {
  for (const xcb_atom_t name : {netName, xcb_atom_t{XCB_ATOM_WM_NAME}}) {
    const auto reply = property(c, w, name, XCB_GET_PROPERTY_TYPE_ANY, 1024);
    if (!reply || reply->format != 8) continue;
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(length > 0 ? length : 0));
  }
  return std::nullopt;
}

int64_t ownerPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
  const auto reply = property(c, w, pidAtom, XCB_ATOM_CARDINAL, 1);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Bottom first, as both the stacking list and the window tree give them.
std::vector<xcb_window_t> stackedWindows(xcb_connection_t* c, xcb_window_t root) {
  if (const auto list = property(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                                 1u << 16);
      list && list->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    return {ids, ids + xcb_get_property_value_length(list.get()) / 4};
  }
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

std::optional<std::vector<WindowInfo>> onScreenWindows(const char* display) {
  int screenNumber = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
      xcb_connect(display, &screenNumber), xcb_disconnect);
  if (xcb_connection_has_error(c.get())) return std::nullopt;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;
  const xcb_atom_t netName = atom(c.get(), "_NET_WM_NAME");
  const xcb_atom_t pidAtom = atom(c.get(), "_NET_WM_PID");
  const std::vector<xcb_window_t> stacked = stackedWindows(c.get(), it.data->root);
  std::vector<WindowInfo> out;
  for (auto w = stacked.rbegin(); w != stacked.rend(); ++w)
    if (viewable(c.get(), *w))
      out.push_back({*w, ownerPid(c.get(), *w, pidAtom), title(c.get(), *w, netName)});
  return out;
}

}  // namespace screen
