// Joining a meeting by number, and a call forwarded to a callee's phone, end
// to end: the engine's meeting services on a real socket to the real dev
// host, with the embedded scenario world and the RTC stand-in behind it. The
// engine's timers run on a virtual clock that moves in small steps while the
// socket traffic flows for real.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/api2_front_impl.h"
#include "app/services/dynamics_manager.h"
#include "app/services/tcp_channel.h"
#include "app/services/tcp_retry_manager.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/meeting_events.h"
#include "platform/host/mobile_presence.h"
#include "platform/host/network_check_scenarios.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace {

constexpr int64_t kMeeting = 880001;

// Runs the loop, moving the virtual clock 10 ms a turn, until `done` holds;
// false after 60 s of virtual time.
bool settle(engine::testing::VirtualScheduler& clock, const std::function<bool()>& done) {
  for (int turn = 0; turn < 6000; ++turn) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    clock.advance(10);
  }
  return done();
}

// The media engine's audio statistics as the engine hears them.
struct StatisticsHeard : ZelkTeklSdkListener {
  int count = 0;
  void teklSDKMediaStatisticsInfoChanged(const ZKRtcAudioStatistics&) override { ++count; }
};

// The main meeting engine's services on a real socket to the dev host, with
// the host's parts a main meeting window talks to, and the media engine
// started as the window's set-up starts it.
class ConferenceDevHostTest : public ::testing::Test {
 protected:
  ConferenceDevHostTest()
      : owned(service::ScenarioWorld::withDefaultScenario(devhost::developmentUser().imid.value())),
        world(owned.get()),
        host(settingsIn(data), std::move(owned)),
        api(host),
        windows(host, api),
        rtc(host) {
    devhost::installConfigAndReportEvents(api, config);
    devhost::installMeetingEvents(api, host);
    // Entering the meeting reports the user's microphone and camera, which asks
    // whether the network is up.
    devhost::installNetworkReachability(api);
    devhost::installMobilePresence(windows, *world);
    rtc.standin().setFrameRate(0);
  }

  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    const devhost::EngineId id = host.expectEngine("/ConfMainWindow");
    link = engine::HostConnection::open(QString::fromStdString(host.engine(id)->info().socketPath),
                                        host.engine(id)->token(), 2000);
    ASSERT_TRUE(engine::testing::waitUntil([&] { return host.engine(id)->isConnected(); }));
    use.emplace(clock);
    // Nothing of an earlier engine's traffic is waited for here.
    TcpChannel::pendingCommands().clear();
    TCPRetryManager::tasks().clear();
    dynamics_manager::cleanCache();
    previous = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    engine::setDefaultMessenger(&link->messenger());
    // As the engine's start does: the host's messages reach the desktop
    // channels, on this connection also where an earlier one was set up.
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    // This host forwards the meeting notifies to the engine.
    ZelkMultiMediaProtocolProcessor::shard().init();
    DesktopChannelManager::instance().init();
    directory.current_ = devhost::developmentUser();
    MeetingUserDirectory::setCurrent(&directory);
    ZelkMeetingChannel::instance().installHandlers();
    FrontCommSdkTexture::instance().reset();
    ZelkTeklSdkWrapper::resetInstance();
    ZelkMeetingModuleCenter::resetForTest();
    AppRuntime::instance().isMeetingMainInitialized = false;
    AppRuntime::instance().initMeetingMain();
    // The window's set-up starts the media engine; the host answers that it
    // is created, and the join itself registers it.
    ASSERT_TRUE(settle(clock, [&] { return ZelkTeklSdkWrapper::instance().allowOperation(); }));
    EXPECT_EQ(ZelkTeklSdkWrapper::instance().sdkRegisterState, 3);
  }

  void TearDown() override {
    ZelkMeetingModuleCenter::resetForTest();
    MeetingUserDirectory::setCurrent(nullptr);
    engine::setDefaultMessenger(nullptr);
    engine::setUncaughtErrorHandler(previous);
  }

  static devhost::HostSettings settingsIn(const QTemporaryDir& folder) {
    engine::testing::qtApp();
    devhost::HostSettings settings;
    settings.dataDir = folder.path().toStdString();
    return settings;
  }

  QTemporaryDir data;
  std::unique_ptr<service::ScenarioWorld> owned;
  service::ScenarioWorld* world;
  devhost::DevHost host;
  devhost::HostApiService api;
  const service::DynamicConfig config;
  devhost::WindowEvents windows;
  devhost::RtcStandinHost rtc;
  std::unique_ptr<engine::HostConnection> link;
  engine::testing::VirtualScheduler clock;
  std::optional<engine::ScopedScheduler> use;
  std::vector<std::string> uncaught;
  engine::UncaughtErrorHandler previous;
  InMemoryUserDirectory directory;
};

