#pragma once
// Common ground of the work-status module tests: a virtual clock, a window
// in English for the toasts, and a scripted host whose TCP connection leads
// to the scripted service's work status, with the user 10001 (organisation
// 1) signed in and the connection up.
#include <gtest/gtest.h>

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/dynamics_manager.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/reachability.h"
#include "app/services/tcp_channel.h"
#include "app/services/testing/host_api_script.h"
#include "app/services/testing/scripted_traffic.h"
#include "app/services/user_manager.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/window_toast.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/workstatus/tests/work_status_test_support.h"
#include "app/workstatus/work_status_data.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/work_status_sync_receiver.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/service/scenario_world.h"

namespace ws_testing {

using Json = nlohmann::ordered_json;
using app_testing::toBaseResponse;
using app_testing::toTcpCommand;
using channels::EncodableList;
using channels::EncodableValue;

constexpr int64_t kSelf = 10001;

// One command as the app sent it.
struct SentCommand {
  std::string key;
  std::vector<std::pair<std::string, std::string>> heads;
  std::string body;
};

class WorkStatusWorldTest : public ::testing::Test {
 protected:
  WorkStatusWorldTest() : use(clock), controls(&controlClock), world(kSelf) {
    previousHandler = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    auto& monitor = ChannelHostApiMonitor::instance();
    clock.runUntilIdle();
    monitor.frontToNACallTimes.clear();
    monitor.naToFrontCallTimes.clear();
    monitor.lastParamUpdate = clock.now() / 1000;
    monitor.callTimesMax = 100000;
    monitor.dataMax = 100'000'000;
    TcpChannel::pendingCommands().clear();
    dynamics_manager::cleanCache();
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    installWorkStatusReceiver(AppRuntime::api2FrontImpl());
    User me;
    me.imid = kSelf;
    me.corpId = 1;
    UserManager::instance().current = me;
    ZelkNetworkConnection::instance().updateNetworkStatus(0, -1);

    world.setClock([this] { return clock.now(); });
    world.workStatus().seedDefaults();
    world.setPacketSink([this](const service::TcpPacket& packet) {
      const BaseResponse response = toBaseResponse(packet);
      engine::post([this, response] { host.onTCPResponse(response); });
    });
    host.answerAsync(kApi2HostSendCommand, [this](const EncodableValue& message, auto reply) {
      const auto* list = message.getIf<EncodableList>();
      const BaseCommand* command =
          list && !list->empty() ? host_api::unwrap<BaseCommand>((*list)[0]) : nullptr;
      reply(EncodableList{EncodableValue()});
      if (!command) return;
      const service::TcpCommand tcp = toTcpCommand(*command);
      sent.push_back({tcp.key(), tcp.heads, tcp.body});
      engine::post([this, tcp] { world.send(tcp); });
    });
    clock.runUntilIdle();
    host.clearSent();
  }

  ~WorkStatusWorldTest() override {
    clock.runUntilIdle();
    WindowToast::instance().removeAll();
    // The last toast's hold on the next one ends with the case, as it
    // would with the engine: the next case starts free to show one.
    controlClock.advance(3000);
    engine::setUncaughtErrorHandler(previousHandler);
  }

  // The module over the service's data, as the window opens with it.
  std::unique_ptr<WorkStatusModule> openModule() {
    WorkStatusData data = WorkStatusData::fromJson(world.workStatus().statusData());
    auto module = std::make_unique<WorkStatusModule>(data.choicedItem, data.onlineStatus,
                                                     data.source.value_or(0), data.items);
    clock.runUntilIdle();
    return module;
  }

  // The toast on screen now ("" for none), and the window cleared of toasts.
  std::string takeToast() {
    auto* toast = dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
    const std::string text = toast ? toast->message().toStdString() : "";
    WindowToast::instance().removeAll();
    controlClock.advance(3000);
    return text;
  }

  static std::string base64(const std::string& text) {
    return QByteArray::fromStdString(text).toBase64().toStdString();
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  ManualControlClock controlClock;
  ScopedControlClock controls;
  LanguageWindow window{"en"};
  app_testing::HostApiScript host;
  service::ScenarioWorld world;
  engine::UncaughtErrorHandler previousHandler;
  std::vector<std::string> uncaught;
  std::vector<SentCommand> sent;
};

}  // namespace ws_testing
