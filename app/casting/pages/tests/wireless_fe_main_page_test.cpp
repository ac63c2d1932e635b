// The host-drawn casting window's page: empty of its own views, it starts the
// host-driven casting state, and its bar's models follow the host's network
// and login reports.
#include "app/casting/pages/wireless_fe_main_page.h"

#include <gtest/gtest.h>

#include "app/casting/pages/wireless_app.h"
#include "app/casting/pages/wireless_network_state_bar.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "app/shell/network_change_util.h"
#include "app/shell/velacord_state_change_util.h"

namespace {

using Strings = std::vector<std::string>;

// Checks the host-driven page in two ways: its bar's models are fed through the static
// broadcasters, and its commands arrive either by firing the event directly or through the host's
// channel. The direct way returns the answer at once or null, while the channel gives an answer
// that may complete later. The page begins polling and listening for commands after its first
// turn, so tests flush the clock once the application is built. Models, listeners and channel
// wiring are static, so the tests compare listener counts with a starting value and undo the
// wiring they set up.
class WirelessFeMainPageTest : public CastingPageTest {
 protected:
  // The casting logic and the host-driven model outlive a single test, so both are reset before
  // the page can use them.
  WirelessFeMainPageTest() {
    WirelessLogic::resetForTest();
    WirelessFeMainViewModel::resetForTest();
    WirelessFeMainPage::registerPage();
  }
  // Runs before the base fixture's destructor, so the model is let go while what the base set up
  // still stands.
  ~WirelessFeMainPageTest() override { WirelessFeMainViewModel::resetForTest(); }
  static WirelessFeMainViewModel& fe() { return WirelessFeMainViewModel::instance(); }
};

TEST_F(WirelessFeMainPageTest, TheNetworkComingBackStopsTheCastsOnce) {
  // Each entry pairs the reported statuses with the stops expected. A stop follows a 1 that comes
  // directly after a 0: {0, 1, 0, 1} has two such steps, while in {0, 2, 1} the 2 stands between
  // them and nothing stops.
  const std::vector<std::pair<std::vector<int64_t>, size_t>> table = {
      {{1}, 0}, {{1, 1}, 0}, {{0, 0}, 0}, {{1, 0, 1}, 1}, {{0, 1, 0, 1}, 2}, {{0, 2, 1}, 0}};
  for (const auto& [reports, stops] : table) {
    SCOPED_TRACE(::testing::PrintToString(reports));
    // The plugin's calls add up over the whole table, so each entry is measured as a difference.
    const size_t before = callsOf("stopScreen").size();
    // Each entry gets a new bar, which begins at status 1 whatever the previous entry ended with.
    // That is why a lone {1} is not a return of the network.
    QZWirelessNetworkStateBar bar;
    int notified = 0;
    bar.networkViewModel().addListener([&] { ++notified; });
    EXPECT_EQ(bar.networkViewModel().networkStatus(), 1);
    for (int64_t status : reports) NetworkChangeUtil::broadCastNetWorkChange(status);
    clock.flush();
    EXPECT_EQ(callsOf("stopScreen").size() - before, stops);
    // Listeners are told of each report, even one that changes nothing: {1, 1} notifies twice.
    EXPECT_EQ(notified, static_cast<int>(reports.size()));
    EXPECT_EQ(bar.networkViewModel().networkStatus(), reports.back());
    clock.advance(WirelessLogic::kStateWaitMs);  // any stop's wait ends here
  }
  // A bar that is gone hears nothing.
  const size_t listeners = NetworkChangeUtil::networkChangeListener().size();
  { QZWirelessNetworkStateBar gone; }
  // Comparing the counts shows that the bar took its listener along, without sending a report to a
  // bar that no longer exists.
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
  // The bar is still alive here, so it was dispose() that removed the listener and not the
  // destructor, which runs later on a model already disposed.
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
    EXPECT_EQ(logCount("[QZWirelessFeMainPage]--init::launchWireLessFeMainPageParam=" +
                       page->param().toString()),
              1u);
    EXPECT_EQ(logCount("[QZWirelessFeMainPageState]--initState"), 1u);
    EXPECT_EQ(logCount("[QZWirelessFeMainPageState]--build"), 1u);
    // Building the page only queues the start, which leaves time to close the page before anything
    // runs.
    EXPECT_FALSE(fe().isPolling()) << "not before the next turn";
    EXPECT_TRUE(callsOf("startScreen").empty()) << "the host starts casts, not the launch code";

    clock.flush();
    EXPECT_TRUE(fe().isPolling());
    EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));
    // The host-driven listeners hear the plugin's states.
    auto started = WirelessLogic::startScreen(CastRequest{"888888"});
    // The cast was started through the casting logic directly, as no view of this page could do
    // it. The flush lets the plugin's answer and states arrive.
    clock.flush();
    EXPECT_TRUE(fe().isCasting());
    // The same cast must not be counted by the other model: its states go to the listeners the
    // page set up for the host-driven one.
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

