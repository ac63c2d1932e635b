// A member's menu on the manage-meeting page: for the device itself, for
// others while the device is host and while it is not; the voice-only
// filter; the identity list and the batch-call limit.
#include <gtest/gtest.h>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using device_link::ConferenceMember;
using device_link::CurConfInfoModel;
using device_link::Global;
using device_link::hold;
using Titles = std::vector<std::string>;

// Used both as the device's id and as the host's id, so the model can tell that the two are the
// same.
constexpr double kDevice = 5001;

// The model is one shared instance, so both ends of the fixture reset it. The reset keeps
// mediaType, which is why it is put back to 2 by hand.
class CurConfInfoMenuTest : public ::testing::Test {
 protected:
  CurConfInfoMenuTest() : use(clock), model(CurConfInfoModel::instance()) {
    LogUtils::setPrintCallback([](LogUtils::Level, const std::string&, const std::string&) {});
    model._resetState();
    model.mediaType = 2;
    Global::deviceUid = kDevice;
  }
  ~CurConfInfoMenuTest() override {
    model.mediaType = 2;
    model._resetState();
    Global::deviceUid = 0;
    LogUtils::setPrintCallback(nullptr);
  }
  // Marks a disabled item with " (off)", so one comparison covers the text, the order and the
  // enabled flag.
  Titles titles(const ConferenceMember& m) const {
    Titles out;
    for (const auto& item : model.getManageItemsList(m))
      out.push_back(item.title + (item.enabled ? "" : " (off)"));
    return out;
  }
  static ConferenceMember member(double imid, int64_t inCallState, int64_t state = 0) {
    ConferenceMember m(imid);
    m.inCallState = inCallState;
    m.state = state;
    return m;
  }
  // Id 7 belongs to no member used in these cases, so with false nobody in the menu is the host.
  void deviceIsHost(bool host) {
    model.adminState = hold<device_link::AdminState>(host ? kDevice : 7);
  }

  // Members are built in this order: the clock exists before the scope that installs it, and both
  // before the model is first asked for.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  CurConfInfoModel& model;
};

TEST_F(CurConfInfoMenuTest, TheDevicesOwnMenuFollowsItsMicrophoneCameraPinsAndHost) {
  auto self = member(kDevice, 4);
  deviceIsHost(false);
  EXPECT_EQ(titles(self), (Titles{"静音", "关闭摄像头", "固定视频到主屏"}));
  self.mute = 2;
  self.cameraMute = 1;
  self.isSharing = true;
  // Both pins have type 2, the shared screen. The local pin turns only the screen entry into its
  // unpin, and the video entry still offers a pin.
  model.localDingState = hold<device_link::LocalDingState>(kDevice, 2);
  model.allDingState = hold<device_link::AllDingState>(kDevice, 2);
  deviceIsHost(true);
  EXPECT_EQ(titles(self), (Titles{"取消静音", "打开摄像头", "固定视频到主屏",
                                  "取消固定共享屏幕到主屏", "取消固定视频到全员主屏"}));
  // Voice only: the microphone alone.
  model.mediaType = 0;
  EXPECT_EQ(titles(self), (Titles{"取消静音"}));
}

