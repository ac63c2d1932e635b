/*
 * Drives the strip of pinned conversations from host message to screen and back. Tests send JSON
 * events through a receiver on the shared event bus. A list module there keeps the conversations,
 * the selection and the fold state, and the strip builds its tiles from that. Height reports,
 * clicks, drags and toasts are then read back from the fake host's sent messages or from the
 * widgets. Time comes from the fixture's clock, so a gesture's outcome depends on how far a test
 * advances it. The page path must be set before a strip or router is built, since it decides
 * whether the strip runs alone or inside the main window.
 */
#include "app/im/panels/conversation_top_avatar.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_main_window.h"
#include "app/im/panels/im_main_window_view_model.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/im/panels/top_conversation_list_module.h"
#include "app/im/panels/top_conversation_receiver.h"
#include "app/services/json_params.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_hover_container.h"
#include "app/shell/controls/window_toast.h"
#include "platform/navigator/navigator.h"

namespace {

using im_testing::Json;

// Carries just the fields a desktop conversation needs to parse, including robot_version, without
// which the whole message is refused. With no order or set_time given, a list of these keeps the
// sequence the test wrote.
Json conversation(int64_t id, int64_t unread = 0, int64_t scheme = 1, int64_t type = 1) {
  return Json{{"chat_id", id},          {"chat_type", type},    {"name", "C" + std::to_string(id)},
              {"unread_count", unread}, {"msg_scheme", scheme}, {"robot_version", 0}};
}

// Ids run up from 100, so the tile at index i is chat 100 + i; listOf(6) holds 100 to 105. The
// later id and index checks rely on this.
Json listOf(int count, int isExpand = 0) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(conversation(100 + i));
  return Json{{"is_expand", isExpand}, {"list", list}};
}

// The receiver and any module or strip a test builds share one event bus, so the receiver has to
// be listening before the first message is sent. The page path is global state: the constructor
// points it at the strip's own page and the destructor clears it for the next test.
class ConversationTopAvatarTest : public im_testing::IMRouterTest {
 protected:
  ConversationTopAvatarTest() : receiver(Api2FrontImpl::getEventBus()) {
    receiver.initNativeMsgListen();
    currentPagePath() = "/ConversationTopAvatar";
  }
  ~ConversationTopAvatarTest() override { currentPagePath().reset(); }

  // The strip is a child of root, but the tests delete it themselves, so that no earlier strip is
  // still there when the next one is opened.
  ConversationTopAvatar* openStrip() {
    auto* strip = new ConversationTopAvatar(root.get());
    strip->resize(272, 136);
    root->show();
    settle();
    return strip;
  }
  // Gives the reports in the order they were sent, counted since the last clearSent(). Each one
  // must carry params, because the optional is dereferenced unchecked.
  std::vector<Json> heightReports() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("top_conversation_height_change"))
      out.push_back(Json::parse(*m.params));
    return out;
  }
  // Yields a null Json when nothing was sent, so comparing it with an expected object fails as an
  // ordinary expectation instead of reading from an empty list.
  Json lastSent(const std::string& event) const {
    auto sent = host.sentMessages(event);
    return sent.empty() ? Json() : Json::parse(*sent.back().params);
  }

  top_conversation_desktop::TopConversationReceiver receiver;
};

