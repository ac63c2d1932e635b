// The end of a meeting on the linked device, against the scripted room
// device: leaving and ending with their guard, the listeners' walk, the
// feedback page closed, and the gallery slider's request.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/monitors.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"

namespace {

using namespace link_testing;
using device_link::CurConfInfoModel;
using device_link::Global;
using device_link::hold;

// Counts the end-of-meeting calls and lets a test run code from inside one, which is how the walk
// test changes the listener list while it is being walked.
class Listener : public device_link::QeTvConfChangeListener {
 public:
  std::function<void()> onCancel;
  int cancels = 0;
  void onConfCancelNotify() override {
    ++cancels;
    if (onCancel) onCancel();
  }
};

// The model, the listener list and the meeting monitor are shared between tests. The constructor
// therefore puts them into a known state, and the destructor takes back the two things that would
// reach past this test: a held guard and the pointer to listener.
class CurConfInfoLifecycleTest : public DeviceLinkTest {
 protected:
  CurConfInfoLifecycleTest() : model(CurConfInfoModel::instance()) {
    // The guard goes first: one still held from an earlier test could end the meeting in the
    // middle of this one.
    model._cancelEndCallTimeoutTimer();
    model._resetState();
    // No actions of an earlier test in the meeting monitor.
    device_link::OpInConfMonitor::instance().reset();
    Global::confListeners().add(&listener);
    // Linking produces log lines and host messages of its own. Both records are cleared
    // afterwards, so the counts in a test start from zero.
    linkByCode();
    logs.clear();
    host.clearSent();
  }
  ~CurConfInfoLifecycleTest() override {
    model._cancelEndCallTimeoutTimer();
    // The list holds a bare pointer to a member of this fixture, so it must be taken out before
    // the fixture is destroyed.
    Global::confListeners().remove(&listener);
  }
  // Counts commands by their log line, so logs.clear() also resets this count. The text may be cut
  // off: several tests pass only the beginning of a command, to leave the rest of its member list
  // open.
  size_t sentActions(const std::string& json) const {
    return loggedCount("control action=" + json);
  }

