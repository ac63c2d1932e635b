/*
 * Drives the cast session through starting, stopping, pausing, reconnecting, box events, settings
 * and logging. The fixture supplies the session core_, the mirror path tool_ below it and queue_,
 * whose time a test moves forward by hand, so timeouts are checked to the millisecond. A typical
 * test starts a cast on a quiet or dead box, lets the queue work, and compares what the completion
 * and the delegate received. The last tests need no fixture: they call static helpers, or use the
 * shared session. Logging, output devices and event simulation are shared state, which the tests
 * put back when done.
 */
#include "casting/session/vuvezido_cast.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "casting/link/control_socket.h"
#include "casting/link/tests/touch_packets.h"
#include "casting/mirror/output_switcher.h"
#include "casting/session/miv_log.h"
#include "casting/session/tests/session_core_fixture.h"
#include "platform/input/input_sink.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;
using V = defaults::Value;

// Disconnects, take-overs and user stops share one list, so a single comparison checks their
// number and their order. Log lines are kept apart, with their levels, and do not disturb it.
struct Calls : VUVezidoCastDelegate {
  void riravaDoruDisconnect() override { lines.push_back("disconnect"); }
  void riravaDoruOccupy() override { lines.push_back("occupy"); }
  void riravaDoruReceivedUserStop() override { lines.push_back("userstop"); }
  void riravaDoruLogOutput(const std::string& line, unsigned level) override {
    logs.emplace_back(line, level);
  }
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, unsigned>> logs;
};

class VUVezidoCastTest : public casting::testing::SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    // Set once the base fixture is ready, so events caused by a test land in calls_.
    core_.delegate = &calls_;
  }
  Calls calls_;
};

using casting::testing::bytes;
using casting::testing::Outcome;

TEST_F(VUVezidoCastTest, StartStopAndAStreamThatEndsOnItsOwn) {
  std::vector<std::pair<bool, bool>> casting;
  // The observer is given the old and the new value. Storing both exposes a notice without a
  // change, which would show up as an equal pair.
  core_.addIsCastingObserver([&](bool o, bool n) { casting.emplace_back(o, n); });
  core_.isOpenUdpSend = true;
  Outcome started;
  core_.startGlimmerWithServiceModel(quietBox(), started.block());
  // The option was set on the session; starting a cast is what hands it to the mirror path.
  EXPECT_TRUE(tool_.isOpenUdpSend);
  // The event port is announced before the link starts.
  EXPECT_NE(core_.receiveService().onPort(), 0);
  // The port is also stored in the user defaults, and both places must agree, or a reader of the
  // stored value would name a port on which nothing listens.
  EXPECT_EQ(defaults::UserDefaults::standard().integer("receiveServiceOnPort"),
            core_.receiveService().onPort());
  EXPECT_EQ(core_.receiveService().currentBoxAddress(), "127.0.0.1");
  confirm();
  EXPECT_EQ(started.calls, 1);
  EXPECT_TRUE(started.ok);
  EXPECT_TRUE(core_.isCasting());
  // A confirmed cast holds one request that keeps the display awake. It must be released on both
  // ways out, by a stop from here and by a stream that ends by itself.
  EXPECT_EQ(inhibitor_.held.size(), 1u);
  EXPECT_EQ(inhibitor_.names, (std::vector<std::string>{"Describe Activity Type"}));

  // Our own stop: the completion still sees the box, no disconnect follows.
  bool sawBox = false;
  core_.stopGlimmerCompleteBlock([&](bool ok, const auto&) {
    EXPECT_TRUE(ok);
    sawBox = core_.serviceModel() != nullptr;
  });
  // The old link's close is let in before the next start: the orchestrator
  // reuses its connection.
  settle();
  EXPECT_TRUE(sawBox);
  EXPECT_FALSE(core_.serviceModel());
  EXPECT_FALSE(core_.isCasting());
  EXPECT_TRUE(inhibitor_.held.empty());
  EXPECT_TRUE(calls_.lines.empty());

  // The stream ends without a stop from here: one disconnect, the display may sleep.
  core_.startGlimmerWithServiceModel(quietBox(), started.block());
  confirm();
  EXPECT_EQ(inhibitor_.held.size(), 1u);
  tool_.disconnect();  // from the mirror path's own thread in real life
  // The end of the stream reaches the session through the queue, so the delegate has heard nothing
  // until the queue is drained.
  queue_.drain();
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"disconnect"}));
  EXPECT_FALSE(core_.isCasting());
  EXPECT_TRUE(inhibitor_.held.empty());
  // Two casts give exactly two rises and two falls. An extra pair would mean that an ending was
  // handled twice.
  EXPECT_EQ(casting, (std::vector<std::pair<bool, bool>>{
                         {false, true}, {true, false}, {false, true}, {true, false}}));
}