// The two parsers read different subsets of one map. The desktop form takes the honor frame and
// robot version but leaves md5 empty; the bridge form takes md5 and order, and leaves the robot
// version at its default of -2.
TEST_F(ConversationTopAvatarTest, ConversationsReadInBothFormsAndFailOnWhatIsMissing) {
  const Json full = Json::parse(R"({"chat_id":7,"chat_type":2,"name":"Team","md5":"m",
      "honor_photo_frame_md5":"h","order":3,"set_time":9,"unread_count":4,"is_at_me":1,
      "msg_scheme":1,"robot_version":2})");
  const TopConversation desktop = TopConversation::desktopFromMap(full);
  EXPECT_EQ(
      desktop.toString(),
      "chatId->7,chatType->2,displayName->Team,unreadCount->4,msgScheme->1,headFilePath->null");
  EXPECT_EQ(desktop.robotVersion, 2);
  EXPECT_EQ(desktop.honorPhotoFrameMd5, "h");
  EXPECT_FALSE(desktop.md5);
  const TopConversation bridge = TopConversation::fromMap(full);
  EXPECT_EQ(bridge.md5, "m");
  EXPECT_FALSE(bridge.honorPhotoFrameMd5);
  EXPECT_EQ(bridge.robotVersion, -2);
  EXPECT_EQ(bridge.order, 3);
  // A default-built conversation has order -1, while one parsed without an order gets 0, so the
  // two can be told apart.
  EXPECT_EQ(TopConversation().order, -1);
  EXPECT_EQ(TopConversation::fromMap(Json{{"chat_id", 1}, {"chat_type", 1}}).order, 0);

  // In turn: no chat_id, no chat_type, no robot_version, a string where an integer id belongs, a
  // number as the name, and an array instead of an object. A wrong type is refused just like an
  // absent field; nothing is converted.
  const char* bad[] = {R"({"chat_type":1,"robot_version":0})",
                       R"({"chat_id":1,"robot_version":0})",
                       R"({"chat_id":1,"chat_type":1})",
                       R"({"chat_id":"1","chat_type":1,"robot_version":0})",
                       R"({"chat_id":1,"chat_type":1,"robot_version":0,"name":3})",
                       "[]"};
  for (const char* text : bad)
    EXPECT_THROW(TopConversation::desktopFromMap(Json::parse(text)), HostMessageFormatError)
        << text;
  EXPECT_THROW(TopConversation::fromMap(
                   Json::parse(R"({"chat_id":1,"chat_type":1,"is_new_robot_chat":"y"})")),
               HostMessageFormatError);

  // Positive orders first by order, then the rest by set time, ties in the host's order.
  const Json list = Json::parse(R"([{"chat_id":1,"chat_type":1,"order":0,"set_time":5},
      {"chat_id":2,"chat_type":1,"order":2},{"chat_id":3,"chat_type":1,"order":0,"set_time":1},
      {"chat_id":4,"chat_type":1,"order":1},{"chat_id":5,"chat_type":1,"order":0,"set_time":1}])");
  std::vector<int64_t> ids;
  for (const auto& c : TopConversation::changeDataList(list, "f")) {
    ids.push_back(c.chatId);
    EXPECT_EQ(c.headFilterString, "f");
  }
  // Chats 4 and 2 lead with orders 1 and 2. The others have order 0: 3 and 5 share set time 1 and
  // stay in the order they came, and 1 follows with set time 5.
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 2, 3, 5, 1}));
}

TEST_F(ConversationTopAvatarTest, TheReceiverDropsWhatDoesNotRead) {
  TopConversationListModule module(Api2FrontImpl::getEventBus());
  struct Case {
    const char* event;
    std::string params;
    bool accepted;
  };
  // The rows run in sequence against one module, so their order matters. One conversation that
  // fails to parse rejects its entire list, "{}" counts as an empty list, and is_selected must be
  // a real boolean, not 1.
  const Case cases[] = {
      {"send_top_conversation_list", listOf(2).dump(), true},
      {"send_top_conversation_list", "{}", true},
      {"send_top_conversation_list", R"({"list":[{"chat_id":1,"chat_type":1}]})", false},
      {"send_top_conversation_list", R"({"list":{}})", false},
      {"send_top_conversation_list", "[]", false},
      {"top_conversation_change", conversation(5).dump(), true},
      {"top_conversation_change", R"({"chat_id":5})", false},
      {"select_top_conversation", R"({"chat_id":5,"chat_type":1,"is_selected":true})", true},
      {"select_top_conversation", R"({"chat_id":5,"chat_type":1})", false},
      {"select_top_conversation", R"({"chat_id":5,"chat_type":1,"is_selected":1})", false},
      {"set_top_conversation_toast", R"({"type":4})", true},
      {"set_top_conversation_toast", R"({})", false},
  };
  for (const Case& c : cases) {
    // A refused message surfaces as exactly one uncaught error, so comparing the count before and
    // after shows which row caused it.
    const size_t errors = uncaught.size();
    receiveText(c.event, c.params);
    EXPECT_EQ(uncaught.size(), errors + (c.accepted ? 0 : 1)) << c.event << " " << c.params;
  }
  // The dropped list left the one before it.
  ASSERT_EQ(module.conversations().size(), 1u);
  // The trace: "{}" emptied the two-item list, the later bad lists changed nothing, the change
  // event added chat 5 to the empty list, and the one valid select marked it.
  EXPECT_EQ(module.conversations()[0]->chatId, 5);
  EXPECT_TRUE(module.conversations()[0]->isSelected);
}

