// The manage-meeting page, opened the way the window opens it: linked to the
// scripted room device while that device is in a meeting.
#include "app/devices/pages/smart_device_manage_meeting_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"
#include "app/devices/pages/smart_device_camera_control.h"
#include "app/devices/pages/smart_device_member_item.h"
#include "app/devices/pages/smart_device_more_menu.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/desktop_event_broadcast.h"

namespace {

using namespace window_testing;
using device_link::ConferenceMember;
using device_link::CurConfInfoModel;
using device_link::SmartDeviceManageMeetingPage;
using device_link::hold;

class ManageMeetingPageTest : public SmartDeviceWindowTest {
 protected:
  CurConfInfoModel& model() { return CurConfInfoModel::instance(); }

  // `others` members besides the device; the device hosts unless `hostImid`
  // names another.
  SmartDeviceManageMeetingPage* inMeeting(int others, int64_t hostImid = 0) {
    service::RoomMeeting meeting;
    for (int64_t i = 0; i < others; ++i)
      meeting.members.push_back({10002 + i, "成员" + std::to_string(i + 1), 4, 0, 0});
    meeting.adminImid = hostImid;
    world.roomDevice().startMeeting(std::move(meeting));
    if (!open("/SmartDeviceEntrancePage?linkCode=" + roomCode())) return nullptr;
    if (!settle([&] { return page() && model().confId != 0 && page()->confModel(); }))
      return nullptr;
    frame();
    return page();
  }
  SmartDeviceManageMeetingPage* page() {
    for (int i = navigator().depth() - 1; i >= 0; --i)
      if (auto* p = dynamic_cast<SmartDeviceManageMeetingPage*>(navigator().routeAt(i)->view()))
        return p;
    return nullptr;
  }
  bool onEntrancePageAlone() {
    return navigator().depth() == 1 &&
           dynamic_cast<SmartDeviceEntrancePage*>(navigator().topRoute()->view()) != nullptr;
  }
  bool sentAction(const std::string& action) const {
    const auto all = actions();
    return std::find(all.begin(), all.end(), action) != all.end();
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    frame();
  }
  void tapItem(const char* label) {
    auto* item = page()->toolbarItem(QString::fromUtf8(label));
    ASSERT_NE(item, nullptr) << label;
    click(item);
  }
  QStringList labels() {
    QStringList out;
    for (auto* item : page()->toolbarItems()) out << item->label();
    return out;
  }
  // Waits for the detached sends.
  void flush() { settle([] { return false; }, 50); }
};

TEST_F(ManageMeetingPageTest, TheDeviceInAMeetingOpensThePageWithItsMeetingAndToolbar) {
  ASSERT_NE(inMeeting(2), nullptr);
  ASSERT_EQ(navigator().depth(), 1) << "the entrance page stayed below";
  EXPECT_EQ(page()->roomNameText(), "星河会议室");
  EXPECT_EQ(page()->attendanceText(), "3/3参会");
  EXPECT_TRUE(page()->sharingText().isEmpty());
  EXPECT_FALSE(page()->lockShown());
  // The meeting's title bar, and the page hears the device.
  const auto titleBars = host.sentMessages("page_change");
  ASSERT_FALSE(titleBars.empty());
  EXPECT_EQ(Json::parse(*titleBars.back().params), Json({{"page", "conf"}}));
  EXPECT_TRUE(device_link::Global::manageListeners().contains(page()));
  EXPECT_TRUE(device_link::Global::mediaListeners().contains(page()));
  // The recording entry is not offered: the toolbar's other items in order.
  EXPECT_EQ(labels(), (QStringList{"无线投屏", "添加人员", "麦克风", "摄像头", "音量", "宫格模式",
                                   "更多", "挂断"}));
  // The call duration follows the virtual clock once a second.
  clock.advance(3000);
  frame();
  EXPECT_FALSE(page()->durationText().isEmpty());

  // The sharer is named, the device itself as "本地"; the lock shows.
  ConferenceMember self(static_cast<double>(device_link::Global::deviceUid));
  self.displayName = "星河会议室";
  model().sharingMemberState = hold<device_link::SharingMemberState>(self);
  model().confLockState = hold<device_link::ConfLockState>(true);
  model().notifyListeners();
  EXPECT_EQ(page()->sharingText(), "本地正在分享屏幕");
  EXPECT_TRUE(page()->lockShown());

  // A layout outside the three shows the normal item; the gallery switch goes.
  ASSERT_NE(page()->galleryChange(), nullptr);
  model().curModeState = hold<device_link::CurModeState>("local_unknown_mode");
  model().notifyListeners();
  frame();
  EXPECT_NE(page()->toolbarItem("普通模式"), nullptr);
  EXPECT_EQ(page()->galleryChange(), nullptr);
}

TEST_F(ManageMeetingPageTest, MembersFillOneColumnUpToThreeAndTwoFromFour) {
  ASSERT_NE(inMeeting(2), nullptr);
  EXPECT_EQ(page()->memberTiles().size(), 3u);
  EXPECT_EQ(page()->memberColumns(), 1);
  EXPECT_EQ(page()->memberGridWidth(), 342);

  auto members = model().confMembersState->members;
  ConferenceMember fourth(10009);
  fourth.inCallState = 4;
  fourth.displayName = "第四人";
  members.push_back(fourth);
  model()._updateConfMemberList(members);
  frame();
  ASSERT_EQ(page()->memberTiles().size(), 4u);
  EXPECT_EQ(page()->memberColumns(), 2);
  EXPECT_EQ(page()->memberGridWidth(), 695);
  // Side by side, then the next row.
  EXPECT_EQ(page()->memberTiles()[0]->y(), page()->memberTiles()[1]->y());
  EXPECT_GT(page()->memberTiles()[1]->x(), page()->memberTiles()[0]->x());
  EXPECT_EQ(page()->memberTiles()[2]->y(), 80 + 12);

  // The call's time alone does not rebuild the tiles.
  const auto* first = page()->memberTiles()[0];
  model().updateCallDuration(0);
  frame();
  EXPECT_EQ(page()->memberTiles()[0], first);
}

TEST_F(ManageMeetingPageTest, TheCameraPanelHidesTheMembersAndKeepsTheirScrollPosition) {
  ASSERT_NE(inMeeting(11), nullptr);
  QScrollBar* bar = page()->memberArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(60);
  click(page()->inflateButton());
  ASSERT_TRUE(page()->inflated());
  ASSERT_NE(page()->cameraControl(), nullptr);
  EXPECT_FALSE(page()->memberArea()->isVisible());
  // The toolbar stays under the panel.
  EXPECT_NE(page()->toolbarItem("挂断"), nullptr);
  click(page()->cameraControl()->foldButton());
  EXPECT_FALSE(page()->inflated());
  EXPECT_EQ(page()->cameraControl(), nullptr);
  EXPECT_TRUE(page()->memberArea()->isVisible());
  EXPECT_EQ(bar->value(), 60);
}

TEST_F(ManageMeetingPageTest, AVoiceOnlyMeetingRefusesTheCameraAndTheLayoutButTheMicToggles) {
  ASSERT_NE(inMeeting(2), nullptr);
  model().mediaType = 0;
  click(page()->inflateButton());
  tapItem("摄像头");
  tapItem("宫格模式");
  EXPECT_FALSE(page()->inflated());
  EXPECT_EQ(page()->popMenu(), nullptr);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"语音会议，不支持摄像头控制",
                                                "语音会议，不支持开启摄像头",
                                                "语音会议，不支持布局切换"}));
  tapItem("麦克风");
  ASSERT_TRUE(settle([&] { return !actions().empty(); }));
  EXPECT_EQ(actions(), std::vector<std::string>{"microphone_close"});
  model().mediaType = 2;
}