TEST_F(ConferenceDevHostTest, JoinByNumberMembersComeAndGoAndTheUserLeaves) {
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  auto& wrapper = ZelkTeklSdkWrapper::instance();

  // The meeting as the join-by-number command gives it.
  auto conference = std::make_shared<Conference>();
  conference->cid = kMeeting;
  conference->oppositeId = world->conference(kMeeting)->id;
  conference->sid = world->conference(kMeeting)->sid;
  conference->isMeeting = true;
  conference->mediaType = MediaType::video;
  conference->setCurrentMember(ConferenceMember::create(directory.current_->imid.value(),
                                                        std::nullopt, "Me"));
  auto joining = engine::toFuture(service.joinConference(conference));
  ASSERT_TRUE(settle(clock, [&] {
    return joining.isCompleted() && conference->joinedMembers.size() == 3;
  }));
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(wrapper.sdkRegisterState, 1);
  // The stand-in's call state comes over the host's channel, after the join's reply.
  EXPECT_TRUE(settle(clock, [&] {
    return wrapper.sdkCallState(kMeeting) == ZelkTeklCallStateType::connected;
  }));
  EXPECT_EQ(world->conference(kMeeting)->joinedCount(), 3u);

  // While the call runs, the media engine reports its audio statistics on its
  // own every two seconds: the user's network quality and its trace follow.
  auto statistics = std::make_shared<StatisticsHeard>();
  wrapper.registerListener(statistics);
  const auto samples = [&] {
    const Json& lists = conference->traceReport.mediaNetwork;
    return lists.contains("delay") ? lists["delay"].size() : size_t{0};
  };
  const int64_t heardFrom = clock.now();
  ASSERT_TRUE(settle(clock, [&] { return samples() >= 2; }));
  EXPECT_GE(clock.now() - heardFrom, 2000);
  EXPECT_LE(clock.now() - heardFrom, 4100);
  const Json& lists = conference->traceReport.mediaNetwork;
  EXPECT_EQ(lists["send_lost_rate"][0], "0.00");
  EXPECT_EQ(lists["recv_lost_rate"][0], "0.00");
  EXPECT_EQ(lists["delay"][0], 40);
  const auto& quality = conference->currentMember()->networkQuality;
  ASSERT_TRUE(quality && quality->status);
  EXPECT_EQ(*quality->status, MemberNetworkStatus::good);
  // A worse line is measured from then on.
  rtc.standin().audioStatistics(0.5, 0.0, 95);
  ASSERT_TRUE(settle(clock, [&] { return samples() >= 4; }));
  EXPECT_EQ(lists["send_lost_rate"][3], "0.50");
  EXPECT_EQ(*conference->currentMember()->networkQuality->status, MemberNetworkStatus::bad);

  // A colleague leaves and comes back.
  world->run("leave 880001 10003");
  ASSERT_TRUE(settle(clock, [&] { return conference->joinedMembers.size() == 2; }));
  ASSERT_TRUE(conference->getMemberById(10003));
  EXPECT_EQ(conference->getMemberById(10003)->status(), ConfMemberStatus::leave);
  world->run("join 880001 10003");
  ASSERT_TRUE(settle(clock, [&] { return conference->joinedMembers.size() == 3; }));
  EXPECT_EQ(conference->getMemberById(10003)->status(), ConfMemberStatus::inCall);

  // The user opens the member picker: the host answers with its pick, a
  // colleague the meeting does not hold, who is invited and rung.
  const int64_t picked = 10005;
  ASSERT_EQ(conference->getMemberById(picked), nullptr);
  service.selectMember();
  ASSERT_TRUE(settle(clock, [&] {
    const auto member = conference->getMemberById(picked);
    return (member && member->status() == ConfMemberStatus::waiting) || !uncaught.empty();
  }));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  EXPECT_TRUE(settle(clock, [&] { return world->conference(kMeeting)->member(picked) != nullptr; }));

  // The user leaves: the world lets go of the user, the media call ends.
  auto leaving = engine::toFuture(service.leaveConference(conference));
  ASSERT_TRUE(settle(clock, [&] { return leaving.isCompleted(); }));
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 1);
  EXPECT_TRUE(service.currentConf->isPlaceholderConf);
  ASSERT_TRUE(settle(clock, [&] { return world->conference(kMeeting)->joinedCount() == 2; }));
  EXPECT_TRUE(settle(clock, [&] {
    return wrapper.sdkCallState(kMeeting) == ZelkTeklCallStateType::disconnected;
  }));

  // The rest of the end (the end ring, the reports) runs out without errors;
  // without a call the engine reports no statistics.
  for (int turn = 0; turn < 300; ++turn) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    clock.advance(10);
  }
  const int heardInCall = statistics->count;
  EXPECT_GE(heardInCall, 4);
  for (int turn = 0; turn < 600; ++turn) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    clock.advance(10);
  }
  EXPECT_EQ(statistics->count, heardInCall);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

