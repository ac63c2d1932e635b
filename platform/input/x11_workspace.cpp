#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/workspace.h"

namespace input {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A window's property as bytes; empty when it is not set or the window has
// gone (xcb hands that error back with the reply, nothing else sees it).
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1 << 16), nullptr),
      &std::free);
  if (!r || r->type == XCB_ATOM_NONE) return {};
  const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
  return std::string(data, data + xcb_get_property_value_length(r.get()));
}

std::vector<xcb_window_t> windows(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
  const std::string bytes = property(c, w, name, XCB_ATOM_WINDOW);
  std::vector<xcb_window_t> out(bytes.size() / sizeof(xcb_window_t));
  std::copy_n(bytes.data(), out.size() * sizeof(xcb_window_t), reinterpret_cast<char*>(out.data()));
  return out;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return r ? r->atom : XCB_ATOM_NONE;
}

class X11Workspace {
 public:
  explicit X11Workspace(xcb_connection_t* c) : c_(c) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    appId_ = atom(c_, "_GTK_APPLICATION_ID");
    utf8_ = atom(c_, "UTF8_STRING");
    clients_ = atom(c_, "_NET_CLIENT_LIST");
    active_ = atom(c_, "_NET_ACTIVE_WINDOW");
  }
  ~X11Workspace() { xcb_disconnect(c_); }

  std::vector<RunningApplication> applications() {
    std::lock_guard lock(mutex_);
    // The window manager's client windows and its active one; a display
    // without one has its top-level windows and the input focus.
    std::vector<xcb_window_t> all = windows(c_, root_, clients_);
    if (all.empty()) {
      Reply<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
      if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        all.assign(children, children + xcb_query_tree_children_length(tree.get()));
      }
    }
    xcb_window_t active = XCB_WINDOW_NONE;
    if (const auto named = windows(c_, root_, active_); !named.empty())
      active = named.front();
    else
      active = topLevelOf(focus());
    std::vector<RunningApplication> out;
    for (xcb_window_t w : all) {
      const auto id = applicationOf(w);
      if (!id) continue;
      // An application with several windows runs once; it is active when
      // one of them is.
      auto it = std::find_if(out.begin(), out.end(),
                             [&](const RunningApplication& a) { return a.bundleIdentifier == *id; });
      if (it == out.end()) it = out.insert(out.end(), RunningApplication{*id, false});
      it->active = it->active || w == active;
    }
    return out;
  }

 private:
  // The application a window belongs to, as the desktop names it: the
  // application id its toolkit sets (reverse-DNS, as a bundle identifier
  // is), else the class of its WM_CLASS ("instance\0class\0").
  std::optional<std::string> applicationOf(xcb_window_t w) {
    std::string id = property(c_, w, appId_, utf8_);
    id = id.substr(0, id.find('\0'));
    if (!id.empty()) return id;
    const std::string hint = property(c_, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const size_t split = hint.find('\0');
    if (split == std::string::npos) return std::nullopt;
    std::string cls = hint.substr(split + 1);
    cls = cls.substr(0, cls.find('\0'));
    if (cls.empty()) return std::nullopt;
    return cls;
  }

  xcb_window_t focus() {
    Reply<xcb_get_input_focus_reply_t> r(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
    return r ? r->focus : XCB_WINDOW_NONE;
  }

  // The top-level window (a child of the root) that holds `w`.
  xcb_window_t topLevelOf(xcb_window_t w) {
    while (w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root_) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr),
                                         &std::free);
      if (!tree) return XCB_WINDOW_NONE;
      if (tree->parent == root_) return w;
      w = tree->parent;
    }
    return XCB_WINDOW_NONE;
  }

  std::mutex mutex_;
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t appId_, utf8_, clients_, active_;
};

}  // namespace

Workspace::Source makeX11WorkspaceSource(const char* displayName) {
  xcb_connection_t* c = xcb_connect(displayName, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  auto workspace = std::make_shared<X11Workspace>(c);
  return [workspace] { return workspace->applications(); };
}

}  // namespace input