// Handing the host over from a member's menu on the page asks once, and the
// answer sends the transfer once.
TEST_F(ManageMeetingPageTest, HandingTheHostOverFromATileAsksOnce) {
  // As the device window scenario links: the host's auto-link, to a device
  // already in a meeting of four others that it hosts.
  service::RoomMeeting meeting;
  for (int64_t i = 0; i < 4; ++i)
    meeting.members.push_back({10002 + i, "成员" + std::to_string(i + 1), 4, i % 2, 0});
  world.roomDevice().startMeeting(std::move(meeting));
  ASSERT_NE(open("/SmartDeviceEntrancePage"), nullptr);
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link",
                                         Json{{"linkCode", roomCode()}}.dump());
  ASSERT_TRUE(settle([&] { return page() && model().confId != 0 && page()->confModel(); }));
  frame();
  int pages = 0;
  for (int i = 0; i < navigator().depth(); ++i)
    if (dynamic_cast<SmartDeviceManageMeetingPage*>(navigator().routeAt(i)->view())) ++pages;
  EXPECT_EQ(pages, 1) << "the meeting page is open once";
  // A payload that is no JSON map fails the event; one without a code links nothing.
  EXPECT_THROW(DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link", "{not json"),
               std::exception);
  EXPECT_THROW(DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link", "[1]"),
               HostMessageFormatError);
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link", R"({"members": "[]"})");
  ASSERT_TRUE(model().isSelfAdmin());
  device_link::SmartDeviceMemberItem* tile = nullptr;
  for (auto* t : page()->memberTiles())
    if (t->member().imid == 10002) tile = t;
  ASSERT_NE(tile, nullptr);
  click(tile->moreButton());
  ASSERT_TRUE(navigator().topRoute()->isDialog());
  QWidget* transfer = nullptr;
  for (QWidget* row :
       navigator().topRoute()->view()->findChildren<QWidget*>(QStringLiteral("DeskMenuItemWidget")))
    // The views declare no meta-object: findChild would take any widget.
    for (QWidget* w : row->findChildren<QWidget*>())
      if (auto* line = dynamic_cast<OneLineText*>(w);
          line && line->text() == QStringLiteral("转移主持身份给TA"))
        transfer = row;
  ASSERT_NE(transfer, nullptr);
  QTest::mouseClick(transfer, Qt::LeftButton, {}, QPoint(20, 10));
  frame();
  const auto asks = [&] {
    int n = 0;
    for (int i = 0; i < navigator().depth(); ++i) {
      const nav::Route* route = navigator().routeAt(i);
      if (!route->isDialog()) continue;
      auto* title = route->view()->findChild<QLabel*>(QStringLiteral("title"));
      if (title && title->text() == QStringLiteral("确定将主持人身份转让给成员1?")) ++n;
    }
    return n;
  };
  EXPECT_EQ(asks(), 1);
  answer("confirm");
  flush();
  EXPECT_EQ(asks(), 0) << "a second question is left after the answer";
  EXPECT_TRUE(question().isEmpty());
  const auto sent = actions();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "trans_admin"), 1);
}

