#include "platform/host/window_notice.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using Lines = std::vector<std::string>;

// The notice lies over the window it was given once that window's page is
// ready, and over no other.
TEST(DevHostWindowNoticeTest, TheNoticeFollowsItsWindowsPage) {
  qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  WindowEvents windows(host, api);
  WindowNotice notice(
      host, windows,
      [](EngineId) {
        return std::pair{1360, 806};
      },
      [](bool english) {
        return english ? Lines{"Nothing"} : Lines{"没有", "第二行"};
      });
  const auto ready = [&](EngineId engine) {
    bool answered = false;
    api.toHostMessage(
        engine,
        Front2NAMessage{"front_msg_type_normal", "page_ready", R"({"pageName":"/ConfMainWindow"})"},
        [&answered](EncodableValue, std::optional<HostApiError>) { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }));
  };

  notice.showOver(3);
  EXPECT_TRUE(notice.lines(3).empty()) << "before the page is ready";
  ready(4);
  EXPECT_TRUE(notice.lines(3).empty()) << "another window's page";
  EXPECT_TRUE(notice.lines(4).empty());
  ready(3);
  // A window the host has no link for counts as a Chinese one.
  EXPECT_EQ(notice.lines(3), (Lines{"没有", "第二行"}));
  EXPECT_TRUE(notice.lines(4).empty());
}

}  // namespace
}  // namespace devhost
