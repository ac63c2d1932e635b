// Meeting engines as real processes behind the dev host: the main engine's
// conference reaches the other window engines through the host, a ringing
// conference is kept back, the relay keeps its type order, and the host
// opens and closes the meeting windows on their commands.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/tests/engine_control.h"
#include "platform/host/window_events.h"
#include "platform/service/scripted_service.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using devhost::EngineId;
using engine::testing::waitUntil;

int64_t fieldOf(const EncodableValue& map, const char* key) {
  const auto* m = map.getIf<EncodableMap>();
  const EncodableValue* v = m ? m->find(EncodableValue(key)) : nullptr;
  return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : -2;
}

class HostedEnginesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::qtApp();
    ASSERT_TRUE(data_.isValid());
    devhost::HostSettings settings;
    settings.engineProgram = CONF_SYNC_ENGINE;
    settings.dataDir = data_.path().toStdString();
    host_ =
        std::make_unique<devhost::DevHost>(settings, std::make_unique<service::ScriptedService>());
    api_ = std::make_unique<devhost::HostApiService>(*host_);
    events_ = std::make_unique<devhost::WindowEvents>(*host_, *api_);
    commands_ = std::make_unique<devhost::MeetingWindowCommands>(*host_, *events_);
    QObject::connect(events_.get(), &devhost::WindowEvents::meetingCommandRelayed,
                     [this](qint64 engine, const QString& command) {
                       delivered_[engine].push_back(command.toStdString());
                     });
    QObject::connect(events_.get(), &devhost::WindowEvents::relayRequested,
                     [this](qint64, const QString& command, const QList<qint64>& codes) {
                       relays_.emplace_back(command.toStdString(),
                                            std::vector<qint64>(codes.begin(), codes.end()));
                     });
    QObject::connect(host_.get(), &devhost::DevHost::engineGone,
                     [this](qint64 id, const QString& why) { gone_[id] = why.toStdString(); });
  }
  void TearDown() override {
    commands_.reset();
    events_.reset();
    api_.reset();
    host_.reset();
  }

  // Opens a window and waits until its engine registered its meeting type.
  EngineId open(const std::string& page) {
    const EngineId id = host_->openWindow(page, "zh");
    EXPECT_TRUE(
        waitUntil([&] { return events_->engineTypes().count(id) || gone_.count(id); }, 10000))
        << page << " did not register";
    EXPECT_EQ(gone_.count(id), 0u) << gone_[id];
    return id;
  }
  EncodableValue call(EngineId id, const std::string& method, EncodableValue args = {}) {
    return devhost::testing::callEngine(*host_, id, method, args);
  }
  int64_t count(EngineId engine, const std::string& command) {
    const auto& list = delivered_[engine];
    return std::count(list.begin(), list.end(), command);
  }

  QTemporaryDir data_;
  std::unique_ptr<devhost::DevHost> host_;
  std::unique_ptr<devhost::HostApiService> api_;
  std::unique_ptr<devhost::WindowEvents> events_;
  std::unique_ptr<devhost::MeetingWindowCommands> commands_;
  std::map<EngineId, std::vector<std::string>> delivered_;
  std::vector<std::pair<std::string, std::vector<qint64>>> relays_;
  std::map<EngineId, std::string> gone_;
};

TEST_F(HostedEnginesTest, TheMainEnginesConferenceReachesTheOtherEngines) {
  const EngineId main = open("/ConfMainWindow");
  const EngineId bar = open("/DeskTopBar");
  const EngineId called = open("CalledMainWindow");
  EXPECT_EQ(events_->engineTypes().at(main), 0);
  EXPECT_EQ(events_->engineTypes().at(bar), 1);
  EXPECT_EQ(events_->engineTypes().at(called), 7);

  call(main, "push", EncodableMap{{"cid", 77}, {"members", 3}});
  // The desktop bar also got the conference, its member and the share when
  // it reported ready.
  // Plain names, not a structured binding: clang 14's lambdas cannot capture those.
  for (const auto& expected : {std::pair{bar, 2}, std::pair{called, 1}}) {
    const auto side = expected.first;
    const int pushes = expected.second;
    EXPECT_TRUE(waitUntil(
        [&] {
          return count(side, "update_conference_info") == pushes &&
                 fieldOf(call(side, "copy"), "cid") == 77;
        },
        10000));
    const EncodableValue copy = call(side, "copy");
    // The three pushed and the user's own entry.
    EXPECT_EQ(fieldOf(copy, "members"), 4);
    EXPECT_EQ(fieldOf(copy, "events"), pushes);
  }
  // The host sends it to the others only.
  EXPECT_EQ(count(main, "update_conference_info"), 0);

  // A conference that still rings stays in the main engine: the next push
  // is the second the side engines get.
  call(main, "push", EncodableMap{{"cid", 78}, {"members", 1}, {"incoming", 1}});
  call(main, "push", EncodableMap{{"cid", 79}, {"members", 2}});
  EXPECT_TRUE(waitUntil([&] { return fieldOf(call(bar, "copy"), "cid") == 79; }, 10000));
  EXPECT_TRUE(waitUntil([&] { return count(called, "update_conference_info") == 2; }, 10000));
  EXPECT_EQ(count(bar, "update_conference_info"), 3);
  EXPECT_EQ(fieldOf(call(bar, "copy"), "members"), 3);

  // A state push through the relay reaches the listed type only.
  call(main, "sync");
  EXPECT_TRUE(waitUntil([&] { return count(bar, "update_conference_info") == 4; }, 10000));
  EXPECT_EQ(fieldOf(call(bar, "copy"), "events"), 4);
  EXPECT_EQ(count(called, "update_conference_info"), 2);
}