TEST_F(ManageMeetingPageTest, HangingUpOnANonHostLeavesAtOnce) {
  ASSERT_NE(inMeeting(2, /*hostImid=*/10002), nullptr);
  ASSERT_FALSE(model().isSelfAdmin());
  tapItem("挂断");
  EXPECT_TRUE(question().isEmpty()) << "no question for a member";
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  ASSERT_TRUE(settle([&] { return sentAction("leave"); }));
  EXPECT_FALSE(sentAction("cancel"));
}

// The question goes by the host's id alone: with neither the device's nor the
// host's id known the two are equal, and ending for all then only leaves.
TEST_F(ManageMeetingPageTest, HangingUpWithoutAnyIdAsksAndEndingOnlyLeaves) {
  ASSERT_NE(inMeeting(2), nullptr);
  device_link::Global::deviceUid = 0;
  model().adminState = hold<device_link::AdminState>(0.0);
  ASSERT_FALSE(model().isSelfAdmin());
  tapItem("挂断");
  ASSERT_EQ(question(), "是否结束通话");
  answer("confirm");
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  ASSERT_TRUE(settle([&] { return sentAction("leave"); }));
  EXPECT_FALSE(sentAction("cancel"));
}

// The toolbar answers the primary button only: a right or middle click on
// hang-up asks nothing and sends nothing, one on more opens nothing.
TEST_F(ManageMeetingPageTest, OnlyAPrimaryClickUsesTheToolbar) {
  ASSERT_NE(inMeeting(2), nullptr);
  ASSERT_TRUE(model().isSelfAdmin());
  for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(b);
    for (const char* label : {"挂断", "更多"}) {
      auto* item = page()->toolbarItem(QString::fromUtf8(label));
      ASSERT_NE(item, nullptr) << label;
      QTest::mouseClick(item, b, {}, QPoint(item->width() / 2, item->height() / 2));
      frame();
    }
    EXPECT_TRUE(question().isEmpty());
    EXPECT_EQ(page()->popMenu(), nullptr);
  }
  flush();
  EXPECT_TRUE(actions().empty());
  tapItem("挂断");
  EXPECT_EQ(question(), "是否结束通话");
}