TEST_F(ConversationTopAvatarTest, TheStripReportsTheHeightItNeeds) {
  TopConversationListModule module(Api2FrontImpl::getEventBus());
  struct Case {
    int count;
    int isExpand;
    const char* height;
  };
  // A row adds 66 to a base of 4, giving 70, 136 and 202 for one, two and three rows. Folded lists
  // stop at two rows. Eleven unfolded conversations plus the collapse tile make 12 tiles, hence
  // three rows. Forty make 41 tiles in nine rows, 598, which is capped at 400. An is_expand of 2
  // counts as folded.
  const Case cases[] = {{0, 0, "0.0"},    {3, 0, "70.0"},   {10, 0, "136.0"}, {11, 0, "136.0"},
                        {11, 1, "202.0"}, {11, 2, "136.0"}, {40, 1, "400.0"}, {40, 0, "136.0"}};
  for (const Case& c : cases) {
    host.clearSent();
    receive("send_top_conversation_list", listOf(c.count, c.isExpand));
    ASSERT_EQ(heightReports().size(), 1u) << c.count;
    EXPECT_EQ(heightReports()[0], (Json{{"top_conversation_view_height", c.height},
                                        {"is_expand", c.isExpand == 1 ? 1 : 0}}))
        << c.count;
  }
  // The same list again is reported again; a fold without a new height is not.
  host.clearSent();
  receive("send_top_conversation_list", listOf(40, 0));
  EXPECT_EQ(heightReports().size(), 1u);
  // The list is already folded, so the height stays at 136.0 and the count of reports must not
  // grow.
  module.updateExpand(false);
  EXPECT_EQ(heightReports().size(), 1u);
}

// Twelve conversations fold to nine tiles plus the expand tile, which leaves the three appended
// ones hidden. Their unread counts are sorted by kind, and the sums land on the expand tile.
TEST_F(ConversationTopAvatarTest, AFoldedListSumsTheHiddenCountsOnTheExpandTile) {
  TopConversationListModule module(Api2FrontImpl::getEventBus());
  Json list = listOf(9)["list"];
  list.push_back(conversation(1001, 50, 1, 10));  // never counted
  list.push_back(conversation(1002, 4, 0, 12));   // a dot
  list.push_back(conversation(300, 6, 0));        // grey
  receive("send_top_conversation_list", Json{{"list", list}});
  auto tiles = module.buildTiles("Expand", "Collapse");
  ASSERT_EQ(tiles.size(), 10u);
  const auto& expand = *tiles.back();
  EXPECT_EQ(expand.chatId, kExpandTileId);
  EXPECT_EQ(expand.displayName, "Expand");
  EXPECT_EQ(expand.dotUnreadCount, 4);
  EXPECT_EQ(expand.greyUnreadCount, 6);
  EXPECT_EQ(expand.redUnreadCount, 0);
  // The total is 4 from the dot and 6 from the grey one; the 50 of chat 1001 is left out
  // altogether.
  EXPECT_EQ(expand.unreadCount, 10);

  // A hidden conversation with message scheme 1 and a mention makes it red and marked.
  Json red = conversation(301, 2, 1);
  red["is_at_me"] = 1;
  // Chat 301 is not in the list yet, so the change event appends it as the thirteenth
  // conversation, behind the fold.
  receive("top_conversation_change", red);
  tiles = module.buildTiles("Expand", "Collapse");
  EXPECT_EQ(tiles.back()->redUnreadCount, 2);
  EXPECT_EQ(tiles.back()->isAtMe, 1);

  module.updateExpand(true);
  tiles = module.buildTiles("Expand", "Collapse");
  // Unfolded, the 13 conversations are followed by the collapse tile.
  ASSERT_EQ(tiles.size(), 14u);
  EXPECT_EQ(tiles.back()->chatId, kCollapseTileId);
}

