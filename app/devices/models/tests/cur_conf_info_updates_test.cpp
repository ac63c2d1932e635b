// The current-conference model following the device: the full meeting
// information through the bus, member notifies, pins, lock, the volume
// settle, recording and the camera buttons; and the employee-name batches.
#include <gtest/gtest.h>

#include <set>

#include "app/devices/link/employee_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using device_link::AllConfInfoChangeEvent;
using device_link::AllConfInfoEntity;
using device_link::ConferenceMember;
using device_link::ConfManageNotifyBean;
using device_link::CurConfInfoModel;
using device_link::EventBusUtil;
using device_link::Global;
using device_link::hold;
using device_link::MemberEntity;
using Json = nlohmann::ordered_json;

// The same id is written as "5001" in the JSON texts below. If one changes, the other must too.
constexpr double kDevice = 5001;

// Keeps every recording notify in order, so a case can tell how often it was told as well as what.
class ManageListener : public device_link::QeTvManageConfChangeListerner {
 public:
  std::vector<bool> recordNotifies;
  std::vector<std::pair<bool, double>> askNotifies;
  void onStartOrStopRecordNotify(bool recording) override { recordNotifies.push_back(recording); }
  void onAskOrRefuseRecordNotify(bool ask, double imid) override {
    askNotifies.emplace_back(ask, imid);
  }
};

// Not registered by the fixture: a case that needs it adds a local one and has to remove it before
// the case ends.
class ConfListener : public device_link::QeTvConfChangeListener {
 public:
  std::vector<bool> locks;
  int creates = 0;
  void onLockStateChange(bool locked) override { locks.push_back(locked); }
  void onCreateConfNotify() override { ++creates; }
};

// Drives the shared model through the bus on a virtual clock. The volume, minimum volume and
// screen state are set by hand after the reset, so that the device settings of one case do not
// reach the next.
class CurConfInfoUpdatesTest : public ::testing::Test {
 protected:
  CurConfInfoUpdatesTest() : use(clock), model(CurConfInfoModel::instance()) {
    model._resetState();
    model._volume = 0;
    model.serverVolume = 0;
    model.minVolumeState = hold<device_link::MinVolumeState>(0);
    model._doubleScreenState = hold<device_link::DoubleScreenState>(-1);
    Global::deviceUid = kDevice;
    // Each case asks for names as a new engine would.
    device_link::EmployeeLogic::getInstance().reset();
    Global::manageListeners().add(&manage);
    LogUtils::setPrintCallback(
        [this](LogUtils::Level level, const std::string& tag, const std::string& text) {
          static const char kLevels[] = "diwe";
          logs.push_back(std::string(1, kLevels[static_cast<int>(level)]) + " " + tag + " " + text);
        });
    listener = model.addListener([this] { ++notified; });
  }
  ~CurConfInfoUpdatesTest() override {
    // Checks and name requests still waiting run here, while the clock, the listeners and the log
    // vector all exist.
    clock.runUntilIdle();
    model.removeListener(listener);
    Global::manageListeners().remove(&manage);
    LogUtils::setPrintCallback(nullptr);
    Global::deviceUid = 0;
  }
  bool logged(const std::string& part) const {
    for (const auto& line : logs)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // Fired on the link module's bus, as the operations do, and delivered.
  template <typename E>
  void fire(E event) {
    EventBusUtil::fire(std::move(event));
    // Delivery is queued, so without the flush the model would not have seen the event when the
    // case checks it. The flush lets no virtual time pass, so delayed checks stay pending.
    clock.flush();
  }
  // Goes through the JSON reader as well, so the cases also cover how missing fields and numbers
  // written as strings are read.
  void fireAll(const std::string& json) {
    fire(AllConfInfoChangeEvent(AllConfInfoEntity::fromJson(Json::parse(json))));
  }
  static ConfManageNotifyBean notify(const std::string& json) {
    return ConfManageNotifyBean::fromJson(Json::parse(json));
  }
  // The pointer leads into the list held at this moment. An update can replace that list, so cases
  // call this again after each event rather than keep the result. It is null when nobody has the
  // id.
  const ConferenceMember* member(double imid) const {
    for (const auto& m : model.confMembersState->members)
      if (m.imid == imid) return &m;
    return nullptr;
  }
  std::vector<double> ids() const {
    std::vector<double> out;
    for (const auto& m : model.confMembersState->members) out.push_back(m.imid);
    return out;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  CurConfInfoModel& model;
  ManageListener manage;
  CurConfInfoModel::ListenerId listener = 0;
  int notified = 0;
  std::vector<std::string> logs;
};

// Holds edge cases on purpose: numbers both as strings and as plain numbers, a minimum volume
// without a volume, a member both cancelled and offline, a phone member, and an id that is not a
// number. The media type is 1 because 2 is the default and would prove nothing.
constexpr char kFullInfo[] = R"({
  "conf_media": {"min_audio_size": "20", "mute": 2, "video_mute": 0,
    "local_master_id": "7002", "local_master_type": "2", "real_master_id": "7003",
    "mode": "local_gallery_mode", "gallery_page_index": 2, "gallery_page_num": 3,
    "hide_info_bar": 1, "auto_focus": 1, "auto_trace": 0, "camera_zoom_size": 150,
    "camera_move_x": 0.25, "double_screen": 1, "batch_call_enable_flag": 1,
    "batch_call_show_tips_threshold_limit": 30, "disable_ptz": 1, "show_recording_entry": 1,
    "chat_pop": 0},
  "conf_info": {"conf_id": "88123", "lock_conf": 1, "encrypt": 1,
    "conf_connect_time_stamp": 1700000000000, "recording": 1, "media_type": 1,
    "member_set": [
      {"imid": "7002", "status": "4", "admin": 1, "employee_name": "Lin", "plat": "pc",
       "share_screen": 1, "camera_ability": 1},
      {"imid": "5001", "status": "4", "display_name": "Room 3F", "plat": "qetv"},
      {"imid": "7003", "status": "1", "cancel_add": 1, "offline": 1, "reject_reason": 4},
      {"imid": "4110000001", "status": "4", "plat": "pstn", "phone": "+1 555"},
      {"imid": "not-a-number", "status": "4"}
    ]}
})";

