// The casting window's host messages, against the scripted host.
#include "app/casting/logic/wireless_event.h"

#include "app/casting/logic/wireless_fe_logic.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;

// Messages are recorded by the scripted host, so a test runs the clock until idle before it calls
// sent(); a command still waiting in the engine would not be listed.
class WirelessEventTest : public ServicesTest {
 protected:
  // The parameters of every "wireless_event" sent so far.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("wireless_event")) {
      EXPECT_EQ(m.msgType, "front_msg_type_custom");
      // A message without parameters shows up as "(none)" instead of disappearing, so the counts
      // stay right.
      out.push_back(m.params.value_or("(none)"));
    }
    return out;
  }
};

TEST_F(WirelessEventTest, CommandsTravelAsCmdAndDataTheirAnswersAsTheHostGivesThem) {
  // The polling state 2 is passed through as device_status, whereas a status change puts its 5
  // under "status" and adds a device_status of 1. A command without data has no "data" key at all.
  WirelessNativeInfo::statusPolling({"888888", 2});
  WirelessNativeInfo::deviceStatusChange("777777", 5);
  WirelessNativeInfo::noShareScreenPermission();
  clock.runUntilIdle();
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"({"cmd":"status_polling","data":{"cast_code":"888888","device_status":2}})",
                        R"({"cmd":"device_status_change","data":{"cast_code":"777777","status":5,"device_status":1}})",
                        R"({"cmd":"no_share_screen_permission"})"}));

  // A version that is missing or is not text reads as empty, not as an error.
  const std::pair<const char*, const char*> versions[] = {
      {R"({"client_version":"9.9.1","os":"x"})", "9.9.1"}, {R"({"os":"x"})", ""}, {R"({"client_version":9})", ""}};
  for (const auto& [answer, version] : versions) {
    host.answerHostEvent("wireless_event", Value(std::string(answer)));
    EXPECT_EQ(engine::testing::awaitTask(clock, WirelessNativeInfo::getClientInfo()), version) << answer;
  }
  // A list, broken JSON and a value that is not text cannot be read as an answer, so the waiting
  // caller gets an exception.
  for (const Value& answer : {Value(std::string("[1]")), Value(std::string("{bad")), Value(int32_t{3})}) {
    host.answerHostEvent("wireless_event", answer);
    EXPECT_THROW(engine::testing::awaitTask(clock, WirelessNativeInfo::getClientInfo()), std::runtime_error);
  }
  EXPECT_EQ(sent().back(), R"({"cmd":"get_client_info"})");
  // Nobody waits for a command: a host that fails it reaches the engine's report of uncaught
  // errors.
  host.failHostEvent("wireless_event", "boom");
  WirelessNativeInfo::noShareScreenPermission();
  clock.runUntilIdle();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("boom"), std::string::npos) << uncaught[0];
}

TEST_F(WirelessEventTest, AddedBoxStatesBecomeDeviceStatusChanges) {
  // Pairs a box state with the status sent on. A missing state counts as 7, while the last two
  // states send nothing.
  const std::pair<std::optional<int64_t>, std::optional<int64_t>> cases[] = {
      {200, 0},  {200001, 0}, {4107, 1}, {4108, 1},  {4114, 1}, {4109, 2}, {4112, 4}, {4111, 5},
      {4704, 5}, {4113, 6},   {4046, 7}, {std::nullopt, 7}, {199999, std::nullopt}, {4009, std::nullopt}};
  for (const auto& [status, sentStatus] : cases) {
    // Cleared for each case, so that the count of one message belongs to this state alone.
    host.clearSent();
    WirelessFeLogic::getChildCurrState(ScreenStateEntity{std::nullopt, std::nullopt, status, "777777"});
    clock.runUntilIdle();
    const auto messages = sent();
    const std::string name = status ? std::to_string(*status) : "none";
    if (!sentStatus) {
      EXPECT_TRUE(messages.empty()) << name;
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_EQ(Json::parse(messages[0])["data"],
              (Json{{"cast_code", "777777"}, {"status", *sentStatus}, {"device_status", 1}}))
        << name;
  }
  EXPECT_EQ(WirelessFeLogic::instance().startType(), 0);
  EXPECT_EQ(WirelessFeLogic::instance().castCodeType(), 1);
}

}  // namespace
