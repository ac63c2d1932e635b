#include "casting/link/tolm_connection.h"

#include <gtest/gtest.h>

#include "casting/link/tests/link_fixture.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/session/usage_reporter.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

using testing::LinkFixture;
using std::chrono_literals::operator""ms;

struct LinkEvents : MVInnerNewTolmConnectionDelegate {
  void innerNewTolmConnectionOnError(MVInnerNewTolmConnection&, const LinkError& e) override {
    errors.push_back(e);
  }
  void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++connected;
  }
  void innerNewTolmConnectionDisConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++disconnected;
  }
  std::vector<LinkError> errors;
  int connected = 0, disconnected = 0;
};

class LinkConnectionTest : public testing::ReportingLinkFixture {
 protected:
  void connectUp() {
    link_.connectWithInnerTolmDeviceModel(device());
    ASSERT_TRUE(pump([&] { return events_.connected == 1; }));
  }

  LinkEvents events_;
  MVInnerNewTolmConnection link_{nullptr, &events_};
};

TEST_F(LinkConnectionTest, LinkUpWithHeartbeatsThenCleanDisconnect) {
  connectUp();
  // Control socket, then the passthrough pair: request socket paired first,
  // the event socket after it, then the connect message.
  EXPECT_EQ(box_.count("/tolm-connect"), 1u);
  EXPECT_EQ(box_.count("/tolm-setup"), 2u);
  EXPECT_EQ(box_.count("/passth-reverse"), 1u);
  auto streaming = box_.messagesTo("/tolm-streaming");
  ASSERT_EQ(streaming.size(), 1u);
  EXPECT_TRUE(streaming[0].sealed);
  std::string body(streaming[0].body.begin(), streaming[0].body.end());
  EXPECT_NE(body.find("-1,1;1,2;2,1;3,1;4,2;5,1;6,1;7,1;8,1;9,1;10,1;11,1;100,1;10000,1"),
            std::string::npos);
  auto connect = box_.messagesTo("/tolm-connect").at(0);
  EXPECT_NE(connect.head.find("Tolm-Session-ID: " + link_.sessionId() + "\r\n"), std::string::npos);
  auto json = parseJsonValue(connect.body.data(), connect.body.size());
  ASSERT_TRUE(json);
  EXPECT_EQ(json->find("tolmVer")->text(), "Glimmer5,0/500.0");
  EXPECT_EQ(json->find("platform")->intValue(), 102);
  EXPECT_EQ(json->find("sdkVer")->text(), "30205");
  EXPECT_EQ(defaults::UserDefaults::standard().string("NXHistoricalConnectionMac"),
            "AA:BB:CC:DD:EE:FF");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("/conn?v=2.1&s="), std::string::npos);

  EXPECT_TRUE(link_.tolmConnectSocket().heartbeatRunning());
  for (size_t beats = 1; beats <= 3; ++beats) {
    queue_.advance(4999ms);
    settle();
    EXPECT_EQ(box_.count("/tolm-feedback"), beats - 1);
    queue_.advance(1ms);
    ASSERT_TRUE(pump([&] { return box_.count("/tolm-feedback") == beats; }));
  }

  link_.disConnect();
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
  EXPECT_EQ(box_.count("/tolm-disconnect"), 1u);
  EXPECT_FALSE(link_.isConnected());
  EXPECT_FALSE(link_.tolmConnectSocket().heartbeatRunning());
  ASSERT_TRUE(pump([&] { return box_.openConnections() == 0; }));
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(LinkConnectionTest, SilentBoxGetsOneHeartbeatThenIsDropped) {
  box_.stayQuietOn("/tolm-feedback");
  connectUp();
  queue_.advance(5000ms);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-feedback") == 1; }));
  // The next tick's heartbeat waits behind the unanswered one; one more tick
  // adds none to the queue.
  queue_.advance(5000ms);
  settle();
  EXPECT_EQ(link_.tolmConnectSocket().queuedCount(), 1u);
  queue_.advance(5000ms);
  settle();
  EXPECT_EQ(box_.count("/tolm-feedback"), 1u);
  EXPECT_EQ(link_.tolmConnectSocket().queuedCount(), 1u);
  EXPECT_TRUE(link_.isConnected());
  queue_.advance(5000ms);  // the third missed tick closes the session
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
  EXPECT_FALSE(link_.isConnected());
}