// A new cast started at once after a stop reuses the orchestrator's link while the old
// session still waits for the box to answer its close: that session's heartbeats must not end
// the new cast.
TEST_F(VUVezidoCastTest, ADirectCastWithoutAScreenToRecordIsRefused) {
  core_.setIsLogEnable(true);
  core_.setLogOutputStyle(1);
  // Drops what switching the log on may have written, so that the messages collected below come
  // from the refused start alone.
  calls_.logs.clear();
  {
    // No display: neither screen test succeeds, and nothing reaches the box.
    casting::testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    Outcome refused;
    core_.startGlimmerWithServiceModel(quietBox(), refused.block());
    settle();
    EXPECT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.ok);
    // The refusal has a code of its own, which the system mirroring case below uses to show that
    // it was not refused for the same reason.
    EXPECT_EQ(refused.code, 4009);
    EXPECT_FALSE(core_.serviceModel());
    EXPECT_FALSE(tool_.tolmConnection().isConnected());
    EXPECT_TRUE(holder_.held.empty());
    // Both tests ran and failed, then the refusal was written.
    std::vector<std::string> messages;
    // A log line carries its message between "--{ " and " }--". The opening mark is four
    // characters long, hence the 4: "--{ canRecordScreen:0 }--" gives "canRecordScreen:0".
    for (const auto& [line, level] : calls_.logs)
      if (const auto open = line.find("--{ "), close = line.find(" }--");
          open != std::string::npos && close != std::string::npos)
        messages.push_back(line.substr(open + 4, close - open - 4));
    EXPECT_EQ(messages, (std::vector<std::string>{"canRecordScreen:0", "canRecordScreenNew:0",
                                                  "录制屏幕未获得系统授权"}));
    // The refusal is a failure and is logged as one.
    for (const auto& [line, level] : calls_.logs)
      if (line.find("录制屏幕未获得系统授权") != std::string::npos) EXPECT_EQ(level, 4u) << line;
    core_.setLogOutputStyle(0);
  }
  // System mirroring needs no screen recording of ours.
  {
    casting::testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    core_.enableSystemCast = true;
    Outcome started;
    core_.startGlimmerWithServiceModel(quietBox(), started.block());
    // Only the refusal is ruled out here. Whether the start goes through is left open, since there
    // is still no display.
    EXPECT_NE(started.code, 4009);
    core_.stopGlimmerCompleteBlock(nullptr);
    settle();
    // Switched off again so that the last part tests a direct cast, the kind that has to pass the
    // screen tests.
    core_.enableSystemCast = false;
  }
  // With the test's display (a one-pixel capture works, no other program's
  // window) the cast starts.
  Outcome started;
  core_.startGlimmerWithServiceModel(quietBox(), started.block());
  confirm();
  EXPECT_TRUE(started.ok);
  EXPECT_TRUE(core_.isCasting());
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
}

