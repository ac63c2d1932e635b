// The host-drawn casting window's page: empty of its own views, it starts the
// host-driven casting state, and its bar's models follow the host's network
// and login reports.
#include "app/casting/pages/wireless_fe_main_page.h"

#include <gtest/gtest.h>

#include "app/casting/pages/wireless_app.h"
#include "app/casting/pages/wireless_network_state_bar.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"
#include "app/shell/network_change_util.h"
#include "app/shell/velacord_state_change_util.h"

namespace {

using Strings = std::vector<std::string>;

class WirelessFeMainPageTest : public CastingPageTest {
 protected:
  WirelessFeMainPageTest() {
    WirelessLogic::resetForTest();
    WirelessFeMainViewModel::resetForTest();
    WirelessFeMainPage::registerPage();
  }
  ~WirelessFeMainPageTest() override { WirelessFeMainViewModel::resetForTest(); }
  static WirelessFeMainViewModel& fe() { return WirelessFeMainViewModel::instance(); }
};

TEST_F(WirelessFeMainPageTest, TheNetworkComingBackStopsTheCastsOnce) {
  const std::vector<std::pair<std::vector<int64_t>, size_t>> table = {
      {{1}, 0}, {{1, 1}, 0}, {{0, 0}, 0}, {{1, 0, 1}, 1}, {{0, 1, 0, 1}, 2}, {{0, 2, 1}, 0}};
  for (const auto& [reports, stops] : table) {
    SCOPED_TRACE(::testing::PrintToString(reports));
    const size_t before = callsOf("stopScreen").size();
    QZWirelessNetworkStateBar bar;
    int notified = 0;
    bar.networkViewModel().addListener([&] { ++notified; });
    EXPECT_EQ(bar.networkViewModel().networkStatus(), 1);
    for (int64_t status : reports) NetworkChangeUtil::broadCastNetWorkChange(status);
    clock.flush();
    EXPECT_EQ(callsOf("stopScreen").size() - before, stops);
    EXPECT_EQ(notified, static_cast<int>(reports.size()));
    EXPECT_EQ(bar.networkViewModel().networkStatus(), reports.back());
    clock.advance(WirelessLogic::kStateWaitMs);  // any stop's wait ends here
  }
  // A bar that is gone hears nothing.
  const size_t listeners = NetworkChangeUtil::networkChangeListener().size();
  { QZWirelessNetworkStateBar gone; }
  EXPECT_EQ(NetworkChangeUtil::networkChangeListener().size(), listeners);
}

TEST_F(WirelessFeMainPageTest, TheLoginStateIsTheLatestReportUntilDisposed) {
  const size_t listeners = shell::VelacordStateChangeUtil::velacordStateChangeListener().size();
  QZWirelessNetworkStateBar bar;
  auto& state = bar.velacordStateViewModel();
  int notified = 0;
  state.addListener([&] { ++notified; });
  EXPECT_EQ(state.state(), 1);
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(3);
  EXPECT_EQ(state.state(), 3);
  EXPECT_EQ(notified, 1);
  state.dispose();
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(4);
  EXPECT_EQ(state.state(), 3);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(shell::VelacordStateChangeUtil::velacordStateChangeListener().size(), listeners);
}

TEST_F(WirelessFeMainPageTest, TheRouteOpensAnEmptyPageThatRunsTheHostDrivenStateWhileItStands) {
  {
    WirelessApp app("/WirelessFeMainPage?wireless_code=123456&imid=42");
    auto* page = dynamic_cast<WirelessFeMainPage*>(app.navigator()->topRoute()->view());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->param().wirelessCode, "123456");
    EXPECT_EQ(page->param().imid, "42");
    // Nothing of its own to see: the bar holds only models.
    EXPECT_EQ(page->findChildren<QWidget*>(), QList<QWidget*>{page->stateBar()});
    EXPECT_TRUE(page->stateBar()->children().isEmpty());
    EXPECT_EQ(logCount("[QZWirelessFeMainPageState]--initState"), 1u);
    EXPECT_EQ(logCount("[QZWirelessFeMainPageState]--build"), 1u);
    EXPECT_FALSE(fe().isPolling()) << "not before the next turn";
    EXPECT_TRUE(callsOf("startScreen").empty()) << "the host starts casts, not the launch code";

    clock.flush();
    EXPECT_TRUE(fe().isPolling());
    EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));
    // The host-driven listeners hear the plugin's states.
    auto started = WirelessLogic::startScreen(CastRequest{"888888"});
    clock.flush();
    EXPECT_TRUE(fe().isCasting());
    EXPECT_FALSE(WirelessMainViewModel::instance().isCasting());
    EXPECT_TRUE(callsOf("startScreen").size() == 1u);
  }
  EXPECT_EQ(logCount("[QZWirelessFeMainPageState]--dispose"), 1u);
  EXPECT_FALSE(fe().isPolling());
  EXPECT_TRUE(fe().isCasting()) << "the model outlives the page";

  // A page closed before its first turn starts nothing.
  WirelessFeMainViewModel::resetForTest();
  { WirelessApp app("/WirelessFeMainPage"); }
  clock.flush();
  EXPECT_FALSE(fe().isPolling());
}

}  // namespace
