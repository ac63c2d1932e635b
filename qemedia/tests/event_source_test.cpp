#include "qemedia/plugin/event_source.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/keyboard/event_monitor.h"
#include "platform/npapi/testing/browser_harness.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia {
namespace {

using npapi::testing::focusEvent;
using npapi::testing::keyEvent;
using npapi::testing::mouseEvent;
using npapi::testing::wheelEvent;

class Recorder : public EventSource {
 public:
  using EventSource::EventSource;
  void onMouse(int32_t x, int32_t y, uint32_t buttons) override {
    reports.push_back("mouse " + std::to_string(x) + "," + std::to_string(y) + " " +
                      std::to_string(buttons));
  }
  void onWheel(int32_t x, int32_t y, uint32_t value) override {
    char text[64];
    std::snprintf(text, sizeof text, "wheel %d,%d %08x", x, y, value);
    reports.push_back(text);
  }
  void onKey(uint32_t keyCode, uint32_t keyData) override {
    char text[64];
    std::snprintf(text, sizeof text, "key %u %08x", keyCode, keyData);
    reports.push_back(text);
  }
  void onDraw(CGContextRef) override { reports.push_back("draw"); }
  std::vector<std::string> take() { return std::exchange(reports, {}); }
  std::vector<std::string> reports;
};

using Reports = std::vector<std::string>;

class EventSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(source_.init(window_)); }
  // As the browser delivers it: through the window's observers.
  void send(const NPCocoaEvent& e) { EXPECT_FALSE(window_->HandleEvent(e)); }
  static void flags(uint16_t keyCode, uint64_t modifierFlags) {
    keyboard::postSystemEvent({keyboard::kEventTypeFlagsChanged, keyCode, modifierFlags});
  }
  std::shared_ptr<FB::PluginWindowMac> window_ = std::make_shared<FB::PluginWindowMac>(nullptr);
  Recorder source_{true};
};

TEST(EventSourceReportsTest, ButtonsAndWheelValuesInTheProtocolsForm) {
  struct Case {
    uint32_t plugin, rfb;
  };
  for (const Case c : {Case{0, 0}, {1, 1}, {2, 4}, {4, 2}, {7, 7}, {8, 0}, {0x10, 0}})
    EXPECT_EQ(rfbButtons(c.plugin), c.rfb) << c.plugin;
  EXPECT_EQ(wheelValue(-3, 2, 0), 0x02030028u);
  EXPECT_EQ(wheelValue(0, 0, 1), 1u);
  EXPECT_EQ(wheelValue(4, -1, 0), 0x01040050u);
  EXPECT_EQ(wheelValue(-128, -128, 0), 0x80800030u);
}

TEST_F(EventSourceTest, PointerReportsFollowTheZoomAndOnlyChanges) {
  send(mouseEvent(NPCocoaEventMouseMoved, 20, 30));
  send(mouseEvent(NPCocoaEventMouseMoved, 20.4, 30.2));  // the same pixel: nothing
  source_.setZoom(200);
  send(mouseEvent(NPCocoaEventMouseMoved, 101, 51));
  send(mouseEvent(NPCocoaEventMouseDown, 101, 51, 0));
  send(mouseEvent(NPCocoaEventMouseDown, 101, 51, 1));     // right: only the latest press
  send(mouseEvent(NPCocoaEventMouseDragged, 120, 60, 0));  // left is not recorded as down
  send(mouseEvent(NPCocoaEventMouseDragged, 120, 60, 1));
  send(mouseEvent(NPCocoaEventMouseDragged, 120, 60, 40));  // no such button
  send(mouseEvent(NPCocoaEventMouseUp, 120, 60, 1));
  send(mouseEvent(NPCocoaEventMouseDown, 120, 60, 2));
  EXPECT_EQ(source_.take(),
            (Reports{"mouse 20,30 0", "mouse 50,25 0", "mouse 50,25 1", "mouse 50,25 4",
                     "mouse 60,30 4", "mouse 60,30 0", "mouse 60,30 2"}));
  // A new bind starts from the origin without buttons.
  source_.init(window_);
  send(mouseEvent(NPCocoaEventMouseUp, 0, 0));
  EXPECT_TRUE(source_.take().empty());
}

TEST_F(EventSourceTest, KeysAreReleasedOnlyAfterTheirPressAndAllOnLosingFocus) {
  send(keyEvent(NPCocoaEventKeyUp, 12));  // never pressed
  send(keyEvent(NPCocoaEventKeyDown, 12));
  send(keyEvent(NPCocoaEventKeyDown, 12, true));
  send(keyEvent(NPCocoaEventKeyDown, 3));
  send(keyEvent(NPCocoaEventKeyUp, 12));
  send(keyEvent(NPCocoaEventKeyUp, 12));
  EXPECT_EQ(source_.take(),
            (Reports{"key 12 00000000", "key 12 40000000", "key 3 00000000", "key 12 80000000"}));
  send(keyEvent(NPCocoaEventKeyDown, 40));
  send(focusEvent(true));
  send(focusEvent(false));
  EXPECT_EQ(source_.take(), (Reports{"key 40 00000000", "key 3 80000000", "key 40 80000000"}));
}

