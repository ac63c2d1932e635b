// The dev host takes the reject window's reply with success (the window
// confirms only then) and keeps it for tests, within its bounds; the
// window's two named states are registered.
#include "platform/host/called_reply_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

TEST(DevHostCalledReplyEventsTest, TheReplyIsAnsweredWithSuccessAndKept) {
  qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  CalledReplyEvents events(api);
  auto ask = [&](std::optional<std::string> params) {
    auto out = std::make_shared<std::optional<std::string>>();
    api.toHostMessage(4, Front2NAMessage{"front_msg_type_normal", "declined_reply_send_message", params},
                      [out](EncodableValue, std::optional<HostApiError> error) {
                        *out = error ? error->code : "";
                      });
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); }));
    return out->value_or("no answer");
  };
  const std::string reply = R"({"text":"稍等，马上到。","inviterUid":1002})";
  EXPECT_EQ(ask(reply), "");
  EXPECT_EQ(ask(std::string(CalledReplyEvents::kMaxParamsBytes + 1, 'x')), "");
  EXPECT_EQ(events.replies(),
            (std::vector<KeptEvent>{{4, "declined_reply_send_message", reply}}));

  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  EXPECT_NE(scenarios.find("called-reply"), nullptr);
  EXPECT_NE(scenarios.find("called-reply-sent"), nullptr);
  EXPECT_NE(scenarios.find("member-list-window"), nullptr);
  EXPECT_NE(scenarios.find("prepare-window"), nullptr);
}

}  // namespace
}  // namespace devhost