TEST_F(LinkConnectionTest, ASlowHeartbeatAnswerSendsTheOneWaitingBehindIt) {
  box_.stayQuietOn("/tolm-feedback");
  connectUp();
  queue_.advance(10000ms);
  settle();
  ASSERT_EQ(box_.count("/tolm-feedback"), 1u);
  box_.stayQuietOn("/tolm-feedback", false);
  box_.replyOn(box_.messagesTo("/tolm-feedback").at(0).connection, 200, "OK");
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-feedback") == 2; }));
  // Answered in time, the box is not counted as gone.
  for (int tick = 0; tick < 3; ++tick) {
    queue_.advance(5000ms);
    settle();
  }
  EXPECT_EQ(box_.count("/tolm-feedback"), 5u);
  EXPECT_TRUE(link_.isConnected());
  EXPECT_EQ(events_.disconnected, 0);
}

TEST_F(LinkConnectionTest, DisconnectClosesOnlyWhenTheBoxAnswers) {
  box_.stayQuietOn("/tolm-disconnect");
  connectUp();
  link_.disConnect();
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-disconnect") == 1; }));
  queue_.advance(6000ms);
  settle();
  EXPECT_TRUE(link_.isConnected());
  EXPECT_EQ(events_.disconnected, 0);
  // The late answer closes it.
  box_.replyOn(box_.messagesTo("/tolm-disconnect").at(0).connection, 200, "OK");
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
  EXPECT_FALSE(link_.isConnected());
  EXPECT_FALSE(link_.tolmConnectSocket().heartbeatRunning());
}

TEST_F(LinkConnectionTest, ABoxThatNeverAnswersTheDisconnectIsDroppedByTheHeartbeat) {
  box_.stayQuietOn("/tolm-disconnect");
  connectUp();
  link_.disConnect();
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-disconnect") == 1; }));
  // The first tick queues a heartbeat behind the close; the three after it find it waiting.
  queue_.advance(19999ms);
  settle();
  EXPECT_TRUE(link_.isConnected());
  queue_.advance(1ms);
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
  EXPECT_EQ(box_.count("/tolm-feedback"), 0u);
}

TEST_F(LinkConnectionTest, SecondConnectReplyReplacesTheHeartbeat) {
  connectUp();
  // A repeated 200 to /tolm-connect restarts the timer rather than adding one.
  link_.tolmConnectSocket().tolmConnect();
  ASSERT_TRUE(pump([&] {
    return box_.count("/tolm-connect") == 2 && link_.tolmConnectSocket().waitReplyTag() == 0;
  }));
  queue_.advance(5000ms);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-feedback") == 1; }));
  settle();
  EXPECT_EQ(box_.count("/tolm-feedback"), 1u);
}

TEST_F(LinkConnectionTest, ABoxWithoutAMacLeavesNoEarlierBoxsMacStored) {
  connectUp();
  ASSERT_TRUE(defaults::UserDefaults::standard().string("NXHistoricalConnectionMac"));
  auto noMac = device();
  noMac->devicemac.reset();
  link_.connectWithInnerTolmDeviceModel(noMac);
  ASSERT_TRUE(pump([&] { return events_.connected == 2; }));
  EXPECT_FALSE(defaults::UserDefaults::standard().object("NXHistoricalConnectionMac"));
}

TEST_F(LinkConnectionTest, ControlErrorStatusClosesWithoutStartingTheSession) {
  box_.answerStatus("/tolm-connect", 603, "Denied");
  link_.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0].code, -2400);
  EXPECT_FALSE(link_.tolmConnectSocket().heartbeatRunning());
  EXPECT_EQ(box_.count("/tolm-setup"), 0u);  // no passthrough either
}

TEST_F(LinkConnectionTest, DeviceRecordsThatCannotConnect) {
  link_.connectWithInnerTolmDeviceModel(nullptr);
  auto bare = std::make_shared<MVInnerTolmDeviceModel>();
  link_.connectWithInnerTolmDeviceModel(bare);
  auto old = std::make_shared<MVInnerTolmDeviceModel>();
  old->sdkModel = std::make_shared<MVInnerTolmServiceModel>();
  old->sdkModel->version = "2.9";
  link_.connectWithInnerTolmDeviceModel(old);
  auto current = std::make_shared<MVInnerTolmDeviceModel>();
  current->sdkModel = std::make_shared<MVInnerTolmServiceModel>();
  current->sdkModel->version = "3.0";
  link_.connectWithInnerTolmDeviceModel(current);
  ASSERT_EQ(events_.errors.size(), 3u);
  EXPECT_EQ(events_.errors[0], connectionError(-2100, "deviceModel is nil!"));
  EXPECT_EQ(events_.errors[1], connectionError(-2100, "tolm service is nil!"));
  EXPECT_EQ(events_.errors[2], connectionError(-2101, "TV device is lower, please update!"));
  ASSERT_EQ(reports_.size(), 1u);  // only the old box is reported
  settle();
  EXPECT_TRUE(box_.messages().empty());
}