TEST_F(VUVezidoCastTest, ACastStartedRightAfterAStopOutlivesTheOldLinksClose) {
  Outcome started;
  core_.startGlimmerWithServiceModel(quietBox(), started.block());
  confirm();
  ASSERT_TRUE(core_.isCasting());
  core_.stopGlimmerCompleteBlock(nullptr);
  // Started with no settle in between, unlike in the first test, so the old link's close is still
  // under way when the new cast takes over the connection.
  core_.startGlimmerWithServiceModel(quietBox(), started.block());
  confirm();
  ASSERT_TRUE(core_.isCasting());
  // Past as many of the old session's heartbeats as would close a silent box.
  for (int i = 0; i <= MVTolmConnectSocket::kMaxMissedHeartbeats; ++i) {
    queue_.advance(MVTolmConnectSocket::kHeartbeatInterval);
    settle();
  }
  EXPECT_TRUE(core_.isCasting());
  EXPECT_TRUE(tool_.tolmConnection().isConnected());
  EXPECT_TRUE(calls_.lines.empty());
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
  EXPECT_FALSE(core_.isCasting());
}

TEST_F(VUVezidoCastTest, BoxEventsOccupyOnceInTwoSecondsAndUserStop) {
  core_.startGlimmerWithServiceModel(quietBox(), nullptr);
  auto& events = core_.receiveService();
  // Box events are plain HTTP requests. They are handed straight to the parser, so this test needs
  // no connection to the event port.
  const auto occupy = bytes("POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"preempt_stopped\"}");
  events.parseOnePacket(occupy);
  // The first take-over opens a window of 2000 ms. The one at 1999 ms is swallowed and must not
  // open a new window: the one at 2000 ms is reported again.
  queue_.advance(1999ms);
  events.parseOnePacket(occupy);
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"occupy"}));
  // A take-over notes the box as the last one without giving up the current one, so the box stays
  // known for a later restart.
  EXPECT_EQ(core_.lastServiceModel(), core_.serviceModel());
  queue_.advance(1ms);
  events.parseOnePacket(occupy);
  // The user's stop is not held back by the take-over window, although it follows directly on a
  // reported take-over.
  events.parseOnePacket(bytes("GET /userstop HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"occupy", "occupy", "userstop"}));
  // The take-over at 2000 ms opened a second window; it runs out here, before the fixture is taken
  // down.
  queue_.advance(2000ms);
}

TEST_F(VUVezidoCastTest, AutoReconnectGivesUpAfterTwoTries) {
  Outcome started;
  core_.startGlimmerWithServiceModel(deadBox(), started.block());
  // The dead box gives no result, so the start fails only when its timer expires; advancing by
  // exactly that time is enough.
  queue_.advance(NXMivoMirrorTool::kResultTimeout);
  EXPECT_EQ(started.code, 4001);
  EXPECT_TRUE(core_.serviceModel());  // kept after a failed start

  // True means that an attempt is under way, not that it has worked. The count has already gone up
  // for this first try.
  EXPECT_TRUE(core_.autoReconnect());
  EXPECT_EQ(core_.reconnectCount(), 1);
  // The restart fails on its timer; a second later the next try.
  queue_.advance(NXMivoMirrorTool::kResultTimeout);
  queue_.advance(VUVezidoCast::kReconnectRetry);
  EXPECT_EQ(core_.reconnectCount(), 2);
  EXPECT_TRUE(calls_.lines.empty());
  queue_.advance(NXMivoMirrorTool::kResultTimeout);
  queue_.advance(VUVezidoCast::kReconnectRetry);
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"disconnect"}));
  EXPECT_EQ(core_.reconnectCount(), 0);
  // With nothing to resume it gives up at once.
  core_.stopGlimmerCompleteBlock(nullptr);
  queue_.drain();
  EXPECT_FALSE(core_.autoReconnect());
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"disconnect", "disconnect"}));
}

TEST_F(VUVezidoCastTest, AReconnectThatStartsResetsTheCount) {
  core_.startGlimmerWithServiceModel(quietBox(), nullptr);
  EXPECT_TRUE(core_.autoReconnect());
  // Lets the queued restart run first, so that confirm answers the new attempt and not the start
  // before it.
  queue_.drain();
  confirm();
  EXPECT_EQ(core_.reconnectCount(), 0);
  EXPECT_TRUE(core_.isCasting());
}