TEST_F(CurConfInfoUpdatesTest, TheFullInformationFillsEveryHolderThroughTheBus) {
  std::vector<std::string> removed;
  // Set before the event, because the model decides about the layout page while it takes in the
  // information. Three members are in the call on two screens, so only the shared screen keeps the
  // page open.
  device_link::NavigatorUtils::setRemoveHandler([&removed](const std::string& name) {
    removed.push_back(name);
    return true;
  });
  fireAll(kFullInfo);
  // Two screens, a member sharing: the layout may still change.
  EXPECT_TRUE(removed.empty());
  // The handler refers to the local vector, so it is taken off as soon as the check is done.
  device_link::NavigatorUtils::setRemoveHandler(nullptr);

  EXPECT_EQ(model.minVolumeState->minVolume, 20);
  EXPECT_EQ(model._volume, 20);  // no audio_size: the minimum
  EXPECT_TRUE(model.muteState->isMute);
  EXPECT_FALSE(model.cameraMuteState->isCameraMute);
  EXPECT_EQ(model.localDingState->imid, 7002);
  EXPECT_EQ(model.localDingState->masterType, 2);
  EXPECT_EQ(model.showDingState->imid, 7003);
  EXPECT_EQ(model.curModeState->mode, device_link::kLocalGalleryMode);
  // No virtual time has passed, so the page from the full information shows at once. Only a page
  // reported on its own waits for the device to settle.
  EXPECT_EQ(model.curPageState->curPage, 2);
  EXPECT_EQ(model.maxPageState->maxPage, 3);
  EXPECT_TRUE(model.hideInfoBarState->isHide);
  EXPECT_EQ(model.autoFocusTraceState->autoFocus, 1);
  EXPECT_EQ(model.autoFocusTraceState->autoTrace, 0);
  EXPECT_EQ(model._curCameraZoomSize, 150);
  EXPECT_EQ(model._cameraX, 0.25);
  // 150 lies between the ends 100 and 200, at each of which one of the two zoom buttons goes off.
  EXPECT_TRUE(model.zoomInState->enable);
  EXPECT_TRUE(model.zoomOutState->enable);
  EXPECT_EQ(model._doubleScreenState->state, 1);
  EXPECT_EQ(model.batchCallEnableFlagState->flag, 1);
  EXPECT_EQ(model.batchCallShowTipsThresholdLimit->limit, 30);
  EXPECT_EQ(model._disablePtzState->state, 1);
  EXPECT_EQ(model._chatPopState->state, 0);

  // The member whose id is no number is dropped; the host leads, the
  // device comes next among those in the call.
  EXPECT_EQ(ids(), (std::vector<double>{7002, 5001, 4110000001, 7003}));
  EXPECT_TRUE(logged("imid is null"));
  EXPECT_EQ(model.adminState->imid, 7002);
  EXPECT_TRUE(member(7002)->admin);
  EXPECT_TRUE(member(7002)->isSharing.value_or(false));
  EXPECT_TRUE(member(7002)->hasCameraAbility.value_or(false));
  EXPECT_EQ(member(7003)->inCallState, 100);  // offline wins over cancelled
  EXPECT_EQ(member(7003)->rejectReason, 4);
  EXPECT_EQ(member(5001)->inCallState, 4);
  // The room's name comes from the device's own entry in the member list, found by its id.
  EXPECT_EQ(model.roomNameState->roomName, "Room 3F");
  EXPECT_TRUE(model.hasQueriedMemberList);

  EXPECT_TRUE(model.confLockState->isLock);
  EXPECT_TRUE(model.encryptState->isEncrypt);
  EXPECT_EQ(model.confConnectTimeState->timeStamp, 1700000000000);
  EXPECT_EQ(model.confId, 88123);
  EXPECT_EQ(model.mediaType, 1);
  EXPECT_EQ(model.smartRecordState->state, 1);
  // The reset left recording off, so the 1 in the information is a change and is told once.
  EXPECT_EQ(manage.recordNotifies, std::vector<bool>{true});
  EXPECT_GT(notified, 0);

  // The same recording again tells nobody.
  fireAll(kFullInfo);
  // Listeners hear of a change, not of each report: the state was already 1, so the count stays at
  // 1.
  EXPECT_EQ(manage.recordNotifies.size(), 1u);
}

