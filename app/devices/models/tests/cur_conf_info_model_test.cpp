// The current-conference model's state: its holders and start values, what
// a reset keeps, the settle of reported gallery pages, the host and the
// smart switches.
#include "app/devices/models/cur_conf_info_model.h"

#include <gtest/gtest.h>

#include "app/devices/link/navigator_utils.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using device_link::ConferenceMember;
using device_link::CurConfInfoModel;
using device_link::Global;
using device_link::hold;

// Runs each case on the shared model with a virtual clock, and collects log lines and listener
// calls. The minimum volume and the screen state are set after the reset, because a value left by
// an earlier case would change the results here.
class CurConfInfoModelTest : public ::testing::Test {
 protected:
  CurConfInfoModelTest() : use(clock), model(CurConfInfoModel::instance()) {
    model._resetState();
    model.minVolumeState = hold<device_link::MinVolumeState>(0);
    model._doubleScreenState = hold<device_link::DoubleScreenState>(-1);
    Global::deviceUid = 0;
    // The callback writes into this fixture, so the destructor has to take it off before the
    // fixture is gone.
    LogUtils::setPrintCallback(
        [this](LogUtils::Level level, const std::string& tag, const std::string& text) {
          // Indexed by the level's number, so it relies on the order of the enum: a warning is
          // number 2 and its line starts with "w".
          static const char kLevels[] = "diwe";
          logs.push_back(std::string(1, kLevels[static_cast<int>(level)]) + " " + tag + " " + text);
        });
    // Added last, so nothing the constructor does to the model is counted.
    listener = model.addListener([this] { ++notified; });
  }
  ~CurConfInfoModelTest() override {
    // The model outlives the fixture, and a listener left behind would count into a destroyed
    // object.
    model.removeListener(listener);
    LogUtils::setPrintCallback(nullptr);
    device_link::NavigatorUtils::setRemoveHandler(nullptr);
    Global::deviceUid = 0;
  }
  bool logged(const std::string& part) const {
    for (const auto& line : logs)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  static ConferenceMember member(double imid, int64_t inCallState) {
    ConferenceMember m(imid);
    m.inCallState = inCallState;
    return m;
  }
  // Reduces a list to its ids, so an order can be checked in one comparison.
  static std::vector<double> ids(const std::vector<ConferenceMember>& members) {
    std::vector<double> out;
    for (const auto& m : members) out.push_back(m.imid);
    return out;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  CurConfInfoModel& model;
  CurConfInfoModel::ListenerId listener = 0;
  int notified = 0;
  std::vector<std::string> logs;
};

// Every value is first moved away from its start, so a kept value and a restored one cannot be
// confused. Some belong to the device (volume, info bar, chat pop, media type) and outlive a
// meeting; the others belong to the meeting.
TEST_F(CurConfInfoModelTest, AResetRestoresTheMeetingAndKeepsTheDevicesSettings) {
  EXPECT_TRUE(Global::queryMemberInfoListener().contains(&model));
  model._volume = 40;
  model.minVolumeState = hold<device_link::MinVolumeState>(10);
  model.muteAllFuncSeq = 12;
  model._chatPopState = hold<device_link::ChatPopState>(0);
  model._processHideInfoBarNotify(1);
  model.mediaType = 0;
  model.confId = 99;
  model.traceId = "t-1";
  model._cameraX = 0.3;
  model._updateCurModeStateFromServer(device_link::kLocalGalleryMode, 2, 4);
  model._updateConfMemberList({member(1, 4)});
  model.hasQueriedMemberList = true;
  // The setup above notifies too, so only the difference from this count tells what the reset did.
  const int before = notified;

  model._resetState();
  EXPECT_EQ(notified, before);  // no notify
  EXPECT_TRUE(logged("CurConfInfoModel _resetState"));
  // Kept.
  EXPECT_EQ(model._volume, 40);
  EXPECT_EQ(model.minVolumeState->minVolume, 10);
  // The sequence number outlives the meeting, so the next one goes on from 12 rather than from the
  // start.
  EXPECT_EQ(model.muteAllFuncSeq, 12);
  EXPECT_EQ(model._chatPopState->state, 0);
  EXPECT_TRUE(model.hideInfoBarState->isHide);
  EXPECT_EQ(model.mediaType, 0);
  // Restored.
  EXPECT_EQ(model.confId, 0);
  EXPECT_EQ(model.traceId, "");
  EXPECT_EQ(model._cameraX, 0);
  EXPECT_EQ(model.curModeState->mode, "local_nornal_mode");
  EXPECT_EQ(model.curPageState->curPage, 1);
  EXPECT_EQ(model.maxPageState->maxPage, 1);
  // The page reported by the device and the page shown are separate values: the first starts at
  // -1, the second at 1.
  EXPECT_EQ(model.serverPageIndex, -1);
  EXPECT_TRUE(model.confMembersState->members.empty());
  EXPECT_FALSE(model.hasQueriedMemberList);
  EXPECT_EQ(model.roomNameState->roomName, "会议室");
  EXPECT_EQ(model.allDingState->masterType, 1);
  EXPECT_TRUE(model.zoomInState->enable);
  EXPECT_EQ(model._maxCameraDownSize, 0.5);
  // -1 stands for a switch the device has not reported yet, as opposed to 0 for off.
  EXPECT_EQ(model.autoFocusTraceState->autoFocus, -1);
  EXPECT_EQ(model.autoFocusTraceState->autoTrace, -1);
}

// The reset's warning about the three sync flags is written before they are
// cleared, after the rest of the meeting is back to its start values.
TEST_F(CurConfInfoModelTest, TheResetWarnsOfTheSyncFlagsBeforeClearingThem) {
  // All three flags have to be true beforehand, otherwise a line written after the clearing would
  // look the same as one written before it.
  model.needSyncPreConfMuteState = true;
  model.needSyncPreConfCameraMuteState = true;
  model.hasQueriedMemberList = true;
  model.confId = 7;
  std::vector<bool> seen;
  int64_t confIdSeen = -1;
  // Looks at the model from inside the log call, the one moment at which the order of the reset's
  // steps can be seen. It replaces the fixture's callback, so logged() finds nothing in this case.
  LogUtils::setPrintCallback([&](LogUtils::Level, const std::string&, const std::string& text) {
    // With a start position of 0, rfind matches only at the beginning, so this is a prefix test.
    if (text.rfind("reset::", 0) != 0) return;
    seen = {model.needSyncPreConfMuteState, model.needSyncPreConfCameraMuteState,
            model.hasQueriedMemberList};
    confIdSeen = model.confId;
  });
  model._resetState();
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
  // confId went from 7 to 0 before the line was written, while the flags were still set. The start
  // value of -1 would remain if the line never came.
  EXPECT_EQ(confIdSeen, 0);
  EXPECT_FALSE(model.needSyncPreConfMuteState);
  EXPECT_FALSE(model.needSyncPreConfCameraMuteState);
  EXPECT_FALSE(model.hasQueriedMemberList);
}

TEST_F(CurConfInfoModelTest, AHolderAssignedTheSameValueIsStillANewHolder) {
  model._processHideInfoBarNotify(0);
  const auto first = model.hideInfoBarState;
  model._processHideInfoBarNotify(0);
  // Compares the holders themselves, not their contents: isHide is false in both. Code that
  // watches for a new holder therefore also sees a repeated value.
  EXPECT_NE(model.hideInfoBarState, first);
  EXPECT_FALSE(model.hideInfoBarState->isHide);
  // Two calls give two notifications, although the second changed no value.
  EXPECT_EQ(notified, 2);
  // Only 1 means hidden.
  model._processHideInfoBarNotify(2);
  EXPECT_FALSE(model.hideInfoBarState->isHide);
  model._processHideInfoBarNotify(1);
  EXPECT_TRUE(model.hideInfoBarState->isHide);
}

TEST_F(CurConfInfoModelTest, AReportedPageShowsOnlyOnceTheDeviceStaysOnIt) {
  // Page 1 is already shown, so only the page count moves, and it does so at once, without the
  // delay that a changed page waits for.
  model._updatePageStateFromServer(1, 4);
  EXPECT_EQ(model.maxPageState->maxPage, 4);
  EXPECT_EQ(notified, 1);

  // A drag over pages 2 and 3 and back to 2.
  std::vector<int64_t> shown;
  // Records the page at every notification, so even a brief showing of page 3 would be caught.
  const auto watcher =
      model.addListener([this, &shown] { shown.push_back(model.curPageState->curPage); });
  // Each report starts its own check 300 ms later. The reports come at 0, 100 and 200 ms, so the
  // checks fall at 300, 400 and 500.
  model._updatePageStateFromServer(2, 4);
  clock.advance(100);
  model._updatePageStateFromServer(3, 4);
  clock.advance(100);
  model._updatePageStateFromServer(2, 4);
  // Now at 299 ms, one short of the first check.
  clock.advance(99);
  EXPECT_EQ(model.curPageState->curPage, 1);
  clock.advance(1);  // the first check: the device is on 2
  EXPECT_EQ(model.curPageState->curPage, 2);
  // Covers the other two checks. At 400 the one for page 3 finds the device on 2 and is dropped;
  // at 500 the one for page 2 finds it already shown.
  clock.advance(300);
  EXPECT_EQ(model.curPageState->curPage, 2);
  // Page 3 was never shown.
  EXPECT_TRUE(std::find(shown.begin(), shown.end(), 3) == shown.end());
  EXPECT_TRUE(logged("checkPageDelayTask::执行延时任务tempOldIndex=3,此时tempNewIndex=2,取消执行"));
  EXPECT_TRUE(logged("checkPageDelayTask::执行更新tempOldIndex=2,此时localIndex=1"));
  // The page already shown starts no check.
  shown.clear();
  model._updatePageStateFromServer(2, 4);
  clock.advance(1000);
  // The watcher adds an entry for any notification, so an empty list means the repeated report
  // told listeners nothing at all.
  EXPECT_TRUE(shown.empty());
  // The watcher refers to a local vector, so it must go before the case ends.
  model.removeListener(watcher);
}

TEST_F(CurConfInfoModelTest, TheDeviceIsHostOnlyWithAnIdOfItsOwn) {
  // The ids are equal here, but 0 means that the device has no id yet, so equality alone is not
  // enough.
  EXPECT_FALSE(model.isSelfAdmin());  // both 0
  model._updateAdminFromServer(7);
  EXPECT_FALSE(model.isSelfAdmin());
  // Only the device's id changes, and the answer follows. It is worked out from both ids on each
  // call, not stored when the host is reported.
  Global::deviceUid = 7;
  EXPECT_TRUE(model.isSelfAdmin());
  model._updateAdminFromServer(8);
  EXPECT_FALSE(model.isSelfAdmin());
}

TEST_F(CurConfInfoModelTest, ANewHostIsMarkedAndLeadsTheList) {
  Global::deviceUid = 1;
  auto old = member(3, 4);
  old.admin = true;
  model._updateConfMemberList({member(2, 6), member(1, 4), old, member(5, 1)});
  model._updateAdminFromServer(5);
  const auto& members = model.confMembersState->members;
  // The new host 5 leads although it is still being called. The device, 1, comes next, then 3,
  // also in the call, and last 2, who has left. The list was given as 2, 1, 3, 5.
  EXPECT_EQ(ids(members), (std::vector<double>{5, 1, 3, 2}));
  EXPECT_TRUE(members[0].admin);
  // The earlier host keeps its flag; only the admin state moved.
  EXPECT_TRUE(members[2].admin);
  EXPECT_FALSE(members[1].admin);
  EXPECT_EQ(model.adminState->imid, 5);

  const auto held = model.confMembersState;
  // A missing id is logged and leaves the list's holder in place; it does not mean that there is
  // no host.
  model._updateAdminFromServer(std::nullopt);
  EXPECT_EQ(model.confMembersState, held);
  EXPECT_TRUE(logged("updateAdminFromServer::adminImid is null"));
}

TEST_F(CurConfInfoModelTest, TheSmartSwitchesPairFocusWithTrace) {
  // Each row: a smart-lab notify, and the pair after it (focus, trace).
  const struct {
    const char* action;
    int64_t enable;
    int64_t focus, trace;
  } notifies[] = {
      // Tracking before any full information: the pair is no longer (-1, -1).
      {"auto_trace", 1, -1, 1},
      {"auto_focus", 1, 1, 1},
      {"auto_trace", 0, 1, 0},
      {"auto_focus", 0, 0, 0},
  };
  // The rows run on one model and build on each other: (-1, -1) becomes (-1, 1), (1, 1), (1, 0)
  // and (0, 0). A switch that has not been reported stays at -1 while the other one moves.
  for (const auto& n : notifies) {
    model._processIntelligentLabChange(n.action, n.enable);
    EXPECT_EQ(model.autoFocusTraceState->autoFocus, n.focus) << n.action << " " << n.enable;
    EXPECT_EQ(model.autoFocusTraceState->autoTrace, n.trace) << n.action << " " << n.enable;
  }
  EXPECT_EQ(model.autoFocusState->state, 0);
  EXPECT_EQ(model.autoTraceState->state, 0);

  // If either the action or the value is missing, the pair keeps its holder.
  const auto held = model.autoFocusTraceState;
  model._processIntelligentLabChange(std::nullopt, 1);
  model._processIntelligentLabChange("auto_trace", std::nullopt);
  EXPECT_EQ(model.autoFocusTraceState, held);
  EXPECT_TRUE(logged("processIntelligentLabChange:: action or enable is null"));
}

TEST_F(CurConfInfoModelTest, TheLayoutPageClosesWhenTwoScreensShowAFullMeeting) {
  std::vector<std::string> removed;
  // Stands in for the navigator and records which page the model asks to remove.
  device_link::NavigatorUtils::setRemoveHandler([&removed](const std::string& name) {
    removed.push_back(name);
    return true;
  });
  struct Case {
    int64_t doubleScreen;
    bool sharing;
    int inMeeting;
    bool allowed;
  };
  // Only the last row closes the page: two screens, nobody sharing and three in the call. Each
  // other row breaks one of these: one screen, two in the call, or a member sharing.
  const Case cases[] = {
      {-1, false, 5, true}, {1, false, 2, true}, {1, true, 5, true}, {1, false, 3, false}};
  for (const Case& c : cases) {
    removed.clear();
    model._doubleScreenState = hold<device_link::DoubleScreenState>(c.doubleScreen);
    std::vector<ConferenceMember> members;
    for (int i = 0; i < c.inMeeting; ++i) members.push_back(member(10 + i, 4));
    // In the second row the list holds three members but counts as two. If this one were counted,
    // the page would close there.
    members.push_back(member(99, 6));  // left: not counted
    // The flag is put on the member who has left, so the sharing check looks at the whole list,
    // not just at those in the call.
    if (c.sharing) members.back().isSharing = true;
    model._updateConfMemberList(members);
    EXPECT_EQ(removed,
              c.allowed ? std::vector<std::string>{} : std::vector<std::string>{"/ChangeModePage"})
        << c.doubleScreen << " " << c.inMeeting;
  }
  // A debug line: a log sink drops it.
  EXPECT_FALSE(logged("getChangeModeFuncEnableState::"));
}

// An empty mute or videoMute means that the notify has no value for this member, so the code
// passed with the call is used.
device_link::MemberEntity entity(const std::string& imid, std::optional<int64_t> mute,
                                 std::optional<int64_t> videoMute = std::nullopt) {
  device_link::MemberEntity m;
  m.imid = imid;
  m.mute = mute;
  m.videoMute = videoMute;
  return m;
}

TEST_F(CurConfInfoModelTest, MicrophoneAndCameraNotifiesReachTheDeviceAndTheMembers) {
  Global::deviceUid = 1;
  model._updateConfMemberList({member(1, 4), member(2, 4), member(3, 4)});
  device_link::ConfManageNotifyBean notify;
  notify.action = "microphone_close";
  // The device's own value from the code; a member's own value wins; an
  // id that is no number matches nobody.
  notify.memberSet = {{entity("1", std::nullopt), entity("2", 0), entity("x3", std::nullopt)}};
  // Member 1 has no value and takes the code 2, member 2 keeps its own 0, and "x3" is not read as
  // 3, so member 3 stays at 0.
  model._changeConfMemberMuteState(notify, 2);
  const auto& m = model.confMembersState->members;
  EXPECT_TRUE(model.muteState->isMute);
  // The member list has not been queried yet, so the choice is marked to be carried over to the
  // list when it arrives.
  EXPECT_TRUE(model.needSyncPreConfMuteState);
  EXPECT_TRUE(logged("w from_front:CurConfInfoModel _changeConfMemberMuteState::needSyncPreConfMuteState=true"));
  EXPECT_EQ(m[0].mute, 2);
  EXPECT_EQ(m[1].mute, 0);
  EXPECT_EQ(m[2].mute, 0);
  // An unchanged value keeps the microphone's holder.
  const auto mute = model.muteState;
  // The device was muted by 2 and is now muted by 1. Both mean muted, so the state is unchanged
  // and its holder stays.
  model._changeConfMemberMuteState(notify, 1);
  EXPECT_EQ(model.muteState, mute);

  notify.action = "camera_close";
  notify.memberSet = {{entity("1", std::nullopt), entity("3", std::nullopt, 1)}};
  // With the list already queried there is nothing to carry over, so the camera change leaves its
  // sync flag off.
  model.hasQueriedMemberList = true;
  model._changeConfMemberCameraMuteState(notify, 2);
  EXPECT_TRUE(model.cameraMuteState->isCameraMute);
  EXPECT_FALSE(model.needSyncPreConfCameraMuteState);
  EXPECT_EQ(model.confMembersState->members[0].cameraMute, 2);
  EXPECT_EQ(model.confMembersState->members[2].cameraMute, 1);
  // The camera's holder is always new.
  const auto camera = model.cameraMuteState;
  model._changeConfMemberCameraMuteState(notify, 2);
  EXPECT_NE(model.cameraMuteState, camera);

  // No members: nothing changes.
  const auto held = model.confMembersState;
  // A missing member set here and an empty one below are handled alike: one log line and no
  // change.
  notify.memberSet.reset();
  model._changeConfMemberMuteState(notify, 0);
  notify.memberSet.emplace();
  model._changeConfMemberCameraMuteState(notify, 0);
  EXPECT_EQ(model.confMembersState, held);
  EXPECT_TRUE(logged("changeConfMemberMuteState::notify is null"));
  EXPECT_TRUE(logged("changeConfMemberCameraMuteState::notify is null"));

  // Only the first member with the id takes the value.
  model._updateConfMemberList({member(5, 4), member(5, 4)});
  notify.memberSet = {{entity("5", std::nullopt)}};
  model._changeConfMemberMuteState(notify, 1);
  model._changeConfMemberCameraMuteState(notify, 2);
  EXPECT_EQ(model.confMembersState->members[0].mute, 1);
  EXPECT_EQ(model.confMembersState->members[1].mute, 0);
  EXPECT_EQ(model.confMembersState->members[0].cameraMute, 2);
  EXPECT_EQ(model.confMembersState->members[1].cameraMute, 0);

  // Before a link no member is the device itself, not even one with id 0.
  Global::deviceUid = 0;
  model._updateConfMemberList({member(0, 4)});
  notify.memberSet = {{entity("0", std::nullopt)}};
  // Code 0 would open the microphone if this member were taken for the device. It stays muted from
  // the earlier steps.
  model._changeConfMemberMuteState(notify, 0);
  EXPECT_TRUE(model.muteState->isMute);
}

}  // namespace
