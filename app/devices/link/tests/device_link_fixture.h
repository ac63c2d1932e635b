#pragma once
// Common ground of the device-link tests: a virtual clock, a scripted host
// whose TCP connection leads to the scenario world's room device and whose
// server addresses lead to the device service on loopback, the user 10001,
// and a fresh link with its command channel handed to the facade.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/devices/link/bridge.h"
#include "app/devices/link/device_link_info.h"
#include "app/devices/link/device_link_procol_sender.h"
#include "app/devices/link/global.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/smart_device_link_command_channel.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/http.h"
#include "app/services/log_utils.h"
#include "app/services/tcp_channel.h"
#include "app/services/testing/host_api_script.h"
#include "app/services/testing/scripted_traffic.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/service/device_web_routes.h"
#include "platform/service/loopback_http_server.h"
#include "platform/service/scenario_world.h"

namespace link_testing {

using Json = nlohmann::ordered_json;
using app_testing::toBaseResponse;
using app_testing::toTcpCommand;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

constexpr int64_t kSelf = 10001;

inline std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

// Tests that build the device window's widgets need a QApplication, made
// before the fixture makes a plain application object: a binary registers
// this once (kept to the end, as the plain one is).
class WidgetsApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "velacord-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
  }
};

// One command as the app handed it to the host.
struct SentCommand {
  std::string key;
  std::string version;
  std::vector<std::pair<std::string, std::string>> heads;
  std::string body;
  int64_t seq = 0;
  std::string head(const std::string& name) const {
    for (const auto& [k, v] : heads)
      if (k == name) return v;
    return "<none>";
  }
};

class DeviceLinkTest : public ::testing::Test {
 protected:
  DeviceLinkTest() : use(clock), world(kSelf), deviceWeb(server, world.roomDevice()) {
    engine::testing::qtApp();
    previousHandler = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    EXPECT_TRUE(server.listen());
    auto& monitor = ChannelHostApiMonitor::instance();
    clock.runUntilIdle();
    monitor.frontToNACallTimes.clear();
    monitor.naToFrontCallTimes.clear();
    monitor.lastParamUpdate = clock.now() / 1000;
    monitor.callTimesMax = 100000;
    monitor.dataMax = 100'000'000;
    TcpChannel::pendingCommands().clear();
    device_link::DeviceLinkProcolSender::clear();
    device_link::DeviceLinkInfo::instance().reset();
    device_link::Global::reset();
    // An earlier window's channel would still hear every notify.
    device_link::Bridge::instance().reset();
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    LogUtils::setPrintCallback([this](LogUtils::Level level, const std::string& tag,
                                      const std::string& text) {
      static const char kLevels[] = "diwe";
      logs.push_back(std::string(1, kLevels[static_cast<int>(level)]) + " [" + tag + "] " + text);
    });

    host.answerHostEvent("event_get_http_head", Value(EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      urlAsks.push_back(p["path"].get<std::string>() + " " + p["configKey"].get<std::string>());
      return Value(server.baseUrl() + p["path"].get<std::string>());
    });
    host.answerHostEvent("event_get_cur_user", [this](const Front2NAMessage&) {
      User me;
      me.imid = userImid;
      return host_api::wrap(me);
    });
    world.setClock([this] { return clock.now(); });
    world.setPacketSink([this](const service::TcpPacket& packet) {
      const BaseResponse response = toBaseResponse(packet);
      engine::post([this, response] { host.onTCPResponse(response); });
    });
    host.answerAsync(kApi2HostSendCommand, [this](const Value& message, auto reply) {
      const auto* list = message.getIf<EncodableList>();
      const BaseCommand* command =
          list && !list->empty() ? host_api::unwrap<BaseCommand>((*list)[0]) : nullptr;
      reply(EncodableList{Value()});
      if (!command) return;
      const service::TcpCommand tcp = toTcpCommand(*command);
      sent.push_back({tcp.key(), tcp.version, tcp.heads, tcp.body, tcp.seq});
      engine::post([this, tcp] { world.send(tcp); });
    });
    channel =
        std::make_shared<device_link::SmartDeviceLinkCommandChannel>(Api2FrontImpl::getEventBus());
    device_link::LinkChannel::getInstance().init(channel);
    device_link::LinkChannel::getInstance().setDispatch(
        [this](const device_link::DeviceEventEntity& e) { dispatched.push_back(e); });
    clock.flush();
    host.clearSent();
  }

