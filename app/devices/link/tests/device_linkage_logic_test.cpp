// The linkage logic's meeting starts against the scripted room device:
// joining by PIN with its guard, a call started with members, and the host
// picker's lists for a new call and for adding members.
#include "app/devices/link/device_linkage_logic.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <regex>

#include "app/devices/link/tests/device_link_fixture.h"

namespace {

using namespace link_testing;
using device_link::DeviceLinkageLogic;
using device_link::Global;

// Listener that turns each creation time-out into text carrying its kind, such as "timeout -1", so
// a test can compare number, order and kind in one vector.
class Create : public device_link::CreateConfListener {
 public:
  std::vector<std::string> heard;
  void onCreateConfTimeout(int64_t kind) override {
    heard.push_back("timeout " + std::to_string(kind));
  }
};

class DeviceLinkageLogicTest : public DeviceLinkTest {
 protected:
  DeviceLinkageLogicTest() : logic(DeviceLinkageLogic::getInstance()) {
    // The logic object comes from getInstance() and is shared between tests, so a guard still
    // running from an earlier test must not fire into this one.
    logic.cancelCreateConfTimeoutTimer();
    logic.beginStartConf = [this] { ++begun; };
    linkByCode();
    Global::createConfListeners().add(&create);
    // linkByCode() above has already sent the function 7 event and written log lines. Dropping
    // them here lets the tests count only what they cause themselves.
    sent.clear();
    host.clearSent();
    logs.clear();
  }
  ~DeviceLinkageLogicTest() override {
    // This body runs before the base destructor pumps the loop again. The hook captures this
    // fixture and the logic outlives it, so both the timer and the hook have to go first.
    logic.cancelCreateConfTimeoutTimer();
    logic.beginStartConf = nullptr;
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"].get<std::string>());
    return out;
  }
  template <typename T>
  T run(QCoro::Task<T>&& task) {
    auto f = start(std::move(task));
    EXPECT_TRUE(settle([&] { return f.isCompleted(); }));
    return f.get();
  }
  void run(QCoro::Task<void>&& task) {
    auto f = start(std::move(task));
    EXPECT_TRUE(settle([&] { return f.isCompleted(); }));
    f.get();
  }