  CurConfInfoModel& model;
  Listener listener;
};

// Leaves a meeting while the device never confirms. The guard must then do the whole ending alone:
// tell the listeners, clear the meeting's state and have the host close the feedback page.
TEST_F(CurConfInfoLifecycleTest, WithoutTheDevicesConfirmationTheGuardEndsTheMeeting) {
  // Both values differ from their cleared state, so the checks for 0 and the empty text below
  // prove a reset. The trace id must also turn up in the message to the host.
  model.traceId = "t-9";
  model.confId = 5;
  model.leaveConf();
  ASSERT_TRUE(settle([&] { return sentActions(R"({"conf_manage_request":{"action":"leave"}})"); }));
  // Stops one millisecond short of the guard and then steps onto it, which pins the limit from
  // both sides.
  clock.advance(CurConfInfoModel::kEndCallGuardMs - 1);
  EXPECT_EQ(listener.cancels, 0);
  clock.advance(1);
  EXPECT_EQ(listener.cancels, 1);
  EXPECT_TRUE(logged("hit the _startEndCallTimeoutTimer::and finish control page"));
  EXPECT_TRUE(logged("quitLink reason is 2"));
  EXPECT_EQ(model.confId, 0);
  EXPECT_EQ(model.traceId, "");
  // A condition that is never met makes settle wait out its limit. That gives a surplus message
  // time to arrive before the messages are counted.
  settle([] { return false; }, 20);
  const auto closed = host.sentMessages("smart_device_event");
  ASSERT_EQ(closed.size(), 1u);
  // The message still carries t-9 although the model's traceId is already empty, so the id has to
  // be read before the state is cleared.
  EXPECT_EQ(closed[0].params,
            R"({"cmd":"close_feedback_page","data":{"trace_id":"t-9","finish":true}})");
  // Nothing more later.
  clock.advance(60000);
  EXPECT_EQ(listener.cancels, 1);
}

TEST_F(CurConfInfoLifecycleTest, ALaterRequestReplacesTheHeldGuardAndAnEndCancelsIt) {
  // The second request's guard takes the first one's place without
  // stopping it: the first still ends the meeting on its time, and that end
  // cancels the guard then held.
  model.leaveConf();
  clock.advance(3000);
  model.leaveConf();
  // The first request was made at 0 and the second at 3000. This reaches 4999, where nothing may
  // have ended yet; the next millisecond makes 5000 and the first guard fires. The second would be
  // due at 8000.
  clock.advance(1999);
  EXPECT_EQ(listener.cancels, 0);
  clock.advance(1);
  EXPECT_EQ(listener.cancels, 1);
  EXPECT_EQ(loggedCount("quitLink reason is 2"), 1u);
  // Passes 8000, the time of the second guard. The count stays at 1 because the first ending
  // cancelled it.
  clock.advance(60000);
  EXPECT_EQ(listener.cancels, 1);
  EXPECT_EQ(loggedCount("quitLink reason is 2"), 1u);

  // The device confirms the end before the guard.
  model.cancelConf();
  // The confirmation arrives before any guard time has passed. It counts as the second end, and
  // the long advance below shows that the guard of cancelConf no longer fires.
  model.processConfCancel(1);
  EXPECT_EQ(listener.cancels, 2);
  EXPECT_TRUE(logged("processConfCancel::disconnectCause=1"));
  clock.advance(60000);
  EXPECT_EQ(listener.cancels, 2);
  // Not the host: ending the meeting only leaves it.
  ASSERT_TRUE(
      settle([&] { return sentActions(R"({"conf_manage_request":{"action":"leave"}})") == 3; }));
  // The three leave commands above are the two leaveConf calls and this cancelConf, which was sent
  // as a leave because the device was not the host.
  EXPECT_EQ(sentActions(R"({"conf_manage_request":{"action":"cancel"}})"), 0u);

  Global::deviceUid = 7;
  // The host's id now equals deviceUid, both 7, so the same call sends cancel instead of leave.
  model.adminState = hold<device_link::AdminState>(7.0);
  model.cancelConf();
  ASSERT_TRUE(
      settle([&] { return sentActions(R"({"conf_manage_request":{"action":"cancel"}})") == 1; }));
}

// The walk order is the fixture's listener, first, removedByFirst, later. While its own turn runs,
// first takes out both itself and the one after it. A walk over plain positions would then skip
// later, and one over plain iterators could go on with an invalid one.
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
  // A second walk shows that the removals last: first stays at 1, while later is told again.
  model.processConfCancel();
  EXPECT_EQ(first.cancels, 1);
  EXPECT_EQ(later.cancels, 2);
  // later lives on this stack frame, so its pointer must leave the list before the test returns.
  // The other two have already been removed.
  Global::confListeners().remove(&later);
}

