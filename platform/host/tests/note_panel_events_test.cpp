/*
 * Sends note panel requests through a real host and its API service, and checks that they are
 * answered and recorded in order with engine, event and params. The fixture builds the host over a
 * temporary directory, and its helper waits for each asynchronous answer and turns it into a
 * string. The recorder is made inside the test on top of the service, before the first request,
 * and one list collects the requests of all engines.
 */
#include "platform/host/note_panel_events.h"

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

class DevHostNotePanelEventsTest : public ::testing::Test {
 protected:
  DevHostNotePanelEventsTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
  }

  // The host's error code, empty when it answered.
  std::string ask(const std::string& event, std::optional<std::string> params, EngineId engine) {
    // Three outcomes are kept apart: nullopt while no answer has come, an empty string for
    // success, otherwise the error code. A timeout returns "no answer", so it can't pass for
    // success.
    auto out = std::make_shared<std::optional<std::string>>();
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_normal", event, params},
                        [out](EncodableValue, std::optional<HostApiError> error) {
                          *out = error ? error->code : "";
                        });
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); })) << event;
    return out->value_or("no answer");
  }

  // Members are destroyed in reverse order: the service goes before the host it refers to, and the
  // host before its data directory.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(DevHostNotePanelEventsTest, PanelRequestsAreAnsweredAndKeptBounded) {
  NotePanelEvents events(*api_);
  const std::string note = R"({"show":true,"openWindow":false,"id":1})";
  EXPECT_EQ(ask("conf_open_note", note, 3), "");
  EXPECT_EQ(ask("conf_notify_note_joinmidway_change", "{}", 3), "");
  const std::string shot = R"({"screenshotTime":1700000000123,"fileUrl":"/files/1","aigcScreenshotNo":"1"})";
  EXPECT_EQ(ask("conf_notify_note_aigc_add", shot, 3), "");
  EXPECT_EQ(ask("conf_open_meeting_template", R"({"show":false})", 4), "");
  // One byte over the limit: the request is still answered without an error, but it is missing
  // from the list below, which holds four of the five sent.
  EXPECT_EQ(
      ask("conf_open_note_and_locate", std::string(NotePanelEvents::kMaxParamsBytes + 1, 'x'), 4),
      "");
  EXPECT_EQ(events.requests(), (std::vector<NotePanelEvents::Request>{
                                   {3, "conf_open_note", note},
                                   {3, "conf_notify_note_joinmidway_change", "{}"},
                                   {3, "conf_notify_note_aigc_add", shot},
                                   {4, "conf_open_meeting_template", R"({"show":false})"}}));
  // With four requests already kept, this overfills the list by more than three, so the oldest
  // must drop out. The last i is kMaxKept + 2, which the newest entry must carry.
  for (size_t i = 0; i < NotePanelEvents::kMaxKept + 3; ++i)
    ask("conf_open_note", "{\"n\":" + std::to_string(i) + "}", 5);
  EXPECT_EQ(events.requests().size(), NotePanelEvents::kMaxKept);
  EXPECT_EQ(events.requests().back().params,
            "{\"n\":" + std::to_string(NotePanelEvents::kMaxKept + 2) + "}");
  // Other events stay unknown to it.
  EXPECT_EQ(ask("conf_open_something_else", std::nullopt, 5), "unknown_event");
}

}  // namespace
}  // namespace devhost
