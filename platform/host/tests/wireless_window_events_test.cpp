// The casting window's requests as the dev host answers them.
#include "platform/host/wireless_window_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

// Key order is the host's own; only the members count.
using Json = nlohmann::json;

class WirelessWindowEventsTest : public ::testing::Test {
 protected:
  WirelessWindowEventsTest() {
    engine::testing::qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
  }
  // The answer's JSON text parsed; null for no answer.
  Json ask(const Json& params) {
    auto out = std::make_shared<std::optional<channels::EncodableValue>>();
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_custom", "wireless_event", params.dump()},
                        [out](channels::EncodableValue r, std::optional<HostApiError>) { *out = r; });
    EXPECT_TRUE(engine::testing::waitUntil([&] { return out->has_value(); }));
    const channels::EncodableValue answer = out->value_or(channels::EncodableValue());
    const auto* text = answer.getIf<std::string>();
    return text ? Json::parse(*text) : Json();
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(WirelessWindowEventsTest, QuestionsAreAnsweredWithTheirIdAndTheSettingsAreNamed) {
  WirelessWindowEvents events(*api_, "http://cast.test", "9.9.1");
  EXPECT_EQ(ask({{"cmd", "show_alert"}, {"data", {{"id", 3}, {"tip", "Stop?"}}}}), (Json{{"result", 1}, {"id", 3}}));
  events.setConfirm(false);
  EXPECT_EQ(ask({{"cmd", "show_alert"}, {"data", {{"id", 4}}}}), (Json{{"result", 0}, {"id", 4}}));
  EXPECT_EQ(ask({{"cmd", "query_wireless_config"}}),
            (Json{{"lum_share", 1}, {"server_url", "http://cast.test"}, {"user_name", "dev"}}));
  EXPECT_EQ(ask({{"cmd", "get_client_info"}}), (Json{{"client_version", "9.9.1"}}));
  EXPECT_TRUE(ask({{"cmd", "start_ocr"}, {"data", {{"event_ids", {"e1"}}}}}).is_null());
  EXPECT_TRUE(ask(Json("not a command")).is_null());
  EXPECT_EQ(events.commands(), (std::vector<std::string>{"show_alert", "show_alert", "query_wireless_config",
                                                         "get_client_info", "start_ocr", ""}));
}

}  // namespace
}  // namespace devhost
