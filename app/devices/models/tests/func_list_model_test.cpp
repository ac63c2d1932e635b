// The function-list and join-dialog models against the scripted room
// device: the entrance tiles from the device's function ids, the device's
// state with the pages it opens, the ringing call and its answers, the
// join dialog's number and the invitation query, and the call's duration.
#include "app/devices/models/func_list_model.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/quick_info_conf_model.h"
#include "app/services/log_utils.h"

namespace {

using namespace link_testing;
using device_link::CurConfInfoModel;
using device_link::DeviceEventEntity;
using device_link::DeviceFuncEntity;
using device_link::FuncListModel;
using device_link::NavigatorUtils;
using device_link::QeTvFuncEntity;
using device_link::QuickInfoConfModel;

// Builds a device reply by hand. The payload is given as plain text and base64-encoded here; an
// empty payload leaves `data` unset, so a test that needs undecodable data has to assign the field
// itself.
DeviceEventEntity answer(int64_t funcId, int64_t code, std::vector<int64_t> funcs = {},
                         const std::string& payload = "") {
  DeviceEventEntity e;
  e.funcId = funcId;
  e.funcType = 2;
  e.resCode = code;
  e.funcSeq = 77;
  if (!payload.empty()) e.data = base64(payload);
  // The list is created even when `funcs` is empty, so by default a reply carries a present but
  // empty function list, not an absent one.
  e.funcEntityList.emplace();
  for (int64_t id : funcs) {
    DeviceFuncEntity f;
    f.funcId = id;
    e.funcEntityList->push_back(f);
  }
  return e;
}

// Flattens the tiles into one string, so a single comparison covers their order, flags, ids and
// nested assist tile. An empty list gives "".
std::string describe(const std::vector<QeTvFuncEntity>& list) {
  std::string out;
  for (const auto& e : list) out += e.toString() + ";";
  return out;
}

// Ties the shared FuncListModel instance to a linked scripted device and records its page openings
// as text. The model outlives each test, so whatever the constructor hooks up the destructor has
// to undo.
class FuncListModelTest : public DeviceLinkTest {
 protected:
  FuncListModelTest() : model(FuncListModel::instance()) {
    // Both models are shared instances; without these resets a ringing line or member list from an
    // earlier test would still be there.
    model.reset();
    CurConfInfoModel::instance()._resetState();
    // The two handlers write different prefixes, "push " and "clear ", because the tests check
    // whether a page was stacked or replaced the others, not just its route.
    NavigatorUtils::setPushPageHandler(
        [this](const device_link::PushRequest& r) { pushed.push_back("push " + r.routeName); });
    NavigatorUtils::setPushAndClearHandler(
        [this](const device_link::PushRequest& r) { pushed.push_back("clear " + r.routeName); });
    listener = model.addListener([this] { ++notifies; });
    linkByCode();
    // As the window's start-up sets it.
    device_link::Global::connectDeviceType = device_link::ConnectDeviceType::Client;
    // Linking produces traffic, log lines and events of its own. They are dropped here so that
    // later checks such as `functionsSent(7) == 1` count from zero.
    sent.clear();
    logs.clear();
    host.clearSent();
    pushed.clear();
    dispatched.clear();
  }
  // The listener and both page handlers capture `this`, so they must be gone before the fixture is
  // destroyed; a later notification would otherwise reach a dead object.
  ~FuncListModelTest() override {
    model.removeListener(listener);
    NavigatorUtils::setPushPageHandler(nullptr);
    NavigatorUtils::setPushAndClearHandler(nullptr);
  }
  // Sends the reply over the event bus, the way the models' subscriptions receive it, instead of
  // calling a handler directly. The condition never holds, so settle uses its full limit and the
  // listeners get time to run.
  void deliver(const DeviceEventEntity& e) {
    device_link::EventBusUtil::fire(device_link::QeTvDeviceEventResult(e));
    settle([] { return false; }, 20);
  }