// The selected id and type are kept apart from the conversations' own isSelected flags. That lets
// a selection outlive the absence of its conversation and be applied when the conversation turns
// up.
TEST_F(ConversationTopAvatarTest, SelectionFollowsTheHost) {
  TopConversationListModule module(Api2FrontImpl::getEventBus());
  Json list = listOf(3);
  list["select_chat_id"] = 101;
  list["select_chat_type"] = 1;
  receive("send_top_conversation_list", list);
  ASSERT_TRUE(module.selectedItem());
  EXPECT_EQ(module.selectedItem()->chatId, 101);

  // Selecting one not in the list unselects the old one and keeps the pair.
  receive("select_top_conversation",
          Json{{"chat_id", 999}, {"chat_type", 1}, {"is_selected", true}});
  EXPECT_FALSE(module.conversations()[1]->isSelected);
  EXPECT_EQ(module.selectedChatId(), 999);
  // It arrives later: it is selected then.
  receive("top_conversation_change", conversation(999));
  EXPECT_TRUE(module.conversations().back()->isSelected);
  receive("select_top_conversation",
          Json{{"chat_id", 0}, {"chat_type", 0}, {"is_selected", false}});
  for (const auto& c : module.conversations()) EXPECT_FALSE(c->isSelected);
  EXPECT_EQ(module.selectedChatId(), 0);
}

// A move reports the conversation that ends up right after the moved one, using empty strings when
// it lands last. Indexes refer to the list as it stands at each call, so the three moves build on
// one another.
TEST_F(ConversationTopAvatarTest, AReorderNamesTheItemThatFollows) {
  TopConversationListModule module(Api2FrontImpl::getEventBus());
  receive("send_top_conversation_list", listOf(5));
  auto ids = [&] {
    std::vector<int64_t> out;
    for (const auto& c : module.conversations()) out.push_back(c->chatId);
    return out;
  };
  auto last = module.reorder(0, 4, 5);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->fromChatId, "100");
  EXPECT_EQ(last->toChatId, "");
  EXPECT_EQ(last->toChatType, "");
  EXPECT_EQ(last->dropIndex, 4);
  EXPECT_EQ(ids(), (std::vector<int64_t>{101, 102, 103, 104, 100}));
  auto up = module.reorder(3, 1, 5);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->fromChatId, "104");
  EXPECT_EQ(up->toChatId, "102");
  EXPECT_EQ(ids(), (std::vector<int64_t>{101, 104, 102, 103, 100}));
  auto down = module.reorder(0, 2, 5);
  ASSERT_TRUE(down);
  // Moving 101 from index 0 to 2 gives 104, 102, 101, 103, 100, so 103 is the one that follows.
  EXPECT_EQ(down->toChatId, "103");
  // Neither call is a move: the first drops an item where it already is, and the second starts at
  // index 5, past the five conversations.
  EXPECT_FALSE(module.reorder(2, 2, 5));
  EXPECT_FALSE(module.reorder(5, 1, 6));

  // The expand tile is not dragged.
  receive("send_top_conversation_list", listOf(12));
  EXPECT_FALSE(module.reorder(9, 2, 10));
}