TEST_F(CurConfInfoLifecycleTest, TheSliderMovesWithinThePagesAndOnlyTheUserSendsThePage) {
  // Three pages make 1 to 3 the accepted range.
  model.maxPageState = hold<device_link::MaxPageState>(3);
  // Two values lie below the range and two above it, and 0.5 and 3.5 miss it by only half a page.
  // They come as user moves, so the single command counted at the end also proves that none of
  // them was sent.
  for (double outside : {0.0, 0.5, 3.5, 4.0}) {
    model.onPageSliderChange(true, outside);
    EXPECT_EQ(model.curPageState->curPage, 1) << outside;
  }
  // A move that is not the user's changes the page shown but sends no command.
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

// Runs the same join for a Client and for a Pad. Both must ask for function 7, and only the Pad
// also for function 29.
TEST_F(CurConfInfoLifecycleTest, TheDeviceJoiningAsksForItsStateAndOnAPadItsPin) {
  const auto device = std::to_string(world.roomDevice().device().deviceUid);
  // The model recognises the linked device by this id, so the joins below count as its own only if
  // linking has set it.
  ASSERT_EQ(Global::deviceUid, world.roomDevice().device().deviceUid);
  int selfJoins = 0;
  // A local class can't use the function's variables, so the counter is handed in through a
  // pointer.
  struct : device_link::QeTvConfChangeListener {
    int* count;
    void onTvSelfJoinNotify() override { ++*count; }
  } joins;
  joins.count = &selfJoins;
  Global::confListeners().add(&joins);
  for (auto type : {device_link::ConnectDeviceType::Client, device_link::ConnectDeviceType::Pad}) {
    Global::connectDeviceType = type;
    // Requests and members are emptied in each round. Otherwise the second round would also count
    // the first one's requests, and its list would not start empty.
    sent.clear();
    model.confMembersState = hold<device_link::ConfMembersState>();
    model._processMemberJoin(device_link::ConfManageNotifyBean::fromJson(
        Json::parse(R"({"member_set": [{"imid": ")" + device + R"("}]})")));
    ASSERT_TRUE(settle([&] { return functionsSent(7) == 1; }));
    // That something is not sent can't be awaited as a condition. The extra time lets a function
    // 29 request show up before the count, which must be 0 for the Client.
    settle([] { return false; }, 30);
    EXPECT_EQ(functionsSent(29),
              type == device_link::ConnectDeviceType::Pad ? 1u : 0u);
    ASSERT_EQ(model.confMembersState->members.size(), 1u);
    EXPECT_EQ(model.confMembersState->members[0].inCallState, 4);
  }
  // One self join for each of the two device types.
  EXPECT_EQ(selfJoins, 2);
  Global::confListeners().remove(&joins);
  // Another member joining asks for nothing.
  sent.clear();
  // 7002 is not the linked device's id, so this join must not cause any request.
  model._processMemberJoin(device_link::ConfManageNotifyBean::fromJson(
      Json::parse(R"({"member_set": [{"imid": "7002"}]})")));
  settle([] { return false; }, 30);
  EXPECT_TRUE(deviceEvents().empty());
  EXPECT_TRUE(uncaught.empty());
}

// Follows one answer through its outcomes: a new PIN, the same PIN again, a failed result, data
// that is no object, and data that is cut off. The first goes through the event bus; the others
// call the model's handler directly.
TEST_F(CurConfInfoLifecycleTest, TheSharedMeetingAnswerSetsThePinAndShowsTheMeeting) {
  std::vector<Json> shown;
  channel->shareConfInfoHook = [&](const Json& map) { shown.push_back(map); };
  device_link::DeviceEventEntity answer;
  // Function 29 answers with the shared meeting, and 200 is the result taken as success. The data
  // is JSON packed as base64.
  answer.funcId = 29;
  answer.resCode = 200;
  answer.data = QByteArray(R"({"pin":"482913","subject":"Weekly"})").toBase64().toStdString();
  int notifies = 0;
  const auto counting = model.addListener([&] { ++notifies; });
  device_link::EventBusUtil::fire(device_link::QeTvDeviceEventResult(answer));
  ASSERT_TRUE(settle([&] { return !shown.empty(); }));
  EXPECT_EQ(model.pinState->pin, "482913");
  // A new PIN notifies for itself, and the answer once more.
  EXPECT_EQ(notifies, 2);
  notifies = 0;
  model.onGetQeTvDeviceEvent(answer);
  ASSERT_TRUE(settle([&] { return shown.size() == 2; }));
  EXPECT_EQ(notifies, 1) << "the same PIN again: the answer's notify alone";
  // Leaves one map in shown, so the later checks for size 1 mean that none of the refused answers
  // reached the hook.
  shown.pop_back();
  model.removeListener(counting);
  EXPECT_FALSE(logged("482913")) << "the meeting PIN reached the log";
  EXPECT_EQ(model.shareInfo.subject, "Weekly");
  EXPECT_EQ(shown[0]["subject"], "Weekly");

  // A failed answer or data that is no object changes nothing; data that is
  // no object reaches the engine's report.
  uncaught.clear();
  // A failed result is only logged; it does not count as an uncaught error. The data is still the
  // valid one from before, so the result code alone must stop it.
  answer.resCode = 500;
  model.onGetQeTvDeviceEvent(answer);
  settle([] { return false; }, 30);
  EXPECT_TRUE(uncaught.empty());
  answer.resCode = 200;
  // Valid JSON, but an array. It gets past the result check and fails when an object is needed,
  // which goes to the engine's report.
  answer.data = QByteArray("[1,2]").toBase64().toStdString();
  model.onGetQeTvDeviceEvent(answer);
  settle([] { return false; }, 30);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(model.pinState->pin, "482913");
  EXPECT_TRUE(logged("_processShareInfo::error::resCode=500"));
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("no JSON object"), std::string::npos) << uncaught[0];

  // Cut-off data is no object either, and its PIN stays out of the log. The data's line is a
  // debug line, which only the log's own output (standard error) shows.
  LogUtils::setPrintCallback(nullptr);
  ::testing::internal::CaptureStderr();
  // The closing brace is left out, so parsing fails although the PIN is plainly readable in the
  // text.
  answer.data = QByteArray(R"({"pin":"715530","subject":"Weekly")").toBase64().toStdString();
  model.onGetQeTvDeviceEvent(answer);
  settle([] { return false; }, 30);
  const std::string debugLog = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(uncaught.size(), 2u);
  uncaught.clear();
  // Text that can't be parsed can't have its PIN removed field by field. The line must therefore
  // be masked as text: 715530 becomes *** and the subject stays readable.
  EXPECT_EQ(debugLog.find("715530"), std::string::npos) << "the meeting PIN reached the log";
  EXPECT_NE(debugLog.find(R"(_processShareInfo data:{"pin":"***","subject":"Weekly")"),
            std::string::npos)
      << debugLog;

  // The device closed its control page: so does the desktop window.
  std::vector<std::string> removed;
  device_link::NavigatorUtils::setRemoveHandler([&](const std::string& r) {
    removed.push_back(r);
    return true;
  });
  Global::connectDeviceType = device_link::ConnectDeviceType::Client;
  answer.funcId = 22;
  model.onGetQeTvDeviceEvent(answer);
  // Function 22 asks for exactly one route to be removed.
  EXPECT_EQ(removed, std::vector<std::string>{"/QeTvControlPage"});
  // The handler and the hook capture this test's local lists by reference, so both are taken out
  // before those lists go.
  device_link::NavigatorUtils::setRemoveHandler(nullptr);
  channel->shareConfInfoHook = nullptr;
  EXPECT_TRUE(uncaught.empty());
}