TEST_F(WirelessFeMainPageTest, TheHostsCommandsAreAnsweredWhileThePageStands) {
  const size_t listeners = DesktopEventBroadcast::onWirelessEventList().size();
  const Json remove = {{"cmd", "remove_device"}, {"data", {{"cast_code", "777777"}}}};
  const Json search = {{"cmd", "search"}, {"data", {{"key", "888888"}, {"tid", "1"}}}};
  {
    WirelessApp app("/WirelessFeMainPage");
    clock.flush();
    // Checked after the flush, when the page has added its one listener. The count falls back to
    // the starting value once the page closes.
    EXPECT_EQ(DesktopEventBroadcast::onWirelessEventList().size(), listeners + 1);
    // Firing returns the answer directly: text for a command that finishes at once, null when the
    // lookup is still held or when no page is listening.
    const channels::EncodableValue answer = DesktopEventBroadcast::fireWirelessEvent(remove);
    ASSERT_TRUE(answer.is<std::string>());
    EXPECT_EQ(answer.as<std::string>(), R"({"cast_code":"777777","code":true})");
    const channels::EncodableValue context =
        DesktopEventBroadcast::fireWirelessEvent({{"cmd", "init_context"}, {"data", {{"remote_count", 2}}}});
    ASSERT_TRUE(context.is<std::string>());
    EXPECT_EQ(Json::parse(context.as<std::string>())["remote_count"], 2);
    // A lookup the plugin answers at once is answered; one it holds runs on,
    // and with no host request to answer later its answer goes nowhere.
    const channels::EncodableValue found = DesktopEventBroadcast::fireWirelessEvent(search);
    ASSERT_TRUE(found.is<std::string>());
    EXPECT_EQ(Json::parse(found.as<std::string>())["infos"][0]["cast_code"], "888888");
    // From here the plugin keeps back its answer to a search until answerHeld() names it by its
    // index.
    plugin.heldMethods = {"search"};
    EXPECT_TRUE(DesktopEventBroadcast::fireWirelessEvent(search).isNull());
    ASSERT_EQ(plugin.heldCount(), 1u);
    plugin.answerHeld(0);
    clock.flush();
    plugin.heldMethods.clear();
    // Both searches reached the plugin, the one answered at once and the held one. The same number
    // is expected after the page closes, which shows that the later command went no further.
    EXPECT_EQ(callsOf("search").size(), 2u);
  }
  EXPECT_EQ(DesktopEventBroadcast::onWirelessEventList().size(), listeners);
  EXPECT_TRUE(DesktopEventBroadcast::fireWirelessEvent(remove).isNull());
  DesktopEventBroadcast::fireWirelessEvent(search);
  clock.flush();
  EXPECT_EQ(callsOf("search").size(), 2u) << "closed: the window's commands are no longer heard";
}