TEST_F(VUVezidoCastTest, PauseRemembersTheBoxAndContinueStartsItAgain) {
  core_.startGlimmerWithServiceModel(quietBox(), nullptr);
  confirm();
  // Kept to check later that the very same box is remembered during the pause and used again
  // afterwards.
  auto box = core_.serviceModel();
  Outcome paused, resumed;
  core_.pauseCastCompleteBlock(paused.block());
  settle();
  EXPECT_TRUE(paused.ok);
  // A pause clears the current box as a stop does, but leaves it in lastServiceModel. The continue
  // call names no box and depends on that.
  EXPECT_FALSE(core_.serviceModel());
  EXPECT_EQ(core_.lastServiceModel(), box);
  core_.continueCastCompleteBlock(resumed.block());
  confirm();
  EXPECT_TRUE(resumed.ok);
  EXPECT_EQ(core_.serviceModel(), box);
  // Neither the pause nor the restart may look like a lost connection to the delegate.
  EXPECT_TRUE(calls_.lines.empty());
}

TEST_F(VUVezidoCastTest, SettingsReachTheMirrorPath) {
  EXPECT_TRUE(core_.isHttpsRequest()) << "the management server is reached over https by default";
  core_.setServiceIp("10.1.1.1", 80, "u-1", "Sales", false);
  // The last argument alone decides here: the default is https, and passing false turns it off.
  EXPECT_FALSE(core_.isHttpsRequest());
  core_.setServiceIp("10.1.1.1", 8443, "u-1", "Sales", true);
  EXPECT_EQ(core_.serviceIpAddress(), "10.1.1.1");
  EXPECT_EQ(core_.servicePort(), 8443);
  EXPECT_TRUE(core_.isHttpsRequest());
  EXPECT_EQ(core_.userId(), "0");  // the core's own is not changed
  // The user given with the server's address goes to the mirror path's information, while the
  // session keeps "0" for itself. The client report further down is built from the session's value
  // and so also says "0".
  EXPECT_EQ(tool_.infoDic().find("userId")->text(), "u-1");
  EXPECT_EQ(tool_.infoDic().find("department")->text(), "Sales");
  core_.setValueForOption(V(int64_t{2}), "audioModel");
  EXPECT_EQ(tool_.audioModel, 2);
  // A value for a different option must leave the audio setting alone: it still reads 2, not 5.
  core_.setValueForOption(V(int64_t{5}), "videoModel");
  EXPECT_EQ(tool_.audioModel, 2);
  core_.setEnableSystemCast(true);
  EXPECT_TRUE(tool_.isSystemMirroring);
  core_.setCastWindowId(42);
  EXPECT_EQ(tool_.mirScreenId(), 42);

  V body = core_.clientInfoBody();
  EXPECT_EQ(body.find("stage")->text(), "setup");
  EXPECT_EQ(body.find("media")->text(), "mirror");
  const V* info = body.find("info");
  // The box sends its events to the port named here, so it has to be the port that the receive
  // service really listens on.
  EXPECT_EQ(info->find("event-port")->intValue(), core_.receiveService().onPort());
  EXPECT_EQ(info->find("user-id")->text(), "0");
  EXPECT_EQ(info->find("device-type")->text(), "macOS-10.15.7");
  EXPECT_EQ(info->find("sdk-version")->text(), "2.5.8");
}

