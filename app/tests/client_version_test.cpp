// The client's version, as its build gives it, in every kind of request that
// names the application's version, each made by a real App engine that the
// dev host starts: the feedback recordings' upload, the booking requests' user
// agent, the smart recording's live stream and the live-show share; and in the
// client information the host program gives the casting pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>
#include <string>

#include "app/tests/dev_host_engines.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/session_events.h"
#include "platform/host/tests/host_process_support.h"
#include "platform/host/window_events.h"
#include "platform/service/embedded_web_service.h"
#include "platform/service/live_show_web_routes.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class ClientVersionTest : public testing::DevHostEnginesTest {
 protected:
  // The first request the service got on `path` whose "op" is `op` (any
  // when empty), waiting for it; null when none came.
  const service::HttpRequestRecord* awaitRequest(const std::string& path,
                                                 const std::string& op = {}) {
    const service::HttpRequestRecord* found = nullptr;
    waitUntil(
        [&] {
          for (const auto& r : session_->web().server().requests()) {
            if (r.path == path && (op.empty() || r.queryValue("op") == op)) {
              found = &r;
              return true;
            }
          }
          return false;
        },
        30000);
    return found;
  }

  static Json bodyOf(const service::HttpRequestRecord& r) {
    return Json::parse(r.body, nullptr, false);
  }
};

// The build's version; a build that gives none would make every check below
// compare empty texts.
std::string buildVersion() {
  const std::string version = VELACORD_VERSION;
  EXPECT_FALSE(version.empty());
  return version;
}

// A recordings upload that failed before is tried again as the main meeting
// engine starts; the upload the host performs names the client's version.
TEST_F(ClientVersionTest, TheRecordingsUploadNamesTheClientsVersion) {
  QDir recordings(data_.filePath("recordings"));
  ASSERT_TRUE(recordings.mkpath("."));
  QFile file(recordings.filePath("42_9001_1767225600000.pcm"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("sound");
  file.close();
  const Json failed{{"cid", 9001}, {"feedbackPath", recordings.path().toStdString()}};
  host_->store().set("kVoipRecordFilePathKey",
                     channels::StandardMessageCodec().encode(EncodableValue(failed.dump())));

  host_->openWindow("/ConfMainWindow", "en");
  const auto* upload = awaitRequest(service::EmbeddedWebService::kUploadPath);
  ASSERT_NE(upload, nullptr) << "no upload" << goneEngines();
  EXPECT_EQ(upload->queryValue("type"), "voip_feedback");
  EXPECT_EQ(upload->queryValue("version"), buildVersion());
}

// Joining by a dial-in number asks the booking service about it first; the
// request's user agent names the client's version.
TEST_F(ClientVersionTest, TheBookingUserAgentNamesTheClientsVersion) {
  main_->deliver("main_engine_join_meeting_by_pin",
                 EncodableValue(EncodableMap{
                     {"pin", "123456789"},
                     {"conf_info", EncodableMap{{"pin", "123456789"}}},
                 }),
                 "en");
  const auto* query = awaitRequest("/voip/api/meeting/booking/", "pstn_query");
  ASSERT_NE(query, nullptr) << "no booking query" << goneEngines();
  const Json body = bodyOf(*query);
  ASSERT_TRUE(body.is_object()) << query->body;
  EXPECT_EQ(body["pin"], "123456789");
  ASSERT_TRUE(body["user_agent"].is_object()) << query->body;
  EXPECT_EQ(body["user_agent"]["plat"], "mac");
  EXPECT_EQ(body["user_agent"]["multi_ver"], "9.8");
  EXPECT_EQ(body["user_agent"]["version"], buildVersion());
}

// The user starts a meeting and, as its host, starts smart recording: the
// request for the recording's live stream names the client's version.
TEST_F(ClientVersionTest, TheSmartRecordingsLiveStreamNamesTheClientsVersion) {
  startConference("Version check");
  ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
      << "the meeting never started" << goneEngines();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  windows_->deliverMeetingCommand(main, "record_click", EncodableValue(EncodableMap{}));
  const auto* live = awaitRequest(service::LiveShowWebRoutes::kShowsPath, "meeting_record");
  ASSERT_NE(live, nullptr) << "no live stream asked for" << goneEngines();
  const Json body = bodyOf(*live);
  ASSERT_TRUE(body.is_object()) << live->body;
  EXPECT_EQ(body["is_meeting_record"], 1);
  ASSERT_TRUE(body["user_agent"].is_object()) << live->body;
  EXPECT_EQ(body["user_agent"]["multi_ver"], "9.1");
  EXPECT_EQ(body["user_agent"]["plat"], "mac");
  EXPECT_EQ(body["user_agent"]["version"], buildVersion());
}

// The user agent of a live-show share names the client's version on the
// request the service gets, and the service takes the signed share.
TEST_F(ClientVersionTest, TheLiveShareUserAgentNamesTheClientsVersion) {
  const service::LiveShowWebRoutes& liveShow = session_->liveShowWeb();
  session_->publishServiceKeys(config_);
  bool answered = false;
  ASSERT_NO_FATAL_FAILURE(shareLiveToChat(answered));
  const auto* share = awaitRequest(service::LiveShowWebRoutes::kShowsPath, "share_live");
  ASSERT_NE(share, nullptr) << "no share" << goneEngines();
  const Json body = bodyOf(*share);
  ASSERT_TRUE(body.is_object()) << share->body;
  ASSERT_TRUE(body["userAgent"].is_object()) << share->body;
  EXPECT_EQ(body["userAgent"]["plat"], "mac");
  EXPECT_EQ(body["userAgent"]["version"], buildVersion());
  EXPECT_TRUE(waitUntil([&] { return liveShow.shares().size() == 1; }, 10000))
      << "the service took the signed share";
  EXPECT_TRUE(answered);
}

// The casting pages ask the host for its client information as they start; the
// host program answers with the client's version.
TEST(ClientVersionHostTest, TheHostProgramsClientInformationNamesTheClientsVersion) {
  const QByteArray asked = R"(get_client_info::{"client_version":)";
  const QByteArray out = testing::runHostUntil(VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
                                               {"--page", "/WirelessFeMainPage"}, {asked});
  const qsizetype at = out.indexOf(asked);
  ASSERT_GE(at, 0) << out.toStdString();
  const QByteArray line = out.mid(at + asked.size(), out.indexOf('\n', at) - at - asked.size());
  EXPECT_EQ(line.toStdString(), "\"" + buildVersion() + "\"}") << out.toStdString();
}

}  // namespace
}  // namespace devhost