  FuncListModel& model;
  std::vector<std::string> pushed;
  int notifies = 0;
  device_link::BaseViewModel::ListenerId listener = 0;
};

TEST(FuncListModelGroups, TheDevicesIdsBecomeTheEntranceTiles) {
  struct Row {
    std::vector<int64_t> ids;
    bool enable;
    const char* tiles;
  };
  // The ids are grouped by tile: 12 falls under tile 1, 24 under 2, 18 and 4 under 3, 30 and 31
  // under 4. Tile 4 hangs below tile 1 when that exists and stands alone otherwise. 5, 27 and 33
  // yield no tile. The last row shows that tiles are ordered by tile id, not by input, while
  // inside a tile the input order and duplicates stay: {18, 12, 4, 12} gives [12, 12] and [18, 4].
  const Row rows[] = {
      {{12, 30, 24, 18},
       false,
       "QetvFuncEntity{enable: false, id: 1, realFuncId: [12], assistQeTvFuncEntity: "
       "QetvFuncEntity{enable: false, id: 4, realFuncId: [30], assistQeTvFuncEntity: null}};"
       "QetvFuncEntity{enable: false, id: 2, realFuncId: [24], assistQeTvFuncEntity: null};"
       "QetvFuncEntity{enable: false, id: 3, realFuncId: [18], assistQeTvFuncEntity: null};"},
      {{30, 31},
       true,
       "QetvFuncEntity{enable: true, id: 4, realFuncId: [30, 31], assistQeTvFuncEntity: null};"},
      {{5, 27, 33}, true, ""},
      {{}, true, ""},
      {{18, 12, 4, 12},
       true,
       "QetvFuncEntity{enable: true, id: 1, realFuncId: [12, 12], assistQeTvFuncEntity: null};"
       "QetvFuncEntity{enable: true, id: 3, realFuncId: [18, 4], assistQeTvFuncEntity: null};"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(describe(FuncListModel::_processRealFuncId(row.ids, row.enable)), row.tiles);

  // A new model shows the default tiles, disabled.
  auto& model = FuncListModel::instance();
  // Row 0 was computed with `enable` false, which is why it can serve as the expected default
  // list.
  model.reset();
  EXPECT_EQ(describe(model.funcListInUIState->funcList), rows[0].tiles);
  // init replaces the defaults instead of adding to them: one id leaves one tile, now enabled.
  model.init({24});
  EXPECT_EQ(describe(model.funcListInUIState->funcList),
            "QetvFuncEntity{enable: true, id: 2, realFuncId: [24], assistQeTvFuncEntity: null};");
}

TEST_F(FuncListModelTest, TheLinksAnswerShowsTheDevicesTilesAndEndsTheStartGuard) {
  auto& logic = device_link::DeviceLinkageLogic::getInstance();
  // The guard is started by hand so that the check further down can see the device's answer stop
  // it.
  logic.startCreateConfTimeoutTimer();
  auto seq = start(device_link::LinkChannel::getInstance().startLinkQeTV());
  // The function-list operation forwards the device's answer.
  ASSERT_TRUE(settle([&] { return !dispatched.empty(); }));
  // The captured answer is put on the bus explicitly; the checks below depend on this delivery.
  deliver(dispatched[0]);
  EXPECT_EQ(model.tvStateEntity->resCode, 200);
  // The scripted device offers 4, 12-14, 18, 23-26 and 30-32.
  const auto& tiles = model.funcListInUIState->funcList;
  // Four groups of ids but three tiles, since 30-32 become the assist of the first one.
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_TRUE(tiles[0].enable);
  EXPECT_EQ(tiles[0].realFuncId, (std::vector<int64_t>{12, 13, 14}));
  ASSERT_TRUE(tiles[0].assistQeTvFuncEntity);
  EXPECT_EQ(tiles[0].assistQeTvFuncEntity->realFuncId, (std::vector<int64_t>{30, 31, 32}));
  EXPECT_EQ(tiles[1].realFuncId, (std::vector<int64_t>{23, 24, 25, 26}));
  EXPECT_EQ(tiles[2].realFuncId, (std::vector<int64_t>{4, 18}));
  EXPECT_FALSE(logic.createConfTimeoutRunning());
  // State 200 opens no page, unlike the meeting and ringing states in the tests below.
  EXPECT_TRUE(pushed.empty());

  // The same state again keeps its holder.
  const auto state = model.tvStateEntity;
  // The holder itself is compared, not its code. A second 200 leaves it in place even though the
  // function list has shrunk to {12}; the different code 17002 brings a new holder.
  model.onGetQeTvDeviceEvent(answer(7, 200, {12}));
  EXPECT_EQ(model.tvStateEntity, state);
  model.onGetQeTvDeviceEvent(answer(7, 17002, {12}));
  EXPECT_NE(model.tvStateEntity, state);
  EXPECT_EQ(model.tvStateEntity->resCode, 17002);

  // Starting or joining clears the state until the device reports again.
  model.beginStartConf();
  EXPECT_EQ(model.tvStateEntity->resCode, -1000);
}

TEST_F(FuncListModelTest, InAMeetingTheManagePageOpensAndTheMeetingReachesTheModel) {
  // The ids arrive as JSON strings, and the model is expected to turn "7002" into the number 7002.
  const std::string info = R"({"conf_info": {"conf_id": "5566",
      "member_set": [{"imid": "7002", "status": "4", "display_name": "Ann"}]},
      "conf_media": {"mute": 0, "video_mute": 0}})";
  model.onGetQeTvDeviceEvent(answer(7, 17001, {}, info));
  // The page comes first; the meeting's information after this walk.
  EXPECT_EQ(pushed, std::vector<std::string>{"clear /SmartDeviceManageMeetingPage"});
  auto& conf = CurConfInfoModel::instance();
  // The members arrive later than the page, so they are waited for, while the page is checked
  // straight after the call.
  ASSERT_TRUE(settle([&] { return conf.confMembersState->members.size() == 1; }));
  EXPECT_EQ(conf.confMembersState->members[0].imid, 7002);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FuncListModelTest, ARingingCallFillsTheCardAndItsAnswerUsesTheOfferedFunction) {
  struct Row {
    int64_t state;
    std::vector<int64_t> ids;
    int64_t line;
    bool casting;
    const char* route;
    int64_t answerFunc;
  };
  // The state selects line and page: 17005 is the second line with its own page, 17004 and 17006
  // are the first line, and 17004 also marks casting. The answer uses an offered function, 16 when
  // both 16 and 27 are there, and falls back to 15 when the device offers none.
  const Row rows[] = {
      {17005, {16, 27}, 2, false, "push /AnotherIncomingCallPage", 16},
      {17004, {27}, 1, true, "push /QeTvIncomingCallPage", 27},
      {17006, {}, 1, false, "push /QeTvIncomingCallPage", 15},
  };
  const std::string notify = R"({"conf_manage_notify": {"action": "incoming", "encrypt": "1",
      "media_type": 1, "inviter": {"imid": "7002", "display_name": "Ann"},
      "member_set": [{"imid": "7002"}, {"imid": "7003"}, {"imid": "7004"}]}})";
  for (const Row& row : rows) {
    // Each row needs a fresh model: the second-line row expects the default name and a count of 1,
    // which a previous call would have overwritten.
    model.reset();
    pushed.clear();
    sent.clear();
    model.onGetQeTvDeviceEvent(answer(7, row.state, row.ids, notify));
    EXPECT_EQ(pushed, std::vector<std::string>{row.route}) << row.state;
    EXPECT_EQ(model.incomingEntity.callLine, row.line) << row.state;
    EXPECT_EQ(model.incomingEntity.isCasting, row.casting) << row.state;
    // Line, casting flag and page are set during the call itself; the caller's details follow
    // later, hence the wait.
    ASSERT_TRUE(settle([&] { return model.incomingEntity.inviterName == "Ann"; })) << row.state;
    EXPECT_TRUE(model.incomingEntity.isEncrypted);
    EXPECT_EQ(model.incomingEntity.callMediaType, 1);
    EXPECT_EQ(model.incomingEntity.inviterImid, 7002);
    // Filling in the caller must not lose the line that was set beforehand.
    EXPECT_EQ(model.incomingEntity.callLine, row.line);
    // A second call leaves the first call's caller and count alone.
    const bool second = row.line == 2;
    // The card in `incomingEntity` names Ann in every row, but the separately held name and head
    // count follow the first line only. For that line the three entries of `member_set` give the
    // count 3.
    EXPECT_EQ(model.incomingInviterNameState->name, second ? "未知联系人" : "Ann") << row.state;
    EXPECT_EQ(model.numbersInCall->count, second ? 1 : 3) << row.state;

    // The line is cleared at once, before the device has replied. The label is the same for all
    // rows, so the function sent is decided by the offered ids and not by the text.
    model.processJoinBtnTap("一路-接听");
    EXPECT_EQ(model.incomingEntity.callLine, 0);
    EXPECT_TRUE(settle([&] { return functionsSent(row.answerFunc) == 1; })) << row.state;
  }
}