TEST_F(VUVezidoCastTest, LogGoesToTheDelegateOrTheFile) {
  core_.setIsLogEnable(true);
  // Style 1 sends lines to the delegate and style 2, used further down, to the file.
  core_.setLogOutputStyle(1);
  MIV_INFO("one line");
  ASSERT_FALSE(calls_.logs.empty());
  EXPECT_NE(calls_.logs.back().first.find("one line"), std::string::npos);
  // Ordinary information is logged at level 2, while the failure below comes at level 4.
  EXPECT_EQ(calls_.logs.back().second, 2u);
  // A client-info report with no box to send it to is logged as a failure.
  core_.receiveService();
  calls_.logs.clear();
  core_.reportClientInfoOrderFromReciver();
  // The report's body is logged first and its failure second. With no box the failure names port 0
  // and a null address.
  ASSERT_EQ(calls_.logs.size(), 2u);
  EXPECT_NE(calls_.logs[0].first.find("bodyDic:"), std::string::npos);
  EXPECT_EQ(calls_.logs[0].second, 2u);
  EXPECT_NE(calls_.logs[1].first.find("Report client info failure tolmPort:0 ipAddress:(null)"),
            std::string::npos)
      << calls_.logs[1].first;
  EXPECT_EQ(calls_.logs[1].second, 4u);
  core_.setLogOutputStyle(2);
  MIV_INFO("to the file");
  ASSERT_FALSE(core_.logFilePath().empty());
  std::ifstream file(core_.logFilePath());
  std::string all((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(all.find("to the file }--"), std::string::npos);
  EXPECT_NE(all.find("\r\n"), std::string::npos);
  core_.setLogOutputStyle(0);
}

TEST_F(VUVezidoCastTest, LinesLoggedFromManyThreadsReachTheFileWhole) {
  core_.setIsLogEnable(true);
  core_.setLogOutputStyle(2);
  ASSERT_FALSE(core_.logFilePath().empty());
  // The log file can hold lines from elsewhere, such as an earlier run. The process number in the
  // tag marks the ones written here.
  const std::string tag = "whole-line-check-" + std::to_string(::getpid());
  constexpr int kThreads = 4, kLines = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        MIV_INFO(tag + " " + std::to_string(t) + " " + std::to_string(i));
    });
  }
  // Joined before the file is read, so that all 1200 lines have been handed to the log by then.
  for (auto& w : workers) w.join();
  core_.setLogOutputStyle(0);
  // Opened in binary so that the two-character line ends arrive exactly as they were written.
  std::ifstream file(core_.logFilePath(), std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), {});
  int ours = 0;
  for (size_t start = 0; start < all.size();) {
    // Each line must be closed by its own "\r\n"; the next search begins two characters on, past
    // both of them. A line cut off in the middle of a write would fail here.
    size_t end = all.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    const std::string line = all.substr(start, end - start);
    start = end + 2;
    const size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    // The tag occurs once in a whole line. A second one means that another thread's text got in
    // before the line end was written.
    EXPECT_EQ(line.find(tag, at + 1), std::string::npos) << "two lines run together: " << line;
    EXPECT_FALSE(line.empty());
    ++ours;
  }
  // Four threads with 300 lines each make 1200. Fewer would mean lost lines, even if those present
  // are whole.
  EXPECT_EQ(ours, kThreads * kLines);
}

TEST(VUVezidoCastToolsTest, DeviceIdsAndNetworks) {
  // The fixed seed makes the 200 ids the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::regex form("[0-9a-f]{2}(:[0-9a-f]{2}){5}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = VUVezidoCast::makeDeviceId(random);
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // Demands variety without insisting that no id ever repeats: up to nine repeats among the 200
  // are tolerated.
  EXPECT_GT(seen.size(), 190u);
  struct Case {
    std::string a, b;
    bool same;
  };
  for (const auto& c : std::vector<Case>{{"192.168.1.5", "192.168.1.200", true},
                                         {"192.168.1.5", "192.168.2.5", false},
                                         {"10.0.0.1", "10.0.0", true},
                                         {"10.0.0", "10.0.1.4", false},
                                         {"10.0", "10.0", false},
                                         {"", "", false}})
    EXPECT_EQ(VUVezidoCast::inTheSameWifi(c.a, c.b), c.same) << c.a << " " << c.b;
}