// Each answer of the host's question, and what it sends.
struct HangUpCase {
  const char* button;
  const char* action;
};

class HostHangUpTest : public ManageMeetingPageTest,
                       public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HostHangUpTest, TheHostChoosesBetweenLeavingAndEndingForAll) {
  ASSERT_NE(inMeeting(2), nullptr);
  ASSERT_TRUE(model().isSelfAdmin());
  tapItem("挂断");
  ASSERT_EQ(question(), "是否结束通话");
  answer(GetParam().button);
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  ASSERT_TRUE(settle([&] { return sentAction(GetParam().action); }));
  EXPECT_EQ(actions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostHangUpTest,
                         ::testing::Values(HangUpCase{"cancel", "leave"},
                                           HangUpCase{"confirm", "cancel"}),
                         [](const auto& info) { return std::string(info.param.button); });

// The question's own close button neither leaves nor ends: the meeting goes
// on, on this page, and hanging up asks again.
TEST_F(ManageMeetingPageTest, ClosingTheHostsQuestionKeepsTheMeeting) {
  ASSERT_NE(inMeeting(2), nullptr);
  ASSERT_TRUE(model().isSelfAdmin());
  tapItem("挂断");
  ASSERT_EQ(question(), "是否结束通话");
  answer("exit");
  flush();
  EXPECT_TRUE(question().isEmpty());
  EXPECT_TRUE(actions().empty());
  EXPECT_EQ(navigator().topRoute()->view(), page());
  tapItem("挂断");
  EXPECT_EQ(question(), "是否结束通话");
}

TEST_F(ManageMeetingPageTest, TheToolbarsPopUpsOpenAboveTheirItems) {
  ASSERT_NE(inMeeting(2), nullptr);
  // The layout menu closes after a choice.
  tapItem("宫格模式");
  ASSERT_NE(page()->popMenu(), nullptr);
  auto* menu = dynamic_cast<device_link::SmartDeviceModeMenu*>(page()->popMenu());
  ASSERT_NE(menu, nullptr);
  const QPoint menuCentre = menu->mapTo(&navigator(), menu->rect().center());
  auto* modeItem = page()->toolbarItem("宫格模式");
  const QPoint itemCentre = modeItem->mapTo(&navigator(), modeItem->rect().center());
  EXPECT_NEAR(menuCentre.x(), itemCentre.x(), 2);
  EXPECT_LE(menu->mapTo(&navigator(), QPoint(0, menu->height())).y(), navigator().height() - 60);
  device_link::SmartDeviceModeMenuItem* fullScreen = nullptr;
  // The views have no meta-object of their own: a cast picks them out.
  for (QWidget* w : menu->findChildren<QWidget*>())
    if (auto* row = dynamic_cast<device_link::SmartDeviceModeMenuItem*>(w);
        row && row->label() == "全屏模式")
      fullScreen = row;
  ASSERT_NE(fullScreen, nullptr);
  click(fullScreen);
  EXPECT_EQ(page()->popMenu(), nullptr);
  ASSERT_TRUE(settle([&] { return !payloads(19).empty(); }));
  EXPECT_NE(payloads(19).back().dump().find("local_fullscreen_mode"), std::string::npos)
      << payloads(19).back().dump();

  // The volume bar stays open while the value changes; a press outside closes it.
  tapItem("音量");
  auto* volume = dynamic_cast<device_link::SmartDeviceVolumeSlideBar*>(page()->popMenu());
  ASSERT_NE(volume, nullptr);
  click(volume->upButton());
  EXPECT_EQ(page()->popMenu(), volume);
  QTest::mouseClick(navigator().topRoute()->view(), Qt::LeftButton, {}, QPoint(5, 5));
  frame();
  EXPECT_EQ(page()->popMenu(), nullptr);

  // The bar's slider takes the arrow keys, a tenth of its range a key; each
  // new volume goes to the model.
  tapItem("音量");
  volume = dynamic_cast<device_link::SmartDeviceVolumeSlideBar*>(page()->popMenu());
  ASSERT_NE(volume, nullptr);
  const int64_t before = model()._volume;
  QTest::keyClick(volume->slider(), Qt::Key_Up);
  EXPECT_EQ(model()._volume, std::min<int64_t>(100, before + 10));
  // Escape closes a pop-up as a press outside does.
  QTest::keyClick(navigator().topRoute()->view(), Qt::Key_Escape);
  frame();
  EXPECT_EQ(page()->popMenu(), nullptr);

  tapItem("更多");
  EXPECT_NE(dynamic_cast<device_link::SmartDeviceMoreMenu*>(page()->popMenu()), nullptr);
  QTest::keyClick(navigator().topRoute()->view(), Qt::Key_Escape);
  frame();
  EXPECT_EQ(page()->popMenu(), nullptr);
}

// Every change of the model renews the member view model, which asks the
// host for the members still without a picture; the tiles stay the same
// widgets while what they show does not change.
TEST_F(ManageMeetingPageTest, EveryModelChangeAsksForTheMissingPicturesAndKeepsUnchangedTiles) {
  ASSERT_NE(inMeeting(2), nullptr);
  flush();
  const auto tiles = page()->memberTiles();
  ASSERT_EQ(tiles.size(), 3u);
  host.clearSent();
  // A change that is no member's: the call duration's tick, a volume report.
  clock.advance(1000);
  flush();
  device_link::EventBusUtil::fire(device_link::HideInfoBarEvent(1));
  flush();
  EXPECT_EQ(host.sentMessages("event_get_user_infos").size(), 2u);
  EXPECT_EQ(page()->memberTiles(), tiles);
  // A member's change makes the tiles again.
  auto members = model().confMembersState->members;
  members[1].mute = 1;
  model()._updateConfMemberList(members);
  flush();
  EXPECT_NE(page()->memberTiles(), tiles);
  EXPECT_EQ(page()->memberTiles().size(), 3u);
}

// The sharer and the asker are named by their member record; the host's
// directory does not rename them.
TEST_F(ManageMeetingPageTest, TheSharerAndTheAskerAreNamedByTheirMemberRecord) {
  host.answerHostEvent("event_get_user_infos", [](const Front2NAMessage&) {
    User renamed;
    renamed.imid = 10002;
    renamed.displayName = "目录里的名字";
    return Value(channels::EncodableList{host_api::wrap(renamed)});
  });
  ASSERT_NE(inMeeting(2), nullptr);
  flush();
  ASSERT_EQ(page()->memberViewModel().getMemberDisplayName(model().confMembersState->members[1]),
            "目录里的名字");
  const ConferenceMember sharer = model().confMembersState->members[1];
  ASSERT_EQ(sharer.imid, 10002);
  model().sharingMemberState = hold<device_link::SharingMemberState>(sharer);
  model().notifyListeners();
  EXPECT_EQ(page()->sharingText(), "成员1正在分享屏幕");
  tapItem("无线投屏");
  EXPECT_EQ(question(), "成员1正在屏幕共享屏幕，是否替换对方？");
  answer("cancel");
  page()->onAskOrRefuseRecordNotify(true, 10002);
  EXPECT_EQ(question(), "成员1申请开启会议录制，同意开启吗？");
  answer("cancel");
}

TEST_F(ManageMeetingPageTest, CastingAsksFirstWhileSomebodyShares) {
  ASSERT_NE(inMeeting(2), nullptr);
  tapItem("无线投屏");
  ASSERT_TRUE(settle([&] { return functionsSent(4) == 1; }));
  EXPECT_TRUE(question().isEmpty());

  ConferenceMember sharer(10002);
  sharer.displayName = "成员1";
  model().sharingMemberState = hold<device_link::SharingMemberState>(sharer);
  tapItem("无线投屏");
  EXPECT_EQ(question(), "成员1正在屏幕共享屏幕，是否替换对方？");
  answer("cancel");
  flush();
  EXPECT_EQ(functionsSent(4), 1u);
  tapItem("无线投屏");
  answer("confirm");
  ASSERT_TRUE(settle([&] { return functionsSent(4) == 2; }));
}

TEST_F(ManageMeetingPageTest, TheHostRecordsOnlyWithSomebodyOnlineAndAnswersRequests) {
  ASSERT_NE(inMeeting(0), nullptr);
  EXPECT_EQ(page()->toolbarItem("会议录制"), nullptr) << "not offered";
  model()._showRecordingEntryState = hold<device_link::ShowRecordingEntryState>(1);
  model().notifyListeners();
  auto* entry = page()->toolbarItem("会议录制");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->showsBeta());
  EXPECT_EQ(labels().indexOf("会议录制"), 1);

  // Alone in the call, and with only phone and web members: the toast.
  click(entry);
  auto members = model().confMembersState->members;
  for (auto [imid, plat] : {std::pair{20001.0, "pstn"}, std::pair{20002.0, "webim"},
                           std::pair{4110000001.0, "mac"}}) {
    ConferenceMember m(imid);
    m.inCallState = 4;
    m.plat = plat;
    members.push_back(m);
  }
  model()._updateConfMemberList(members);
  tapItem("会议录制");
  EXPECT_EQ(toasts(), (std::vector<std::string>(2, "会中有线上参会人，才可开启会议录制")));
  EXPECT_TRUE(question().isEmpty());
  // Only the platform tells: the device itself on a client's platform counts.
  auto onClient = members;
  ASSERT_EQ(onClient[0].imid, static_cast<double>(device_link::Global::deviceUid));
  EXPECT_EQ(onClient[0].plat, "qetv");
  onClient[0].plat = "mac";
  model()._updateConfMemberList(onClient);
  tapItem("会议录制");
  EXPECT_EQ(question(),
            "会议硬件为非标准端，且受会议室环境影响，语音转文字识别度略低（优化中），是否继续");
  answer("cancel");
  model()._updateConfMemberList(members);

  // Somebody on a client: the warning, then the start.
  ConferenceMember online(20003);
  online.inCallState = 4;
  online.displayName = "线上用户";
  members.push_back(online);
  model()._updateConfMemberList(members);
  tapItem("会议录制");
  EXPECT_EQ(question(),
            "会议硬件为非标准端，且受会议室环境影响，语音转文字识别度略低（优化中），是否继续");
  answer("confirm");
  ASSERT_TRUE(settle([&] { return sentAction("start_record"); }));
  // The device tells the start: the host's toast and the stop entry.
  ASSERT_TRUE(settle([&] {
    return toasts().back() == "已开启会议录制，将完整录制会议，自动生成会议记录";
  }));
  frame();

  // Recording: the host stops after a question.
  tapItem("停止录制");
  EXPECT_EQ(question(), "确定停止会议录制？");
  answer("confirm");
  ASSERT_TRUE(settle([&] { return sentAction("stop_record"); }));
  ASSERT_TRUE(settle([&] { return toasts().back() == "已停止会议录制，请到会议详情页中查看"; }));

  // A member asks: the host refuses; an unknown member is named so.
  page()->onAskOrRefuseRecordNotify(true, 20003);
  EXPECT_EQ(question(), "线上用户申请开启会议录制，同意开启吗？");
  answer("cancel");
  ASSERT_TRUE(settle([&] { return sentAction("refuse_record"); }));
  page()->onAskOrRefuseRecordNotify(true, 77777);
  EXPECT_EQ(question(), "未知联系人申请开启会议录制，同意开启吗？");
  answer("confirm");
  // A refusal tells the host nothing.
  const size_t shown = toasts().size();
  page()->onAskOrRefuseRecordNotify(false, 20003);
  EXPECT_EQ(toasts().size(), shown);
}

