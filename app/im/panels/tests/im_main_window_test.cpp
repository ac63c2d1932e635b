/*
 * Exercises the IM main window from host message to widget geometry. The channel parses a state
 * message into an event on the bus, the view model takes the fields that were sent and signals a
 * change, and the window lays its panels out from the model. The engine's providers hold one view
 * model for the router and its pages, so the fixture resets it before a test, and the base fixture
 * drops the providers after the views are gone.
 */
#include "app/im/panels/im_main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <vector>

#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_main_window_channel.h"
#include "app/im/panels/im_main_window_view_model.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/im/panels/top_conversation_list_module.h"
#include "app/services/testing/page_ready_check.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/window_input.h"
#include "platform/navigator/navigator.h"

namespace {

using im_testing::Json;

class IMMainWindowTest : public im_testing::IMRouterTest {
 protected:
  IMMainWindowTest() {
    states = bus().on<IMMainWindowStateSyncEvent>(
        [this](const IMMainWindowStateSyncEvent& e) { stateEvents.push_back(e); });
    cards = bus().on<IMDCBusinessDataSyncEvent>(
        [this](const IMDCBusinessDataSyncEvent& e) { cardEvents.push_back(*e.data); });
    // The engine's one view model starts every test from the window's defaults.
    auto& model = *IMAppRouter::providers().mainWindow;
    // The six fields are all given because an unset one keeps its former value. The strip's height
    // is no part of the event and has its own setter. Calling the model directly also leaves
    // stateEvents empty.
    model.syncNativeData(IMMainWindowStateSyncEvent{272.0, 0.0, false, false, 0, 0});
    model.setTopChatPanelHeight(140.0);
  }
  static EventBus& bus() { return Api2FrontImpl::getEventBus(); }

  IMAppRouter* open(const std::string& name = "/IMMainWindow") {
    // A parent widget does not size its children by itself, so the router gets the root's size by
    // hand. The root owns it unless a test deletes it first.
    auto* router = new IMAppRouter(name, root.get());
    router->resize(root->size());
    root->show();
    settle();
    return router;
  }
  // Null when the top route shows some other page, which is how the tests see that the window has
  // been left.
  static IMMainWindow* windowOf(IMAppRouter* router) {
    return dynamic_cast<IMMainWindow*>(router->navigator()->topRoute()->view());
  }