TEST_F(CurConfInfoUpdatesTest, MissingPartsOfTheFullInformationFallBackAsTheDeviceMeansThem) {
  fireAll(kFullInfo);
  // Without the media the device's own settings stay.
  fireAll(R"({"conf_info": {"member_set": [{"imid": "7009", "status": "4"}]}})");
  // Media settings that are not sent keep their values, while the meeting's fields checked below
  // fall back to their defaults.
  EXPECT_EQ(model._volume, 20);
  EXPECT_TRUE(model.muteState->isMute);
  EXPECT_EQ(model.curModeState->mode, device_link::kLocalGalleryMode);
  EXPECT_EQ(model.localDingState->imid, 7002);
  EXPECT_EQ(model._curCameraZoomSize, 150);
  EXPECT_EQ(ids(), std::vector<double>{7009});
  // The meeting information came without a lock field, which reads as unlocked, although the
  // meeting before was locked.
  EXPECT_FALSE(model.confLockState->isLock);
  EXPECT_EQ(model.confId, 0);
  EXPECT_EQ(model.smartRecordState->state, 0);
  // A missing recording field reads as stopped. As recording was on, this is a change and the
  // listener gets a false.
  EXPECT_EQ(manage.recordNotifies, (std::vector<bool>{true, false}));
  // The earlier information had set 1, so this shows the default of 2 being written rather than
  // left over.
  EXPECT_EQ(model.mediaType, 2);

  // Nothing at all: an empty meeting, still a queried list.
  model.confId = 4;
  // Cleared by hand, as was confId set to 4, so that the empty information has something to change
  // in both.
  model.hasQueriedMemberList = false;
  fireAll("{}");
  EXPECT_TRUE(ids().empty());
  EXPECT_FALSE(model.confLockState->isLock);
  EXPECT_FALSE(model.encryptState->isEncrypt);
  EXPECT_EQ(model.confConnectTimeState->timeStamp, 0);
  EXPECT_EQ(model.confId, 0);
  EXPECT_EQ(model.mediaType, 2);
  // An answer without members is still an answer, so a later microphone change is not marked for
  // carrying over.
  EXPECT_TRUE(model.hasQueriedMemberList);

  // An empty media record takes every default.
  fireAll(R"({"conf_media": {"audio_size": 35}})");
  EXPECT_EQ(model._volume, 35);
  // The earlier 20 is gone: once a media record arrives, each field it lacks takes its default
  // instead of the old value.
  EXPECT_EQ(model.minVolumeState->minVolume, 0);
  EXPECT_FALSE(model.muteState->isMute);
  EXPECT_EQ(model.curModeState->mode, device_link::kLocalNormalMode);
  // A missing zoom falls back to the largest size, not to zero.
  EXPECT_EQ(model._curCameraZoomSize, model._maxCameraZoomSize);
  EXPECT_EQ(model.autoFocusTraceState->autoFocus, -1);
  EXPECT_EQ(model.autoFocusTraceState->autoTrace, -1);
  EXPECT_EQ(model._chatPopState->state, -1);
  EXPECT_EQ(model.batchCallShowTipsThresholdLimit->limit, 100);
}