TEST_F(ManageMeetingPageTest, AMemberAsksTheHostOnceAndSeesThePrivacyNotice) {
  ASSERT_NE(inMeeting(2, /*hostImid=*/10002), nullptr);
  model()._showRecordingEntryState = hold<device_link::ShowRecordingEntryState>(1);
  model().notifyListeners();
  tapItem("会议录制");
  EXPECT_EQ(question(), "仅主持人可开启，开启后将完整录制会议，向主持人发送录制申请？");
  answer("confirm");
  EXPECT_EQ(toasts(), std::vector<std::string>{"已发送会议录制开启申请"});
  ASSERT_TRUE(settle([&] { return sentAction("ask_record"); }));
  ASSERT_TRUE(model().hasClickedAskRecordState->clicked);
  // Pending: a second tap does nothing.
  tapItem("会议录制");
  EXPECT_TRUE(question().isEmpty());

  page()->onAskOrRefuseRecordNotify(false, 0);
  EXPECT_EQ(toasts().back(), "主持人拒绝了申请");

  // Recording by the host: the entry is inert, and the notice links the policy.
  model().smartRecordState = hold<device_link::SmartRecordState>(1);
  model().notifyListeners();
  auto* entry = page()->toolbarItem("录制中");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->toolTip(), "录制中");
  page()->onStartOrStopRecordNotify(true);
  QWidget* tip = ZelkDesktopConfirmTip::of(page()).entry();
  ASSERT_NE(tip, nullptr);
  auto* text = tip->findChild<QLabel*>(QStringLiteral("ZelkDesktopConfirmTipMessage"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains(QStringLiteral("留在会议中视为同意录制。查看")));
  EXPECT_TRUE(text->text().contains(QStringLiteral("隐私政策")));
  const size_t opened = host.sentMessages("open_url").size();
  emit text->linkActivated(QStringLiteral("velacord-privacy-policy"));
  ASSERT_TRUE(settle([&] { return host.sentMessages("open_url").size() == opened + 1; }));
  ZelkDesktopConfirmTip::of(page()).hide();
  page()->onStartOrStopRecordNotify(false);
  EXPECT_EQ(toasts().back(), "主持人停止了会议录制，请到会议详情页中查看");
}

