// The manage page's toolbar items, the layout menu's rows and the volume
// bar's buttons worked through the window, as the user works them.
#include <gtest/gtest.h>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using device_link::CurConfInfoModel;
using device_link::SmartDeviceManageMeetingPage;
using window_events::TapStroke;

// Fixture for driving the manage page by pointer. Its tests first bring the window into a running
// meeting with inMeeting and then find controls by the label the user sees.
class ToolbarTapsTest : public SmartDeviceWindowTest {
 protected:
  // Starts the meeting on the room device before opening the window by its link code. Null when
  // the entrance page did not open or no manage page turned up, which is why each test asserts on
  // the result first.
  SmartDeviceManageMeetingPage* inMeeting() {
    world.roomDevice().startMeeting(service::RoomMeeting{});
    if (!open("/SmartDeviceEntrancePage?linkCode=" + roomCode())) return nullptr;
    SmartDeviceManageMeetingPage* page = nullptr;
    // The routes are searched from the top down, and a page once found is kept, so later polls
    // test only the meeting's id and the page's model. Both are waited for because the page can be
    // on the stack before the meeting's data has arrived.
    settle([&] {
      for (int i = navigator().depth() - 1; i >= 0 && !page; --i)
        page = dynamic_cast<SmartDeviceManageMeetingPage*>(navigator().routeAt(i)->view());
      return page && CurConfInfoModel::instance().confId != 0 && page->confModel();
    });
    frame();
    return page;
  }
  template <class T>
  T* child(QWidget* in, const QString& label) {
    // Both the type and the label must match, and the first match wins. The caller has to check
    // for null.
    for (QWidget* w : in->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<T*>(w); t && t->label() == label) return t;
    return nullptr;
  }
};

// A tap is a press and a release of the primary button with the pointer kept
// within the tap slop of where it went down, let go on the control or beside it.
const TapStroke kStrokes[] = {
    {"a click", {20, 30}, {}, {20, 30}, true},
    {"let go just beside", {4, 30}, {{0, 30}}, {-10, 30}, true},
    {"moved along it past the slop", {4, 30}, {{20, 30}, {30, 30}}, {30, 30}, false},
    {"dragged off and back", {20, 30}, {{20, 90}, {20, 30}}, {20, 30}, false},
};

TEST_F(ToolbarTapsTest, AToolbarItemTapsOnlyAsTheUIRuntimeTaps) {
  SmartDeviceManageMeetingPage* page = inMeeting();
  ASSERT_NE(page, nullptr);
  window_events::Pointer pointer(*page);
  for (const TapStroke& s : kStrokes) {
    // Cleared in each round, so that the count below belongs to this stroke alone.
    sent.clear();
    auto* mic = page->toolbarItem(QStringLiteral("麦克风"));
    ASSERT_NE(mic, nullptr);
    pointer.stroke(*mic, s);
    // The condition never holds, so settle runs its whole time and a late or second action would
    // be counted too.
    settle([] { return false; }, 30);
    EXPECT_EQ(actions().size(), s.taps ? 1u : 0u) << s.name;
    frame();
  }
  // A press elsewhere let go on the item is no tap.
  sent.clear();
  auto* mic = page->toolbarItem(QStringLiteral("麦克风"));
  // Press and release are sent to different widgets here, which one stroke on a single control
  // cannot express.
  pointer.press(*page, {4, 4});
  pointer.release(*mic, {20, 30});
  settle([] { return false; }, 30);
  EXPECT_TRUE(actions().empty());
}

TEST_F(ToolbarTapsTest, TheLayoutRowsAndTheVolumeButtonsTapAsTheUIRuntimeTaps) {
  SmartDeviceManageMeetingPage* page = inMeeting();
  ASSERT_NE(page, nullptr);
  window_events::Pointer pointer(*page);
  // The same four gestures in the row's coordinates. The second ends 14 from its press (4 to -10)
  // and counts, the third ends 40 away (20 to 60) and does not.
  const TapStroke rowStrokes[] = {
      {"a click", {52, 20}, {}, {52, 20}, true},
      {"let go just beside", {4, 20}, {{0, 20}}, {-10, 20}, true},
      {"moved along it past the slop", {20, 20}, {{40, 20}, {60, 20}}, {60, 20}, false},
      {"dragged off and back", {52, 20}, {{52, 80}, {52, 20}}, {52, 20}, false},
  };
  for (const TapStroke& s : rowStrokes) {
    sent.clear();
    // Opened anew in each round, since a row that was tapped closes the menu. Index 5 relies on
    // the order of the toolbar's items.
    pointer.click(*page->toolbarItems()[5]);  // the layout item
    frame();
    ASSERT_NE(page->popMenu(), nullptr) << s.name;
    auto* row =
        child<device_link::SmartDeviceModeMenuItem>(page->popMenu(), QStringLiteral("全屏模式"));
    ASSERT_NE(row, nullptr);
    pointer.stroke(*row, s);
    frame();
    settle([] { return false; }, 30);
    // The menu being gone is the sign of a tap; the row's action itself is not checked.
    EXPECT_EQ(page->popMenu() == nullptr, s.taps) << s.name;
    // A stroke that was no tap leaves the menu up, and it has to go before the next round clicks
    // the layout item.
    if (page->popMenu()) {
      window_events::keyClick(*page, Qt::Key_Escape);
      frame();
    }
  }

  pointer.click(*page->toolbarItem(QStringLiteral("音量")));
  frame();
  auto* bar = dynamic_cast<device_link::SmartDeviceVolumeSlideBar*>(page->popMenu());
  ASSERT_NE(bar, nullptr);
  const TapStroke iconStrokes[] = {
      {"a click", {16, 12}, {}, {16, 12}, true},
      {"let go just beside", {2, 12}, {}, {-10, 12}, true},
      {"moved along it past the slop", {1, 12}, {{10, 12}, {20, 12}, {31, 12}}, {31, 12}, false},
      {"dragged off and back", {16, 12}, {{16, 60}, {16, 12}}, {16, 12}, false},
  };
  // The level is read again in each round because the first two strokes raise it: starting from 5,
  // the rounds expect 6, 7, 7 and 7. It is compared right after the stroke, so the bar must change
  // its level without waiting for an answer.
  for (const TapStroke& s : iconStrokes) {
    const int before = bar->volume();
    pointer.stroke(*bar->upButton(), s);
    EXPECT_EQ(bar->volume(), s.taps ? before + 1 : before) << s.name;
  }
}

}  // namespace