QCoro::Task<bool> granted() { co_return true; }

// A callee none of whose clients says it rings, and whose mobile client the
// host reports online, is forwarded to the phone once the receipt wait runs
// out; one whose mobile is offline keeps ringing where it was called.
TEST_F(ConferenceDevHostTest, AnUnconfirmedCalleeWithHisMobileOnlineIsForwardedToHisPhone) {
  world->run("user 10020 Rui_Costa phone=13900000020 mobile=online\n"
             "user 10021 Mei_Tan phone=13900000021 mobile=offline\n");
  User me = *directory.current_;
  me.corpAuthed = true;
  me.allowPstn = true;
  directory.current_ = me;
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  service.microphonePermission = granted;
  service.cameraPermission = granted;
  const std::pair<int64_t, std::optional<std::string>> callees[] = {{10020, "13900000020"},
                                                                    {10021, std::nullopt}};
  for (const auto& [callee, phone] : callees) {
    SCOPED_TRACE(callee);
    auto call = std::make_shared<Conference>();
    call->mediaType = MediaType::video;
    call->setCurrentMember(ConferenceMember::create(me.imid.value(), std::nullopt, "Me"));
    call->allMembersMap.put(me.imid.value(), call->currentMember());
    auto member = ConferenceMember::create(callee, std::nullopt, world->user(callee)->name);
    call->allMembersMap.put(callee, member);
    call->notJoinedMembers.push_back(member);
    engine::detach(service.startConference(call));
    ASSERT_TRUE(settle(clock, [&] { return call->cid > 0 || !uncaught.empty(); }));
    ASSERT_TRUE(uncaught.empty()) << uncaught.front();
    // The configured wait for the receipts is 20 s; the caller waits longer.
    const int64_t started = clock.now();
    settle(clock, [&] { return member->calledPhone.has_value() || clock.now() - started > 25'000; });
    if (phone) {
      EXPECT_EQ(member->calledPhone, phone);
      EXPECT_GE(clock.now() - started, 19'900);
    } else {
      EXPECT_FALSE(member->calledPhone.has_value());
    }
    auto cancel = engine::toFuture(service.cancelConference(call));
    ASSERT_TRUE(settle(clock, [&] { return cancel.isCompleted(); }));
    // The end of the call runs out.
    const int64_t ended = clock.now();
    settle(clock, [&] { return clock.now() - ended >= 3000; });
    EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  }
}

}  // namespace
