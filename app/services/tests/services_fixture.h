#pragma once
// Common ground of the services tests: a virtual clock, a scripted host
// installed as the engine's messenger, per-engine tables emptied, and
// uncaught errors collected instead of printed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/channel_host_api_monitor.h"
#include "app/services/dynamics_manager.h"
#include "app/services/tcp_channel.h"
#include "app/services/tcp_retry_manager.h"
#include "app/services/testing/host_api_script.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

class ServicesTest : public ::testing::Test {
 protected:
  using Value = channels::EncodableValue;

  ServicesTest() : use(clock) {
    previousHandler = engine::setUncaughtErrorHandler([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        uncaught.push_back(ex.what());
      } catch (...) {
        uncaught.push_back("?");
      }
    });
    host.answerHostEvent("event_log_upload", Value(true));
    // The engine's monitor refreshes its limits once, when first used; let
    // that happen here so that tests see only their own traffic.
    auto& monitor = ChannelHostApiMonitor::instance();
    clock.runUntilIdle();
    monitor.frontToNACallTimes.clear();
    monitor.naToFrontCallTimes.clear();
    monitor.lastParamUpdate = clock.now() / 1000;
    monitor.callInterval = 100;
    monitor.callTimesMax = 1000;
    monitor.dataMax = 1'000'000;
    TcpChannel::pendingCommands().clear();
    TCPRetryManager::tasks().clear();
    dynamics_manager::cleanCache();
    AppRuntime::instance().lastRoutePath = "Unknown";
    host.clearSent();
  }

  // A call the test left unanswered ends while the fixture's objects still
  // live, as it would when the host went away. Only what that makes due runs
  // here: a later timer may call back into the test body's locals, gone now.
  void TearDown() override {
    host.endPendingReplies();
    clock.flush();
  }

  ~ServicesTest() override {
    clock.runUntilIdle();
    engine::setUncaughtErrorHandler(previousHandler);
  }

  // Log lines the app sent, as their "msg" texts.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event")) {
      out.push_back(nlohmann::ordered_json::parse(*m.params).at("msg").get<std::string>());
    }
    return out;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  engine::UncaughtErrorHandler previousHandler;
  std::vector<std::string> uncaught;
};
