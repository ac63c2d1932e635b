// Howling suppression against a scripted host and the authorisation served
// on loopback: the start's registration and report, a heard code that tears
// the listening down and asks the server, and who hears a confirmation.
#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/casting/wavecast/wave_cast_controller.h"
#include "app/meeting/ai/meeting_attendee_service.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/future.h"
#include "platform/service/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

struct Listener : howlingListener {
  explicit Listener(std::vector<std::string>& heard, std::string name)
      : heard(heard), name(std::move(name)) {}
  void onHowlingSuppressing() override { heard.push_back(name); }
  std::vector<std::string>& heard;
  std::string name;
};

class HowlingSuppressingManagerTest : public ServicesTest {
 protected:
  HowlingSuppressingManagerTest() {
    // The binary draws the notice too: one widget application for all.
    ensureTestApplication();
    WaveCastController::resetForTest();
    WaveCastManager::install();
    HowlingSuppressingManager::resetForTest();
    HowlingState::resetForTest();
    meetingAttendeeService::accessKey = "AK0123456789abcdefghijklmnopqr";
    meetingAttendeeService::signingKey = "SK0123456789abcdefgh";
    EXPECT_TRUE(server.listen());
    server.route(meetingAttendeeService::kAuthPath,
                 [this](auto ex) { ex->respondJson(authStatus, authBody); });
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      return Value(server.baseUrl() + Json::parse(*m.params)["path"].get<std::string>());
    });
    for (const char* event :
         {"isSurportWaveCast", "startWaveListen", "stopWaveListen", "isWaveListening",
          "registerDelegate", "unregisterDelegate", "resetWaveListen"}) {
      host.answerHostEvent(event, [this, event](const Front2NAMessage&) {
        const std::string e = event;
        hostLog.push_back(e);
        if (e == "isSurportWaveCast") return Value(supported);
        if (e == "isWaveListening") return Value(listening);
        if (e == "startWaveListen") return Value(listening = true);
        if (e == "stopWaveListen") listening = false;
        return Value(true);
      });
    }
    manager = HowlingSuppressingManager::instance();
  }
  ~HowlingSuppressingManagerTest() override {
    manager.reset();
    HowlingSuppressingManager::resetForTest();
    WaveCastController::resetForTest();
    meetingAttendeeService::accessKey.clear();
    meetingAttendeeService::signingKey.clear();
  }

  // Runs the loop until `done` holds, the HTTP exchange included.
  void settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    clock.flush();
    EXPECT_TRUE(done());
  }
  void start(int64_t cid = 880001) {
    auto future = engine::toFuture(manager->startHowlingSuppressing(7, cid, 55));
    settle([&] { return future.isCompleted(); });
  }
  // Reports as "id type" by event.
  std::vector<std::string> reports(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json data = Json::parse(Json::parse(*m.params)["data"].get<std::string>());
      if (data["rep_id"] != id) continue;
      out.push_back(data["rep_params"]["id"].get<std::string>() + " " +
                    data["rep_params"]["type"].get<std::string>());
    }
    return out;
  }
  void hear(const std::string& code) {
    const size_t before = server.requests().size();
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"recv_wave_cast_info", Json{{"cast_code", code}}.dump()});
    settle([&] { return server.requests().size() > before; });
    // The answer's own round.
    settle([&] { return logged("verifyDeviceWithConfId: "); });
  }
  bool logged(const std::string& prefix) {
    for (const auto& line : logLines())
      if (line.find(prefix) != std::string::npos) return true;
    return false;
  }
  size_t count(const std::string& event) const {
    return std::count(hostLog.begin(), hostLog.end(), event);
  }

  service::LoopbackHttpServer server;
  int authStatus = 200;
  std::string authBody = R"({"code":200})";
  bool supported = true;
  bool listening = false;
  std::vector<std::string> hostLog;
  std::vector<std::string> heard;
  std::shared_ptr<HowlingSuppressingManager> manager;
};

TEST_F(HowlingSuppressingManagerTest, StartingRegistersOnceAndReportsOnlyAStartedListening) {
  start();
  start();
  EXPECT_EQ(count("registerDelegate"), 1u);
  EXPECT_EQ(count("startWaveListen"), 1u);
  // The second start found the host listening: no report for it.
  EXPECT_EQ(reports("20003.9.52"), (std::vector<std::string>{"880001 1"}));
  const auto asked = host.sentMessages("isSurportWaveCast");
  ASSERT_EQ(asked.size(), 2u);
  // Asked for the record's conference, not the one being joined.
  EXPECT_EQ(Json::parse(*asked[0].params)["confId"], HowlingState{}.howlingConfId);
  EXPECT_TRUE(logged("getWaveCastCodeWithConfId: true"));
  EXPECT_TRUE(logged("getWaveCastCodeWithConfId: false"));

  // Without support nothing listens and nothing is reported.
  supported = false;
  listening = false;
  HowlingState::current().howlingConfId = 770003;
  HowlingState::current().howlingSuppressingSuccess = true;
  start(880002);
  EXPECT_EQ(reports("20003.9.52").size(), 1u);
  const auto third = host.sentMessages("isSurportWaveCast");
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(Json::parse(*third[2].params)["confId"], 770003);
}

