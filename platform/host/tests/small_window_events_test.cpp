/*
 * Checks that requests reported to SmallWindowEvents are answered and kept in order, bounded in
 * number and in length. Messages go straight into the API service as if from engine 3, without a
 * socket, and the test waits for each answer before it looks at what was kept.
 */
#include "platform/host/small_window_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

TEST(DevHostSmallWindowEventsTest, AnswersAndKeepsEachRequestWithinItsBounds) {
  qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  SmallWindowEvents events(api);
  auto ask = [&](const std::string& event, std::optional<std::string> params) {
    // The callback shares this slot because the answer may come after toHostMessage returns, or
    // even after a failed wait has ended this call.
    auto out = std::make_shared<std::optional<std::string>>();
    api.toHostMessage(3, Front2NAMessage{"front_msg_type_normal", event, params},
                      [out](EncodableValue, std::optional<HostApiError> error) {
                        *out = error ? error->code : "";
                      });
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); })) << event;
    return out->value_or("no answer");
  };
  EXPECT_EQ(ask("update_fullscreen_show", std::nullopt), "");
  EXPECT_EQ(ask("show_lumshare_webview", R"({"lumshare_webview_show":true})"), "");
  // Too long: answered, not kept.
  EXPECT_EQ(ask("show_lumshare_webview", std::string(SmallWindowEvents::kMaxParamsBytes + 1, 'x')),
            "");
  EXPECT_EQ(events.requests(),
            (std::vector<SmallWindowEvents::Request>{
                {3, "update_fullscreen_show", ""},
                {3, "show_lumshare_webview", R"({"lumshare_webview_show":true})"}}));
  // Two requests are kept already, so these push both out, and the front one has the new
  // parameters.
  for (size_t i = 0; i < SmallWindowEvents::kMaxKept; ++i) ask("update_fullscreen_show", "{}");
  ASSERT_EQ(events.requests().size(), SmallWindowEvents::kMaxKept);
  EXPECT_EQ(events.requests().front().params, "{}");
}

}  // namespace
}  // namespace devhost
