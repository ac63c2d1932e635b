// The more menu against a meeting that the scripted room device hosts.
#include "app/devices/pages/smart_device_more_menu.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/shell/controls/double_button_dialog.h"

namespace {

using namespace window_testing;
using device_link::CurConfInfoModel;
using device_link::SmartDeviceMoreMenu;
using device_link::hold;

class MoreMenuTest : public SmartDeviceWindowTest {
 protected:
  CurConfInfoModel& model() { return CurConfInfoModel::instance(); }
  SmartDeviceEntrancePage* inMeeting() {
    world.roomDevice().startMeeting(service::RoomMeeting{});
    auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
    if (!page || !settle([&] { return model().confId != 0; })) return nullptr;
    return page;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, 8));
    frame();
  }
  // Waits for the detached sends.
  void flush() { settle([] { return false; }, 50); }
  // The menu's lines in the app's log (to the host), as "<level> <msg>".
  std::vector<std::string> menuLog() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event")) {
      const Json line = Json::parse(m.params.value_or("{}"));
      const std::string msg = line.value("msg", std::string());
      if (msg.find("SmartDeviceMoreMenu") != std::string::npos)
        out.push_back(line.value("log_level", std::string()) + " " + msg);
    }
    return out;
  }
};

TEST_F(MoreMenuTest, TheSectionsFollowTheModelWhileTheMenuIsOpen) {
  auto* page = inMeeting();
  ASSERT_NE(page, nullptr);
  ASSERT_GT(device_link::Global::deviceUid, 0);
  ASSERT_EQ(model().adminState->imid, static_cast<double>(device_link::Global::deviceUid));
  SmartDeviceMoreMenu menu(model(), nullptr);
  EXPECT_TRUE(menu.hostAreaShown());
  EXPECT_FALSE(menu.smartLabShown()) << "the device reported no smart lab";
  EXPECT_NE(menu.entry("全员静音"), nullptr);

  // One reported value is enough for the smart lab.
  model().autoFocusTraceState = hold<device_link::AutoFocusTraceState>(-1, 0);
  model().notifyListeners();
  EXPECT_TRUE(menu.smartLabShown());
  EXPECT_NE(menu.switchOf("智能追踪"), nullptr);
  // The host role passes on: the host section goes at once.
  model().adminState = hold<device_link::AdminState>(12345.0);
  model().notifyListeners();
  EXPECT_FALSE(menu.hostAreaShown());
  EXPECT_EQ(menu.entry("全员静音"), nullptr);
  EXPECT_NE(menu.entry("一键呼叫"), nullptr);
  EXPECT_NE(menu.entry("分享会议"), nullptr);
}

// The device reports smart tracking alone, as its smart-lab notify: the
// section shows with the tracking switch on.
TEST_F(MoreMenuTest, ASmartTrackingNotifyAloneOffersTheSmartLab) {
  ASSERT_NE(inMeeting(), nullptr);
  SmartDeviceMoreMenu menu(model(), nullptr);
  ASSERT_FALSE(menu.smartLabShown());
  device_link::EventBusUtil::fire(device_link::LabEnableChangeEvent("auto_trace", 1));
  EXPECT_TRUE(settle([&] { return menu.smartLabShown(); }));
  EXPECT_EQ(model().autoFocusTraceState->autoFocus, -1);
  EXPECT_EQ(model().autoFocusTraceState->autoTrace, 1);
  ASSERT_NE(menu.switchOf("智能追踪"), nullptr);
  EXPECT_TRUE(menu.switchValue("智能追踪"));
  EXPECT_FALSE(menu.switchValue("智能聚焦"));
}