TEST_F(FuncListModelTest, OnlyTheAnswersToTheCallAndTheStateEndTheRingingLine) {
  model.onGetQeTvDeviceEvent(answer(7, 17004, {}));
  ASSERT_EQ(model.incomingEntity.callLine, 1);
  // Answers that pass by on their way to other models.
  for (int64_t other : {4, 23, 29, 33, 35}) {
    deliver(answer(other, 200));
    EXPECT_EQ(model.incomingEntity.callLine, 1) << other;
  }
  // The device's answer to the answering itself.
  deliver(answer(15, 200));
  EXPECT_EQ(model.incomingEntity.callLine, 0);
  // After the answer is confirmed the model asks the device for its state, which is function 7.
  EXPECT_TRUE(settle([&] { return functionsSent(7) == 1; }));

  // A rejection's answer: a fresh card, and the state asked for again.
  model.onGetQeTvDeviceEvent(answer(7, 17004, {}));
  // A name is planted so that the return to the default text proves the card was rebuilt, not
  // merely its line set to 0.
  model.incomingEntity.inviterName = "Ann";
  deliver(answer(17, 200));
  EXPECT_EQ(model.incomingEntity.callLine, 0);
  EXPECT_EQ(model.incomingEntity.inviterName, "未知联系人");
  // The count is cumulative, as nothing clears `sent` in between: one query from the answering,
  // one from the rejection.
  EXPECT_TRUE(settle([&] { return functionsSent(7) == 2; }));
}

