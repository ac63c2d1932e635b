// The floating panel's shell: its empty start and ready report, each route
// of the table, arguments of the wrong kind, and the page for an unknown
// route.
#include "app/im/panels/global_floating_panel_router.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/navigator/framework_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Each test gets a router that is already shown and settled on its first page. Framework errors
// raised while it lives are collected as text in errors, so a test can check that a push failed,
// or that none did.
class GlobalFloatingPanelRouterTest : public BarsTest {
 protected:
  GlobalFloatingPanelRouterTest() {
    // The handler goes in before the router is built, so errors from the very first route are
    // recorded too. The call returns the handler it replaces, which the destructor puts back.
    previous_ = nav::setFrameworkErrorHandler([this](const nav::FrameworkErrorDetails& d) {
      try {
        // The error arrives as an exception pointer, and rethrowing it is how its text is reached.
        // Only types derived from std::exception are caught here; another type would leave the
        // handler.
        std::rethrow_exception(d.error);
      } catch (const std::exception& e) {
        errors.push_back(e.what());
      }
    });
    router = std::make_unique<GlobalFloatingPanelRouter>("/GlobalFloatingPanel?from=host");
    router->resize(400, 400);
    router->show();
    settle();
  }
  ~GlobalFloatingPanelRouterTest() override {
    // The router goes first, while the handler can still record errors from its teardown. The
    // handler captures this fixture, so it must be replaced before the members it writes to are
    // destroyed.
    router.reset();
    nav::setFrameworkErrorHandler(previous_);
  }
  // The host's "replace_front_page", as the channel manager takes it.
  void replace(const std::string& page, Json param) {
    // The parameters travel as dumped JSON text, so each case also passes through the parsing of a
    // host message and not just through the router.
    DesktopChannelManager::instance().onDeskEventReceiver(NA2FrontMessage{
        "replace_front_page", Json{{"page", page}, {"param", std::move(param)}}.dump()});
    settle();
  }
  QWidget* top() const { return router->navigator()->topRoute()->view(); }

  std::unique_ptr<GlobalFloatingPanelRouter> router;
  std::vector<std::string> errors;
  nav::FrameworkErrorHandler previous_;
};

