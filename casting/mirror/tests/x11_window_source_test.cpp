#include "casting/mirror/x11_window_source.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>

#include "platform/input/testing/xvfb_server.h"

namespace casting {
namespace {

xcb_window_t makeWindow(xcb_connection_t* c, int16_t x, int16_t y, const char* wmClass,
                        size_t classLength, bool mapped) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 120, 90, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  if (wmClass)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(classLength), wmClass);
  if (mapped) xcb_map_window(c, w);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return w;
}

TEST(X11WindowSourceTest, TheListHoldsTheScreenAndTheWindowsThatCanBeCaptured) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  const xcb_window_t editor = makeWindow(c, 30, 40, "editor\0Editor\0", 14, true);
  const xcb_window_t hidden = makeWindow(c, 0, 0, "hidden\0Hidden\0", 14, false);
  const xcb_window_t anonymous = makeWindow(c, 200, 10, nullptr, 0, true);

  dispatch::VirtualClock clock;
  dispatch::Queue queue("main", &clock);
  NXMivoMirrorTool tool(nullptr, &queue);
  auto server = std::make_shared<X11WindowServer>(xvfb.display());
  useX11Windows(tool, server);
  const auto& list = tool.searchCanMirAllAppWindowInfo();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].find("windowSize")->text(), "640*480");
  // Front to back: the window mapped last first.
  EXPECT_EQ(list[1].find("windowID")->intValue(), int64_t{anonymous});
  EXPECT_EQ(list[1].find("windowAppName")->text().rfind("((unknown)) (", 0), 0u);
  EXPECT_EQ(list[2].find("windowID")->intValue(), int64_t{editor});
  EXPECT_EQ(list[2].find("windowAppName")->text(), "Editor");
  EXPECT_EQ(list[2].find("windowOriginPoint")->text(), "30,40");
  EXPECT_EQ(list[2].find("windowSize")->text(), "120*90");
  const defaults::Value* original = list[2].find("originalData");
  ASSERT_TRUE(original);
  EXPECT_EQ(original->find("kCGWindowNumber")->intValue(), int64_t{editor});
  EXPECT_EQ(original->find("kCGWindowBounds")->find("Width")->realValue(), 120);

  bool sawHidden = false;
  for (const auto& entry : server->allWindows())
    if (entry.number == hidden) {
      sawHidden = true;
      EXPECT_EQ(windowInfoOf(entry).sharingState, 0);
      EXPECT_EQ(entry.appName, "Hidden");
    }
  EXPECT_TRUE(sawHidden);
  xcb_disconnect(c);
}

}  // namespace
}  // namespace casting
