#pragma once
// Common ground of the meeting service tests: a virtual clock, a scripted
// host whose TCP connection leads to the scenario world and whose RTC plugin
// channel leads to the RTC stand-in (driven by what happens in the world),
// the user 10001 as the current user, and the module centre started afresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/testing/scripted_traffic.h"
#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/api2_front_impl.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/json_params.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/dynamics_manager.h"
#include "app/services/tcp_channel.h"
#include "app/services/tcp_retry_manager.h"
#include "app/services/testing/host_api_script.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "app/services/velacord_state_change_util.h"
#include "platform/engine/testing/await_task.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/rtc_world_link.h"
#include "platform/service/scenario_world.h"

namespace meeting_testing {

// Mixed in before the meeting world, so that the services start inside a GUI
// application, the only kind that has lifecycle states.
struct WithGuiApplication {
  WithGuiApplication() {
    // QApplication keeps a reference to argc and uses argv for its whole life, so all three must
    // outlive this constructor.
    static int argc = 1;
    static char name[] = "meeting_service_test";
    static char* argv[] = {name, nullptr};
    // One process holds one application: the first fixture creates it and later ones find it here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      new QApplication(argc, argv);
  }
};

using Json = nlohmann::ordered_json;
using app_testing::toBaseResponse;
using app_testing::toTcpCommand;
using channels::EncodableList;
using channels::EncodableValue;

constexpr int64_t kSelf = 10001;
constexpr int64_t kAlice = 10002;
constexpr int64_t kBob = 10003;
// One meeting has two ids: meetingRecord() puts this one in cid and kMeetingNumber in oppositeId.
constexpr int64_t kMeetingCid = 770001;
constexpr int64_t kMeetingNumber = 880001;

// What the ring player was asked to do, with the virtual time of each ask.
class RecordingRingBackend : public RingPlayerBackend {
 public:
  // Shared between the fixture and the backends it hands out, so the lines stay readable after a
  // backend is gone.
  struct Log {
    std::vector<std::string> lines;
  };
  explicit RecordingRingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // Keeps only the file name and cuts the volume down to a whole percentage: "sounds/ring.mp3" at
  // 0.5, asked 1200 after the origin, becomes "play ring.mp3 50% @1200". An asset without a slash
  // is kept whole, because npos + 1 wraps to 0.
  void play(const std::string& asset, double volume) override {
    log_->lines.push_back("play " + asset.substr(asset.rfind('/') + 1) + " " +
                          std::to_string(static_cast<int>(volume * 100)) + "% @" +
                          std::to_string(engine::now() - origin));
  }
  void stop() override { log_->lines.push_back("stop @" + std::to_string(engine::now() - origin)); }
  void vibrate() override { log_->lines.push_back("vibrate"); }
  // Static because the factory creates the backends later; the fixture sets it to its own start,
  // so the logged times do not depend on where the clock stands.
  static inline int64_t origin = 0;

 private:
  std::shared_ptr<Log> log_;
};

// The scripted host with the world behind its TCP connection and the RTC
// stand-in behind the plugin channel.
class WorldHost : public app_testing::HostApiScript {
 public:
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    // The copy kept here lets ToApp call the app's handler directly. It has to be taken before the
    // handler is moved into the base class, which needs it too.
    handlers[channel] = handler;
    HostApiScript::setMessageHandler(channel, std::move(handler));
  }
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    // Only the two RTC channels are served here; every other message goes to the script of the
    // base class.
    if (channel == devhost::kRtcEngineChannel || channel == devhost::kRezizOdiviChannel) {
      const auto call = channels::StandardMethodCodec().decodeMethodCall(message, size);
      // Recorded as the method name, then a space and the arguments as JSON when there are some.
      // rtcMethods() relies on that space to get the name back.
      rtcCalls.push_back(call.method + (call.arguments.isNull()
                                            ? ""
                                            : " " + fromEncodable(call.arguments).dump()));
      if (auto it = rtcOverrides.find(call.method); it != rtcOverrides.end()) {
        const auto bytes = channels::StandardMethodCodec().encodeSuccessEnvelope(it->second);
        // Posted so that the reply comes after send() has returned; the bytes are captured by
        // value because the local is gone by then.
        engine::post([reply, bytes] {
          if (reply) reply(bytes.data(), bytes.size());
        });
        return;
      }
      // Engine 1 is the one the fixture attaches and detaches. The answer is copied before it is
      // posted, since the pointer is only known to hold during the callback.
      standin->serve(1, channel, message, size, [reply](const uint8_t* data, size_t n) {
        std::vector<uint8_t> bytes(data, data + n);
        engine::post([reply, bytes] {
          if (reply) reply(bytes.data(), bytes.size());
        });
      });
      return;
    }
    HostApiScript::send(channel, message, size, std::move(reply));
  }

  // The app's side as the stand-in sees it.
  class ToApp : public channels::BinaryMessenger {
   public:
    explicit ToApp(WorldHost& host) : host_(host) {}
    void send(const std::string& channel, const uint8_t* message, size_t size,
              channels::BinaryReply reply = nullptr) const override {
      auto it = host_.handlers.find(channel);
      if (it == host_.handlers.end() || !it->second) {
        if (reply) reply(nullptr, 0);
        return;
      }
      // The handler may call its reply unconditionally, so a missing one is replaced by a function
      // that does nothing.
      it->second(message, size, reply ? reply : [](const uint8_t*, size_t) {});
    }
    void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}

   private:
    WorldHost& host_;
  };

  std::map<std::string, channels::BinaryMessageHandler> handlers;
  // Borrowed from the fixture, which sets it before the meeting channel installs its handlers.
  devhost::RtcStandin* standin = nullptr;
  // Mutable because send() is const in the messenger interface and still has to record.
  mutable std::vector<std::string> rtcCalls;
  std::map<std::string, EncodableValue> rtcOverrides;
};