TEST_F(ConversationTopAvatarTest, TheIndependentStripShowsTilesAndSendsTheirInput) {
  // As its own engine the strip tells the host it is ready as it starts,
  // before its first frame, and only then.
  auto* first = new ConversationTopAvatar(root.get());
  auto ready = host.sentMessages("page_ready");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].params,
            std::optional<std::string>(R"({"pageName":"/ConversationTopAvatar"})"));
  delete first;
  host.clearSent();
  ConversationTopAvatar* strip = openStrip();
  EXPECT_TRUE(strip->independent());
  // Hiding and showing the strip again must not repeat page_ready; the host would otherwise hear
  // of a second start.
  root->hide();
  root->show();
  settle();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  Json list = listOf(6);
  list["list"][1]["robot_version"] = 1;
  list["list"][2]["unread_count"] = 3;
  receive("send_top_conversation_list", list);
  settle(10);
  ASSERT_EQ(strip->tiles().size(), 6u);
  // Six tiles take two rows of five, so four fillers complete the second row.
  EXPECT_EQ(strip->fillerCount(), 4);
  EXPECT_TRUE(strip->tiles()[1]->showsRobotLabel());
  EXPECT_TRUE(strip->tiles()[2]->showsBadge());
  EXPECT_FALSE(strip->tiles()[0]->showsBadge());
  // Five a row: the sixth starts the second row.
  EXPECT_EQ(strip->tiles()[0]->pos(), QPoint(11, 4));
  EXPECT_EQ(strip->tiles()[5]->pos().y(), 4 + 62 + 4);
  EXPECT_GT(strip->tiles()[1]->x(), strip->tiles()[0]->x() + 48);

  // A click counts once no second one follows within 300 ms.
  QTest::mouseClick(strip->tiles()[2], Qt::LeftButton);
  // The click is held back for the full 300 ms: nothing is sent at 299, and open_chat goes out at
  // 300.
  clock.advance(299);
  EXPECT_TRUE(host.sentMessages("open_chat").empty());
  clock.advance(1);
  settle();
  EXPECT_EQ(lastSent("open_chat"), (Json{{"chat_id", "102"}, {"chat_type", "1"}, {"index", "2"}}));
  // The clicked tile is selected by the strip itself; the host has sent no select message here.
  EXPECT_TRUE(strip->tiles()[2]->item()->isSelected);
  QTest::mouseClick(strip->tiles()[4], Qt::RightButton);
  settle();
  EXPECT_EQ(lastSent("contextmenu")["index"], "4");

  // Dragging the first tile onto the fourth.
  strip->tileDropped(0, strip->content()->mapTo(strip, strip->tiles()[3]->geometry().center()));
  settle();
  // The order is now 101, 102, 103, 100, 104, 105, so chat 104 follows the dropped one. Ids and
  // types travel as strings, drop_index as a number.
  EXPECT_EQ(lastSent("drag_chat"), (Json{{"from_chat_id", "100"},
                                         {"from_chat_type", "1"},
                                         {"to_chat_id", "104"},
                                         {"to_chat_type", "1"},
                                         {"drop_index", 3}}));
  EXPECT_EQ(strip->tiles()[3]->item()->chatId, 100);

  // A long list folds; the expand tile unfolds it.
  receive("send_top_conversation_list", listOf(12));
  settle(10);
  ASSERT_EQ(strip->tiles().size(), 10u);
  QTest::mouseClick(strip->tiles()[9], Qt::LeftButton);
  settle(10);
  // Twelve conversations and the collapse tile make 13, which needs three rows of five and so two
  // fillers.
  EXPECT_EQ(strip->tiles().size(), 13u);
  EXPECT_EQ(strip->fillerCount(), 2);
  EXPECT_EQ(lastSent("top_conversation_height_change")["top_conversation_view_height"], "202.0");
  delete strip;
}

