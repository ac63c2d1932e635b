// The device window's start-up: the root view with its navigator and route
// table, the link module's configuration, the navigation requests of the
// link logic and the window-level requests of the pages.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/devices/link/bridge.h"
#include "app/devices/link/conference_member.h"
#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/monitors.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace link_testing;
using device_link::Bridge;
using device_link::ConnectDeviceType;
using device_link::Global;
using device_link::NavigatorUtils;
using device_link::SmartDeviceApp;
using device_link::SmartDeviceNavigatorUtils;

class SmartDeviceWindowTest : public DeviceLinkTest {
 protected:
  SmartDeviceWindowTest() {
    SmartDeviceApp::filterRoutes().clear();
    // The paths are the app's own constants, so the builders can keep the bare pointer after the
    // loop ends.
    for (const char* path : {SmartDeviceApp::kEntrancePage, SmartDeviceApp::kManageMeetingPage}) {
      SmartDeviceApp::setPageBuilder(
          path, [this, path](const std::map<std::string, std::string>& q) {
            // Each built page adds its query, so the size of this list also tells how many times
            // these builders ran.
            queries.push_back(q);
            auto page = std::make_unique<QLabel>(QString::fromLatin1(path));
            // The label carries its path as text, which is how topText() recognises the page on
            // top.
            page->setObjectName(QString::fromLatin1(path));
            return page;
          });
    }
  }
  ~SmartDeviceWindowTest() override {
    // The window goes first, while the record, page builders and handlers it uses are still in
    // place. The rest is static state that would otherwise reach the next test, and the builders
    // capture this fixture.
    app.reset();
    SmartDeviceApp::filterRoutes().clear();
    SmartDeviceApp::setPageBuilder(SmartDeviceApp::kEntrancePage, nullptr);
    SmartDeviceApp::setPageBuilder(SmartDeviceApp::kManageMeetingPage, nullptr);
    SmartDeviceApp::setMeetingDetailPresenter(nullptr);
    // Opening a window installs these handlers for the whole process. Clearing them lets a later
    // test start as if no window had been opened.
    NavigatorUtils::setPushPageHandler(nullptr);
    NavigatorUtils::setPushAndClearHandler(nullptr);
    NavigatorUtils::setRemoveHandler(nullptr);
  }

  // Creating the app runs the whole start-up. The route may carry a query, as in
  // "/SmartDeviceEntrancePage?linkCode=1".
  void open(const std::string& route) {
    app = std::make_unique<SmartDeviceApp>(route, channel, "zh");
    app->resize(400, 300);
  }
  // Names as they were pushed, query included, from bottom to top. The tracked record returned by
  // recorded() has paths without queries, so the two can differ for the same page.
  std::vector<std::string> stack() const {
    std::vector<std::string> names;
    for (int i = 0; i < app->navigator()->depth(); ++i)
      names.push_back(app->navigator()->routeAt(i)->settings().name.value_or(""));
    return names;
  }
  std::vector<std::string> recorded() const {
    std::vector<std::string> names;
    for (const auto& r : SmartDeviceApp::filterRoutes()) names.push_back(r.name);
    return names;
  }
  // Empty when the top view is not a label. The page for an unknown route is read through this
  // too, so it has to be a QLabel as well.
  QString topText() const {
    auto* label = qobject_cast<QLabel*>(app->navigator()->topRoute()->view());
    return label ? label->text() : QString();
  }
  void settleHost() {
    settle([] { return false; }, 20);
  }

  std::vector<std::map<std::string, std::string>> queries;
  std::unique_ptr<SmartDeviceApp> app;
};

TEST_F(SmartDeviceWindowTest, TheEntranceRouteStartsTheLinkModuleAndGetsItsQuery) {
  // Checked before opening, so that the change to Client below can only come from the start-up.
  EXPECT_EQ(Global::connectDeviceType, ConnectDeviceType::Pad);
  open("/SmartDeviceEntrancePage?linkCode=731905&members=%5B1%2C2%5D");

  EXPECT_EQ(Global::connectDeviceType, ConnectDeviceType::Client);
  ASSERT_TRUE(Bridge::instance().config().has_value());
  EXPECT_EQ(Bridge::instance().config()->commandChannel, channel);
  EXPECT_EQ(device_link::LinkChannel::getInstance().channel(), channel.get());
  EXPECT_EQ(AppRuntime::instance().navigatorKey, SmartDeviceApp::navigatorKey());
  EXPECT_EQ(app->locale(), "zh");

  ASSERT_EQ(queries.size(), 1u);
  // The values arrive percent-decoded: %5B1%2C2%5D becomes [1,2], and the encoded comma does not
  // split the value.
  EXPECT_EQ(queries[0],
            (std::map<std::string, std::string>{{"linkCode", "731905"}, {"members", "[1,2]"}}));
  EXPECT_EQ(topText(), "/SmartDeviceEntrancePage");
  // The record holds the path alone.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"/SmartDeviceEntrancePage"}));
}