struct ServiceEvents : MVTolmConnectionDelegate {
  void tolmConnectionDidConnectToService(MVTolmConnection&, const MVTolmService&) override { ++up; }
  void tolmConnectionOnError(MVTolmConnection&, const LinkError& e) override {
    errors.push_back(e);
  }
  int up = 0;
  std::vector<LinkError> errors;
};

TEST_F(LinkConnectionTest, PublicConnectionChoosesByServiceType) {
  ServiceEvents events;
  MVTolmConnection conn(nullptr, &events);
  conn.connectToTolmService(nullptr);
  auto service = std::make_shared<MVTolmService>();
  service->innerTolmDevice = device();
  service->serviceType = 2;
  conn.connectToTolmService(service);
  service->serviceType = 8;
  conn.connectToTolmService(service);
  ASSERT_EQ(events.errors.size(), 2u);
  EXPECT_EQ(events.errors[0], connectionError(-2001, "tolmService is nil!"));
  EXPECT_EQ(events.errors[1], connectionError(-2002, "MVTolmServiceType is not correct!"));
  service->serviceType = 1;
  service->innerTolmDevice->apkModel->vv = "1";
  conn.connectToTolmService(service);
  settle();
  EXPECT_TRUE(box_.messages().empty());
  service->innerTolmDevice->apkModel->vv = "2";
  service->serviceType = 3;
  service->innerTolmServiceAvailable = true;
  conn.connectToTolmService(service);
  ASSERT_TRUE(pump([&] { return events.up == 1; }));
}

// Makes three link connections against a report service on loopback and
// checks the one login report it gets.
void linkConnectionsLogInOnce() {
  testing::DefaultsDirectory defaults;
  dispatch::Queue queue("main");
  dispatch::ScopedMainQueue main(queue);
  testing::ScriptedHttpServer service(queue);
  ASSERT_TRUE(service.listen());
  service.route("/logins", [](const testing::ScriptedHttpRequest&) {
    return testing::ScriptedHttpReply{200, "{}"};
  });
  CastServiceSettings settings;
  settings.defaults["report"] = "http://127.0.0.1:" + std::to_string(service.port());
  settings.appId = "app-77";
  NXCastNetworkTool::setSettings(settings);
  EXPECT_FALSE(REVorUreva::shareInstance().isStatics());
  {
    MVInnerNewTolmConnection first(nullptr, nullptr, &queue);
    MVInnerNewTolmConnection second(nullptr, nullptr, &queue);
    EXPECT_TRUE(REVorUreva::shareInstance().isStatics());
    ASSERT_TRUE(queue.runUntil([&] { return !service.requests().empty(); }));
  }
  MVInnerNewTolmConnection third(nullptr, nullptr, &queue);
  queue.runUntil([] { return false; }, dispatch::Millis(300));
  ASSERT_EQ(service.requests().size(), 1u);
  const auto& login = service.requests()[0];
  EXPECT_EQ(login.method, "GET");
  EXPECT_EQ(login.path, "/logins");
  auto fields = testing::decodeReport("http://127.0.0.1/logins?" + login.rawQuery,
                                      settings.reportColumnOrder);
  EXPECT_EQ(fields["st"], "5");
  EXPECT_EQ(fields["sn"], "1");
  EXPECT_EQ(fields["a"], "3002");
  EXPECT_EQ(fields["sc"], "app-77");
  EXPECT_EQ(fields["rsv"], "30205");
  EXPECT_TRUE(REVorUreva::shareInstance().isLogin());
  NXCastNetworkTool::setSettings({});
}

// Making link connections turns the usage reports on and starts them: the
// process's one login report reaches the report service, however many
// connections follow. A process sends its login once, so this is watched in a
// process of its own.
TEST(LinkUsageReportsTest, LinkConnectionsSendTheProcesssOneLoginReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        linkConnectionsLogInOnce();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace casting