// A shared meeting without a PIN is a PIN other than the empty one shown:
// the holder is stored anew (still empty) and notifies for itself.
TEST_F(CurConfInfoLifecycleTest, ASharedMeetingWithoutAPinStoresTheEmptyPinAnew) {
  std::vector<Json> shown;
  channel->shareConfInfoHook = [&](const Json& map) { shown.push_back(map); };
  // The starting PIN is already empty. A comparison by text alone would thus see no change in what
  // follows.
  ASSERT_EQ(model.pinState->pin, "");
  const auto before = model.pinState;
  device_link::DeviceEventEntity answer;
  answer.funcId = 29;
  answer.resCode = 200;
  answer.data = QByteArray(R"({"subject":"Weekly"})").toBase64().toStdString();
  int notifies = 0;
  const auto counting = model.addListener([&] { ++notifies; });
  device_link::EventBusUtil::fire(device_link::QeTvDeviceEventResult(answer));
  ASSERT_TRUE(settle([&] { return !shown.empty(); }));
  model.removeListener(counting);
  channel->shareConfInfoHook = nullptr;
  EXPECT_EQ(model.pinState->pin, "");
  // Compares the holders, not their texts: the PIN is empty both times, so only a different holder
  // shows that it was stored again.
  EXPECT_NE(model.pinState, before);
  EXPECT_EQ(notifies, 2);
}