// Through the host's channel, as the host sends them: a lookup the plugin
// holds is answered when it ends, also when the window has closed meanwhile.
TEST_F(WirelessFeMainPageTest, AWaitingLookupIsAnsweredWhenItEnds) {
  // Connects the front side to the host's channel, so that commands come in as messages and their
  // answers can be waited for. Both objects are static and are disconnected again at the end.
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  DesktopChannelManager::instance().init();
  auto send = [&](const Json& command) {
    return host.toFrontMessage(NA2FrontMessage{"wireless_event", command.dump()});
  };
  const Json search = {{"cmd", "search"}, {"data", {{"key", "888888"}, {"tid", "7"}}}};
  plugin.heldMethods = {"search"};
  {
    // Held in an optional so that reset() can close the window halfway through the scope;
    // std::in_place builds the application inside it without a move.
    std::optional<WirelessApp> app(std::in_place, "/WirelessFeMainPage");
    clock.flush();
    auto found = send(search);
    ASSERT_EQ(plugin.heldCount(), 1u);
    // Through the channel a held lookup stays open, where firing it directly gave null: the host
    // is still owed an answer.
    EXPECT_FALSE(found.isCompleted());
    // A command that completes at once is still answered at once meanwhile.
    auto removed = send({{"cmd", "remove_device"}, {"data", {{"cast_code", "777777"}}}});
    ASSERT_TRUE(removed.isCompleted());
    EXPECT_EQ(removed.get(), std::optional<Value>(Value(R"({"cast_code":"777777","code":true})")));
    EXPECT_FALSE(found.isCompleted());

    plugin.answerHeld(0);
    clock.flush();
    ASSERT_TRUE(found.isCompleted());
    const std::optional<Value> answer = found.get();
    ASSERT_TRUE(answer && answer->is<std::string>());
    const Json body = Json::parse(answer->as<std::string>());
    // The answer carries the request's own tid, which ties it to its question even though another
    // command was answered in between.
    EXPECT_EQ(body["tid"], "7");
    EXPECT_EQ(body["infos"][0]["cast_code"], "888888");

    // The window closes while the next lookup waits.
    auto late = send(search);
    // One again, since the first lookup left the held list when it was answered. Index 0 below
    // therefore means this second lookup.
    ASSERT_EQ(plugin.heldCount(), 1u);
    EXPECT_FALSE(late.isCompleted());
    // The page goes while its lookup is open, so completing the answer must not need anything the
    // page owned.
    app.reset();
    plugin.answerHeld(0);
    clock.flush();
    ASSERT_TRUE(late.isCompleted());
    const std::optional<Value> lateAnswer = late.get();
    ASSERT_TRUE(lateAnswer && lateAnswer->is<std::string>()) << "the lookup's own answer";
    EXPECT_EQ(Json::parse(lateAnswer->as<std::string>())["tid"], "7");
  }
  plugin.heldMethods.clear();
  // Left in place, this static wiring would carry the next test's host messages to the receiver
  // set up here.
  Api2Front::setup(nullptr);
  AppRuntime::api2FrontImpl().deskEventReceiver = nullptr;
}

// The host's own usage report, through the host's channel: sent on as a
// local report, its null parameters left out and each logged.
TEST_F(WirelessFeMainPageTest, TheHostsReportIsSentOnWithoutItsNullParameters) {
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  DesktopChannelManager::instance().init();
  auto send = [&](const Json& command) {
    auto answer = host.toFrontMessage(NA2FrontMessage{"wireless_event", command.dump()});
    clock.flush();
    EXPECT_TRUE(answer.isCompleted());
    // Expects an optional that holds a null value, which is an answer of null and differs from an
    // empty optional. It applies to all three commands, including those that send no report.
    EXPECT_EQ(answer.get(), std::optional<Value>(Value())) << command.dump();
  };
  {
    WirelessApp app("/WirelessFeMainPage");
    clock.flush();
    // Drops messages sent while the page started, so that the count below covers the three
    // commands alone.
    host.clearSent();
    const Json data = {{"rep_id", 20009}, {"rep_params", {{"a", 1}, {"b", nullptr}, {"c", "x"}}}};
    send({{"cmd", "reportData"}, {"data", {{"action", "report"}, {"body", {{"data", data}}}}}});
    // This body has no rep_id, and the next one has plain text where an object belongs. Both are
    // answered, but neither becomes a report.
    send({{"cmd", "reportData"}, {"data", {{"body", {{"data", {{"rep_type", "show"}}}}}}}});
    send({{"cmd", "reportData"}, {"data", {{"body", {{"data", "20009"}}}}}});
    const auto local = host.sentMessages("local_report");
    ASSERT_EQ(local.size(), 1u);
    // The number 20009 becomes the text "20009", the absent rep_type is filled in as "click", and
    // b, being null, is gone while a and c keep their types.
    EXPECT_EQ(*local[0].params, R"({"rep_id":"20009","rep_type":"click","rep_params":{"a":1,"c":"x"}})");
    EXPECT_EQ(logCount("[parse data]--Error converting value for key b"), 1u);
    // The shorter text matches a message about any key, so a count of one shows that b was the
    // only key logged.
    EXPECT_EQ(logCount("Error converting value for key"), 1u);
  }
  Api2Front::setup(nullptr);
  AppRuntime::api2FrontImpl().deskEventReceiver = nullptr;
}

}  // namespace
