// Closing the device window's pages by route name: the tracked routes, the
// control page that closes the whole window, and the only page kept.
#include "app/devices/link/smart_device_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/devices/link/tests/device_link_fixture.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace link_testing;
using device_link::NavigatorUtils;
using device_link::SmartDeviceApp;
using device_link::SmartDeviceNavigatorUtils;

// The pages are widgets.
const auto* const kWidgets = ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

class SmartDeviceAppTest : public DeviceLinkTest {
 protected:
  // The navigator takes the key that SmartDeviceApp publishes, which lets the utilities under test
  // find it without a real window. Its route factory accepts any name, so tests can push whatever
  // routes they need.
  SmartDeviceAppTest()
      : navigator(SmartDeviceApp::navigatorKey(), [](const nav::RouteSettings& s) {
          return std::make_unique<nav::Route>(s, [] { return new QLabel("page"); });
        }) {
    // The tracked routes are static and would carry over from an earlier test.
    SmartDeviceApp::filterRoutes().clear();
    SmartDeviceNavigatorUtils::setSystemPop([this] { ++systemPops; });
  }
  ~SmartDeviceAppTest() override {
    // The entries hold plain pointers to routes owned by the navigator. This body runs before the
    // members are destroyed, so the list is emptied while those routes still exist.
    SmartDeviceApp::filterRoutes().clear();
    // The installed callback captures this fixture and must not outlive it.
    SmartDeviceNavigatorUtils::setSystemPop(nullptr);
    NavigatorUtils::setRemoveHandler(nullptr);
  }
  // Pushes a page and tracks it as the window's route builder does.
  const nav::Route* build(const std::string& name) {
    // The push comes first, so that topRoute() below is the new page. Any older entry of the same
    // name is then dropped before the new one is appended, which keeps one entry per name with the
    // latest last.
    EXPECT_TRUE(navigator.pushNamed(name));
    SmartDeviceApp::removeRoutePage(name);
    SmartDeviceApp::filterRoutes().push_back({name, navigator.topRoute()});
    return navigator.topRoute();
  }
  // Route names from the bottom page to the top one, with an empty string for a route without a
  // name.
  std::vector<std::string> stack() const {
    std::vector<std::string> names;
    for (int i = 0; i < navigator.depth(); ++i)
      names.push_back(navigator.routeAt(i)->settings().name.value_or(""));
    return names;
  }

  nav::Navigator navigator;
  int systemPops = 0;
};

TEST_F(SmartDeviceAppTest, ARemovalClosesTheLatestPageOfThatName) {
  EXPECT_FALSE(SmartDeviceNavigatorUtils::remove("/MeetingDetailPage"));
  EXPECT_TRUE(logged("e [from_front:SmartDeviceNavigatorUtils] remove::filterRoutes.isEmpty"));
  build("/");
  build("/MeetingDetailPage");
  build("/JoinMeetingPage");
  const nav::Route* later = build("/MeetingDetailPage");
  // Built twice: only the later one is tracked.
  ASSERT_EQ(SmartDeviceApp::filterRoutes().size(), 3u);
  // Both pages share a name, so only the pointer tells which of them is tracked.
  EXPECT_EQ(SmartDeviceApp::filterRoutes().back().route, later);

  EXPECT_FALSE(SmartDeviceNavigatorUtils::remove(""));
  EXPECT_TRUE(logged("e [from_front:SmartDeviceNavigatorUtils] remove:: is null"));
  EXPECT_FALSE(SmartDeviceNavigatorUtils::remove("/Unknown"));
  // The stack goes from four pages to three and the tracked entries from three to two. The earlier
  // page of the name stays open, since its entry was replaced when the later one was built.
  EXPECT_TRUE(SmartDeviceNavigatorUtils::remove("/MeetingDetailPage"));
  EXPECT_EQ(stack(), (std::vector<std::string>{"/", "/MeetingDetailPage", "/JoinMeetingPage"}));
  EXPECT_TRUE(logged("w [from_front:SmartDeviceAppRouter] removeRoutePage: /MeetingDetailPage"));
  // The earlier page of that name is no longer tracked.
  EXPECT_FALSE(SmartDeviceNavigatorUtils::remove("/MeetingDetailPage"));
  EXPECT_EQ(systemPops, 0);

  // A page closed another way is tracked still, but is no longer shown.
  ASSERT_TRUE(navigator.pop());
  EXPECT_FALSE(SmartDeviceNavigatorUtils::remove("/JoinMeetingPage"));
  // The refused removal leaves the entry in place: "/" and "/JoinMeetingPage" are still listed
  // although the latter has been popped.
  EXPECT_EQ(SmartDeviceApp::filterRoutes().size(), 2u);
}