// Covers the member menu, muting and unmuting everyone, the picker for adding members and the
// batch call. Each part clears the records it counts in, because they share one model and one log.
TEST_F(CurConfInfoLifecycleTest, AMenuTapSendsItsRequestAndMuteAllTakesEveryone) {
  const double device = world.roomDevice().device().deviceUid;
  device_link::ConferenceMember self(device), other(7002);
  self.inCallState = other.inCallState = 4;
  model._updateConfMemberList({self, other});
  struct Row {
    device_link::ConferenceMember member;
    const char* title;
    const char* request;
  };
  // The same title leads to different commands: for the device itself 静音 closes its own
  // microphone, for another member it sends mute with that member's id. The member commands are
  // left open at the end, so only their beginning has to match.
  const Row rows[] = {
      {self, "静音", R"({"conf_manage_request":{"action":"microphone_close"}})"},
      {self, "打开摄像头", R"({"conf_manage_request":{"action":"camera_open"}})"},
      {other, "静音", R"({"conf_manage_request":{"action":"mute","member_set":[{"imid":"7002")"},
      {other, "固定共享屏幕到主屏",
       R"({"conf_manage_request":{"action":"local_master_picture","member_set":[{"imid":"7002")"},
      {other, "移除通话", R"({"conf_manage_request":{"action":"remove_member","member_set")"},
      {other, "转移主持身份给TA", R"({"conf_manage_request":{"action":"trans_admin","member_set")"},
  };
  for (const Row& row : rows) {
    logs.clear();
    auto tap = start(model.handleItemTap(row.member, row.title));
    ASSERT_TRUE(settle([&] { return tap.isCompleted(); })) << row.title;
    // A value means that a command went out; the unknown title below completes without one.
    EXPECT_TRUE(tap.get().has_value()) << row.title;
    EXPECT_TRUE(logged(std::string("control action=") + row.request)) << row.title;
    // A pin carries its master type.
    if (std::string(row.title) == "固定共享屏幕到主屏") EXPECT_TRUE(logged(R"("master_type":2)"));
  }
  // An unknown title sends nothing.
  logs.clear();
  auto nothing = start(model.handleItemTap(other, "不存在"));
  ASSERT_TRUE(settle([&] { return nothing.isCompleted(); }));
  EXPECT_FALSE(nothing.get().has_value());
  EXPECT_FALSE(logged("control action="));

  // Mute all: every member, and its number is the one answers are matched by.
  auto all = start(model.muteAll());
  ASSERT_TRUE(settle([&] { return all.isCompleted(); }));
  ASSERT_TRUE(all.get().has_value());
  // The number returned and the one stored must agree, or the answer could not be matched to this
  // request.
  EXPECT_EQ(model.muteAllFuncSeq, *all.get());
  EXPECT_TRUE(logged(R"("action":"mute","member_set":[{"imid":")" +
                     std::to_string(static_cast<int64_t>(device))));
  // Together with the check above this shows both members in the command, the device first and
  // 7002 after it, as in the member list.
  EXPECT_TRUE(logged(R"(,{"imid":"7002")"));
  // Chosen from a member's menu, the monitor also hears whose menu it was.
  auto tapAll = start(model.handleItemTap(other, "静音全员"));
  ASSERT_TRUE(settle([&] { return tapAll.isCompleted(); }));
  ASSERT_TRUE(tapAll.get().has_value());
  const auto& recorded = device_link::OpInConfMonitor::instance().operations();
  // The monitor files an operation under the command's sequence number as text, so the number this
  // tap returned finds its own entry among the others.
  const auto op = std::find_if(recorded.begin(), recorded.end(), [&](const auto& entry) {
    return entry.first == std::to_string(*tapAll.get());
  });
  ASSERT_NE(op, recorded.end());
  EXPECT_EQ(op->second.operationType, "mute_all");
  // Only 7002, whose menu was used, is recorded here, although the command itself mutes everyone.
  EXPECT_EQ(op->second.members, (std::optional<std::vector<int64_t>>{{7002}}));

  // Nobody to mute: success at once, nothing sent.
  struct : device_link::QeTvManageConfChangeListerner {
    std::vector<bool> answers;
    void onUnMuteAllResponse(bool ok) override { answers.push_back(ok); }
  } manage;
  Global::manageListeners().add(&manage);
  // With no members there is nobody to unmute. The call returns no sequence number, yet the
  // listener must still hear true, or whoever waits for the answer would wait for good.
  model._updateConfMemberList({});
  logs.clear();
  auto none = start(model.unMuteAll());
  ASSERT_TRUE(settle([&] { return none.isCompleted(); }));
  EXPECT_FALSE(none.get().has_value());
  EXPECT_EQ(manage.answers, std::vector<bool>{true});
  EXPECT_FALSE(logged("control action="));
  // manage is local to this test, so its pointer may not stay in the list.
  Global::manageListeners().remove(&manage);

  // The host's picker opens over the meeting's members.
  device_link::ConferenceMember ringing(7005);
  // A member with inCallState 1 has to appear in the picker's list too, not just those with 4.
  ringing.inCallState = 1;
  model._updateConfMemberList({ringing});
  model.encryptState = hold<device_link::EncryptState>(true);
  host.clearSent();
  model.startAddMemberPage();
  settle([] { return false; }, 20);
  const auto picker = host.sentMessages("smart_device_event");
  ASSERT_EQ(picker.size(), 1u);
  // memberList is JSON kept as text inside the JSON message, hence the escaped quotes. The id is a
  // number here, while the device commands write ids as text.
  EXPECT_EQ(*picker[0].params,
            R"({"cmd":"add_members","data":{"isEncrypt":true,"memberList":"[{\"imid\":7005}]"}})");
  EXPECT_EQ(device_link::OpInConfMonitor::instance().operations().back().second.operationType,
            "start_add_member_page");

  auto batch = start(model.batchCall());
  ASSERT_TRUE(settle([&] { return batch.isCompleted(); }));
  EXPECT_TRUE(logged(
      R"(control action={"conf_manage_request":{"action":"add_member","scene":"batch_call"}}, scene=batch_call)"));
  EXPECT_TRUE(uncaught.empty());
}