  EventBus::Subscription states, cards;
  std::vector<IMMainWindowStateSyncEvent> stateEvents;
  std::vector<Json> cardEvents;
};

TEST_F(IMMainWindowTest, TheChannelPostsWhatReadsAndDropsWhatDoesNot) {
  IMMainWindowChannel channel(bus());
  channel.registerNativeEvent();
  struct Case {
    const char* event;
    std::optional<std::string> params;
    bool posted;
  };
  // A missing key is fine, but a present one must have its type: 1 is no boolean, 1.5 no route,
  // and null no list type. Range is not checked at this stage, so route 9 is posted and left to
  // the view model.
  const Case cases[] = {
      {"im_main_window_state_sync", R"({"showTopChatPanel":true})", true},
      {"im_main_window_state_sync", R"({"chatListWidth":272.5,"navigateRoute":9})", true},
      {"im_main_window_state_sync", "{}", true},
      {"im_main_window_state_sync", std::nullopt, false},
      {"im_main_window_state_sync", "[1]", false},
      {"im_main_window_state_sync", "not json", false},
      {"im_main_window_state_sync", R"({"showQuickFilterPanel":1})", false},
      {"im_main_window_state_sync", R"({"navigateRoute":1.5})", false},
      {"im_main_window_state_sync", R"({"chatListWidth":"272"})", false},
      {"im_main_window_state_sync", R"({"chatListType":null})", false},
      {"im_dc_business_data_sync", R"({"business_type":0,"msg_unique_key":"k1"})", true},
      {"im_dc_business_data_sync", R"({"business_type":2})", true},
      {"im_dc_business_data_sync", R"({"msg_unique_key":7})", false},
      {"im_dc_business_data_sync", "\"text\"", false},
  };
  for (const Case& c : cases) {
    const size_t before = stateEvents.size() + cardEvents.size();
    const size_t errors = uncaught.size();
    receiveText(c.event, c.params);
    EXPECT_EQ(stateEvents.size() + cardEvents.size(), before + (c.posted ? 1 : 0))
        << c.event << " " << c.params.value_or("(none)");
    EXPECT_EQ(uncaught.size(), errors + (c.posted ? 0 : 1))
        << c.event << " " << c.params.value_or("(none)");
  }
  // Only the keys the host sent are set.
  ASSERT_GE(stateEvents.size(), 2u);
  EXPECT_TRUE(stateEvents[0].showTopChatPanel.value_or(false));
  // Both are optionals, so this asks whether they are present: even a sent 0 would fail.
  EXPECT_FALSE(stateEvents[0].chatListWidth || stateEvents[0].navigateRoute);
  EXPECT_EQ(stateEvents[1].chatListWidth, 272.5);
  // The card data arrives whole.
  ASSERT_EQ(cardEvents.size(), 2u);
  EXPECT_EQ(cardEvents[0], Json::parse(R"({"business_type":0,"msg_unique_key":"k1"})"));
}

TEST_F(IMMainWindowTest, TheViewModelTakesTheSentFieldsAndIgnoresIndicesOutOfRange) {
  IMMainWindowViewModel model(bus());
  int notified = 0;
  QObject::connect(&model, &IMMainWindowViewModel::changed, [&] { ++notified; });
  auto sync = [&](const char* params) {
    bus().fire(IMMainWindowStateSyncEvent::fromJson(Json::parse(params)));
    settle();
  };

  sync(R"({"showTopChatPanel":true})");
  EXPECT_TRUE(model.showTopChatPanel());
  EXPECT_EQ(model.topChatPanelHeight(), 140.0);
  EXPECT_EQ(model.chatListWidth(), 272.0);
  EXPECT_FALSE(model.showQuickFilterPanel());
  EXPECT_EQ(notified, 1);

  // One value past each end of both ranges. The fields keep what they had and changed is not
  // emitted, so notified is still 1 afterwards.
  for (const char* outOfRange : {R"({"navigateRoute":9})", R"({"navigateRoute":-1})",
                                 R"({"chatListType":4})", R"({"chatListType":-1})"}) {
    sync(outOfRange);
    EXPECT_EQ(model.navigateRoute(), NavigateRoute::recentChatList) << outOfRange;
    EXPECT_EQ(model.chatListType(), ChatListType::recentChat) << outOfRange;
  }
  EXPECT_EQ(notified, 1);

  // 8 and 3 are the highest accepted values, next to the refused 9 and 4.
  sync(R"({"navigateRoute":8,"chatListType":3,"chatListWidth":272.5,"colorBarHeight":24})");
  EXPECT_EQ(model.navigateRoute(), NavigateRoute::meeting);
  EXPECT_EQ(model.chatListType(), ChatListType::msgFilter);
  EXPECT_EQ(model.chatListWidth(), 272.5);
  EXPECT_EQ(model.colorBarHeight(), 24.0);

  // The same values again notify nobody.
  const int before = notified;
  sync(R"({"navigateRoute":8,"chatListType":3,"chatListWidth":272.5,"colorBarHeight":24})");
  model.setTopChatPanelHeight(140.0);
  EXPECT_EQ(notified, before);
  model.setTopChatPanelHeight(136.9);
  EXPECT_EQ(notified, before + 1);
}

TEST_F(IMMainWindowTest, TheWindowTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  currentPagePath() = "/IMMainWindow";
  // open() is not used because it shows and settles the root itself, and the first frame would be
  // past before the check starts.
  auto* router = new IMAppRouter("/IMMainWindow", root.get());
  router->resize(root->size());
  app_testing::expectReadyOnceAfterFirstFrame(host, *root, R"({"pageName":"/IMMainWindow"})",
                                              [&] { settle(); });
  // The path is kept outside the fixture, so it is cleared for the tests that follow.
  currentPagePath().reset();
}

TEST_F(IMMainWindowTest, TheRouterShowsTheMainWindowAndAnswersReadWhileMounted) {
  EXPECT_EQ(IMAppRouter::read<IMMainWindowViewModel>(), nullptr);
  IMAppRouter* router = open("/IMMainWindow?currentUser=1");
  ASSERT_NE(windowOf(router), nullptr);
  EXPECT_EQ(IMAppRouter::read<IMMainWindowViewModel>(), IMAppRouter::providers().mainWindow.get());
  ASSERT_TRUE(AppRuntime::instance().navigatorKey.has_value());
  EXPECT_TRUE(*AppRuntime::instance().navigatorKey == IMAppRouter::navigatorKey());
  // "page_ready" once, after the first frame; the picture waits for the first layout.
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  // Showing and settling leave the flag set; the state message that follows clears it, though it
  // carries a single key.
  EXPECT_TRUE(windowOf(router)->property(engine::kLayoutPendingProperty).toBool());
  receive("im_main_window_state_sync", Json{{"showTopChatPanel", true}});
  EXPECT_FALSE(windowOf(router)->property(engine::kLayoutPendingProperty).toBool());

  // Another route inside this router names itself.
  router->navigator()->pushNamed("/Elsewhere");
  settle();
  auto* label = dynamic_cast<QLabel*>(router->navigator()->topRoute()->view());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "No route defined for /Elsewhere");
  // Deleted here and not left to the fixture, because the read below must see the router gone
  // while the providers still exist.
  delete router;
  settle();
  EXPECT_EQ(IMAppRouter::read<IMMainWindowViewModel>(), nullptr);
}