TEST_F(GlobalFloatingPanelRouterTest, ItStartsEmptyReadyAndAsTheHostsNavigator) {
  EXPECT_EQ(router->navigator()->depth(), 1);
  EXPECT_EQ(top()->objectName(), "GlobalFloatingPanelBlank");
  EXPECT_EQ(router->windowTitle(), "GlobalFloatingPanelRouter");
  // Once, as the panel starts: before its first frame.
  EXPECT_EQ(sent("page_ready").size(), 1u);
  router.reset();
  settle();
  // Drops what the first router sent, so the counts below belong to the second start alone.
  host.clearSent();
  // The ready report takes its pageName from this shared path, which has no query, and not from
  // the initial route with its "?from=host".
  currentPagePath() = "/GlobalFloatingPanel";
  router = std::make_unique<GlobalFloatingPanelRouter>("/GlobalFloatingPanel?from=host");
  // Read before show() and settle(), which proves that the report does not wait for a frame. The
  // count after them proves that showing the panel does not send a second one.
  auto ready = host.sentMessages("page_ready");
  ASSERT_EQ(ready.size(), 1u) << "before the first frame";
  EXPECT_EQ(ready[0].params, std::optional<std::string>(R"({"pageName":"/GlobalFloatingPanel"})"));
  router->resize(400, 400);
  router->show();
  settle();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  // The path is shared state that outlives the router, so it is cleared again for whatever runs
  // next.
  currentPagePath().reset();
  EXPECT_EQ(AppRuntime::instance().navigatorKey, GlobalFloatingPanelRouter::navigatorKey());
  bool logged = false;
  for (const auto& line : logLines())
    logged |= line.find("initialRoute: /GlobalFloatingPanel?from=host") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(GlobalFloatingPanelRouterTest, EachRouteShowsItsPage) {
  const Json anchor{{"originX", 100}, {"originY", 100}};
  struct Case {
    const char* route;
    Json args;
    const char* page;
  };
  // Audio and speaker menus share one window class and differ in their mic flag, so the page name
  // alone cannot tell these two routes apart.
  const Case cases[] = {
      {"common_conf_menu", Json{{"menuItems", Json::array()}}, "CommonConfMenuWindow"},
      {"conf_audio_menu", Json{{"originX", 100}, {"originY", 100}, {"mic", true}, {"speaker", true}},
       "AudioDeviceMenuWindow"},
      {"conf_speaker_menu",
       Json{{"originX", 100}, {"originY", 100}, {"mic", false}, {"speaker", true}},
       "AudioDeviceMenuWindow"},
      {"conf_camera_menu", anchor, "CameraDeviceMenuWindow"},
      {"conf_share_menu", anchor, "ShareMenuWindow"},
      {"conf_manage_menu", anchor, "MeetingManageMenu"},
      {"conf_annotate_menu", anchor, "AnnotateMenuWindow"},
      {"conf_more_share_menu_window", anchor, "ConfMoreShareMenuWindow"},
      {"conf_title_bar_more", Json::object(), "ConfTitleMoreWindow"},
      {"conf_title_gallery_menu", Json::object(), "ConfGalleryMenuWindow"},
      {"conf_net_info", Json{{"data", "0,0,0,40"}}, "ZelkMediaNetworkPanelWidget"},
      {"conf_top_net_info", Json{{"data", "0,0,0,40"}}, "ZelkMediaTopNetworkPanelWidget"},
      {"conf_share_detail", Json{{"detail", Json::object()}, {"is_anonymous", false}},
       "ZelkMeetingDetailWidget"},
      {"blank", Json::object(), "GlobalFloatingPanelBlank"},
  };
  for (const Case& c : cases) {
    // The same router serves all the cases. Depth must stay 1 because each page replaces the last;
    // if the 14 cases were stacked on the first page, the depth would end at 15.
    replace(c.route, c.args);
    EXPECT_EQ(top()->objectName().toStdString(), c.page) << c.route;
    EXPECT_EQ(router->navigator()->depth(), 1) << c.route;
  }
  // The streamed text is evaluated only when the expectation fails, so front() is never called on
  // an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(GlobalFloatingPanelRouterTest, ArgumentsOfTheWrongKindAbandonThePush) {
  // A page that differs from the start page is put up first. Finding it still on top after each
  // case shows that a failed push leaves the current page in place.
  replace("conf_net_info", Json{{"data", "0,0,0,40"}});
  // The cases cover a missing key (such as originX when only originY is given), a text where an
  // object is due, and a wrong type inside a list item (desc as a number).
  const std::pair<const char*, Json> cases[] = {
      {"conf_audio_menu", Json{{"mic", true}}},
      {"conf_share_detail", Json{{"detail", Json::object()}}},
      {"conf_share_detail", Json{{"detail", "text"}, {"is_anonymous", true}}},
      {"conf_more_share_menu_window", Json{{"originY", 1}}},
      {"common_conf_menu", Json{{"menuItems", {{{"type", 0}, {"desc", 5}}}}}},
  };
  for (const auto& [route, args] : cases) {
    // Cleared for each case, so a size of 1 means that this very push failed, and failed once.
    errors.clear();
    replace(route, args);
    EXPECT_EQ(top()->objectName(), "ZelkMediaNetworkPanelWidget") << route;
    EXPECT_EQ(errors.size(), 1u) << route;
  }
  // The router itself refuses arguments that are no object.
  errors.clear();
  // Calls the route generator directly, because through replace() the exception would end in the
  // error handler instead of reaching the test.
  EXPECT_THROW(GlobalFloatingPanelRouter::_generateRoute(
                   nav::RouteSettings{"conf_manage_menu", std::any(Json::array())}),
               FloatingPanelRouteError);
  EXPECT_THROW(GlobalFloatingPanelRouter::_generateRoute(nav::RouteSettings{"conf_net_info", {}}),
               FloatingPanelRouteError);
  // The set-up page reads nothing of its arguments, yet they must be an object.
  EXPECT_THROW(GlobalFloatingPanelRouter::_generateRoute(
                   nav::RouteSettings{"conf_setup_timer_page", std::any(Json::array())}),
               FloatingPanelRouteError);
}

TEST_F(GlobalFloatingPanelRouterTest, AnUnknownRouteSaysSo) {
  // The name is looked up and shown with its query. An unknown route counts as a page of its own,
  // not as an error, so errors stays empty.
  replace("conf_no_such_page?x=1", Json::object());
  auto* label = qobject_cast<QLabel*>(top());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "No route defined for conf_no_such_page?x=1");
  EXPECT_TRUE(errors.empty());
}

TEST(GlobalFloatingPanelRoutesTest, ARouteIsRegisteredOnce) {
  // A local table, so the deliberate clashes do not touch the routes that the panel itself uses.
  GlobalFloatingPanelRoutes routes;
  routes.add("a", GlobalFloatingPanelRoutes::Arguments::none, [](const Json&) { return nullptr; });
  EXPECT_THROW(routes.add("a", GlobalFloatingPanelRoutes::Arguments::none,
                          [](const Json&) { return nullptr; }),
               FloatingPanelRegistrationError);
  EXPECT_THROW(routes.add("b", GlobalFloatingPanelRoutes::Arguments::none, nullptr),
               FloatingPanelRegistrationError);
  // A refused registration leaves nothing behind: "b" cannot be found, and "a" is listed once
  // despite the second attempt.
  EXPECT_EQ(routes.find("b"), nullptr);
  EXPECT_EQ(routes.names(), std::vector<std::string>{"a"});
}

}  // namespace