TEST_F(ManageMeetingPageTest, OnlyAKickOutForAnotherClientOrTheMeetingsEndLeavesThePage) {
  ASSERT_NE(inMeeting(2), nullptr);
  page()->onKickOutNotify(2);
  frame();
  ASSERT_NE(page(), nullptr) << "reason 2 left the page";
  EXPECT_TRUE(toasts().empty());

  page()->onLockStateChange(true);
  page()->onBatchCalling();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"会议已锁定", "正在呼叫"}));

  world.roomDevice().kickOut(3);
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  EXPECT_EQ(toasts().back(), "该会议室已被其他人连接，你已被强制退出");
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
}

TEST_F(ManageMeetingPageTest, TheMeetingsEndReturnsToTheEntrancePageWithEveryFunction) {
  ASSERT_NE(inMeeting(2), nullptr);
  world.roomDevice().endMeeting();
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  EXPECT_EQ(toasts().back(), "会议已结束");
  const auto& list = FuncListModel::instance().funcListInUIState;
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->funcList.empty());
  for (const auto& entry : list->funcList) EXPECT_TRUE(entry.enable);
}

TEST_F(ManageMeetingPageTest, TheWindowsCloseButtonAsksOnlyWhileLinkedAndQuitEndsTheLink) {
  ASSERT_NE(inMeeting(2), nullptr);
  DesktopEventBroadcast::fireWindowCloseEvent();
  frame();
  EXPECT_TRUE(question().startsWith("你已关联"));
  answer("cancel");
  EXPECT_TRUE(host.sentMessages("close_window").empty());

  // A member's more button opens that member's menu over the page.
  auto* tile = page()->memberTiles().at(1);
  click(tile->moreButton());
  const nav::Route* menu = navigator().topRoute();
  ASSERT_TRUE(menu->isDialog());
  const auto entries = model().getManageItemsList(tile->member());
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(menu->view()->findChildren<QWidget*>(QStringLiteral("DeskMenuItemWidget")).size(),
            static_cast<qsizetype>(entries.size() + 1))
      << "the profile and the device's entries for the member";
  navigator().pop();
  frame();

  // Idle: the window closes without a question.
  device_link::SmartDeviceScope::of(app())->conn->connectState.linkStatus = LinkStatus::Idle;
  DesktopEventBroadcast::fireWindowCloseEvent();
  frame();
  EXPECT_TRUE(question().isEmpty());
  ASSERT_TRUE(settle([&] { return !host.sentMessages("close_window").empty(); }));
  device_link::SmartDeviceScope::of(app())->conn->connectState.linkStatus = LinkStatus::Connected;

  click(page()->quitButton());
  ASSERT_TRUE(settle([&] { return onEntrancePageAlone(); }));
  ASSERT_TRUE(settle([&] { return functionsSent(22) == 1; }));
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
}

}  // namespace