TEST_F(FuncListModelTest, RejectingSendsSeventeenAndTheMeetingsEndClearsTheFirstLineOnly) {
  model.onGetQeTvDeviceEvent(answer(7, 17004, {}));
  model.processRejectBtnTap("一路-挂断");
  EXPECT_EQ(model.incomingEntity.callLine, 0);
  EXPECT_TRUE(settle([&] { return functionsSent(17) == 1; }));

  // Now a call on the second line, with a planted name to show whether the card survives.
  model.onGetQeTvDeviceEvent(answer(7, 17005, {16}));
  model.incomingEntity.inviterName = "Bo";
  // The end of the meeting drops the device state to -1000 but leaves the second line's card
  // untouched; that card goes only with onSecondCallEnd.
  model.onConfCancelNotify();
  EXPECT_EQ(model.incomingEntity.inviterName, "Bo");
  EXPECT_EQ(model.tvStateEntity->resCode, -1000);
  model.onSecondCallEnd();
  EXPECT_EQ(model.incomingEntity.callLine, 0);
  EXPECT_EQ(model.incomingEntity.inviterName, "未知联系人");

  // Linked as a pad, a ringing call replaces the pages.
  device_link::Global::connectDeviceType = device_link::ConnectDeviceType::Pad;
  pushed.clear();
  model.onGetQeTvDeviceEvent(answer(7, 17006, {}));
  EXPECT_EQ(pushed, std::vector<std::string>{"clear /QeTvIncomingCallPage"});
}

