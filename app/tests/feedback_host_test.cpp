// The feedback page of a meeting, opened in a real App engine that the dev
// host starts: the body the engine hands the host carries the host's system
// information with the call's network samples put into its network map.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class FeedbackHostTest : public testing::DevHostEnginesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    // The test gives the engine's statistics itself, in its own order.
    rtc_->standin().setAudioStatisticsInterval(0);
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
    startConference("Feedback");
    ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
        << "the meeting never started" << goneEngines();
  }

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
