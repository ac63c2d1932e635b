// The feedback page of a meeting, opened in a real App engine that the dev
// host starts: the body the engine hands the host carries the host's system
// information with the call's network samples put into its network map.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/meeting_events.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/session_events.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class FeedbackHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    settings.engineProgram = VELACORD_APP_ENGINE;
    settings.dataDir = data_.filePath("data").toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    // In the order of the host program's start-up.
    installConfigAndReportEvents(*api_, config_);
    installMeetingEvents(*api_, *host_);
    api_->setEventHandler("conference_status_changed", [this](EngineId, const Front2NAMessage& m,
                                                              HostApiService::Completion done) {
      const Json state = Json::parse(m.params.value_or(""), nullptr, false);
      if (state.is_object() && state.value("status", "") == "onGoing") ++inMeeting_;
      done({}, std::nullopt);
    });
    session_ = std::make_unique<SessionEvents>(*api_);
    rtc_ = std::make_unique<RtcStandinHost>(*host_);
    // The test gives the engine's statistics itself, in its own order.
    rtc_->standin().setAudioStatisticsInterval(0);
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
    main_ = std::make_unique<MainMeetingEngine>(*host_, *windows_);
    QObject::connect(host_.get(), &DevHost::engineGone,
                     [this](qint64 id, const QString& why) { gone_[id] = why.toStdString(); });
  }
  // Hears the page the engine asks the host to open, in place of the host's own page.
  void hearFeedbackPage() {
    api_->setEventHandler("feedback", [this](EngineId, const Front2NAMessage& m,
                                             HostApiService::Completion done) {
      feedback_ = Json::parse(m.params.value_or(""), nullptr, false);
      done({}, std::nullopt);
    });
  }
  void startMeeting() {
    main_->deliver("main_engine_start_conference",
                   EncodableValue(EncodableMap{{"conf_name", "Feedback"},
                                               {"conf_info", EncodableMap{}},
                                               {"members", channels::EncodableList{}}}),
                   "en");
    ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
        << "the meeting never started" << goneEngines();
  }
  void TearDown() override {
    main_.reset();
    windows_.reset();
    rtc_.reset();
    session_.reset();
    api_.reset();
    host_.reset();
  }

  std::string goneEngines() const {
    std::string out;
    for (const auto& [id, why] : gone_) out += " engine " + std::to_string(id) + ": " + why;
    return out;
  }

  QTemporaryDir data_;
  service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<SessionEvents> session_;
  std::unique_ptr<RtcStandinHost> rtc_;
  std::unique_ptr<WindowEvents> windows_;
  std::unique_ptr<MainMeetingEngine> main_;
  std::map<EngineId, std::string> gone_;
  int inMeeting_ = 0;
  std::optional<Json> feedback_;
};

TEST_F(FeedbackHostTest, TheFeedbackBodyCarriesTheCallsNetworkSamplesInTheHostsNetworkMap) {
  hearFeedbackPage();
  startMeeting();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  // Two samples of the media engine's audio statistics, then the feedback
  // item; the engine takes them in that order from its one connection.
  rtc_->standin().audioStatistics(0.01, 0.25, 80);
  rtc_->standin().audioStatistics(0.5, 0, 95);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  windows_->deliverMeetingCommand(main, "open_feedback_page", EncodableValue(EncodableMap{}));
  ASSERT_TRUE(waitUntil([&] { return feedback_.has_value(); }, 30000))
      << "no feedback page" << goneEngines();
  ASSERT_TRUE(feedback_->is_object()) << feedback_->dump();
  const Json& body = (*feedback_)["task_info"];
  ASSERT_TRUE(body.is_object()) << feedback_->dump();
  EXPECT_EQ(body.value("front", ""), "1");
  const Json& network = body["network_info"];
  ASSERT_TRUE(network.is_object()) << body.dump();
  EXPECT_EQ(network.value("delay", ""), "80,95");
  EXPECT_EQ(network.value("send_lost_rate", ""), "0.01,0.50");
  EXPECT_EQ(network.value("recv_lost_rate", ""), "0.25,0.00");
}

// The host's own answer: it opens its feedback page for the meeting, whose
// trace the service has just started.
TEST_F(FeedbackHostTest, TheHostOpensItsFeedbackPageWhenAMeetingWindowAsks) {
  startMeeting();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  static std::vector<std::string>* lines;
  std::vector<std::string> heard;
  lines = &heard;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        lines->push_back(text.toStdString());
      });
  const auto page = [&heard] {
    for (const auto& line : heard)
      if (line.find("opens the feedback page") != std::string::npos) return line;
    return std::string();
  };
  windows_->deliverMeetingCommand(main, "open_feedback_page", EncodableValue(EncodableMap{}));
  const bool opened = waitUntil([&] { return !page().empty(); }, 30000);
  qInstallMessageHandler(previous);
  ASSERT_TRUE(opened) << "no feedback page" << goneEngines();
  EXPECT_NE(page().find("engine " + std::to_string(main) + " opens the feedback page: cid 880002 "
                        "trace \"10001_880002_"),
            std::string::npos)
      << page();
}

}  // namespace
}  // namespace devhost