// The slider's own value and the last value sent are separate. Each move updates the first, but
// only a distance of more than 20 from the second sends a command and moves it along.
TEST_F(CurConfInfoLifecycleTest, TheVolumeSliderSendsOnlyStepsOfMoreThanTwentyFromTheLastSent) {
  // Distances are measured from 40 at first, and 5 is the lowest volume allowed.
  model.lastSentVolume = 40;
  model.minVolumeState = hold<device_link::MinVolumeState>(5);
  // Collects the volumes sent, in order, from the log lines of the commands.
  auto sentSizes = [&] {
    std::vector<std::string> sizes;
    for (const auto& line : logs) {
      const auto at = line.find(R"("action":"volume_adjust","size":")");
      if (at == std::string::npos || line.find("control action=") == std::string::npos) continue;
      // The text searched for is 33 characters long, so from points at the first digit. The number
      // ends at the next quote: size":"61" gives 61.
      const auto from = at + 33;
      sizes.push_back(line.substr(from, line.find('"', from) - from));
    }
    return sizes;
  };
  // A drag from 40 to 55 in steps of one sends nothing, however long the
  // slider then stays; the slider follows each step.
  for (int64_t v = 41; v <= 55; ++v) model.onVolumeProgressChanged(v);
  clock.advance(5000);
  settle([] { return false; }, 20);
  EXPECT_TRUE(sentSizes().empty());
  // 55 is only 15 away from 40, so the slider has moved while the last sent value has not.
  EXPECT_EQ(model._volume, 55);
  EXPECT_EQ(model.lastSentVolume, 40);
  // The step to 61 is more than 20 from 40: sent, and remembered at once.
  model.onVolumeProgressChanged(61);
  // 61 - 40 = 21, just over the limit. The value is stored without waiting for the device.
  EXPECT_EQ(model.lastSentVolume, 61);
  ASSERT_TRUE(settle([&] { return sentSizes().size() == 1; }));
  EXPECT_EQ(sentSizes()[0], "61");
  // Below the minimum: raised to it before the comparison, sent and shown.
  model.onVolumeProgressChanged(2);
  // 2 is raised to 5 first. The distance from 61 is then 56, so 5 is sent and becomes the new
  // value to measure from.
  EXPECT_EQ(model._volume, 5);
  ASSERT_TRUE(settle([&] { return sentSizes().size() == 2; }));
  EXPECT_EQ(sentSizes()[1], "5");
  // Exactly 20 away is no large step.
  model.onVolumeProgressChanged(25);
  // 25 - 5 = 20 is not more than 20, so nothing goes out even after a long wait, though the slider
  // shows 25.
  clock.advance(5000);
  settle([] { return false; }, 20);
  EXPECT_EQ(sentSizes().size(), 2u);
  EXPECT_EQ(model._volume, 25);
  const auto& ops = device_link::OpInConfMonitor::instance().operations();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().second.operationType, "volume_adjust");
  EXPECT_TRUE(uncaught.empty());
}