TEST_F(CurConfInfoUpdatesTest, APinWithoutItsTypeMatchesNoPinOfAType) {
  // The id without a type: the type stays none, so it is neither the video
  // pin that an unpin of type 1 clears nor the default.
  fireAll(R"({"conf_media": {"local_master_id": "7002"}})");
  EXPECT_EQ(model.localDingState->imid, 7002);
  EXPECT_EQ(model.localDingState->masterType, std::nullopt);
  // An unpin without a type means type 1, the video. The held pin has no type, which is not 1, so
  // it stays. Had the missing type been stored as 1, this event would have cleared the pin.
  fire(device_link::DingEvent(
      std::vector<MemberEntity>{MemberEntity::fromJson(Json::parse(R"({"imid": "7002"})"))},
      false));
  EXPECT_EQ(model.localDingState->imid, 7002);
  EXPECT_EQ(model.localDingState->masterType, std::nullopt);
  // A type without an id, and an id that is no number.
  fireAll(R"({"conf_media": {"local_master_type": "2", "local_master_id": "x"}})");
  // An id that cannot be read leaves the id empty instead of keeping 7002, while the type that
  // came with it is stored on its own.
  EXPECT_EQ(model.localDingState->imid, std::nullopt);
  EXPECT_EQ(model.localDingState->masterType, 2);
}

TEST_F(CurConfInfoUpdatesTest, AMicrophoneClosedOnTheDeviceBeforeTheListIsKept) {
  // The fixture's reset cleared the queried flag, so this counts as a choice made before the list
  // arrived. The false closes the microphone; the true below opens the camera.
  model._processMicChangeNotifyFromServer(
      notify(R"({"action": "microphone_close", "member_set": [{"imid": "5001"}]})"), false);
  model._processLocalCameraChangeNotifyFromServer(
      notify(R"({"action": "camera_open", "member_set": [{"imid": "5001"}]})"), true);
  // The rest of the case means nothing without these flags, so it stops here if they are not set.
  ASSERT_TRUE(model.needSyncPreConfMuteState);
  ASSERT_TRUE(model.needSyncPreConfCameraMuteState);
  EXPECT_TRUE(logged(
      "w from_front:CurConfInfoModel _changeConfMemberMuteState::needSyncPreConfMuteState=true"));
  EXPECT_TRUE(
      logged("w from_front:CurConfInfoModel "
             "_changeConfMemberCameraMuteState::needSyncPreConfCameraMuteState=true"));
  // The device's information contradicts both earlier choices: microphone open, camera closed, in
  // the media record and in the member entry alike.
  fireAll(R"({"conf_media": {"mute": 0, "video_mute": 1},
              "conf_info": {"member_set": [{"imid": "5001", "status": "4", "mute": 0,
                                            "video_mute": 2}]}})");
  EXPECT_TRUE(model.muteState->isMute);
  EXPECT_FALSE(model.cameraMuteState->isCameraMute);
  // The local choice is written into the member's entry too, 2 over the reported 0 and 0 over the
  // reported 2, so the list and the device's own state agree.
  EXPECT_EQ(member(5001)->mute, 2);
  EXPECT_EQ(member(5001)->cameraMute, 0);
  // The flags work once. Left set, they would override every later report from the device.
  EXPECT_FALSE(model.needSyncPreConfMuteState);
  EXPECT_FALSE(model.needSyncPreConfCameraMuteState);
  // From now on the device's media record holds.
  fireAll(R"({"conf_media": {"mute": 0}})");
  // The same media value that was overridden before is now accepted, since no flag is set.
  EXPECT_FALSE(model.muteState->isMute);
}

TEST_F(CurConfInfoUpdatesTest, TheSliderFollowsOnlyAVolumeThatStaysForASecond) {
  // Writes the slider's value directly, so no check is pending when the events begin.
  model._volume = 50;
  // 30 then back to 50 within the second: the slider stays.
  fire(device_link::VolumeChangeEvent("30"));
  // The 30 came at 0 ms and the 50 comes at 500. When the check for 30 runs at 1000, the volume is
  // back at 50 and the check is dropped.
  clock.advance(500);
  fire(device_link::VolumeChangeEvent("50"));
  clock.advance(2000);
  EXPECT_EQ(model._volume, 50);
  EXPECT_TRUE(logged("_createCheckVolumeIndexDelayTask::执行延时任务tempOldVolume=30,_volume=50,取消执行"));

  // 30, then 40 within the second: only 40, a second after it.
  fire(device_link::VolumeChangeEvent("30"));
  clock.advance(600);
  // The fraction is cut off, not rounded: 40.7 becomes 40. It comes at 600 ms, so the check for 30
  // at 1000 finds another volume and does nothing.
  fire(device_link::VolumeChangeEvent("40.7"));
  // Now at 1599 ms from the first event, one short of the check for 40.
  clock.advance(CurConfInfoModel::kVolumeSettleMs - 1);
  EXPECT_EQ(model._volume, 50);
  clock.advance(1);
  EXPECT_EQ(model._volume, 40);
  // No check is left that could move the slider back to 30.
  clock.advance(5000);
  EXPECT_EQ(model._volume, 40);

  // An empty text, a word, a value that is not a number and one too large for a double are all
  // refused, and the last good volume of 40 stays.
  for (const char* bad : {"", "loud", "nan", "1e400"}) {
    model._processVoiceChange(std::string(bad));
    EXPECT_EQ(model.serverVolume, 40) << bad;
  }
  // A missing text and an unreadable one have log lines of their own, so the two can be told
  // apart.
  model._processVoiceChange(std::nullopt);
  EXPECT_TRUE(logged("processVoiceChange::size is null"));
  EXPECT_TRUE(logged("processVoiceChange::sizeValue is null"));
}

