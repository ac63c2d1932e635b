// The dev host's signed services as its program sets them up, each asked by
// a real App engine with the keys the configuration hands the engines: the
// live-show service ("/voip/live/api/shows": the smart recording's live
// stream and the live broadcast's share) and the AI-minutes service.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/session_events.h"
#include "platform/host/window_events.h"
#include "platform/service/live_show_web_routes.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;

class SignedServicesHostTest : public testing::DevHostEnginesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    // As the host program: the signed services' keys in the configuration
    // the engines read.
    session_->publishServiceKeys(config_);
  }

  service::ScenarioWorld& world() {
    return dynamic_cast<service::ScenarioWorld&>(host_->backend());
  }
  bool anyMeetingRecords() {
    for (const auto& [cid, conference] : world().conferences())
      if (conference.recording) return true;
    return false;
  }
};

// The host of a meeting starts smart recording: the live stream is created,
// the engine records to it and the meeting records.
TEST_F(SignedServicesHostTest, TheSmartRecordingGetsItsLiveStreamAndTheMeetingRecords) {
  startConference("Recorded");
  ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
      << "the meeting never started" << goneEngines();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  windows_->deliverMeetingCommand(main, "record_click", EncodableValue(EncodableMap{}));
  EXPECT_TRUE(waitUntil([&] { return anyMeetingRecords(); }, 30000))
      << "the meeting never recorded" << goneEngines();
  ASSERT_EQ(session_->liveShowWeb().recordings().size(), 1u);
  EXPECT_TRUE(world().conference(std::stoll(session_->liveShowWeb().recordings()[0])));
}

// A live broadcast's link shared to a chat: the service takes the signed
// share and the engine answers the host.
TEST_F(SignedServicesHostTest, TheLiveShareIsTakenBesideTheRecordingsLiveStream) {
  bool answered = false;
  ASSERT_NO_FATAL_FAILURE(shareLiveToChat(answered));
  EXPECT_TRUE(waitUntil([&] { return session_->liveShowWeb().shares().size() == 1; }, 30000))
      << "the service never took the share" << goneEngines();
  EXPECT_EQ(session_->liveShowWeb().shares(), std::vector<std::string>{"L1"});
  EXPECT_TRUE(waitUntil([&] { return answered; }, 10000));
}

// The minutes of a meeting are asked for with the AI-minutes keys of the
// configuration, and the service serves the signed query.
TEST_F(SignedServicesHostTest, TheMinutesQueriesCarryTheConfigurationsKeys) {
  startConference("Minutes");
  ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
      << "the meeting never started" << goneEngines();
  ASSERT_NE(meeting_, 0);
  world().mediaEvent(meeting_, world().hostUid(), "aigc");
  const auto& asked = session_->minutesWeb().requests();
  ASSERT_TRUE(waitUntil([&] { return !asked.empty(); }, 30000))
      << "no minutes asked for" << goneEngines();
  EXPECT_TRUE(asked[0].signedRight) << asked[0].path;
  std::optional<std::string> appKey;
  for (const auto& r : session_->web().server().requests())
    if (r.path == asked[0].path) appKey = r.header("App-Key");
  ASSERT_TRUE(appKey);
  EXPECT_FALSE(appKey->empty()) << "the minutes were signed without the configuration's key";
  EXPECT_EQ(*appKey, session_->minutesWeb().ak());
}

}  // namespace
}  // namespace devhost