TEST_F(ConversationTopAvatarTest, ARowsTilesAreSpacedEvenlyInsideTheSideSpace) {
  // The selected and the hovered tile's backgrounds, on the picture.
  struct Case {
    int width;
    int margin;  // 10 of side space and an equal share of the room left over
  };
  // At width 300 the first tile covers x 16 to 63 and the last 236 to 283. At 272 they cover 11 to
  // 58 and 213 to 260.
  const Case cases[] = {{300, 10 + 36 / 6}, {272, 10 + 1}};
  for (const Case& c : cases) {
    ConversationTopAvatar* strip = openStrip();
    strip->resize(c.width, 136);
    receive("send_top_conversation_list", listOf(5));
    settle(10);
    ASSERT_EQ(strip->tiles().size(), 5u);
    // Selection and hover are set through the module, so two tiles can show their backgrounds at
    // once without real pointer events.
    strip->module().listItemClick(strip->tiles()[0]->item());
    strip->module().listItemMouseEnter(strip->tiles()[4]->item());
    settle();
    const QImage picture = strip->grab().toImage();
    // Below the rounded corners, beside the avatar.
    const int y = 4 + 20;
    // Finds the first and last pixel of a colour along one line. A colour that is absent gives
    // {-1, -1}, which matches neither expected span.
    auto span = [&](QColor colour) {
      int first = -1, last = -1;
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixelColor(x, y).rgb() != colour.rgb()) continue;
        if (first < 0) first = x;
        last = x;
      }
      return std::pair<int, int>{first, last};
    };
    const auto selected = span(QColor(0xF2, 0xF4, 0xF7));
    const auto hovered = span(QColor(0xF7, 0xF8, 0xFA));
    EXPECT_EQ(selected, (std::pair<int, int>{c.margin, c.margin + 47})) << c.width;
    EXPECT_EQ(hovered, (std::pair<int, int>{c.width - c.margin - 48, c.width - c.margin - 1}))
        << c.width;
    delete strip;
  }
}

// Each gesture must produce its own message and no other. The tile pointers are held across
// several clicks, so the strip has to keep its tile widgets while it handles them.
TEST_F(ConversationTopAvatarTest, ATileAnswersEachGestureOnce) {
  ConversationTopAvatar* strip = openStrip();
  Json list = listOf(6);
  list["list"][1]["name"] = "Design review";
  receive("send_top_conversation_list", list);
  settle(10);
  ASSERT_EQ(strip->tiles().size(), 6u);
  TopConversationItem* tile = strip->tiles()[3];

  // A double click splits the chat out and opens nothing in the main window.
  // The window system delivers it as a press, a release, a double-click
  // press and a release.
  auto mouse = [](QWidget* target, QEvent::Type type) {
    QMouseEvent event(type, QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
  };
  mouse(tile, QEvent::MouseButtonPress);
  mouse(tile, QEvent::MouseButtonRelease);
  clock.advance(120);
  mouse(tile, QEvent::MouseButtonDblClick);
  mouse(tile, QEvent::MouseButtonRelease);
  // Waits far beyond the 300 ms, so an open_chat still pending from the first press would have
  // been sent by now.
  settle(1000);
  EXPECT_EQ(lastSent("split_chat"), (Json{{"chat_id", "103"}, {"chat_type", "1"}, {"index", "3"}}));
  EXPECT_TRUE(host.sentMessages("open_chat").empty());
  EXPECT_FALSE(tile->item()->isSelected);
  // Two clicks further apart are two clicks.
  QTest::mouseClick(tile, Qt::LeftButton);
  settle(301);
  QTest::mouseClick(tile, Qt::LeftButton);
  settle(301);
  EXPECT_EQ(host.sentMessages("open_chat").size(), 2u);
  EXPECT_EQ(host.sentMessages("split_chat").size(), 1u);

  // A right press let go away from the tile is no right click.
  QTest::mousePress(tile, Qt::RightButton, {}, QPoint(10, 10));
  // The release lands at x -30, outside the tile, though the press was inside it.
  QTest::mouseRelease(tile, Qt::RightButton, {}, QPoint(-30, 10));
  settle();
  EXPECT_TRUE(host.sentMessages("contextmenu").empty());

  // The name's tooltip shows in the window after 500 ms of hovering; the
  // host is not asked for one.
  TopConversationItem* named = strip->tiles()[1];
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(named, &enter);
  clock.advance(499);
  EXPECT_EQ(named->tooltip(), nullptr);
  clock.advance(1);
  ASSERT_NE(named->tooltip(), nullptr);
  EXPECT_EQ(named->tooltip()->message(), "Design review");
  EXPECT_TRUE(named->tooltip()->isVisible());
  // Leaving removes the tooltip at once, with no time passing on the clock.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(named, &leave);
  EXPECT_EQ(named->tooltip(), nullptr);
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());
  EXPECT_TRUE(host.sentMessages("hide_tooltip").empty());
  delete strip;
}