// One line of traffic: "key head=value ..." and the body when there is one.
struct Sent {
  std::string key;
  std::vector<std::pair<std::string, std::string>> heads;
  std::string body;
  // The command's number, for a reply a case writes itself.
  int64_t seq = 0;
  std::string head(const std::string& name) const {
    for (const auto& [k, v] : heads)
      if (k == name) return v;
    return "<none>";
  }
};

class MeetingWorldTest : public ::testing::Test {
 protected:
  using Value = channels::EncodableValue;

  MeetingWorldTest()
      : use(clock), world(kSelf), standin(kSelf), toApp(host),
        link(devhost::RtcWorldLink::connect(world, standin)) {
    // The handler in place before is kept for the destructor to restore, since this one captures
    // the fixture.
    previousHandler = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    host.answerHostEvent("event_log_upload", Value(true));
    auto& monitor = ChannelHostApiMonitor::instance();
    clock.runUntilIdle();
    // The monitor is a singleton, so counts of earlier tests would add up here. The limits are set
    // high to keep ordinary test traffic below them.
    monitor.frontToNACallTimes.clear();
    monitor.naToFrontCallTimes.clear();
    monitor.lastParamUpdate = clock.now() / 1000;
    monitor.callInterval = 100;
    monitor.callTimesMax = 100000;
    monitor.dataMax = 100'000'000;
    // These stores are static too: a command or retry left by the previous test would otherwise
    // still be pending in this one.
    TcpChannel::pendingCommands().clear();
    TCPRetryManager::tasks().clear();
    dynamics_manager::cleanCache();
    RecordingRingBackend::origin = clock.now();
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    User me;
    me.imid = kSelf;
    me.account = "me@corp";
    me.nickName = "Me";
    directory.current_ = me;
    for (auto [uid, name] : {std::pair<int64_t, const char*>{kAlice, "Alice"}, {kBob, "Bob"}}) {
      User u;
      u.imid = uid;
      u.nickName = name;
      u.displayName = name;
      directory.users_[uid] = u;
    }
    // The directory is passed by pointer to a member, so the destructor has to withdraw it before
    // the fixture is gone.
    MeetingUserDirectory::setCurrent(&directory);
    // A line reads like "W [call] text", and logged() searches this whole form, level and tag
    // included.
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      logs.push_back(std::string(1, level) + " [" + tag + "] " + text);
    });

    world.setClock([this] { return clock.now(); });
    world.addUser(kSelf, "Me");
    world.addUser(kAlice, "Alice");
    world.addUser(kBob, "Bob");
    world.setPacketSink([this](const service::TcpPacket& packet) {
      // Checked when the world sends, not on delivery: a packet already posted still arrives after
      // a test sets connected to false.
      if (!connected) return;
      auto response = toBaseResponse(packet);
      // Works on the app's form of the packet, before it is posted, so the world's own state is
      // not touched.
      if (tamper) tamper(response);
      engine::post([this, response] { host.onTCPResponse(response); });
    });
    host.answerAsync(kApi2HostSendCommand, [this](const Value& message, auto reply) {
      const auto* list = message.getIf<EncodableList>();
      const BaseCommand* command =
          list && !list->empty() ? host_api::unwrap<BaseCommand>((*list)[0]) : nullptr;
      // The host confirms the sending first, for dropped commands too, so the app has this result
      // before any answer of the world can arrive.
      reply(EncodableList{Value()});
      if (!command) return;
      const auto tcp = toTcpCommand(*command);
      // Recorded before the check for dropped ones: a test can see that a command was sent
      // although no answer will come.
      sent.push_back({tcp.key(), tcp.heads, tcp.body, tcp.seq});
      if (dropped.count(tcp.key())) return;
      engine::post([this, tcp] { world.send(tcp); });
    });
    host.answerHostEvent("event_feedback_record_file_path",
                         Value(records.path().toStdString()));
    // The network is up unless a test says otherwise.
    host.answerHostEvent("network_reachability_status", Value(int64_t{1}));

    standin.setFrameRate(0);
    // Asks the world anew at each call, so joins and departures show up at once. An unknown
    // conference gives an empty list.
    standin.joinedMembers = [this](int64_t cid) {
      std::vector<int64_t> out;
      if (const auto* c = world.conference(cid))
        for (const auto& m : c->members)
          if (m.state == service::MemberState::joined) out.push_back(m.uid);
      return out;
    };
    host.standin = &standin;
    standin.attachEngine(1, &toApp);

    // Preferences read at the start of a call (AR, denoise) find nothing stored.
    host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    ZelkMeetingChannel::instance().installHandlers();
    // From here the singletons of the previous test are replaced, after the host is wired, so that
    // what the new ones send finds its answers.
    FrontCommSdkTexture::instance().reset();
    ZelkTeklSdkWrapper::resetInstance();
    ZelkMeetingModuleCenter::resetForTest();
    // Each backend made here writes to the same log. The factory captures the fixture and is
    // therefore cleared in the destructor.
    ringBackendFactory() = [this] { return std::make_unique<RecordingRingBackend>(ring); };
    ZelkMultiMediaProtocolProcessor::shard();
    clock.runUntilIdle();
    auto& wrapper = ZelkTeklSdkWrapper::instance();
    // Initialisation is a coroutine; the clock is run until it is finished, because the
    // registration below builds on it.
    engine::testing::awaitTask(clock, wrapper.init());
    VelacordStateChangeUtil::currentUserState() = ZelkUserState::loggedin;
    wrapper.registerSdk();
    clock.runUntilIdle();
    ZelkMeetingModuleCenter::shared().init();
    clock.runUntilIdle();
    // Drops what the setup itself sent, so counts in a test start from zero. Uncaught errors are
    // kept, which leaves a failure during setup visible.
    host.clearSent();
    sent.clear();
    host.rtcCalls.clear();
    ring->lines.clear();
    logs.clear();
  }

  ~MeetingWorldTest() override {
    // Lets work still under way finish while the world is connected and the module centre exists.
    clock.runUntilIdle();
    ZelkMeetingModuleCenter::resetForTest();
    ringBackendFactory() = nullptr;
    standin.detachEngine(1);
    // The last drain below may still make the world send; those packets must no longer reach the
    // app.
    connected = false;
    MeetingLog::setSink(nullptr);
    MeetingUserDirectory::setCurrent(nullptr);
    // Posted closures capture the fixture, so they are run now, while its members are alive. The
    // error handler is restored only afterwards, to catch what they throw.
    clock.runUntilIdle();
    engine::setUncaughtErrorHandler(previousHandler);
  }

  ZelkConferenceService& service() { return ZelkMeetingModuleCenter::shared().conferenceService(); }

  // The conference the user joins: the meeting of the world by its number.
  std::shared_ptr<Conference> meetingRecord(int64_t cid = kMeetingCid) {
    // Only the current member is filled in; unlike callToAlice(), this leaves the member map and
    // the list of those not joined untouched.
    auto c = std::make_shared<Conference>();
    c->cid = cid;
    c->oppositeId = kMeetingNumber;
    c->isMeeting = true;
    c->mediaType = MediaType::video;
    c->callType = ConferenceCallType::multi;
    c->confName = "Weekly";
    c->setCurrentMember(ConferenceMember::create(kSelf, std::nullopt, "Me"));
    return c;
  }

  // A video call from the user to Alice, as the prepare window builds it.
  static std::shared_ptr<Conference> callToAlice(
      ConferenceCallType type = ConferenceCallType::multi) {
    // No cid is set: the call has not been placed yet.
    auto c = std::make_shared<Conference>();
    c->mediaType = MediaType::video;
    c->callType = type;
    c->setCurrentMember(ConferenceMember::create(kSelf, std::nullopt, "Me"));
    c->allMembersMap.put(kSelf, c->currentMember());
    auto alice = ConferenceMember::create(kAlice, std::nullopt, "Alice");
    c->allMembersMap.put(kAlice, alice);
    // The same object as in the map, so a change to Alice through one is seen through the other.
    c->notJoinedMembers.push_back(alice);
    return c;
  }

  // The host answers "getServerTime" with the virtual clock.
  void answerServerTime() {
    // Not part of the setup: a test that needs the time calls this itself. Any other command on
    // the channel gets a list with one null.
    host.answer(kMeetingToHostWithResponse, [this](const Value& message) -> std::optional<Value> {
      const auto& args = message.as<EncodableList>();
      if (args[0] == EncodableValue("getServerTime"))
        return EncodableValue(EncodableList{channels::EncodableMap{{"server_time", clock.now()}}});
      return EncodableValue(EncodableList{EncodableValue()});
    });
  }

  void run(QCoro::Task<void> task) { engine::testing::awaitTask(clock, std::move(task)); }

  // Pushes a notify as the host hands it over, then runs until idle or,
  // with `untilIdle` false, only what is due now.
  void pushNotify(const std::string& command, std::vector<std::pair<std::string, std::string>> heads,
                  std::string body = {}, bool untilIdle = true) {
    service::TcpPacket p;
    p.notify = true;
    p.superCommand = "multimedia";
    p.command = command;
    p.version = "9.8";
    p.heads = std::move(heads);
    p.body = std::move(body);
    p.code = 200;
    // Goes straight to the host, past the packet sink, so neither connected nor tamper has an
    // effect on it.
    host.onTCPResponse(toBaseResponse(p));
    if (untilIdle) {
      clock.runUntilIdle();
    } else {
      // Leaves later timers pending, for a test that looks at the state before a time-out has run.
      clock.flush();
    }
  }

  std::vector<std::string> sentKeys() const {
    std::vector<std::string> out;
    for (const auto& s : sent) out.push_back(s.key);
    return out;
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params).at("message").get<std::string>());
    return out;
  }
  // The usage reports handed to the host: "rep_id rep_params".
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      // The report is JSON text inside JSON, hence two parses: data holding rep_id "x" and
      // rep_params {"a":1} gives the line x {"a":1}.
      const Json data = Json::parse(Json::parse(*m.params).at("data").get<std::string>());
      out.push_back(data.at("rep_id").get<std::string>() + " " + data.at("rep_params").dump());
    }
    return out;
  }
  // The meeting host commands of one name, as JSON.
  std::vector<Json> hostCommands(const std::string& name) const {
    std::vector<Json> out;
    for (const auto& message : host.sentOn(kMeetingToHostCommand)) {
      const auto* list = message.getIf<EncodableList>();
      // A command needs its name and an argument to count; shorter messages are skipped, not
      // reported as failures.
      if (!list || list->size() < 2) continue;
      const auto* command = (*list)[0].getIf<std::string>();
      if (command && *command == name) out.push_back(fromEncodable((*list)[1]));
    }
    return out;
  }
  std::vector<std::string> rtcMethods() const {
    std::vector<std::string> out;
    // A call without arguments has no space; find() then gives npos and substr() keeps the whole
    // name.
    for (const auto& c : host.rtcCalls) out.push_back(c.substr(0, c.find(' ')));
    return out;
  }
  int64_t rtcCount(const std::string& method) const {
    const auto methods = rtcMethods();
    return std::count(methods.begin(), methods.end(), method);
  }
  bool logged(const std::string& part) const {
    for (const auto& l : logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  WorldHost host;
  engine::UncaughtErrorHandler previousHandler;
  // The fixture only collects these; a test that expects none has to check it.
  std::vector<std::string> uncaught;
  // Changes what the service sends before the app reads it (a reply or a
  // notify the world would never write).
  std::function<void(BaseResponse&)> tamper;
  service::ScenarioWorld world;
  devhost::RtcStandin standin;
  WorldHost::ToApp toApp;
  std::shared_ptr<devhost::RtcWorldLink> link;
  InMemoryUserDirectory directory;
  QTemporaryDir records;
  std::vector<Sent> sent;
  // Command keys the world never gets to see, which leaves the app waiting for an answer.
  std::set<std::string> dropped;
  std::vector<std::string> logs;
  std::shared_ptr<RecordingRingBackend::Log> ring = std::make_shared<RecordingRingBackend::Log>();
  // Cuts only the way back: with false, commands are still recorded and still change the world,
  // but its packets are lost.
  bool connected = true;
};

}  // namespace meeting_testing