TEST_F(SmartDeviceAppTest, TheControlPageClosesTheWindowAndTheOnlyPageStays) {
  build("/");
  build("/QeTvControlPage");
  // Drops whatever was sent while the pages were built, so the count below covers the removal
  // alone.
  host.clearSent();
  EXPECT_TRUE(SmartDeviceNavigatorUtils::remove("/QeTvControlPage"));
  settle([] { return false; }, 20);
  EXPECT_EQ(systemPops, 1);
  // Only the system pop is asked to close anything. The page stays on the navigator while its
  // tracked entry goes, from two entries to one.
  EXPECT_EQ(stack(), (std::vector<std::string>{"/", "/QeTvControlPage"}));
  const auto goBack = host.sentMessages("smart_device_event");
  ASSERT_EQ(goBack.size(), 1u);
  EXPECT_EQ(goBack[0].params, R"({"cmd":"go_back"})");
  EXPECT_EQ(SmartDeviceApp::filterRoutes().size(), 1u);
}

TEST_F(SmartDeviceAppTest, TheLinkLogicReachesPagesOnlyThroughTheInstalledRemover) {
  build("/");
  build("/MeetingDetailPage");
  // With no handler installed the call returns false and leaves both pages alone.
  EXPECT_FALSE(NavigatorUtils::remove("/MeetingDetailPage"));
  EXPECT_EQ(navigator.depth(), 2);
  NavigatorUtils::setRemoveHandler(&SmartDeviceNavigatorUtils::remove);
  EXPECT_TRUE(NavigatorUtils::remove("/MeetingDetailPage"));
  EXPECT_EQ(navigator.depth(), 1);
  // The window's only page: true, and it stays.
  EXPECT_TRUE(NavigatorUtils::remove("/"));
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_TRUE(logged("w [from_front:NavigatorUtils] remove:: /"));
}

TEST_F(SmartDeviceAppTest, UnregisteringTakesOutTheFirstOccurrenceFromItsOwnListOnly) {
  using device_link::Global;
  // One object implements all four interfaces, so the same page sits in every list and a removal
  // that reached into a neighbouring list would show.
  struct Page : device_link::QeTvConfChangeListener,
                device_link::CreateConfListener,
                device_link::QeTvMediaChangeListener,
                device_link::QeTvManageConfChangeListerner {};
  Page page, other;
  // A listener registered twice stays once after one removal.
  Global::confListeners().add(&page);
  Global::confListeners().add(&other);
  Global::confListeners().add(&page);
  Global::createConfListeners().add(&page);
  Global::mediaListeners().add(&page);
  Global::manageListeners().add(&page);

  // The list {page, other, page} becomes {other, page}. Taking out the last occurrence would leave
  // {page, other}, which has the same size, so the order is checked as well.
  Global::unregisterQeTvConfChangeListener(&page);
  EXPECT_EQ(Global::confListeners().size(), 2u);
  std::vector<device_link::QeTvConfChangeListener*> order;
  Global::confListeners().forEach([&](device_link::QeTvConfChangeListener& l) {
    order.push_back(&l);
  });
  EXPECT_EQ(order, (std::vector<device_link::QeTvConfChangeListener*>{&other, &page}));
  EXPECT_TRUE(Global::createConfListeners().contains(&page));

  Global::unregisterCreateConfListener(&page);
  Global::unregisterQeTvMediaChangeListener(&page);
  Global::unregisterQeTvManageListener(&page);
  EXPECT_TRUE(Global::createConfListeners().empty());
  EXPECT_TRUE(Global::mediaListeners().empty());
  EXPECT_TRUE(Global::manageListeners().empty());
  // The three removals from the other lists left this one with its two entries.
  EXPECT_EQ(Global::confListeners().size(), 2u);
  // Taking out one that is not there changes nothing.
  Global::unregisterCreateConfListener(&other);
  EXPECT_TRUE(Global::createConfListeners().empty());
}

}  // namespace