TEST_F(CurConfInfoMenuTest, TheHostsMenuFollowsTheMembersCallState) {
  deviceIsHost(true);
  auto inCall = member(7002, 4);
  inCall.plat = "pc";
  EXPECT_EQ(titles(inCall), (Titles{"静音", "固定视频到主屏", "固定视频到全员主屏", "关闭摄像头",
                                    "转移主持身份给TA", "移除通话"}));
  // Turned off by the member: the two disabled items close the menu, camera
  // first.
  inCall.mute = 2;
  // On the device itself a 2 gave an ordinary "turn on" item. On another member it gives a
  // disabled one.
  inCall.cameraMute = 2;
  EXPECT_EQ(titles(inCall),
            (Titles{"固定视频到主屏", "固定视频到全员主屏", "转移主持身份给TA", "移除通话",
                    "打开摄像头（对方已主动关闭） (off)", "取消静音（对方已主动静音） (off)"}));

  // A phone member has no camera and cannot become host, so both items are missing although the
  // call state is the same 4.
  auto phone = member(4110000001, 4);
  phone.plat = "pstn";
  EXPECT_EQ(titles(phone), (Titles{"静音", "固定视频到主屏", "固定视频到全员主屏", "移除通话"}));

  struct Row {
    int64_t inCallState, state;
    const char* plat;
    Titles host, ordinary;
  };
  // In call state 1 the second number decides: 0 is still ringing and offers a cancel, 1 has
  // stopped and offers a new call. After a decline (3), a webim member cannot be called again
  // while a pc member can.
  const Row rows[] = {
      {1, 0, "pc", {"取消呼叫", "移除通话"}, {"取消呼叫"}},
      {1, 1, "pc", {"呼叫", "移除通话"}, {"呼叫"}},
      {3, 0, "webim", {"移除通话"}, {}},
      {3, 0, "pc", {"呼叫", "移除通话"}, {"呼叫"}},
      {100, 0, "pc", {"移除通话"}, {"呼叫"}},
      {1000, 0, "pc", {"呼叫", "移除通话"}, {"呼叫"}},
      {7, 0, "pc", {"移除通话"}, {}},
  };
  for (const Row& row : rows) {
    auto m = member(7003, row.inCallState, row.state);
    m.plat = row.plat;
    deviceIsHost(true);
    EXPECT_EQ(titles(m), row.host) << row.inCallState << " " << row.plat;
    deviceIsHost(false);
    EXPECT_EQ(titles(m), row.ordinary) << row.inCallState << " " << row.plat;
  }

  // Pinned for everyone is known by the id alone.
  deviceIsHost(true);
  auto sharer = member(7004, 4);
  sharer.isSharing = true;
  // The pin has type 2, yet it is the video entry that must turn into its unpin.
  model.allDingState = hold<device_link::AllDingState>(7004.0, 2);
  const auto items = titles(sharer);
  EXPECT_NE(std::find(items.begin(), items.end(), "取消固定视频到全员主屏"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "固定共享屏幕到主屏"), items.end());
}

TEST_F(CurConfInfoMenuTest, TheIdentityListAndTheBatchCallLimit) {
  // An empty list gives an empty string, not "[]".
  EXPECT_EQ(model.getConfMemberIdentityList(), "");
  auto room = member(7010, 4);
  room.roomIdXp = "r-1";
  auto phone = member(4110000002, 1);
  phone.phoneNumber = "+1 555";
  auto stopped = member(7011, 1, 1);
  auto left = member(7012, 6);
  model._updateConfMemberList({room, phone, stopped, left, member(7013, 4)});
  // Each member gives one key: the room id if set, else the phone number, else the imid. 7011 has
  // stopped ringing and 7012 has left, so neither appears.
  EXPECT_EQ(model.getConfMemberIdentityList(),
            R"([{"room_id":"r-1"},{"call_number":"+1 555"},{"imid":7013}])");

  model.batchCallShowTipsThresholdLimit = hold<device_link::BatchCallShowTipsThresholdLimit>(100);
  std::vector<ConferenceMember> waiting;
  for (int i = 0; i < 100; ++i) waiting.push_back(member(8000 + i, 1000));
  waiting.push_back(member(9000, 4));
  waiting.push_back(member(9001, 1, 1));
  model._updateConfMemberList(waiting);
  // Neither 9000, in the call, nor 9001, stopped ringing, is counted; either one would make it
  // 101.
  EXPECT_FALSE(model.isBatchCallOverLimit());  // exactly 100
  // Call state 0 counts as waiting, which makes 101 against the limit of 100.
  waiting.push_back(member(9002, 0));
  model._updateConfMemberList(waiting);
  EXPECT_TRUE(model.isBatchCallOverLimit());
  EXPECT_EQ(model.getMemberByImid(9002)->imid, 9002);
  EXPECT_FALSE(model.getMemberByImid(1));
}

}  // namespace