// The sound checks read the devices the system lists: outputs by name, and
// the names of the devices that record.
TEST(VUVezidoCastToolsTest, SystemSoundAndRelayDriverFollowTheListedDevices) {
  // Stands in for the system's sound devices. Ids run from 1 to the number of outputs, so id 1 is
  // the first name and the lookup subtracts one. A test changes the two lists between checks.
  struct Listed : OutputDeviceBackend {
    std::vector<uint32_t> deviceIDs() override {
      std::vector<uint32_t> ids;
      for (uint32_t id = 1; id <= outputs.size(); ++id) ids.push_back(id);
      return ids;
    }
    std::optional<bool> hasOutputStreams(uint32_t) override { return true; }
    std::optional<std::string> deviceName(uint32_t id) override { return outputs.at(id - 1); }
    uint32_t defaultOutputDevice() override { return 1; }
    bool setDefaultOutputDevice(uint32_t) override { return true; }
    std::vector<std::string> captureDeviceNames() override { return captures; }
    std::vector<std::string> outputs, captures;
  } devices;
  // System sound is supported when an output's name is also among the recording devices. The relay
  // driver is seen when an output has its exact name and at least one recording device exists,
  // whichever that is.
  struct Case {
    std::vector<std::string> outputs, captures;
    bool systemSound, relay;
  };
  const std::vector<Case> cases = {
      // No capture device at all: the driver is not seen even as an output.
      {{"Speakers", "Relay Audio"}, {}, false, false},
      {{"Speakers", "Relay Audio"}, {"Relay Audio"}, true, true},
      {{"Speakers", "Relay Audio"}, {"Microphone"}, false, true},
      {{"Speakers"}, {"Microphone", "Speakers"}, true, false},
      {{"Relay Audio 2"}, {"Relay Audio 2"}, true, false},  // the driver's exact name only
      {{"Speakers"}, {"Microphone"}, false, false},
  };
  // The switcher keeps a pointer to this local object, so it has to be taken back before the test
  // returns.
  AOCOutputSwitcher::setBackend(&devices);
  for (const auto& c : cases) {
    devices.outputs = c.outputs;
    devices.captures = c.captures;
    EXPECT_EQ(VUVezidoCast::isSupportCastSystemSound(), c.systemSound) << c.outputs.size();
    EXPECT_EQ(VUVezidoCast::isInstallRelayaudioDriver(), c.relay) << c.outputs.size();
  }
  AOCOutputSwitcher::setBackend(nullptr);
}

// The touch control socket an application makes drops the box's packets
// while the shared cast session casts one window, not the screen.
TEST(VUVezidoCastSharedTest, TouchesAreIgnoredWhileOneWindowIsCast) {
  // The socket asks the shared session whether one window is being cast, so the window must be set
  // on this object; a session made by the test would have no effect.
  VUVezidoCast& shared = VUVezidoCast::sharedRiravaDoru();
  input::RecordingInputSink sink;
  // The simulator is shared by the whole process. Resetting it clears what earlier tests left, so
  // the single event expected below comes from this test.
  NXEventSimulator::reset();
  NXEventSimulator::setSink(&sink);
  dispatch::Queue parse{"parse"};
  NXControlSocket socket(&parse, &parse);
  // Touch positions arrive as fractions of the screen. On a screen of 100 by 100 the packet's 0.5
  // and 0.5 become 50,50.
  socket.mainScreenSize = [] { return NXPoint{100, 100}; };
  const auto motion = testing::touchControlPacket(6, 0.5f, 0.5f, 0);
  shared.setCastWindowId(42);
  socket.takeApartForPacketFromData(motion);
  EXPECT_TRUE(sink.events.empty());
  // Zero stands for the whole screen. The same packet that was just dropped now goes through, so
  // the window alone made the difference. It also leaves the shared session as other tests expect
  // it.
  shared.setCastWindowId(0);
  socket.takeApartForPacketFromData(motion);
  EXPECT_EQ(sink.described(), std::vector<std::string>{"moved 50,50"});
  // The sink is a local object and must be unhooked before it goes out of scope.
  NXEventSimulator::setSink(nullptr);
}

}  // namespace
}  // namespace casting