TEST(QuickInfoConfModelPin, BlanksFollowTheThirdAndTheSixthDigit) {
  // The blank is added as soon as the third or sixth digit is there, so "123" and "123456" end in
  // one.
  const std::pair<const char*, const char*> rows[] = {
      {"12", "12"}, {"123", "123 "}, {"1234", "123 4"}, {"123456", "123 456 "},
      {"1234567", "123 456 7"}, {"", ""},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(QuickInfoConfModel::_insertSpaceToPin(in), out);
}

TEST_F(FuncListModelTest, TheJoinDialogSendsTheNumberWithoutBlanksAndEditsItsDigits) {
  QuickInfoConfModel dialog;
  int changes = 0;
  dialog.addListener([&] { ++changes; });
  // Nothing typed yet: nothing to delete.
  dialog.onDeleteOneNum();
  EXPECT_EQ(changes, 0);

  // The typed text stays in `pinState` with its blanks for display; only the number in the payload
  // is stripped, and the log gets a masked form.
  dialog.intoConf("123 456 789");
  EXPECT_EQ(dialog.pinState->pin, "123 456 789");
  EXPECT_TRUE(settle([&] { return functionsSent(24) == 1; }));
  ASSERT_EQ(payloads(24).size(), 1u);
  EXPECT_EQ(payloads(24)[0]["conf_booking_join"]["pin"], "123456789");
  EXPECT_TRUE(logged(R"("pin":"***")"));
  EXPECT_FALSE(logged("123456789")) << "the meeting PIN reached the log";
  EXPECT_EQ(model.tvStateEntity->resCode, -1000);
  // The linkage logic is a shared instance, so a start guard left running could fire during a
  // later test.
  device_link::DeviceLinkageLogic::getInstance().cancelCreateConfTimeoutTimer();

  dialog.onDeleteOneNum();
  EXPECT_EQ(dialog.pinState->pin, "123 456 78");
  EXPECT_EQ(dialog.queryInvitationDetailResState->text, "加入会议");
  // One notification in total: the deletion notified, intoConf did not.
  EXPECT_EQ(changes, 1);
}

// Debug lines, which the link's own sink drops: read from the plain log.
TEST_F(FuncListModelTest, BothModelsLogEveryEventOfTheLinkBus) {
  QuickInfoConfModel dialog;
  // With the callback removed the log lines go to stderr, where the capture started next can read
  // them. The capture has to begin before the first event is fired.
  LogUtils::setPrintCallback(nullptr);
  testing::internal::CaptureStderr();
  device_link::EventBusUtil::fire(device_link::LockChangeEvent(true));
  device_link::EventBusUtil::fire(device_link::VolumeChangeEvent(std::string("30")));
  device_link::EventBusUtil::fire(device_link::CreateEvent(device_link::ConfManageNotifyBean{}));
  deliver(answer(35, 200));
  const std::string plain = testing::internal::GetCapturedStderr();
  // Counts occurrences instead of testing for presence, so a model subscribed twice to the bus
  // would show up as 2.
  auto count = [&plain](const std::string& part) {
    size_t n = 0;
    for (size_t at = plain.find(part); at != std::string::npos; at = plain.find(part, at + 1)) ++n;
    return n;
  };
  for (const std::string event : {"LockChangeEvent{mute: true}", "VolumeChangeEvent{size: 30}",
                                  "CreateEvent{", "QeTvDeviceEventResult{"}) {
    EXPECT_EQ(count("[from_front:FuncListModel]--FuncListModel::" + event), 1u) << event;
    EXPECT_EQ(count("[from_front:QuickInfoConfModel]--QuickInfoConfModel::" + event), 1u)
        << event;
  }
  // A device answer is logged before it is handled.
  EXPECT_LT(plain.find("FuncListModel::QeTvDeviceEventResult{"),
            plain.find("[from_front:FuncListModel]--onGetQeTvDeviceEvent::获取到电视的回包"));
}

TEST_F(FuncListModelTest, TheInvitationQueryShowsTheDevicesOutcome) {
  QuickInfoConfModel dialog;
  struct Row {
    DeviceEventEntity reply;
    const char* text;
    bool found;
  };
  // A code without a text of its own shows the device's message if there is one; code 500 below
  // has none and gets the general failure text.
  DeviceEventEntity withMessage = answer(23, 18009);
  withMessage.resMsg = "设备忙";
  DeviceEventEntity notBase64 = answer(23, 200);
  // Set directly, because answer() would encode it into valid base64.
  notBase64.data = "%%%";
  // With code 200 two failures are told apart: valid JSON lacking `conf_booking_query_response`
  // gives 解析失败, while data that cannot be decoded or parsed gives 解析异常.
  const Row rows[] = {
      {answer(23, 18005), "会议不存在", false},
      {answer(23, 200, {}, R"({"trace_id": "x"})"), "会邀信息解析失败", false},
      {answer(23, 200, {}, "not json"), "会邀信息解析异常", false},
      {notBase64, "会邀信息解析异常", false},
      {withMessage, "设备忙", false},
      {answer(23, 500), "查询失败", false},
      {answer(23, 200, {},
              R"({"conf_booking_query_response": {"subject": "周会", "pin": "123456789"}})"),
       "查询失败", true},
  };
  for (const Row& row : rows) {
    deliver(row.reply);
    ASSERT_TRUE(settle([&] { return dialog.queryInvitationDetailResState->text == row.text; }))
        << row.text;
    EXPECT_EQ(!dialog.noMeetingQueried, row.found) << row.text;
  }
  EXPECT_EQ(dialog.queryResponse.subject, "周会");
  // An edit of the number clears the message.
  dialog.intoConf("12");
  // Lets the work started by intoConf run before the number is edited.
  settle([] { return false; }, 20);
  dialog.onDeleteOneNum();
  EXPECT_EQ(dialog.queryInvitationDetailResState->text, "加入会议");
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FuncListModelTest, TheCallsDurationCountsFromTheDevicesConnectTimeOrThePagesStart) {
  auto& conf = CurConfInfoModel::instance();
  const int64_t now = clock.now();
  // A connect time of 0 means none is known, so the start passed in counts. The 59,999 ms are cut
  // down to whole seconds, giving 00:59 and not 01:00.
  conf.confConnectTimeState = device_link::hold<device_link::ConfConnectTimeState>(0);
  conf.updateCallDuration(now - 59'999);
  EXPECT_EQ(conf.callDurationState->duration, "00:59");
  // A known connect time wins over the argument: counting from `now` would give 00:00. The hours
  // field appears once a full hour, 3,600,000 ms, is reached.
  conf.confConnectTimeState = device_link::hold<device_link::ConfConnectTimeState>(now - 3'600'000);
  conf.updateCallDuration(now);
  EXPECT_EQ(conf.callDurationState->duration, "01:00:00");
  conf.confConnectTimeState = device_link::hold<device_link::ConfConnectTimeState>(now - 36'000'000);
  conf.updateCallDuration(now);
  EXPECT_EQ(conf.callDurationState->duration, "10:00:00");
  // A connect time ahead of this clock.
  conf.confConnectTimeState = device_link::hold<device_link::ConfConnectTimeState>(now + 5000);
  conf.updateCallDuration(now);
  // The negative span is held at zero instead of being shown with a sign.
  EXPECT_EQ(conf.callDurationState->duration, "00:00");
}

}  // namespace
