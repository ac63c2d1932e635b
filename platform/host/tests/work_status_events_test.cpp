// The dev host's side of the work-status window.
#include "platform/host/work_status_events.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/service/dynamic_config.h"
#include "platform/service/scenario_world.h"
#include "platform/service/work_status_service.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// Work-status events on a host of their own, with the configuration handlers installed beside
// them, since the window asks for both through the same API.
class WorkStatusEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::qtApp();
    // SetUp() can assert where a constructor could not; when the directory is missing, gtest skips
    // the test body.
    ASSERT_TRUE(dir_.isValid());
    HostSettings settings;
    settings.dataDir = dir_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    installConfigAndReportEvents(*api_, config_);
    events_ = std::make_unique<WorkStatusEvents>(*host_, *api_, config_);
  }
  // Does not wait: the handlers asked here must answer before toHostMessage() returns, because the
  // completion writes to the local `out`. An event that is not answered in time reads as null.
  EncodableValue ask(const std::string& event, const std::string& params) {
    EncodableValue out;
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_normal", event, params},
                        [&](EncodableValue result, std::optional<HostApiError> error) {
                          EXPECT_FALSE(error) << event;
                          out = std::move(result);
                        });
    return out;
  }
  // The order matters: members are destroyed from the last up, so events_ goes while the host, the
  // API and the configuration it was given still exist.
  QTemporaryDir dir_;
  service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<WorkStatusEvents> events_;
};

TEST_F(WorkStatusEventsTest, TheWindowWithoutDataGetsTheServicesStatusesAndOurPictures) {
  const std::string page = events_->pageWithData("/WorkStatusPage");
  // rfind() with position 0 matches only at the start, so this is a "starts with" test.
  ASSERT_EQ(page.rfind("/WorkStatusPage?data=", 0), 0u);
  // Cuts at the first '=', the one after "data"; any '=' that pads the base64 text comes later and
  // is kept.
  const QByteArray encoded = QByteArray::fromStdString(page.substr(page.find('=') + 1));
  const Json data = Json::parse(QByteArray::fromBase64(encoded).toStdString());
  EXPECT_EQ(data["items"].size(), 7u);
  EXPECT_EQ(data["choicedItem"]["statusId"], "2");
  const Json& recommend = data["statusIcons"]["recommend"];
  EXPECT_EQ(recommend["baseLocalPath"], "images/work_status/emoji/");
  EXPECT_EQ(recommend["list"].size(), 10u);
  // Every icon the page is told of must exist as a file: asset directory, the group's base path
  // and the file name put together.
  for (const auto& group : data["statusIcons"].items()) {
    for (const auto& emoji : group.value()["list"]) {
      const std::string file = std::string(VELACORD_ASSET_DIR) +
                               group.value()["baseLocalPath"].get<std::string>() +
                               emoji["fileName"].get<std::string>();
      EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << file;
    }
  }
  // Data given, and other pages, stay as they are.
  EXPECT_EQ(events_->pageWithData("/WorkStatusPage?data=e30="), "/WorkStatusPage?data=e30=");
  EXPECT_EQ(events_->pageWithData("/IMMainWindow"), "/IMMainWindow");
  // A page that already has a query gets its data after '&', not a second '?'.
  EXPECT_EQ(events_->pageWithData("/WorkStatusPage?x=1").rfind("/WorkStatusPage?x=1&data=", 0), 0u);
}

