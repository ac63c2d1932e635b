/*
 * Sends audio session requests to a host as front messages with JSON text for parameters, and
 * checks the decoded answers. The fixture builds a host on a temporary data folder, then its API
 * service, then the audio session on that service. Requests enter through the service and their
 * answers come back by callback. The chosen route lasts between the requests of one test, while
 * each test starts with a new host.
 */
#include "platform/host/audio_session_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

class DevHostAudioSessionTest : public ::testing::Test {
 protected:
  DevHostAudioSessionTest() {
    engine::testing::qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    session_ = std::make_unique<AudioSessionEvents>(*api_);
  }

  EncodableValue ask(std::optional<std::string> params) {
    auto out = std::make_shared<std::optional<EncodableValue>>();
    // Shared with the callback, so that an answer arriving after the wait gave up still has
    // somewhere to go.
    api_->toHostMessage(
        1, Front2NAMessage{"front_msg_type_normal", "audio_session_manager_event", params},
        [out](EncodableValue r, std::optional<HostApiError>) { *out = r; });
    // Tells a missing answer from a null one, as both leave here as a null value.
    EXPECT_TRUE(engine::testing::waitUntil([&] { return out->has_value(); }));
    return out->value_or(EncodableValue());
  }
  // With the default, action(3) sends {"actionIndex":3,"actionParams":{}}.
  EncodableValue action(int64_t index, const Json& params = Json::object()) {
    return ask(Json{{"actionIndex", index}, {"actionParams", params}}.dump());
  }
  static std::string idOf(const EncodableValue& route) {
    const auto& map = route.as<EncodableMap>();
    return map.find(EncodableValue("deviceId"))->as<std::string>();
  }

  // Members are destroyed in reverse order: the session before the service and host it was built
  // on, the folder last.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<AudioSessionEvents> session_;
};

TEST_F(DevHostAudioSessionTest, RoutesAreListedAndSwitchedByTheirId) {
  EXPECT_EQ(idOf(action(3)), "builtin-speaker");
  EXPECT_EQ(idOf(action(4)), "builtin-microphone");
  const auto outputs = action(10).as<channels::EncodableList>();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(idOf(outputs[1]), "usb-headphones");
  EXPECT_EQ(action(9).as<channels::EncodableList>().size(), 2u);
  EXPECT_EQ(action(7, Json{{"deviceId", "usb-headphones"}}), EncodableValue(true));
  EXPECT_EQ(idOf(action(3)), "usb-headphones");
  // An unknown route leaves the current one.
  EXPECT_EQ(action(7, Json{{"deviceId", "hdmi"}}), EncodableValue(false));
  // An id of the wrong type is refused with false, not null, since the request itself can be read.
  EXPECT_EQ(action(6, Json{{"deviceId", 4}}), EncodableValue(false));
  EXPECT_EQ(idOf(action(3)), "usb-headphones");
  EXPECT_EQ(action(5, Json{{"audioMode", 2}, {"forceChange", true}}), EncodableValue(true));
}

TEST_F(DevHostAudioSessionTest, UnreadableRequestsAreAnsweredWithNull) {
  // In turn: no parameters, broken JSON, an array for an object, an index as text, and index 0.
  for (const std::optional<std::string>& params :
       {std::optional<std::string>(), std::optional<std::string>("{"),
        std::optional<std::string>("[3]"), std::optional<std::string>(R"({"actionIndex":"3"})"),
        std::optional<std::string>(R"({"actionIndex":0})")}) {
    EXPECT_TRUE(ask(params).isNull()) << params.value_or("none");
  }
}

}  // namespace
}  // namespace devhost