  DeviceLinkageLogic& logic;
  Create create;
  int begun = 0;
};

TEST_F(DeviceLinkageLogicTest, OnlyANineCharacterPinJoinsAndStartsTheGuard) {
  for (const char* pin : {"12345678", "1234567890", ""}) {
    EXPECT_FALSE(run(logic.intoConf(std::string(pin), false, false)).has_value()) << pin;
  }
  EXPECT_FALSE(run(logic.intoConf(std::nullopt, false, false)).has_value());
  // Four refusals, one toast each: lengths 8, 10 and 0 from the loop, then the null PIN.
  EXPECT_EQ(toasts(), std::vector<std::string>(4, "PIN错误"));
  EXPECT_TRUE(payloads(24).empty());
  EXPECT_FALSE(logic.createConfTimeoutRunning());
  EXPECT_EQ(begun, 0);

  EXPECT_TRUE(run(logic.intoConf(std::string("123456789"), true, false)).has_value());
  ASSERT_EQ(payloads(24).size(), 1u);
  // The flags true and false arrive as mute 1 and video_mute 0. payloads() parses and dump()
  // writes compactly, so this compares keys, their order and values, but not the spacing on the
  // wire.
  EXPECT_EQ(payloads(24)[0].dump(),
            R"({"conf_booking_join":{"pin":"123456789","mute":1,"video_mute":0}})");
  EXPECT_TRUE(logged("intoConf data="));
  EXPECT_FALSE(logged("123456789")) << "the meeting PIN reached the log";
  EXPECT_EQ(begun, 1);
  EXPECT_TRUE(logic.createConfTimeoutRunning());
  // run() did not move the clock, so the whole time-out is still ahead: nothing may fire one
  // millisecond early.
  clock.advance(DeviceLinkageLogic::kCreateConfTimeoutMs - 1);
  EXPECT_TRUE(create.heard.empty());
  clock.advance(1);
  EXPECT_EQ(create.heard, std::vector<std::string>{"timeout -1"});
}

TEST_F(DeviceLinkageLogicTest, TwoJoinsWithinTheTimeOutEachReportTheirOwn) {
  run(logic.intoConf(std::string("123456789"), false, false));
  clock.advance(10000);
  run(logic.intoConf(std::string("987654321"), false, false));
  EXPECT_EQ(begun, 2);
  // With a time-out of T, the joins are at 0 and 10000. This step reaches T-1, the next T, where
  // the first guard fires, then T+9999 and T+10000, where the second does. The later join neither
  // cancels nor restarts the earlier guard.
  clock.advance(DeviceLinkageLogic::kCreateConfTimeoutMs - 10000 - 1);
  EXPECT_TRUE(create.heard.empty());
  clock.advance(1);
  EXPECT_EQ(create.heard, std::vector<std::string>{"timeout -1"});
  clock.advance(10000 - 1);
  EXPECT_EQ(create.heard.size(), 1u);
  clock.advance(1);
  EXPECT_EQ(create.heard, (std::vector<std::string>{"timeout -1", "timeout -1"}));
  EXPECT_EQ(loggedCount("hit the createConfTimeoutTimer::and finish control page"), 2u);
  EXPECT_FALSE(logic.createConfTimeoutRunning());
}

TEST_F(DeviceLinkageLogicTest, ACallWithMembersNamesAccountsFirstThenPhones) {
  run(logic.startQeTvCall(0, {7002, 4110000001}, {"13800000000"}));
  // A function id of 0 goes out as function 12, whereas the 30 passed further down is sent
  // unchanged.
  ASSERT_EQ(payloads(12).size(), 1u);
  const Json request = payloads(12)[0]["conf_create_request"];
  EXPECT_EQ(request["media_type"], 2);
  ASSERT_EQ(request["member_set"].size(), 3u);
  EXPECT_EQ(request["member_set"][0]["imid"], "7002");
  EXPECT_EQ(request["member_set"][1]["imid"], "4110000001");
  EXPECT_EQ(request["member_set"][2]["call_number"], "13800000000");
  // The phone entry must carry an explicit null imid: request is const, and reading a missing key
  // from a const JSON object is undefined.
  EXPECT_TRUE(request["member_set"][2]["imid"].is_null());
  EXPECT_EQ(request["member_set"][0]["state"], 0);
  // An encrypted start keeps its own function; no guard for either.
  run(logic.startQeTvCall(30, {}, {}));
  EXPECT_EQ(payloads(30).size(), 1u);
  EXPECT_FALSE(logic.createConfTimeoutRunning());
}

TEST_F(DeviceLinkageLogicTest, ThePickersListIsSentAsAValueAndAnEmptyOneIsStillAList) {
  run(logic.makeCallWithMemberSet(std::string("[]")));
  ASSERT_EQ(payloads(12).size(), 1u);
  EXPECT_EQ(payloads(12)[0].dump(), R"({"conf_create_request":{"media_type":2,"member_set":[]}})");
  EXPECT_TRUE(toasts().empty());

  run(logic.onAddMemberFinished(std::string(R"( [{"imid": "7003", "state": 0}] )")));
  ASSERT_EQ(payloads(19).size(), 1u);
  EXPECT_EQ(payloads(19)[0].dump(),
            R"({"conf_manage_request":{"action":"add_member","member_set":[{"imid":"7003","state":0}]}})");

  // Nothing chosen.
  run(logic.makeCallWithMemberSet(std::nullopt));
  // Null and empty text both count as nothing chosen, hence one toast from each call.
  run(logic.onAddMemberFinished(std::string()));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"未选择联系人", "未选择联系人"}));
  EXPECT_TRUE(logged("callMemberSet:: memberSetJson is null"));
  EXPECT_TRUE(logged("onAddMemberFinished:: memberSetJson is null"));

  // A text that would close the list and add keys of its own is no JSON
  // value, and sends nothing.
  const std::string splice = R"([]}, "conf_manage_request": {"action": "cancel")";
  run(logic.onAddMemberFinished(splice));
  run(logic.makeCallWithMemberSet(splice));
  // Both counts are still 1 from the valid lists sent earlier in this test.
  EXPECT_EQ(payloads(19).size(), 1u);
  EXPECT_EQ(payloads(12).size(), 1u);
  EXPECT_EQ(toasts().back(), "会议发起失败");
}

TEST_F(DeviceLinkageLogicTest, ACallTheDeviceNeverAnswersFailsAfterFiveSeconds) {
  world.roomDevice().answerNothing(true);
  auto call = start(logic.makeCallWithMemberSet(std::string(R"([{"imid":"7002"}])")));
  // The request has to be out before the clock moves, otherwise the wait for the answer might not
  // have begun.
  ASSERT_TRUE(settle([&] { return payloads(12).size() == 1; }));
  clock.advance(device_link::DeviceLinkProcolSender::kAnswerTimeoutMs - 1);
  // The condition never holds, so this just runs the loop for 20 ms of real time, giving a
  // premature failure the chance to show.
  settle([] { return false; }, 20);
  EXPECT_FALSE(call.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(settle([&] { return call.isCompleted(); }));
  EXPECT_EQ(toasts(), std::vector<std::string>{"会议发起失败"});
  world.roomDevice().answerNothing(false);
}

}  // namespace