TEST_F(WorkStatusEventsTest, TheTimeSelectorAnswersATimeToCome) {
  // Taken once, before asking. The host reads its clock later, so the lower bounds below hold even
  // if a second passes meanwhile.
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  auto picked = [this](const Json& params) {
    const EncodableValue answer = ask("show_time_selector", params.dump());
    return Json::parse(answer.as<std::string>())["date_time"].get<int64_t>();
  };
  EXPECT_EQ(picked(Json{{"data", {{"selected_time", now + 7200}}}}), now + 7200);
  // A time already past is replaced by one at least an hour ahead on a full half hour. Were now
  // 10000, the earliest that meets both would be 14400: 13600 is an hour on, and 14400 is the next
  // multiple of 1800.
  const int64_t later = picked(Json{{"data", {{"selected_time", now - 10}}}});
  EXPECT_GE(later, now + 3600);
  EXPECT_EQ(later % 1800, 0);
  // No "data" at all falls back in the same way as a past time.
  EXPECT_GE(picked(Json::object()), now + 3600);
  EXPECT_TRUE(ask("did_set_work_status", "{}").isNull());
}

TEST_F(WorkStatusEventsTest, ServesTheWorkStatusConfiguration) {
  // A "configJson" value also comes back as text, so the callers parse it themselves.
  auto config = [this](const char* key, const char* type) {
    return ask("front_call_native_qecore_dynaConfig",
               Json{{"qecoreKey", key}, {"type", type}}.dump());
  };
  EXPECT_EQ(
      Json::parse(config("work_status/duration_config", "configJson").as<std::string>()).size(),
      6u);
  EXPECT_EQ(
      Json::parse(config("work_status/sys_edit", "configJson").as<std::string>())[0]["defaultSeq"],
      "3");
  EXPECT_EQ(config("work_status/limit_config", "configString"), EncodableValue("20"));
  EXPECT_FALSE(
      config("work_status_switch_auto_tip_cn/0", "configString").as<std::string>().empty());
  // The world's English reads as English: "an" before a vowel, a stop between sentences.
  const Json sync =
      Json::parse(config("work_status/sys_switch_config", "configJson").as<std::string>());
  EXPECT_EQ(sync[1]["detail_title_en"],
            "Add an 'On leave' status, which will automatically switch from the start time to "
            "'On leave'");
  EXPECT_EQ(Json::parse(config("work_status/sys_edit", "configJson").as<std::string>())[0]["tip_en"],
            "Synchronize status after leave approval. Manual configuration is not currently "
            "supported");
}

TEST(WorkStatusScenariosTest, TheWindowsStatesAreRegistered) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  // Expectations, so one missing name does not hide the others.
  for (const char* name : {"work-status-add", "work-status-sync", "work-status-switch"})
    EXPECT_NE(scenarios.find(name), nullptr) << name;
}

// The switch's picture waits for the status the service moves the user on
// to, which the window does not show before: the user starts in another.
TEST(WorkStatusScenariosTest, TheSwitchWaitsForTheStatusMovedOnTo) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  const HostScenario* ends = scenarios.find("work-status-switch");
  ASSERT_NE(ends, nullptr);
  const auto& views = ends->state.views;
  // Must hold before views[0] and views[1] are read.
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0], "WorkStatusList");
  const std::string prefix = "WorkStatusCurrent_";
  ASSERT_EQ(views[1].rfind(prefix, 0), 0u) << views[1];
  // What follows the prefix is the status id: a view ending in "_3" would give "3".
  const std::string movedOn = views[1].substr(prefix.size());
  // Only the service's default statuses are wanted, so its callbacks drop what they are given and
  // its clock stands at 0.
  service::WorkStatusService status(
      1, [](const service::TcpCommand&, int64_t, std::string) {}, [](service::TcpPacket) {},
      [] { return int64_t{0}; });
  status.seedDefaults();
  ASSERT_TRUE(status.current());
  // If the user started in this status, the view would be there at once and the picture would be
  // taken before the switch.
  EXPECT_NE(status.current()->value("statusId", ""), movedOn) << "shown from the start";
  bool listed = false;
  // The id must also belong to a seeded status, or the scenario would wait for a view that cannot
  // come.
  for (const auto& s : status.statuses()) listed = listed || s.value("statusId", "") == movedOn;
  EXPECT_TRUE(listed) << movedOn;
}

}  // namespace
}  // namespace devhost
