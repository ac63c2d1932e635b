// The casting application's routes and the main page's set-up, against the
// scripted plugin and host.
#include "app/casting/pages/wireless_app.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "app/casting/pages/wireless_fe_main_page.h"
#include "app/casting/pages/wireless_main_page.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"

namespace {

using Strings = std::vector<std::string>;

// Builds the casting application from route strings and checks the page it opens, the parameters
// read from the query and the record of routes. Each WirelessApp has a navigator of its own with
// the page on top, while the route record and the page registrations are static and shared between
// tests. The main page puts off its start until the clock is flushed, so the last test looks at
// the plugin's calls both before and after that turn.
class WirelessAppTest : public CastingPageTest {
 protected:
  WirelessAppTest() { WirelessMainPage::registerPage(); }
  static std::vector<std::string> routePaths() {
    std::vector<std::string> out;
    for (const auto& r : WirelessApp::filterRoutes()) out.push_back(r.path);
    return out;
  }
};

TEST_F(WirelessAppTest, TheRouteOpensItsPageWithTheQueryAsLaunchParameters) {
  // filterRoutes() hands out the shared record itself, so this entry really sits in it until
  // building the app clears it.
  WirelessApp::filterRoutes().push_back({"/stale"});
  WirelessApp app("/WirelessMainPage?wireless_code=123456&remote_count=2&sdk_version=3.1");
  EXPECT_TRUE(AppRuntime::instance().navigatorKey == WirelessApp::navigatorKey());
  ASSERT_EQ(app.navigator()->depth(), 1);
  auto* page = dynamic_cast<WirelessMainPage*>(app.navigator()->topRoute()->view());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->param().wirelessCode, "123456");
  // The query's text "2" arrives as a number, whereas the code and the version stay text.
  EXPECT_EQ(page->param().remoteCount, 2);
  EXPECT_EQ(page->param().toString(),
            "LaunchWireLessMainPageParam{server_url: null, user_name: null, wireless_code: 123456, "
            "remote_count: 2, sdk_version: 3.1, imid: null, lumshare: null, apple_cpu: null, net_status: null, "
            "mivo_log_enable: null, collection_share_audio: null}");
  EXPECT_EQ(routePaths(), Strings{"/WirelessMainPage"}) << "each build starts the record afresh";
  EXPECT_EQ(logCount("[QZWirelessApp]--generateRoute /WirelessMainPage"), 1u);
  EXPECT_EQ(logCount("[QZWirelessMainPage]--init::launchWireLessMainPageParam=" + page->param().toString()), 1u);

  // A count that is no number is absent; the same path twice is recorded once, last.
  app.navigator()->push(WirelessApp::_generateRoute(nav::RouteSettings{"/Elsewhere?x=1", {}}));
  // An unknown path still opens a route, whose view is a label naming the whole route with its
  // query. It is fetched now because the next push puts another page on top.
  auto* label = dynamic_cast<QLabel*>(app.navigator()->topRoute()->view());
  app.navigator()->push(WirelessApp::_generateRoute(nav::RouteSettings{"/WirelessMainPage?remote_count=x", {}}));
  auto* again = dynamic_cast<WirelessMainPage*>(app.navigator()->topRoute()->view());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->param().remoteCount, std::nullopt);
  // The record went from {main} to {main, elsewhere}. Opening the main path again took out its old
  // entry and added it at the end, giving {elsewhere, main}. Paths are recorded without their
  // query.
  EXPECT_EQ(routePaths(), (Strings{"/Elsewhere", "/WirelessMainPage"}));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "No route defined for /Elsewhere?x=1");
  // Removing a path that was never recorded changes nothing, so after both calls only the main
  // page is left.
  WirelessApp::removeRoutePage("/Nowhere");
  WirelessApp::removeRoutePage("/Elsewhere");
  EXPECT_EQ(routePaths(), Strings{"/WirelessMainPage"});
}

TEST_F(WirelessAppTest, TheEnginesRouterOpensTheCastingWindowWithItsRoute) {
  WirelessApp::registerApp("en");
  for (const char* route : {"/WirelessMainPage?wireless_code=777777", "/WirelessFeMainPage"}) {
    SCOPED_TRACE(route);
    // Two navigators are nested here: the engine's own, whose top view is the whole casting
    // application, and the one inside that application, whose top view is the page.
    nav::Navigator engine(nav::NavigatorKey(), nullptr);
    engine.push(DesktopSovikRouter::generateRoute(nav::RouteSettings{route, {}}));
    auto* app = dynamic_cast<WirelessApp*>(engine.topRoute()->view());
    ASSERT_NE(app, nullptr);
    QWidget* top = app->navigator()->topRoute()->view();
    // rfind() with position 0 can match only at the very start, so this asks whether the route
    // begins with the main page's path.
    if (std::string(route).rfind("/WirelessMainPage", 0) == 0) {
      auto* page = dynamic_cast<WirelessMainPage*>(top);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->param().wirelessCode, "777777");
    } else {
      EXPECT_NE(dynamic_cast<WirelessFeMainPage*>(top), nullptr);
    }
  }
  // The router keeps its builders in static storage, so this one is cleared to keep it out of
  // later tests.
  DesktopSovikRouter::setPageBuilder("WirelessApp", nullptr);
}

TEST_F(WirelessAppTest, TheMainPageStartsTheModuleOnTheNextTurnAndHandsOnTheTypedCode) {
  {
    // The inner scope ends the application, and its page with it, before the checks on what
    // outlives them.
    WirelessApp app("/WirelessMainPage?wireless_code=888888");
    auto* page = dynamic_cast<WirelessMainPage*>(app.navigator()->topRoute()->view());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(callsOf("startScreen").empty()) << "not before the next turn";
    clock.flush();
    EXPECT_EQ(callsOf("startScreen"), Strings{R"({"code":"888888","cast_mode":0,"share_audio":false})"});
    EXPECT_EQ(vm().launchParam()->wirelessCode, "888888");
    EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));

    vm().initContext(page);
    // The field's text has a space for grouping and the model gets the digits alone: "777 7"
    // becomes "7777".
    page->codeController().updateContent("777 7");
    EXPECT_EQ(vm().mainScreen.tpCode, "7777");
    page->codeController().updateContent("777 7");  // unchanged: no second hand-over
    EXPECT_EQ(vm().mainScreen.type, MainScreen::kEditing);
    // Must hold here, or finding the timer stopped after the scope would prove nothing about
    // closing the page.
    ASSERT_TRUE(vm().castingDevicesTimerRunning());
  }
  // Closing the page stops the model's timers; the model stays.
  EXPECT_FALSE(vm().castingDevicesTimerRunning());
  EXPECT_EQ(vm().launchParam()->wirelessCode, "888888");

  // A page closed before its first turn starts nothing.
  const size_t calls = plugin.calls().size();
  { WirelessApp app("/WirelessMainPage?wireless_code=777777"); }
  // Runs the turn the page was waiting for when it closed. A start that was still queued would
  // reach the plugin here and raise the count.
  clock.flush();
  EXPECT_EQ(plugin.calls().size(), calls);
}

}  // namespace