// What is typed stays out of the log: the line names no key.
TEST_F(EventSourceTest, TheKeyLineNamesNoKey) {
  qemedia::testing::LogCapture log;
  send(keyEvent(NPCocoaEventKeyDown, 12));
  send(keyEvent(NPCocoaEventKeyUp, 12));
  EXPECT_TRUE(log.has("[i][viewer]onKeyEvent virKey=%u, keyData=%u", 0u, 0u));
  EXPECT_TRUE(log.has("[i][viewer]onKeyEvent virKey=%u, keyData=%u", 0u, 0x80000000u));
  EXPECT_EQ(log.count("[i][viewer]onKeyEvent virKey=%u, keyData=%u"), 2u);
  EXPECT_FALSE(log.has("[i][viewer]onKeyEvent virKey=%u, keyData=%u", 12u, 0u));
}

TEST_F(EventSourceTest, ModifierKeysComeThroughTheMonitorWhileFocused) {
  flags(56, keyboard::kEventFlagShift);  // not focused: nothing
  send(focusEvent(true));
  flags(56, 0);  // its press was not reported: no release
  flags(56, keyboard::kEventFlagShift);
  flags(59, keyboard::kEventFlagControl | keyboard::kEventFlagShift);
  flags(56, keyboard::kEventFlagControl);
  flags(59, 0);
  flags(55, keyboard::kEventFlagCommand);
  flags(57, keyboard::kEventFlagCapsLock);
  flags(61, keyboard::kEventFlagOption);
  flags(30, keyboard::kEventFlagShift);  // not a modifier key: a release never pressed
  keyboard::postSystemEvent({10, 56, keyboard::kEventFlagShift});  // another type: not monitored
  EXPECT_EQ(source_.take(),
            (Reports{"key 56 00000000", "key 59 00000000", "key 56 80000000", "key 59 80000000",
                     "key 55 00000000", "key 57 00000000", "key 61 00000000"}));
  // Detached: the monitor is gone, the held keys are kept.
  source_.detach();
  EXPECT_EQ(window_->observers(), 0u);
  flags(58, keyboard::kEventFlagOption);
  send(keyEvent(NPCocoaEventKeyDown, 1));
  EXPECT_TRUE(source_.take().empty());
  source_.onKeyEvent(55, kKeyReleased);
  EXPECT_EQ(source_.take(), (Reports{"key 55 80000000"}));
}

TEST_F(EventSourceTest, WheelsAreReportedAtTheLastPointerEvenWithCaptureOff) {
  send(mouseEvent(NPCocoaEventMouseMoved, 7, 9));
  send(mouseEvent(NPCocoaEventMouseDown, 7, 9, 0));
  send(wheelEvent(-3.7, 2.2));
  source_.onMouseWheelEvent(-3, 2);
  // Amounts beyond a byte keep their low 8 bits; what is no number counts as 0.
  send(wheelEvent(258, -257));
  send(wheelEvent(std::numeric_limits<double>::quiet_NaN(), 1e300));
  send(mouseEvent(NPCocoaEventMouseEntered, 1, 1));
  EXPECT_EQ(source_.take(),
            (Reports{"mouse 7,9 0", "mouse 7,9 1", "wheel 7,9 02030029", "wheel 7,9 02030029",
                     "wheel 7,9 01020051", "wheel 7,9 00000001"}));

  Recorder off(false);
  ASSERT_TRUE(off.init(window_));
  send(focusEvent(true));
  source_.take();
  off.onKeyEvent(3, 0);
  EXPECT_EQ(off.take(), (Reports{}));
  send(mouseEvent(NPCocoaEventMouseMoved, 5, 5));
  send(keyEvent(NPCocoaEventKeyDown, 4));
  flags(56, keyboard::kEventFlagShift);
  EXPECT_EQ(off.take(), (Reports{}));
  send(wheelEvent(0, -1));
  EXPECT_EQ(off.take(), (Reports{"wheel 0,0 01000010"}));
}

TEST_F(EventSourceTest, DrawRequestsReachTheDrawOperation) {
  NPCocoaEvent draw{};
  draw.type = NPCocoaEventDrawRect;
  send(draw);
  EXPECT_EQ(source_.take(), (Reports{"draw"}));
}

TEST_F(EventSourceTest, AGoneCaptureLeavesNoObserverOrMonitorBehind) {
  {
    Recorder other(true);
    ASSERT_TRUE(other.init(window_));
    EXPECT_EQ(window_->observers(), 2u);
  }
  EXPECT_EQ(window_->observers(), 1u);
  send(focusEvent(true));
  flags(56, keyboard::kEventFlagShift);  // only the remaining capture's monitor runs
  EXPECT_EQ(source_.take(), (Reports{"key 56 00000000"}));
}

}  // namespace
}  // namespace qemedia
