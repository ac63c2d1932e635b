// The end of a meeting on the linked device, against the scripted room
// device: leaving and ending with their guard, the listeners' walk, the
// feedback page closed, and the gallery slider's request.
#include <gtest/gtest.h>

#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"

namespace {

using namespace link_testing;
using device_link::CurConfInfoModel;
using device_link::Global;
using device_link::hold;

class Listener : public device_link::QeTvConfChangeListener {
 public:
  std::function<void()> onCancel;
  int cancels = 0;
  void onConfCancelNotify() override {
    ++cancels;
    if (onCancel) onCancel();
  }
};

class CurConfInfoLifecycleTest : public DeviceLinkTest {
 protected:
  CurConfInfoLifecycleTest() : model(CurConfInfoModel::instance()) {
    model._cancelEndCallTimeoutTimer();
    model._resetState();
    Global::confListeners().add(&listener);
    linkByCode();
    logs.clear();
    host.clearSent();
  }
  ~CurConfInfoLifecycleTest() override {
    model._cancelEndCallTimeoutTimer();
    Global::confListeners().remove(&listener);
  }
  size_t sentActions(const std::string& json) const {
    return loggedCount("control action=" + json);
  }

  CurConfInfoModel& model;
  Listener listener;
};

TEST_F(CurConfInfoLifecycleTest, WithoutTheDevicesConfirmationTheGuardEndsTheMeeting) {
  model.traceId = "t-9";
  model.confId = 5;
  model.leaveConf();
  ASSERT_TRUE(settle([&] { return sentActions(R"({"conf_manage_request":{"action":"leave"}})"); }));
  clock.advance(CurConfInfoModel::kEndCallGuardMs - 1);
  EXPECT_EQ(listener.cancels, 0);
  clock.advance(1);
  EXPECT_EQ(listener.cancels, 1);
  EXPECT_TRUE(logged("hit the _startEndCallTimeoutTimer::and finish control page"));
  EXPECT_TRUE(logged("quitLink reason is 2"));
  EXPECT_EQ(model.confId, 0);
  EXPECT_EQ(model.traceId, "");
  settle([] { return false; }, 20);
  const auto closed = host.sentMessages("smart_device_event");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].params,
            R"({"cmd":"close_feedback_page","data":{"trace_id":"t-9","finish":true}})");
  // Nothing more later.
  clock.advance(60000);
  EXPECT_EQ(listener.cancels, 1);
}

TEST_F(CurConfInfoLifecycleTest, ALaterRequestReplacesTheGuardAndAnEndCancelsIt) {
  model.leaveConf();
  clock.advance(3000);
  model.leaveConf();
  clock.advance(2000);  // the first guard would have fired here
  EXPECT_EQ(listener.cancels, 0);
  clock.advance(3000);
  EXPECT_EQ(listener.cancels, 1);

  // The device confirms the end before the guard.
  model.cancelConf();
  model.processConfCancel(1);
  EXPECT_EQ(listener.cancels, 2);
  EXPECT_TRUE(logged("processConfCancel::disconnectCause=1"));
  clock.advance(60000);
  EXPECT_EQ(listener.cancels, 2);
  // Not the host: ending the meeting only leaves it.
  ASSERT_TRUE(
      settle([&] { return sentActions(R"({"conf_manage_request":{"action":"leave"}})") == 3; }));
  EXPECT_EQ(sentActions(R"({"conf_manage_request":{"action":"cancel"}})"), 0u);

  Global::deviceUid = 7;
  model.adminState = hold<device_link::AdminState>(7.0);
  model.cancelConf();
  ASSERT_TRUE(
      settle([&] { return sentActions(R"({"conf_manage_request":{"action":"cancel"}})") == 1; }));
}

TEST_F(CurConfInfoLifecycleTest, AListenerThatLeavesDuringTheWalkDoesNotBreakIt) {
  Listener first, later, removedByFirst;
  first.onCancel = [&] {
    Global::confListeners().remove(&first);
    Global::confListeners().remove(&removedByFirst);
  };
  Global::confListeners().add(&first);
  Global::confListeners().add(&removedByFirst);
  Global::confListeners().add(&later);
  model.processConfCancel();
  EXPECT_EQ(first.cancels, 1);
  EXPECT_EQ(listener.cancels, 1);
  EXPECT_EQ(later.cancels, 1);
  // Taken out before its turn: not told.
  EXPECT_EQ(removedByFirst.cancels, 0);
  model.processConfCancel();
  EXPECT_EQ(first.cancels, 1);
  EXPECT_EQ(later.cancels, 2);
  Global::confListeners().remove(&later);
}

TEST_F(CurConfInfoLifecycleTest, TheSliderMovesWithinThePagesAndOnlyTheUserSendsThePage) {
  model.maxPageState = hold<device_link::MaxPageState>(3);
  for (double outside : {0.0, 0.5, 3.5, 4.0}) {
    model.onPageSliderChange(true, outside);
    EXPECT_EQ(model.curPageState->curPage, 1) << outside;
  }
  model.onPageSliderChange(false, 2.0);
  EXPECT_EQ(model.curPageState->curPage, 2);
  model.onPageSliderChange(true, 3.0);
  EXPECT_EQ(model.curPageState->curPage, 3);
  ASSERT_TRUE(settle([&] {
    return sentActions(R"({"conf_manage_request":{"action":"gallery_page_set","page_index":3}})");
  }));
  // Only the user's move went to the device.
  EXPECT_EQ(loggedCount("control action="), 1u);
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