TEST_F(IMMainWindowTest, TheWindowsHostEventsStayRegisteredWhileAnotherPageIsShown) {
  IMAppRouter* router = open();
  ASSERT_NE(windowOf(router), nullptr);
  receive("replace_front_page", Json{{"page", "/Elsewhere"}, {"param", Json::object()}});
  // Replaced, not covered: the depth stays 1, so the window's route is gone while its handlers
  // must still work.
  ASSERT_EQ(windowOf(router), nullptr);
  ASSERT_EQ(router->navigator()->depth(), 1);

  // The layout and the pinned list still reach the engine's models.
  const size_t errors = uncaught.size();
  receive("im_main_window_state_sync", Json{{"navigateRoute", 1}});
  EXPECT_EQ(IMAppRouter::providers().mainWindow->navigateRoute(), NavigateRoute::friendList);
  // The list goes as plain JSON here, not in Base64 as the receivers from installImHostReceivers
  // take it.
  receive("send_top_conversation_list",
          Json{{"list", Json::array({Json{{"chat_id", 5}, {"chat_type", 1}, {"robot_version", 0}}})}});
  EXPECT_EQ(IMAppRouter::providers().topConversations->conversations().size(), 1u);
  EXPECT_EQ(uncaught.size(), errors);

  // The window shown again takes the same handlers: one event a message.
  receive("open_front_page", Json{{"page", "/IMMainWindow"}, {"param", Json::object()}});
  ASSERT_NE(windowOf(router), nullptr);
  stateEvents.clear();
  // The model still holds route 1 from before, so going back to 0 is also what brings the left
  // panel asserted below.
  receive("im_main_window_state_sync", Json{{"navigateRoute", 0}});
  EXPECT_EQ(stateEvents.size(), 1u);
  ASSERT_NE(windowOf(router)->content()->chatLeftPanel(), nullptr);
  delete router;
}

TEST_F(IMMainWindowTest, TheWindowLaysOutThePanelsAsTheHostsLayoutSays) {
  IMAppRouter* router = open();
  IMMainWindow* window = windowOf(router);
  ASSERT_NE(window, nullptr);
  // Looked up at each use: chatLeftPanel() becomes null when the section changes and is set again
  // later, so a kept pointer could go stale.
  auto panel = [&] { return window->content()->chatLeftPanel(); };
  ASSERT_NE(panel(), nullptr);
  // The content starts 64 from the left and 44 from the top and fills the rest of the 1000 by 700
  // root, which is 936 by 656.
  EXPECT_EQ(window->content()->geometry(), QRect(64, 44, 1000 - 64, 700 - 44));
  EXPECT_EQ(panel()->width(), 272);
  EXPECT_TRUE(panel()->colorBarBox()->isHidden());
  EXPECT_TRUE(panel()->quickFilterBox()->isHidden());
  EXPECT_TRUE(panel()->topChatBox()->isHidden());

  // The strip alone shows at its last known height.
  receive("im_main_window_state_sync", Json{{"showTopChatPanel", true}});
  EXPECT_FALSE(panel()->topChatBox()->isHidden());
  EXPECT_EQ(panel()->topChatBox()->height(), 140);
  EXPECT_TRUE(panel()->quickFilterBox()->isHidden());
  IMAppRouter::providers().mainWindow->setTopChatPanelHeight(136.9);
  settle();
  // 136.9 is cut down to 136, not rounded to 137.
  EXPECT_EQ(panel()->topChatBox()->height(), 136);

  receive("im_main_window_state_sync",
          Json{{"colorBarHeight", 30}, {"showQuickFilterPanel", true}, {"chatListWidth", 300.0}});
  EXPECT_EQ(panel()->width(), 300);
  // The boxes stack from the top: the bar takes 0 to 30, the filter 44 more, and the strip starts
  // at 30 + 44 = 74.
  EXPECT_EQ(panel()->colorBarBox()->geometry(), QRect(0, 0, 300, 30));
  EXPECT_EQ(panel()->quickFilterBox()->geometry(), QRect(0, 30, 300, 44));
  EXPECT_EQ(panel()->topChatBox()->geometry(), QRect(0, 74, 300, 136));
  receive("im_main_window_state_sync", Json{{"colorBarHeight", 0}});
  EXPECT_TRUE(panel()->colorBarBox()->isHidden());
  EXPECT_EQ(panel()->quickFilterBox()->y(), 0);

  // The message-filter list empties the column; the recent chats bring it back.
  receive("im_main_window_state_sync", Json{{"chatListType", 3}});
  EXPECT_TRUE(panel()->quickFilterBox()->isHidden());
  EXPECT_TRUE(panel()->topChatBox()->isHidden());
  receive("im_main_window_state_sync", Json{{"chatListType", 0}});
  // Nothing asked for the strip again: showTopChatPanel, sent earlier, stays in the model while
  // the list type hides the box.
  EXPECT_FALSE(panel()->topChatBox()->isHidden());

  // Another section empties the content area.
  receive("im_main_window_state_sync", Json{{"navigateRoute", 1}});
  EXPECT_EQ(panel(), nullptr);
  receive("im_main_window_state_sync", Json{{"navigateRoute", 0}});
  ASSERT_NE(panel(), nullptr);
  EXPECT_FALSE(panel()->topChatBox()->isHidden());
  delete router;
}

}  // namespace
