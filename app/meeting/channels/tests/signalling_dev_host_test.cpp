// The engine's signalling against the real dev host on a real socket, with
// the scenario world behind the host: commands go out over the engine's
// host link, the world answers, and its replies and pushes reach the
// engine's listeners.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;

constexpr int64_t kServerNow = 1'767'225'612'345;

class Heard : public ZelkMultiMediaProtocolProcessorDelegate {
 public:
  void onJoinNotify(const MultimediaJoinNotify& n) override {
    joins.push_back({n.uid, n.plat.value_or("")});
  }
  void onLeaveNotify(const MultimediaLeaveNotify& n) override {
    leaves.push_back({n.uid, n.plat.value_or("")});
  }
  std::vector<std::pair<int64_t, std::string>> joins;
  std::vector<std::pair<int64_t, std::string>> leaves;
};

TEST(SignallingDevHostTest, TheEnginesCommandsReachTheScenarioWorldAndItsNotifiesComeBack) {
  engine::testing::qtApp();
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  auto owned = service::ScenarioWorld::withDefaultScenario(devhost::developmentUser().imid.value());
  service::ScenarioWorld* world = owned.get();
  world->setClock([] { return kServerNow; });
  devhost::HostSettings settings;
  settings.dataDir = data.path().toStdString();
  devhost::DevHost host(settings, std::move(owned));
  devhost::HostApiService api(host);
  const service::DynamicConfig config;
  devhost::installConfigAndReportEvents(api, config);
  devhost::WindowEvents windows(host, api);

  // The engine's side: its host link becomes the messenger of the app logic.
  const devhost::EngineId id = host.expectEngine("/ConfMainWindow");
  auto link = engine::HostConnection::open(
      QString::fromStdString(host.engine(id)->info().socketPath), host.engine(id)->token(), 2000);
  ASSERT_TRUE(waitUntil([&] { return host.engine(id)->isConnected(); }));
  engine::setDefaultMessenger(&link->messenger());
  AppRuntime::instance().init();
  InMemoryUserDirectory directory;
  directory.current_ = devhost::developmentUser();
  MeetingUserDirectory::setCurrent(&directory);

  auto& processor = ZelkMultiMediaProtocolProcessor::shard();
  auto heard = std::make_shared<Heard>();
  processor.registerListener(heard);
  ASSERT_TRUE(waitUntil([&] {
    const auto receivers = host.commands().receiversOf("multimedia:join_notify");
    return std::find(receivers.begin(), receivers.end(), id) != receivers.end();
  }));

  auto conferences = engine::toFuture(processor.queryUserConf());
  ASSERT_TRUE(waitUntil([&] { return conferences.isCompleted(); }));
  // get() gives a copy: keep it, the conference below points into it.
  const auto answer = conferences.get();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->isQuerySuccess);
  const ServerConference* weekly = answer->getServerConfByCid(880001);
  ASSERT_NE(weekly, nullptr);
  EXPECT_EQ(weekly->confName, "项目周会");
  EXPECT_EQ(weekly->inviter->uid, 10002);

  auto joined = engine::toFuture(processor.sendJoinRequest(
      false, 880001, 1, weekly->id, 30, 15, MediaType::video, 1, 0, weekly->sid.value_or(""),
      ConferenceCallType::multi));
  ASSERT_TRUE(waitUntil([&] { return joined.isCompleted() && !heard->joins.empty(); }));
  ASSERT_TRUE(joined.get());
  EXPECT_EQ(joined.get()->code, 200);
  EXPECT_EQ(joined.get()->cid, 880001);
  EXPECT_EQ(joined.get()->confName, "项目周会");
  // The user's own join, echoed from the mac client.
  EXPECT_EQ(heard->joins, (std::vector<std::pair<int64_t, std::string>>{{10001, "mac"}}));
  EXPECT_EQ(world->conference(880001)->joinedCount(), 3u);

  // A colleague leaves: the push reaches the listener with the colleague's platform.
  world->run("leave 880001 10003");
  ASSERT_TRUE(waitUntil([&] { return !heard->leaves.empty(); }));
  EXPECT_EQ(heard->leaves, (std::vector<std::pair<int64_t, std::string>>{{10003, "win"}}));

  // The host serves the service's clock on the meeting channel.
  auto time = engine::toFuture(ZelkMeetingChannel::toHostWithResponse("getServerTime", {}));
  ASSERT_TRUE(waitUntil([&] { return time.isCompleted(); }));
  EXPECT_EQ(time.get(), EncodableValue(EncodableMap{{"server_time", kServerNow}}));

  auto clock = engine::toFuture(Api2Host().toHostMessage(
      Front2NAMessage{"front_msg_type_normal", "get_server_time", std::nullopt}));
  ASSERT_TRUE(waitUntil([&] { return clock.isCompleted(); }));
  EXPECT_EQ(clock.get(), EncodableValue(kServerNow));

  MeetingUserDirectory::setCurrent(nullptr);
  engine::setDefaultMessenger(nullptr);
}

}  // namespace