TEST_F(HostedEnginesTest, TheRelayKeepsTheCallersOrderAndReachesTheListedTypes) {
  const EngineId main = open("/ConfMainWindow");
  const EngineId bar = open("/DeskTopBar");
  const EngineId prepare = open("ConfPreparePage");
  call(main, "relay");
  EXPECT_TRUE(
      waitUntil([&] { return count(bar, "relay_probe") && count(prepare, "relay_probe"); }, 10000));
  std::vector<qint64> codes;
  for (const auto& [command, sent] : relays_)
    if (command == "relay_probe") codes = sent;
  EXPECT_EQ(codes, (std::vector<qint64>{5, 4, 1}));
  EXPECT_EQ(count(main, "relay_probe"), 0);
}

TEST_F(HostedEnginesTest, OnlyTheLastWindowsStopEndsTheRingItStarted) {
  const EngineId main = open("/ConfMainWindow");
  const EngineId called = open("CalledMainWindow");
  const EngineId bar = open("/DeskTopBar");
  const auto rings = [&] { return fieldOf(call(main, "copy"), "rings"); };
  call(called, "ring", EncodableMap{{"start", 1}});
  call(bar, "ring", EncodableMap{{"start", 1}});
  EXPECT_TRUE(waitUntil([&] { return rings() == 2; }, 10000));
  call(called, "ring", EncodableMap{{"start", 0}});
  EXPECT_TRUE(waitUntil([&] { return rings() == 1; }, 10000));
  // A stop beyond the starts changes nothing.
  call(bar, "ring", EncodableMap{{"start", 0}});
  call(bar, "ring", EncodableMap{{"start", 0}});
  EXPECT_TRUE(waitUntil([&] { return count(main, "stop_ring") == 3; }, 10000));
  EXPECT_EQ(rings(), 0);
}

TEST_F(HostedEnginesTest, TheHostOpensShowsAndClosesMeetingWindows) {
  const EngineId main = open("/ConfMainWindow");
  const EngineId called = open("CalledMainWindow");
  // The main engine asks the incoming-call window to close; the window
  // forwards the request and the host closes it.
  call(main, "closeCalled");
  EXPECT_TRUE(waitUntil([&] { return gone_.count(called) > 0; }, 10000));
  EXPECT_EQ(gone_[called], "called_engine_close_page");
  EXPECT_NE(host_->engine(main), nullptr);

  // The main engine cannot close the prepare window by a command of its own.
  const EngineId prepare = open("ConfPreparePage");
  call(main, "hostCommand", EncodableValue("prepare_engine_close_page"));
  call(main, "copy");  // a round trip after the command
  EXPECT_NE(host_->engine(prepare), nullptr);

  std::vector<qint64> opened;
  QObject::connect(commands_.get(), &devhost::MeetingWindowCommands::incomingCallWindowOpened,
                   [&](qint64 id) { opened.push_back(id); });
  call(main, "hostCommand", EncodableValue("on_new_conference_incoming"));
  ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }, 10000));
  EXPECT_TRUE(waitUntil([&] { return events_->engineTypes().count(opened[0]) > 0; }, 10000));
  EXPECT_EQ(events_->engineTypes().at(opened[0]), 7);

  std::vector<bool> shown;
  QObject::connect(commands_.get(), &devhost::MeetingWindowCommands::mainPageVisibilityChanged,
                   [&](bool visible) { shown.push_back(visible); });
  call(main, "hostCommand", EncodableValue("show_conf_main_page"));
  call(main, "hostCommand", EncodableValue("show_conf_main_page"));
  call(main, "hostCommand", EncodableValue("close_conf_main_page"));
  EXPECT_TRUE(waitUntil([&] { return shown.size() == 2; }, 10000));
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_FALSE(commands_->mainPageVisible());
}

}  // namespace