TEST_F(SmartDeviceWindowTest, RoutesAreRecordedOncePerPathAndUnknownOnesSayWhatWasAsked) {
  open("/SmartDeviceEntrancePage?linkCode=1");
  NavigatorUtils::pushNamedPage("/SmartDeviceManageMeetingPage");
  NavigatorUtils::pushNamedPage("/Elsewhere?x=1");
  // The message repeats the request with its query, whereas the record below holds only
  // "/Elsewhere".
  EXPECT_EQ(topText(), "No route defined for /Elsewhere?x=1");
  NavigatorUtils::pushNamedPage("/SmartDeviceEntrancePage");
  EXPECT_EQ(stack().size(), 4u);
  // Four pages are open but only three are recorded. The second entrance page dropped the first
  // one's entry and was appended, so the path moved from the front to the back.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"/SmartDeviceManageMeetingPage", "/Elsewhere",
                                                  "/SmartDeviceEntrancePage"}));
  // The latest entrance page is the one tracked, so it is the one removed.
  const nav::Route* latest = SmartDeviceApp::filterRoutes().back().route;
  EXPECT_EQ(app->navigator()->topRoute(), latest);
  EXPECT_TRUE(NavigatorUtils::remove("/SmartDeviceEntrancePage"));
  // The first entrance page, recognisable by its query, remains open although it is no longer
  // tracked.
  EXPECT_EQ(stack(), (std::vector<std::string>{"/SmartDeviceEntrancePage?linkCode=1",
                                               "/SmartDeviceManageMeetingPage", "/Elsewhere?x=1"}));
}

TEST_F(SmartDeviceWindowTest, TheLinkLogicsPushesFollowTheirRules) {
  // Before any start-up every request is dropped.
  NavigatorUtils::pushNamedPage("/SmartDeviceManageMeetingPage");
  NavigatorUtils::pushNamedAndRemoveUntil("/SmartDeviceManageMeetingPage");
  EXPECT_FALSE(NavigatorUtils::remove("/SmartDeviceManageMeetingPage"));
  // No page builder ran, so the requests were dropped and not held back until a window opens.
  EXPECT_TRUE(queries.empty());

  open("/SmartDeviceEntrancePage");
  // The incoming-call pages are drawn by the host.
  for (const char* hostDrawn : {"/QeTvIncomingCallPage", "/AnotherIncomingCallPage"}) {
    NavigatorUtils::pushNamedPage(hostDrawn);
    EXPECT_EQ(stack(), (std::vector<std::string>{"/SmartDeviceEntrancePage"})) << hostDrawn;
  }
  NavigatorUtils::pushNamedPage("/Elsewhere");
  // Both the entrance page and "/Elsewhere" are taken off, leaving the new page as the only one.
  NavigatorUtils::pushNamedAndRemoveUntil("/SmartDeviceManageMeetingPage");
  EXPECT_EQ(stack(), (std::vector<std::string>{"/SmartDeviceManageMeetingPage"}));
  EXPECT_EQ(topText(), "/SmartDeviceManageMeetingPage");
}

TEST_F(SmartDeviceWindowTest, EveryBuildReinstallsTheConfigurationAndKeepsTheRecord) {
  open("/SmartDeviceEntrancePage");
  NavigatorUtils::pushNamedPage("/SmartDeviceManageMeetingPage");
  // Two pieces of the configuration are undone by hand. Finding them working again afterwards
  // shows that build() installs them each time and not just at the first start-up.
  device_link::LinkChannel::getInstance().init(nullptr);
  NavigatorUtils::setPushPageHandler(nullptr);
  app->build();
  EXPECT_EQ(device_link::LinkChannel::getInstance().channel(), channel.get());
  // The navigator, its pages and their record stay: a page is still removed
  // by its name after a rebuild.
  EXPECT_EQ(SmartDeviceApp::filterRoutes().size(), 2u);
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_TRUE(NavigatorUtils::remove("/SmartDeviceManageMeetingPage"));
  EXPECT_EQ(stack(), (std::vector<std::string>{"/SmartDeviceEntrancePage"}));
  // The push handler cleared above is back: the stack grows from one page to two.
  NavigatorUtils::pushNamedPage("/Elsewhere");
  EXPECT_EQ(stack().size(), 2u);
  // The meeting monitor and the alarm monitor listen once, however often the
  // window is built.
  app->build();
  // Counted by address, because a plain contains() would still be true if a second build had
  // registered the monitor twice.
  size_t monitors = 0;
  device_link::Global::confListeners().forEach([&](device_link::QeTvConfChangeListener& l) {
    if (&l == &device_link::OpInConfMonitor::instance()) ++monitors;
  });
  EXPECT_EQ(monitors, 1u);
  EXPECT_TRUE(
      device_link::Global::createConfListeners().contains(&device_link::AlarmMonitor::instance()));
}