TEST_F(CurConfInfoUpdatesTest, MemberNotifiesMoveMembersThroughTheCall) {
  // 7002 starts muted, with the camera off and sharing, so that leaving the call has something to
  // clear.
  fireAll(R"({"conf_info": {"member_set": [{"imid": "5001", "status": "4"},
                                            {"imid": "7002", "status": "4", "mute": 1,
                                             "video_mute": 1, "share_screen": 1}]}})");
  // Added (being called), then joined, declined, cancelled, left, removed.
  fire(device_link::AddMemberEvent(notify(
      R"({"member_set": [{"imid": "7004", "name": "Ada", "plat": "cisco", "room_id": "r-4",
                          "camera_ability": 1}, {"imid": "7005"}, {"imid": "7006"}]})")));
  // Later lines use this pointer without a check, so the case stops here if the member was not
  // added.
  ASSERT_NE(member(7004), nullptr);
  EXPECT_EQ(member(7004)->inCallState, 1);
  // The notify has only a name, which also becomes the name that is shown.
  EXPECT_EQ(member(7004)->displayName, "Ada");
  EXPECT_EQ(member(7004)->roomIdXp, "r-4");
  EXPECT_TRUE(member(7004)->hasCameraAbility.value_or(false));

  fire(device_link::JoinMemberEvent(
      notify(R"({"member_set": [{"imid": "7004", "name": "Other", "lid": "ada"}]})")));
  // Joining moves the entry that is already there from 1 to 4 and does not add a second one.
  EXPECT_EQ(member(7004)->inCallState, 4);
  EXPECT_EQ(member(7004)->name, "Ada");  // a known name stays
  // The join fills in what was missing: the lid was empty, so it is taken, although the name
  // beside it is not.
  EXPECT_EQ(member(7004)->lid, "ada");

  fire(
      device_link::MemberRejectEvent(notify(R"({"member_set": [{"imid": "7005", "reason": 2}]})")));
  EXPECT_EQ(member(7005)->inCallState, 3);
  EXPECT_EQ(member(7005)->rejectReason, 2);
  fire(device_link::CancelAddMemberEvent(notify(R"({"member_set": [{"imid": "7006"}]})")));
  // The member who was cancelled stays in the list under state 1000, which can be called again;
  // only a removal takes the entry out.
  EXPECT_EQ(member(7006)->inCallState, 1000);

  fire(device_link::LeaveMemberEvent(notify(R"({"member_set": [{"imid": "7002"}]})")));
  // Leaving keeps the entry and resets its microphone, camera and sharing, so a member who has
  // left no longer counts as the one who shares.
  EXPECT_EQ(member(7002)->inCallState, 6);
  EXPECT_EQ(member(7002)->mute, 0);
  EXPECT_EQ(member(7002)->cameraMute, 0);
  // The fallback is true, so a flag that was merely unset would fail here. Leaving has to write
  // false.
  EXPECT_FALSE(member(7002)->isSharing.value_or(true));

  // 9999 is in no list. An unknown id must not stop the others from being removed.
  fire(device_link::RemoveMemberEvent(
      notify(R"({"member_set": [{"imid": "7005"}, {"imid": "7006"}, {"imid": "9999"}]})")));
  EXPECT_EQ(member(7005), nullptr);
  EXPECT_EQ(member(7006), nullptr);
  // There were five: 5001, 7002, 7004, 7005 and 7006. Two are removed, and 7002 still counts
  // although it has left.
  EXPECT_EQ(model.confMembersState->members.size(), 3u);

  // Empty sets only log.
  const auto before = model.confMembersState;
  // A set that is empty here and one that is missing below end the same way.
  fire(device_link::JoinMemberEvent(notify(R"({"member_set": []})")));
  fire(device_link::AddMemberEvent(notify("{}")));
  fire(device_link::LeaveMemberEvent(notify("{}")));
  fire(device_link::RemoveMemberEvent(notify("{}")));
  fire(device_link::ShareScreenEvent(notify("{}"), true));
  // Compares holders, so even a rewrite with the same members would fail.
  EXPECT_EQ(model.confMembersState, before);
  for (const char* line :
       {"processMemberJoin::memberSet == null", "processAddMember::memberSet == null",
        "processMemberLeave:: memberSet is null", "removeConfMember::notify is null",
        "processShareScreen::memberSet is null"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST_F(CurConfInfoUpdatesTest, AnAddedListWithTheDeviceIsANewMeeting) {
  ConfListener conf;
  Global::confListeners().add(&conf);
  std::vector<std::string> uncaught;
  // Collects errors thrown from tasks on the scheduler, which no caller could catch, and keeps the
  // handler that was set before so it can be put back.
  auto previous = engine::setUncaughtErrorHandler(
      [&](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
  // 5001 is the device itself. Being added to a meeting means that a new one starts for it, so the
  // members are not put into the old list.
  fire(device_link::AddMemberEvent(
      notify(R"({"member_set": [{"imid": "7004"}, {"imid": "5001"}]})")));
  clock.runUntilIdle();
  // Not even 7004 is added: the new meeting starts empty, and its list is to come with the full
  // information.
  EXPECT_TRUE(model.confMembersState->members.empty());
  EXPECT_EQ(conf.creates, 1);
  // The state request needs the window's channel, which this test has not.
  EXPECT_EQ(uncaught.size(), 1u);
  // Handler and listener both refer to locals of this case, so both are undone before it ends.
  engine::setUncaughtErrorHandler(previous);
  Global::confListeners().remove(&conf);
}

TEST_F(CurConfInfoUpdatesTest, SharingAndPinsFollowTheirMembers) {
  fireAll(R"({"conf_info": {"member_set": [{"imid": "5001", "status": "4"},
                                            {"imid": "7002", "status": "4"},
                                            {"imid": "7003", "status": "4"}]}})");
  model._processShareScreen(notify(R"({"member_set": [{"imid": "7002"}]})"), true);
  // The member is read on the next line, so the case stops here if it is empty.
  ASSERT_TRUE(model.sharingMemberState->member);
  EXPECT_EQ(model.sharingMemberState->member->imid, 7002);
  // Nobody has the id 404, yet the sharing member is cleared: a stop is not matched against the
  // one who shares.
  model._processShareScreen(notify(R"({"member_set": [{"imid": "404"}]})"), false);
  EXPECT_FALSE(model.sharingMemberState->member);

  using Set = std::vector<MemberEntity>;
  // Builds the set through the JSON reader, so a master_type left out stays unset, as it would in
  // a real notify.
  auto set = [](const std::string& json) {
    Set out;
    for (const auto& m : Json::parse(json)) out.push_back(MemberEntity::fromJson(m));
    return out;
  };
  fire(device_link::DingEvent(set(R"([{"imid": "7002", "master_type": 2}])"), true));
  EXPECT_EQ(model.localDingState->imid, 7002);
  EXPECT_EQ(model.localDingState->masterType, 2);
  // Unpinning the video of a member whose screen is pinned changes nothing;
  // a type of 3 is skipped.
  fire(device_link::DingEvent(set(R"([{"imid": "7002"}])"), false));
  fire(device_link::DingEvent(set(R"([{"imid": "7003", "master_type": 3}])"), true));
  EXPECT_EQ(model.localDingState->imid, 7002);
  // An unpin needs both id and type to match. This one does, and the pin goes back to its start
  // value, id 0 and type 1.
  fire(device_link::DingEvent(set(R"([{"imid": "7002", "master_type": 2}])"), false));
  EXPECT_EQ(model.localDingState->imid, 0);
  EXPECT_EQ(model.localDingState->masterType, 1);

  fire(device_link::AllDingEvent(set(R"([{"imid": "7003"}])"), true));
  EXPECT_EQ(model.allDingState->imid, 7003);
  // A missing set is not taken as "unpin whoever is pinned": it is logged and 7003 stays.
  fire(device_link::AllDingEvent(std::nullopt, false));
  EXPECT_TRUE(logged("processAllDing::notify is null"));
  EXPECT_EQ(model.allDingState->imid, 7003);

  fire(device_link::ShowDingEvent(set(R"([{"imid": "7003"}])"), true));
  EXPECT_EQ(model.showDingState->imid, 7003);
  // The id does not match the one shown, so this late unpin of 7002 cannot clear the pin of 7003.
  fire(device_link::ShowDingEvent(set(R"([{"imid": "7002"}])"), false));
  EXPECT_EQ(model.showDingState->imid, 7003);
  fire(device_link::ShowDingEvent(set(R"([{"imid": "7003"}])"), false));
  EXPECT_EQ(model.showDingState->imid, 0);
}

TEST_F(CurConfInfoUpdatesTest, LockRecordingAndSwitchesReachTheirListeners) {
  ConfListener conf;
  Global::confListeners().add(&conf);
  fire(device_link::LockChangeEvent(true));
  EXPECT_TRUE(model.confLockState->isLock);
  EXPECT_EQ(conf.locks, std::vector<bool>{true});
  // The listener is a local of this case, and the global list would keep pointing at it.
  Global::confListeners().remove(&conf);

  // Stands for a request to record that was sent and not yet answered.
  model.hasClickedAskRecordState = hold<device_link::HasClickedAskRecordState>(true);
  model.processStartOrStopRecordNotify(true);
  EXPECT_EQ(model.smartRecordState->state, 1);
  // The start of recording answers the request, so the button can be used again.
  EXPECT_FALSE(model.hasClickedAskRecordState->clicked);
  EXPECT_EQ(manage.recordNotifies, std::vector<bool>{true});

  model.hasClickedAskRecordState = hold<device_link::HasClickedAskRecordState>(true);
  model.processAskOrRefusedRecordNotify(notify(R"({"member_set": [{"imid": "7002"}]})"), true);
  EXPECT_TRUE(model.hasClickedAskRecordState->clicked);  // asking keeps it
  // A refusal ends the request, where the ask above left it open.
  model.processAskOrRefusedRecordNotify(notify(R"({"member_set": [{"imid": "7002"}]})"), false);
  EXPECT_FALSE(model.hasClickedAskRecordState->clicked);
  model.processAskOrRefusedRecordNotify(notify(R"({"member_set": [{"imid": "x"}]})"), true);
  // Only two entries: the notify whose id was no number was logged and not passed on, since the
  // listener needs an id.
  EXPECT_EQ(manage.askNotifies,
            (std::vector<std::pair<bool, double>>{{true, 7002}, {false, 7002}}));
  EXPECT_TRUE(logged("processAskOrRefusedRecordNotify::imid is null"));

  // A missing value becomes -1, the same as when the full information has no chat_pop.
  model.processChatPopChangeNotify(std::nullopt);
  EXPECT_EQ(model._chatPopState->state, -1);
  model.processDoubleScreenStateNotify(1);
  EXPECT_EQ(model._doubleScreenState->state, 1);
}

// The model hears every event of the link bus: one it does not act on is
// still written to the log (a debug line, which the link's own sink drops,
// so it is read from the plain log), and changes nothing.
TEST_F(CurConfInfoUpdatesTest, EveryEventOfTheBusIsLoggedEvenOneTheModelIgnores) {
  const auto mode = model.curModeState;
  const auto members = model.confMembersState;
  // Without a callback the lines go to the standard error output, where the capture below can read
  // them.
  LogUtils::setPrintCallback(nullptr);
  testing::internal::CaptureStderr();
  fire(device_link::CastCodeEvent("ABC123", 9, std::nullopt));
  fire(device_link::EnableSyncCastGuideEventEvent());
  fire(device_link::MicChangeResponseEvent());
  fire(device_link::SelfCameraChangeResponseEvent());
  // Ends the capture as well, so messages from failed checks below go to the normal output again.
  const std::string plain = testing::internal::GetCapturedStderr();
  for (const char* line : {"CurConfInfoModel::CastCodeEvent{castCode: ABC123, agentId: 9, url: null}",
                           "CurConfInfoModel::EnableSyncCastGuideEventEvent{}",
                           "CurConfInfoModel::MicChangeResponseEvent{}",
                           "CurConfInfoModel::SelfCameraChangeResponseEvent{}"}) {
    EXPECT_NE(plain.find(line), std::string::npos) << line << "\n" << plain;
  }
  // The holders are compared, so the events did not even rewrite equal values.
  EXPECT_EQ(model.curModeState, mode);
  EXPECT_EQ(model.confMembersState, members);
}

TEST_F(CurConfInfoUpdatesTest, CameraButtonsFollowZoomPositionAndBoundaries) {
  // One camera position with the six buttons expected for it. upAt is the y at which the camera
  // last reported the top, and it counts only when upReached is set.
  struct Case {
    double zoom, x, y;
    bool upReached;
    double upAt;
    bool zoomIn, zoomOut, up, down, left, right;
  };
  const Case cases[] = {
      {100, 0, 0, false, 0, true, false, false, false, false, false},  // not zoomed
      {200, 0, 0, false, 0, false, true, true, true, true, true},      // fully zoomed
      {150, 0, 0.2, true, 0.2, true, true, false, true, true, true},   // at the top
      {150, 0, 0.2000005, true, 0.2, true, true, false, true, true, true},
      {150, 0, 0.19, true, 0.2, true, true, true, true, true, true},  // moved away
  };
  // At 100 the whole picture shows, so neither zooming out nor moving makes sense; at 200 only
  // zooming in ends. At 150 with the top at 0.2, a y of 0.2000005 still counts as the top, while
  // 0.19 is far enough away to free the up button, even with upReached still set.
  for (const Case& c : cases) {
    model._curCameraZoomSize = c.zoom;
    model._cameraX = c.x;
    model._cameraY = c.y;
    model.isUpReachBoundary = c.upReached;
    model._maxCameraUpSize = c.upAt;
    // The fields above are written directly, which moves no button. The buttons are worked out
    // from them here.
    model._updateCameraPtzState();
    const auto text = std::to_string(c.zoom) + "/" + std::to_string(c.y);
    EXPECT_EQ(model.zoomInState->enable, c.zoomIn) << text;
    EXPECT_EQ(model.zoomOutState->enable, c.zoomOut) << text;
    EXPECT_EQ(model.upEnableState->enable, c.up) << text;
    EXPECT_EQ(model.downEnableState->enable, c.down) << text;
    EXPECT_EQ(model.leftEnableState->enable, c.left) << text;
    EXPECT_EQ(model.rightEnableState->enable, c.right) << text;
  }
}

TEST_F(CurConfInfoUpdatesTest, UnknownNamesAreAskedInBatchesOfFortyASecondApart) {
  auto& employees = device_link::EmployeeLogic::getInstance();
  // A full list asks for the members without a name, phone members never.
  const size_t before = employees.sentRequestList().size();
  fireAll(kFullInfo);
  // (The device's own name may already have been asked for by its record.)
  std::set<int64_t> asked(employees.sentRequestList().begin() + static_cast<long>(before),
                          employees.sentRequestList().end());
  // 7002 came with an employee name and 4110000001 is a phone number, so neither is asked. The
  // device is asked although it has a display name, because that is not its employee name.
  EXPECT_EQ(asked, (std::set<int64_t>{5001, 7003}));

  // Drops the batch lines written for the full list above, so that only those for the hundred ids
  // are counted.
  logs.clear();
  std::vector<int64_t> many(100);
  for (int i = 0; i < 100; ++i) many[i] = 90000 + i;
  employees.queryEmployees(many);
  auto sent = [this] {
    std::vector<std::string> out;
    for (const auto& line : logs)
      if (line.find("queryEmployees::subSize=") != std::string::npos) out.push_back(line);
    return out;
  };
  // The first batch has a delay of 0 but still runs as a task, so the clock has to turn once.
  clock.advance(0);
  EXPECT_EQ(sent().size(), 1u);
  clock.advance(999);
  EXPECT_EQ(sent().size(), 1u);
  clock.advance(1);
  EXPECT_EQ(sent().size(), 2u);
  clock.advance(1000);
  // Stops the case if a batch is missing, since the third is read by its index below. 100 ids make
  // 40, 40 and 20, with delays of 0, 1000 and 2000 ms.
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_NE(sent()[0].find("subSize=40::delay=0"), std::string::npos);
  EXPECT_NE(sent()[1].find("subSize=40::delay=1000"), std::string::npos);
  EXPECT_NE(sent()[2].find("subSize=20::delay=2000"), std::string::npos);
  // The third batch starts after 80 ids, at 90000 + 80 = 90080.
  EXPECT_TRUE(logged(R"(queryEmployeeName::imidListJson=[{"uid":90080},)"));

  // One by one: phone numbers, non-ids and repeats are not passed on.
  const size_t count = employees.sentRequestList().size();
  // 4110000000 and 4119999999 are the two ends of the phone range, 0 and -3 are no ids, and 90001
  // was already asked for in the batches.
  for (double id : {4110000000.0, 4119999999.0, 0.0, -3.0, 90001.0}) employees.queryEmployee(id);
  employees.queryEmployee(std::nullopt);
  EXPECT_EQ(employees.sentRequestList().size(), count);
  // One below the phone range and one above it, so both are passed on. The second comes twice and
  // is sent once, which gives count + 2.
  employees.queryEmployee(4109999999.0);
  employees.queryEmployee(4120000000.0);
  employees.queryEmployee(4120000000.0);
  EXPECT_EQ(employees.sentRequestList().size(), count + 2);
  EXPECT_TRUE(logged("queryEmployee::4110000000 isStrangeNumber"));
  EXPECT_TRUE(logged("queryEmployee::sentRequestList.contains::4120000000"));
}

}  // namespace