  ~DeviceLinkTest() override {
    settle([] { return false; }, 30);
    // A request still on the wire would outlive the test and be reported as a leak.
    settle([] { return Http::instance().client().inFlight() == 0; }, 5000);
    device_link::LinkChannel::getInstance().init(nullptr);
    device_link::LinkChannel::getInstance().setDispatch(nullptr);
    LogUtils::setPrintCallback(nullptr);
    engine::setUncaughtErrorHandler(previousHandler);
  }

  using Value = channels::EncodableValue;

  // Runs the loop (the loopback HTTP is real) with the virtual clock still,
  // until `done` holds; false after `wallMs` of real time.
  bool settle(const std::function<bool()>& done, int wallMs = 10000) {
    QDeadlineTimer deadline(wallMs);
    while (true) {
      clock.flush();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }

  template <typename T>
  engine::Future<T> start(QCoro::Task<T>&& task) {
    return engine::toFuture(std::move(task));
  }

  // The device events the app sent, oldest first.
  std::vector<SentCommand> deviceEvents() const {
    std::vector<SentCommand> out;
    for (const auto& c : sent)
      if (c.key == "device:event") out.push_back(c);
    return out;
  }
  // How many device events of `funcId` the app sent.
  size_t functionsSent(int64_t funcId) const {
    const std::string id = "func_id=\"" + std::to_string(funcId) + "\"";
    size_t n = 0;
    for (const auto& c : deviceEvents())
      if (c.body.find(id) != std::string::npos) ++n;
    return n;
  }
  // The JSON payloads of the device events sent with `funcId`, oldest first.
  std::vector<Json> payloads(int64_t funcId) const {
    static const std::regex id("func_id=\"([0-9]+)\"");
    static const std::regex data("data=\"([^\"]*)\"");
    std::vector<Json> out;
    for (const auto& c : deviceEvents()) {
      std::smatch m;
      if (!std::regex_search(c.body, m, id) || std::stoll(m[1]) != funcId) continue;
      if (!std::regex_search(c.body, m, data)) continue;
      out.push_back(
          Json::parse(QByteArray::fromBase64(QByteArray::fromStdString(m[1])).toStdString()));
    }
    return out;
  }
  // The "action" of every meeting-management request sent (function 19),
  // oldest first.
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const Json& p : payloads(19))
      out.push_back(p["conf_manage_request"].value("action", std::string()));
    return out;
  }
  bool logged(const std::string& part) const {
    for (const auto& line : logs)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  size_t loggedCount(const std::string& part) const {
    size_t n = 0;
    for (const auto& line : logs)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  // Links by the room device's code and waits for the device's answer.
  device_link::DeviceEventEntity linkByCode() {
    auto& facade = device_link::LinkChannel::getInstance();
    auto answer = start(device_link::DeviceLinkProcolSender::sendDeviceLinkProcol([&facade, this] {
      return facade.linkSmartDeviceByCode(world.roomDevice().device().roomCode);
    }));
    EXPECT_TRUE(settle([&] { return answer.isCompleted(); }));
    return answer.get();
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  service::ScenarioWorld world;
  service::LoopbackHttpServer server;
  service::DeviceWebRoutes deviceWeb;
  std::shared_ptr<device_link::SmartDeviceLinkCommandChannel> channel;
  int64_t userImid = kSelf;
  engine::UncaughtErrorHandler previousHandler;
  std::vector<std::string> uncaught;
  std::vector<SentCommand> sent;
  std::vector<std::string> urlAsks;
  std::vector<std::string> logs;
  std::vector<device_link::DeviceEventEntity> dispatched;
};

}  // namespace link_testing