// The list keeps a window added twice and tells every entry, in the order
// added: the window itself ignores the second call once suppressed.
TEST_F(HowlingSuppressingManagerTest, AConfirmedTerminalTearsListeningDownAndTellsEveryEntry) {
  Listener a(heard, "a"), b(heard, "b");
  manager->addListener(&a);
  manager->addListener(&b);
  manager->addListener(&a);
  EXPECT_EQ(manager->listenerCount(), 3u);
  start();
  hostLog.clear();
  hear("Qx7");
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a"}));
  // Torn down while the controller's own stop, started first, still waits
  // for the host's answer whether it listens.
  EXPECT_EQ(hostLog,
            (std::vector<std::string>{"isWaveListening", "stopWaveListen", "resetWaveListen",
                                      "unregisterDelegate", "stopWaveListen"}));
  EXPECT_EQ(WaveCastController::instance().delegateCount(), 0u);
  EXPECT_EQ(reports("20003.9.52"), (std::vector<std::string>{"880001 1", "880001 2"}));

  const auto& request = server.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(Json::parse(request.body),
            (Json{{"cid", 880001}, {"castCode", "Qx7"}, {"corpId", 55}, {"uid", 7}}));
  EXPECT_EQ(request.queryValue("ak"), meetingAttendeeService::accessKey);
  EXPECT_EQ(request.queryValue("sig"), meetingAttendeeService::signature(7, 880001, 55, "Qx7"));
  // The signing key itself never leaves.
  EXPECT_EQ(request.target.find(meetingAttendeeService::signingKey), std::string::npos);
}

TEST_F(HowlingSuppressingManagerTest, ARefusalOrAFailureTellsNobody) {
  Listener a(heard, "a");
  manager->addListener(&a);
  struct Case {
    int status;
    std::string body;
    bool fails;  // the request fails, rather than answering a code that is not 200
  };
  // The refusal comes last: the log keeps its lines.
  const std::vector<Case> answers = {{200, R"({"code":"200"})", true},
                                     {200, "not json", true},
                                     {500, R"({"code":200})", true},
                                     {200, R"({"code":403})", false}};
  for (const Case& c : answers) {
    SCOPED_TRACE(c.body);
    authStatus = c.status;
    authBody = c.body;
    uncaught.clear();
    start();
    const size_t before = server.requests().size();
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"recv_wave_cast_info", R"({"cast_code":"Z"})"});
    settle([&] { return server.requests().size() > before; });
    if (c.fails) {
      // The handling of the code ends with the failure, which the engine's
      // report gets; no code is logged.
      settle([&] { return !uncaught.empty(); });
      EXPECT_EQ(uncaught.size(), 1u);
      EXPECT_FALSE(logged("verifyDeviceWithConfId: "));
    } else {
      settle([&] { return logged("verifyDeviceWithConfId: 403"); });
      EXPECT_TRUE(uncaught.empty());
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(reports("20003.9.52"), (std::vector<std::string>{"880001 1"}));
    host.clearSent();
  }
}

TEST_F(HowlingSuppressingManagerTest, ACodeWithNobodyListeningIsIgnoredAndTheListeningStays) {
  start();
  hostLog.clear();
  manager->onRecvWaveCastCode("Qx7");
  clock.flush();
  EXPECT_EQ(count("resetWaveListen"), 0u);
  EXPECT_EQ(count("unregisterDelegate"), 0u);
  EXPECT_EQ(WaveCastController::instance().delegateCount(), 1u);
  EXPECT_TRUE(server.requests().empty());

  // A listener that leaves is not called; stopping asks only while listening.
  Listener a(heard, "a"), b(heard, "b");
  manager->addListener(&a);
  manager->unRegisterDelegate(&a);
  EXPECT_EQ(manager->listenerCount(), 0u);
  // Leaving takes one entry: a window added twice stays once.
  manager->addListener(&a);
  manager->addListener(&b);
  manager->addListener(&a);
  manager->unRegisterDelegate(&a);
  EXPECT_EQ(manager->listenerCount(), 2u);
  manager->unRegisterDelegate(&a);
  manager->unRegisterDelegate(&b);
  EXPECT_EQ(manager->listenerCount(), 0u);
  manager->stopWaveCast();
  clock.flush();
  EXPECT_EQ(count("stopWaveListen"), 1u);
  manager->stopWaveCast();
  clock.flush();
  EXPECT_EQ(count("stopWaveListen"), 1u);
}

// A build without its keys still asks the server, which refuses the
// terminal: nobody hears of it.
TEST_F(HowlingSuppressingManagerTest, WithoutKeysTheServersRefusalRules) {
  meetingAttendeeService::accessKey.clear();
  meetingAttendeeService::signingKey.clear();
  qunsetenv("VELACORD_DEVICE_AUTH_AK");
  qunsetenv("VELACORD_DEVICE_AUTH_SK");
  authBody = R"({"code":403})";
  Listener a(heard, "a");
  manager->addListener(&a);
  start();
  manager->onRecvWaveCastCode("Qx7");
  const auto answered = [this] {
    for (const std::string& line : logLines())
      if (line.find("verifyDeviceWithConfId: 403") != std::string::npos) return true;
    return false;
  };
  settle(answered);
  EXPECT_TRUE(answered());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests().front().queryValue("ak"), "");
  EXPECT_TRUE(uncaught.empty());
  EXPECT_TRUE(heard.empty());
}

}  // namespace