// Runs each camera command through a table of member function pointers. The log is cleared in each
// round, so the one command counted belongs to that row and a mixed-up pair would be noticed.
TEST_F(CurConfInfoLifecycleTest, EachCameraCommandSendsItsOwnStepAndLogsItsName) {
  struct Case {
    void (CurConfInfoModel::*command)();
    const char* name;
    const char* action;
  };
  const Case cases[] = {
      {&CurConfInfoModel::ptzUp, "ptzUp", "ptz_up"},
      {&CurConfInfoModel::ptzDown, "ptzDown", "ptz_down"},
      {&CurConfInfoModel::ptzLeft, "ptzLeft", "ptz_left"},
      {&CurConfInfoModel::ptzRight, "ptzRight", "ptz_right"},
      {&CurConfInfoModel::ptzZoomIn, "ptzZoomIn", "ptz_zoom_in"},
      {&CurConfInfoModel::ptzZoomOut, "ptzZoomOut", "ptz_zoom_out"},
      {&CurConfInfoModel::ptzReset, "ptzReset", "ptz_reset"},
  };
  for (const Case& c : cases) {
    logs.clear();
    (model.*c.command)();
    const std::string sent =
        std::string(R"({"conf_manage_request":{"action":")") + c.action + R"("}})";
    EXPECT_TRUE(settle([&] { return sentActions(sent) == 1; })) << c.name;
    EXPECT_TRUE(logged(std::string("[from_front:CurConfInfoModel] ") + c.name)) << c.name;
  }
}

// Starts with the microphone muted and chat pop-ups on; the other toggles start from the reset
// state. The recorded names show the direction each one took: a muted microphone gives
// microphone_open, an unlocked meeting gives lock_conf.
TEST_F(CurConfInfoLifecycleTest, TogglesAskForTheOppositeStateAndTheMonitorRecordsIt) {
  auto& monitor = device_link::OpInConfMonitor::instance();
  monitor.reset();
  model.muteState = hold<device_link::MuteState>(true);
  model.toggleMute();
  model.toggleCameraMute();
  model.toggleLock();
  model.toggleHideInfoBar();
  model._chatPopState = hold<device_link::ChatPopState>(1);
  model.toggleChatPopState();
  model.changeMode(device_link::kLocalGalleryMode);
  model.ptzLeft();
  // Five toggles, one mode change and one camera step make seven entries. They are recorded only
  // as the commands are answered, so the test has to wait for them.
  ASSERT_TRUE(settle([&] { return monitor.operations().size() == 7; }));
  std::vector<std::string> types;
  for (const auto& [key, op] : monitor.operations()) types.push_back(op.operationType);
  EXPECT_EQ(types, (std::vector<std::string>{"microphone_open", "camera_close", "lock_conf",
                                             "hide_info_bar", "close_chat_pop",
                                             "local_gallery_mode", "ptz_left"}));
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"hide_info_bar","enable":1}})"));
  // The pop-up state was 1, so its opposite, 0, is sent.
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"change_chat_pop","enable":0}})"));
  // The smart switches change here at once.
  model.autoFocusState = hold<device_link::AutoFocusState>(1);
  // Unlike the mute state, these two are not left for the device to report: the checks follow
  // directly, without waiting. The combined holder must change with the single ones.
  model.toggleAutoFocusState();
  model.toggleAutoTraceState();
  EXPECT_EQ(model.autoFocusState->state, 0);
  EXPECT_EQ(model.autoTraceState->state, 1);
  EXPECT_EQ(model.autoFocusTraceState->autoFocus, 0);
  EXPECT_EQ(model.autoFocusTraceState->autoTrace, 1);
  ASSERT_TRUE(settle([&] {
    return sentActions(R"({"conf_manage_request":{"action":"auto_trace","enable":1}})") == 1;
  }));
  monitor.reset();
  EXPECT_TRUE(uncaught.empty());
}