TEST_F(MoreMenuTest, WhichEntriesCloseTheMenuAndWhatTheySend) {
  auto* page = inMeeting();
  ASSERT_NE(page, nullptr);
  model().autoFocusTraceState = hold<device_link::AutoFocusTraceState>(1, 1);
  int closes = 0;
  SmartDeviceMoreMenu menu(model(), [&] { ++closes; });
  sent.clear();

  // A voice-only meeting refuses the smart lab and stays open.
  model().mediaType = 0;
  click(menu.switchOf("智能追踪"));
  flush();
  EXPECT_EQ(toasts(), std::vector<std::string>{"语音会议，不支持摄像头控制"});
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(actions().empty());
  model().mediaType = 2;
  click(menu.switchOf("智能追踪"));
  EXPECT_EQ(closes, 1);

  // The chat pop-ups stay open; the switch shows the model's value only.
  const bool before = menu.switchValue("弹幕");
  click(menu.switchOf("弹幕"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(menu.switchValue("弹幕"), before) << "the switch moved before the model";
  model()._chatPopState = hold<device_link::ChatPopState>(before ? 0 : 1);
  model().notifyListeners();
  EXPECT_EQ(menu.switchValue("弹幕"), !before);
  click(menu.switchOf("会议信息"));
  EXPECT_EQ(closes, 1);

  click(menu.entry("全员静音"));
  EXPECT_EQ(closes, 2);
  click(menu.entry("解除全员静音"));
  EXPECT_EQ(closes, 3);
  click(menu.switchOf("锁定"));
  EXPECT_EQ(closes, 4);
  ASSERT_TRUE(settle([&] { return actions().size() >= 5; }));
  flush();
  const auto sentActions = actions();
  for (const char* action :
       {"auto_trace", "change_chat_pop", "hide_info_bar", "mute", "unmute", "lock_conf"})
    EXPECT_NE(std::find(sentActions.begin(), sentActions.end(), action), sentActions.end())
        << action;
}

// The mute, unmute, call-all and share cells are text buttons: Tab reaches
// them and Space or Enter uses them as a click does.
TEST_F(MoreMenuTest, TheCellsAreUsedWithSpaceAndEnterToo) {
  auto* page = inMeeting();
  ASSERT_NE(page, nullptr);
  int closes = 0;
  auto* menu = new SmartDeviceMoreMenu(model(), [&] { ++closes; }, &app());
  sent.clear();
  for (const char* cell : {"全员静音", "解除全员静音", "一键呼叫", "分享会议"})
    EXPECT_EQ(menu->entry(QString::fromUtf8(cell))->focusPolicy(), Qt::TabFocus) << cell;
  QTest::keyClick(menu->entry("全员静音"), Qt::Key_Return);
  QTest::keyClick(menu->entry("解除全员静音"), Qt::Key_Space);
  QTest::keyClick(menu->entry("一键呼叫"), Qt::Key_Enter);
  EXPECT_EQ(closes, 3);
  ASSERT_TRUE(settle([&] { return actions().size() == 3; }));
  EXPECT_EQ(actions(), (std::vector<std::string>{"mute", "unmute", "add_member"}));
  // A switch's row is no button of its own.
  EXPECT_EQ(menu->entry("弹幕")->focusPolicy(), Qt::NoFocus);
  QTest::keyClick(menu->entry("弹幕"), Qt::Key_Return);
  EXPECT_EQ(closes, 3);
  delete menu;
}

TEST_F(MoreMenuTest, CallAllOverTheLimitAsksFirstAndALockedMeetingIsNotShared) {
  auto* page = inMeeting();
  ASSERT_NE(page, nullptr);
  int closes = 0;
  // On the window, which outlives its pages: the question opens there.
  auto* menu = new SmartDeviceMoreMenu(model(), [&] { ++closes; }, &app());
  auto batchCalls = [&] {
    size_t n = 0;
    for (const Json& p : payloads(19))
      if (p["conf_manage_request"].value("scene", std::string()) == "batch_call") ++n;
    return n;
  };
  // Under the limit: at once.
  click(menu->entry("一键呼叫"));
  EXPECT_EQ(closes, 1);
  ASSERT_TRUE(settle([&] { return batchCalls() == 1; }));

  // Over it: the menu closes, then the question; "Cancel" sends nothing.
  model().batchCallShowTipsThresholdLimit = hold<device_link::BatchCallShowTipsThresholdLimit>(-1);
  auto question = [&]() -> DoubleButtonDialogView* {
    for (QWidget* w : outer->findChildren<QWidget*>())
      if (auto* d = dynamic_cast<DoubleButtonDialogView*>(w); d && d->isVisibleTo(outer.get()))
        return d;
    return nullptr;
  };
  click(menu->entry("一键呼叫"));
  EXPECT_EQ(closes, 2);
  ASSERT_NE(question(), nullptr);
  EXPECT_EQ(question()->leftButton()->text(), "取消");
  EXPECT_EQ(question()->rightButton()->text(), "继续呼叫");
  QTest::mouseClick(question()->leftButton(), Qt::LeftButton, {}, QPoint(10, 10));
  frame();
  flush();
  EXPECT_EQ(batchCalls(), 1u);
  click(menu->entry("一键呼叫"));
  ASSERT_NE(question(), nullptr);
  QTest::mouseClick(question()->rightButton(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(settle([&] { return batchCalls() == 2; }));

  // Unlocked: the device is asked for the meeting's PIN.
  click(menu->entry("分享会议"));
  EXPECT_EQ(closes, 4);
  ASSERT_TRUE(settle([&] { return functionsSent(29) == 1; }));
  // Locked: the toast instead of the share.
  model().confLockState = hold<device_link::ConfLockState>(true);
  model().notifyListeners();
  click(menu->entry("分享会议"));
  EXPECT_EQ(closes, 5);
  flush();
  EXPECT_EQ(functionsSent(29), 1u);
  EXPECT_EQ(toasts().back(), "会议已锁定，暂时无法分享");
  // Each use writes a warning to the app's log under the menu's own tag.
  std::vector<std::string> expected(3, "w [_SmartDeviceMoreMenuState]--callAllMembers");
  expected.push_back("w [_SmartDeviceMoreMenuState]--Share meeting info");
  expected.push_back("w [_SmartDeviceMoreMenuState]--Share meeting info");
  EXPECT_EQ(menuLog(), expected);
}

}  // namespace