TEST_F(ConversationTopAvatarTest, ALongStripScrollsWithAllFiveColumnsInView) {
  ConversationTopAvatar* strip = openStrip();
  strip->resize(272, 400);
  receive("send_top_conversation_list", listOf(40, 1));
  settle(10);
  ASSERT_EQ(strip->tiles().size(), 41u);
  EXPECT_EQ(heightReports().back()["top_conversation_view_height"], "400.0");
  // Nine rows in 400 points: the wrap scrolls, and its bar takes no width
  // from the fifth column.
  QScrollArea* area = strip->scrollArea();
  ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
  // QRect::right() is the last pixel inside the rectangle, so it is compared with the width less
  // one.
  EXPECT_LE(strip->tiles()[4]->geometry().right(), area->viewport()->width() - 1);
  EXPECT_EQ(area->viewport()->width(), 272);
  // An angle delta of -120 is one wheel notch downwards. It goes to the viewport, where a scroll
  // area receives its wheel events.
  QWheelEvent wheel(QPointF(100, 100), area->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(area->viewport(), &wheel);
  EXPECT_GT(area->verticalScrollBar()->value(), 0);
  delete strip;
}

TEST_F(ConversationTopAvatarTest, TheEmbeddedStripTellsTheWindowItsHeight) {
  // Replaces the path set by the fixture before the router is built, so the strip inside the
  // window does not take itself for a page of its own.
  currentPagePath() = "/IMMainWindow";
  auto* router = new IMAppRouter("/IMMainWindow", root.get());
  router->resize(root->size());
  root->show();
  settle();
  auto* window = dynamic_cast<IMMainWindow*>(router->navigator()->topRoute()->view());
  ASSERT_NE(window, nullptr);
  ConversationTopAvatar* strip = window->content()->chatLeftPanel()->topChatPanel();
  EXPECT_FALSE(strip->independent());
  // Only the window tells the host it is ready.
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  receive("im_main_window_state_sync", Json{{"showTopChatPanel", true}});
  receive("send_top_conversation_list", listOf(3));
  settle(10);
  // One row of tiles needs 70. The strip passes this to the window's view model, and the box
  // around the strip is laid out to the same height.
  EXPECT_EQ(IMAppRouter::providers().mainWindow->topChatPanelHeight(), 70.0);
  EXPECT_EQ(window->content()->chatLeftPanel()->topChatBox()->height(), 70);
  EXPECT_EQ(strip->tiles().size(), 3u);
  delete router;
}

TEST_F(ConversationTopAvatarTest, PinToastsShowOverTheStrip) {
  currentPagePath() = "/IMMainWindow";
  auto* router = new IMAppRouter("/IMMainWindow", root.get());
  router->resize(root->size());
  root->show();
  settle();
  auto* window = dynamic_cast<IMMainWindow*>(router->navigator()->topRoute()->view());
  ASSERT_NE(window, nullptr);
  receive("im_main_window_state_sync", Json{{"showTopChatPanel", true}, {"colorBarHeight", 30}});
  receive("send_top_conversation_list", listOf(3));
  settle(10);
  ConversationTopAvatar* strip = window->content()->chatLeftPanel()->topChatPanel();
  auto shown = [] {
    // Null stands both for no toast and for a toast of another kind.
    return dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
  };

  // Both types are read without error, yet neither has anything to show.
  for (int type : {0, 4}) {
    receive("set_top_conversation_toast", Json{{"type", type}});
    EXPECT_EQ(shown(), nullptr) << type;
  }
  receive("set_top_conversation_toast", Json{{"type", 2}});
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->message(), "Unable to stick");
  // At the strip's left edge, 8 below its top, as wide as the strip.
  const QPoint stripAt = strip->mapTo(strip->window(), QPoint(0, 0));
  EXPECT_EQ(shown()->mapTo(strip->window(), QPoint(0, 0)), stripAt + QPoint(0, 8));
  EXPECT_EQ(shown()->width(), strip->width());
  // The toast holder is shared by the whole process, so it is emptied before the window under the
  // toast is deleted.
  WindowToast::instance().removeAll();
  delete router;
}

}  // namespace