// Changes all five states between the request and its answer. This separates what is decided at
// the tap, the command sent, from what is read only when the answer arrives, the name recorded for
// the first three.
TEST_F(CurConfInfoLifecycleTest, MuteCameraAndLockReportTheStateFoundWhenTheAnswerComes) {
  auto& monitor = device_link::OpInConfMonitor::instance();
  monitor.reset();
  model.muteState = hold<device_link::MuteState>(true);
  model.cameraMuteState = hold<device_link::CameraMuteState>(true);
  model.confLockState = hold<device_link::ConfLockState>(true);
  model.hideInfoBarState = hold<device_link::HideInfoBarState>(true);
  model._chatPopState = hold<device_link::ChatPopState>(1);
  model.toggleMute();
  model.toggleCameraMute();
  model.toggleLock();
  model.toggleHideInfoBar();
  model.toggleChatPopState();
  // The device's notifies arrive before the commands' answers; the info bar
  // and chat pop-ups still report the target they asked for.
  model.muteState = hold<device_link::MuteState>(false);
  model.cameraMuteState = hold<device_link::CameraMuteState>(false);
  model.confLockState = hold<device_link::ConfLockState>(false);
  model.hideInfoBarState = hold<device_link::HideInfoBarState>(false);
  model._chatPopState = hold<device_link::ChatPopState>(0);
  ASSERT_TRUE(settle([&] { return monitor.operations().size() == 5; }));
  std::vector<std::string> types;
  for (const auto& [key, op] : monitor.operations()) types.push_back(op.operationType);
  // The microphone was muted at the tap, so microphone_open went out. By the time of the answer it
  // is no longer muted, and the entry reads microphone_close. The info bar keeps its target of 0
  // from the tap and is recorded as show_info_bar.
  EXPECT_EQ(types, (std::vector<std::string>{"microphone_close", "camera_close", "lock_conf",
                                             "show_info_bar", "close_chat_pop"}));
  // What went out was decided when the user asked.
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"microphone_open"}})"));
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"camera_open"}})"));
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"unlock_conf"}})"));
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"hide_info_bar","enable":0}})"));
  EXPECT_TRUE(sentActions(R"({"conf_manage_request":{"action":"change_chat_pop","enable":0}})"));
  monitor.reset();
  EXPECT_TRUE(uncaught.empty());
}

// The host may start and stop a recording; any other device can only ask for it. The test takes
// the device through both roles by changing adminState.
TEST_F(CurConfInfoLifecycleTest, RecordingAsksTheHostUnlessTheDeviceIsHost) {
  Global::deviceUid = world.roomDevice().device().deviceUid;
  // The host is 7002 and not the linked device, so the start becomes ask_record and the click is
  // remembered.
  model.adminState = hold<device_link::AdminState>(7002.0);
  model.startOrStopRecord(true);
  EXPECT_TRUE(model.hasClickedAskRecordState->clicked);
  ASSERT_TRUE(
      settle([&] { return sentActions(R"({"conf_manage_request":{"action":"ask_record"}})"); }));
  // Now the device is the host, and start and stop go out as commands of their own.
  model.adminState = hold<device_link::AdminState>(Global::deviceUid);
  model.startOrStopRecord(true);
  model.startOrStopRecord(false);
  ASSERT_TRUE(settle([&] {
    return sentActions(R"({"conf_manage_request":{"action":"start_record"}})") &&
           sentActions(R"({"conf_manage_request":{"action":"stop_record"}})");
  }));
  model.refuseRecord(7002);
  // Refusing also takes back the remembered click, at once and without an answer from the device.
  EXPECT_FALSE(model.hasClickedAskRecordState->clicked);
  ASSERT_TRUE(settle([&] {
    return sentActions(
        R"({"conf_manage_request":{"action":"refuse_record","member_set":[{"imid":"7002")");
  }));
  ASSERT_TRUE(settle([&] {
    const auto& ops = device_link::OpInConfMonitor::instance().operations();
    return !ops.empty() && ops.back().second.operationType == "smart_record";
  }));

  // Casting, the PIN and the survey are device functions of their own.
  sent.clear();
  // Set so that the check after submitFeedBack can show that sending the survey uses up the trace
  // id.
  model.traceId = "tr-2";
  model.startWireless();
  model.queryPin();
  model.submitFeedBack("good", 1, "tr-2");
  EXPECT_EQ(model.traceId, "");
  // Three calls must give three different functions, 4, 29 and 34, each exactly once.
  ASSERT_TRUE(settle([&] {
    return functionsSent(4) == 1 && functionsSent(29) == 1 &&
           functionsSent(34) == 1;
  }));
  // The trace id sent is the one passed in, even though the model's own is already cleared.
  EXPECT_TRUE(logged(R"(submitFeedBack={"survey":"good","trace_id":"tr-2","upload":1})"));
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
