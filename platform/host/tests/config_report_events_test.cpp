// The host's answers to configuration asks and its intake of reports.
#include "platform/host/config_report_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// The configuration is declared before the host and the API service, so it is still there while
// those two are destroyed.
class ConfigReportEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::qtApp();
    ASSERT_TRUE(dir_.isValid());
    HostSettings settings;
    settings.dataDir = dir_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    installConfigAndReportEvents(*api_, config_);
  }
  // Sends an event as engine 1 and returns the answer. The callback writes to locals, so the
  // answer has to come before toHostMessage() returns.
  EncodableValue ask(const std::string& event, const std::string& params) {
    EncodableValue out;
    // Starts as true, so an event that is never answered counts as failed, just like one answered
    // with an error.
    bool failed = true;
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_normal", event, params},
                        [&](EncodableValue result, std::optional<HostApiError> error) {
                          failed = error.has_value();
                          out = std::move(result);
                        });
    EXPECT_FALSE(failed) << event;
    return out;
  }
  QTemporaryDir dir_;
  service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(ConfigReportEventsTest, ConfigurationIsAnsweredInTheAskedForm) {
  struct Case {
    const char* key;
    const char* type;
    EncodableValue expected;
  };
  EncodableMap rule;
  // The first pair is written out in full so that the type of the list can be deduced. All values
  // are strings, also the numeric ones.
  for (const auto& [k, v] : {std::pair<const char*, const char*>{"enable", "1"},
                             {"effect_date", "1672531200"},
                             {"expire_period", "0"},
                             {"frequency", "once"},
                             {"hold_time", "0"},
                             {"revoke", "1"},
                             {"close_mode", "0"}})
    rule.append(EncodableValue(k), EncodableValue(v));
  // The asked type decides the form of the answer: configJson gives JSON as text, configMap a map
  // even when it is empty, configInt64 an integer, and configString text, so that an interval
  // reads "0" and not 0.
  const Case cases[] = {
      {"voip_sync_key_settings", "configJson",
       EncodableValue(R"({"req_timeout_ms":"3000","retry_times":"3"})")},
      {"voip_tip_rules/B0EF6A4C-8654-4051-90D1-B0A21F0BBE4C", "configMap", EncodableValue(rule)},
      {"voip_questionnaire", "configMap", EncodableValue(EncodableMap{})},
      {":voip_aigc_setting/ocr_frequency/@interval", "configString", EncodableValue("0")},
      {"live_lss_api_auth_code/sk", "configString", EncodableValue("")},
      {":voip_flag_settings/check_offline_meeting_room_status/@switch", "configInt64",
       EncodableValue(int64_t{0})},
      {"voip_ai_minutes_settings", "configJson", EncodableValue("")},
  };
  for (const Case& c : cases) {
    // Key and type are put into the JSON as they are, so a new row must not need escaping.
    const std::string params =
        std::string(R"({"qecoreKey":")") + c.key + R"(","type":")" + c.type + R"("})";
    EXPECT_EQ(ask("front_call_native_qecore_dynaConfig", params), c.expected) << c.key;
  }
  // A flag that is known here comes back as JSON text, the other one as an empty string and not as
  // an error.
  EXPECT_EQ(ask("front_call_native_ABTest", R"({"featureKey":"conf_member_name_card"})"),
            EncodableValue(R"({"enable":0})"));
  EXPECT_EQ(ask("front_call_native_ABTest", R"({"featureKey":"proximity_sensor"})"),
            EncodableValue(""));
}

TEST_F(ConfigReportEventsTest, ReportsAndUploadsAreTaken) {
  // A report is answered with null, which ask() still tells apart from no answer; an upload is
  // answered with true.
  EXPECT_TRUE(ask("local_report", R"({"cmd":"local_report","data":"{}"})").isNull());
  EXPECT_TRUE(ask("local_report_others", R"({"action":"business_report"})").isNull());
  EXPECT_EQ(ask("event_log_upload", R"({"type":4,"info":{}})"), EncodableValue(true));
}

}  // namespace
}  // namespace devhost