TEST_F(SmartDeviceWindowTest, TheSystemPopClosesTheWindow) {
  open("/SmartDeviceEntrancePage");
  NavigatorUtils::pushNamedPage("/QeTvControlPage");
  // Messages sent during the start-up would otherwise be counted with those of the removal.
  host.clearSent();
  // This fixture sets no system pop of its own, so the close_window message comes from the one the
  // app uses.
  EXPECT_TRUE(NavigatorUtils::remove("/QeTvControlPage"));
  settleHost();
  EXPECT_EQ(host.sentMessages("close_window").size(), 1u);
  const auto goBack = host.sentMessages("smart_device_event");
  ASSERT_EQ(goBack.size(), 1u);
  EXPECT_EQ(goBack[0].params, R"({"cmd":"go_back"})");
}

TEST_F(SmartDeviceWindowTest, ASharedMeetingIsShownOverTheCurrentPage) {
  open("/SmartDeviceEntrancePage");
  // Keeps its own copy of each detail, because the presenter receives it only by reference.
  std::vector<std::pair<QWidget*, MeetingDetailEntity>> shown;
  // Without the dialog's module nothing is shown and nothing fails.
  channel->shareConfInfo(Json{{"subject", "周会"}});
  SmartDeviceApp::setMeetingDetailPresenter(
      [&shown](QWidget* over, const MeetingDetailEntity& detail) {
        shown.emplace_back(over, detail);
      });
  channel->shareConfInfo(Json{{"subject", "周会"}, {"pin", "1234"}});
  // One entry, not two: the meeting shared before a presenter was set is dropped and not shown
  // later.
  ASSERT_EQ(shown.size(), 1u);
  // The dialog's parent is the view of the page on top, not the window itself.
  EXPECT_EQ(shown[0].first, app->navigator()->topRoute()->view());
  EXPECT_EQ(shown[0].second.subject, "周会");
  EXPECT_EQ(shown[0].second.pin, "1234");
}

TEST_F(SmartDeviceWindowTest, TheDelegatesRequestsReachTheHost) {
  auto& delegate = device_link::DesktopSmartDeviceDelegate::instance();
  delegate.changePageTitleBarColor("conf");
  delegate.openPrivacyPolicy();
  device_link::ConferenceMember member(4110000123);
  member.phoneNumber = "13800000000";
  delegate.showMemberDetail(member);
  MeetingDetailEntity detail;
  detail.subject = "周会";
  delegate.shareMeeting(detail);
  // One wait covers all four requests, since the messages are looked up only after the last of
  // them.
  settleHost();

  const auto page = host.sentMessages("page_change");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].params, R"({"page":"conf"})");
  const auto url = host.sentMessages("open_url");
  ASSERT_EQ(url.size(), 1u);
  // Only the url field is compared, which leaves the message free to carry others. The page_change
  // text above is compared whole.
  EXPECT_EQ(Json::parse(*url[0].params)["url"],
            "https://static.velacord.com/velacord/privacy-policy.html?back=yes");
  const auto events = host.sentMessages("smart_device_event");
  // Both requests travel under the same message name and are told apart by order: the member's
  // detail was asked for first, the shared meeting second.
  ASSERT_EQ(events.size(), 2u);
  // Fields that were not set are sent as empty strings and not left out, and the imid goes as a
  // number.
  EXPECT_EQ(
      events[0].params,
      R"({"cmd":"show_member_detail","data":{"imid":4110000123,"plat":"","phone":"13800000000","displayName":"","roomId":""}})");
  EXPECT_EQ(Json::parse(*events[1].params)["data"], detail.toJson());
}

TEST_F(SmartDeviceWindowTest, TheModulesBusDeliversInALaterTurn) {
  // A type local to this test, so nothing else in the program can fire or hear it.
  struct Probe {
    int value;
  };
  std::vector<int> heard;
  auto subscription = device_link::EventBusUtil::eventBus().on<Probe>(
      [&heard](const Probe& p) { heard.push_back(p.value); });
  device_link::EventBusUtil::fire(Probe{7});
  // A bus that delivered inside fire() would already have put 7 in the list. Code that fires an
  // event therefore cannot count on its listeners having run when the call returns.
  EXPECT_TRUE(heard.empty());
  settleHost();
  EXPECT_EQ(heard, std::vector<int>{7});
  // Not the engine's bus of host pushes.
  EXPECT_NE(&device_link::EventBusUtil::eventBus(), &Api2FrontImpl::getEventBus());
}

}  // namespace
