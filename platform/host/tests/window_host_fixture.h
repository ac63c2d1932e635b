/*
 * Builds a fresh host, API service and window service for each test over a temporary data
 * directory, and records from the host's signals which engines connected or went. Tests open a
 * window, which pumps the Qt loop until one of those signals settles its fate, then query the
 * engine by method call. Host and services are built in dependency order and released in reverse.
 */
#pragma once
// A dev host with its host-API service and multi-window plugin, whose
// windows are real engine processes (the test engine): for the tests of
// what the host does with its windows.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/tests/engine_control.h"

namespace devhost::testing {

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::qtApp();
    // If this fails, the test body is skipped but TearDown still runs; its resets are harmless on
    // null pointers.
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    windows_ = std::make_unique<MultiWindowService>(*host_, api_.get());
    QObject::connect(host_.get(), &DevHost::engineConnected,
                     [this](qint64 id) { connected_.insert(id); });
    QObject::connect(host_.get(), &DevHost::engineGone,
                     [this](qint64 id, const QString&) { gone_.insert(id); });
  }
  void TearDown() override {
    // Goes first because it was given both the host and a raw pointer to the API service.
    windows_.reset();
    api_.reset();
    host_.reset();
  }

  // A lost engine ends the wait early instead of using up the ten seconds. Ids are never erased,
  // so one that connected and then went is in both sets and counts as not connected.
  bool connects(EngineId id) {
    return engine::testing::waitUntil([&] { return connected_.count(id) || gone_.count(id); },
                                      10000) &&
           !gone_.count(id);
  }

  EngineId open(const std::string& page, const std::string& lang = "zh") {
    EngineId id = host_->openWindow(page, lang);
    // Not fatal: the id is returned even when the engine did not connect.
    EXPECT_TRUE(connects(id)) << "engine " << id << " did not connect";
    return id;
  }

  channels::EncodableValue call(EngineId id, const std::string& method,
                                channels::EncodableValue args = {}) {
    return callEngine(*host_, id, method, args);
  }

  // The window sizes engine `id` heard, oldest first.
  std::vector<std::pair<int64_t, int64_t>> sizesHeard(EngineId id) {
    std::vector<std::pair<int64_t, int64_t>> out;
    const channels::EncodableValue heard = call(id, "windowSizes");
    for (const auto& size : heard.as<channels::EncodableList>()) {
      const auto& wh = size.as<channels::EncodableList>();
      out.emplace_back(wh[0].longValue(), wh[1].longValue());
    }
    return out;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<MultiWindowService> windows_;
  std::set<EngineId> connected_;
  std::set<EngineId> gone_;
};

}  // namespace devhost::testing
