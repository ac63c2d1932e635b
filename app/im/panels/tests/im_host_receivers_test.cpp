/*
 * Feeds raw host messages, a name plus a parameter string, to the receivers that
 * installImHostReceivers puts on the front API, and checks which of them become events on the bus.
 * Posts counts the events that arrive; deliver sends one message, lets the bus run and ties the
 * count to whether the receiver threw. A table pairs readable and unreadable parameters, and the
 * later tests call the records, sorting rules and id helpers directly, without the bus.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/devices/utils.h"
#include "app/im/panels/im_host_receivers.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/shell/controls/top_conversation.h"

namespace {

using im_testing::Json;
using namespace im_bridge;

// Counts every event the receivers post.
class Posts {
 public:
  // The handlers capture this, so a Posts has to stay where it was built. An event type missing
  // from this list would go uncounted, and deliver would then fail for a message that was taken.
  explicit Posts(EventBus& bus) {
    count<TopConListDataEvent, TopConversationChange, MoveTopConversation, OpenProfilePageEvent,
          MsgViewInChatEvent, RemoveEvent, top_message::UpdateEvent, ReorderEvent,
          chat_tab::UpdateEvent, FetchEvent, FollowChangeEvent, PinUpdateEvent, TransferOwnerEvent,
          GetGroupMemberCardFromServerEvent, TabBarPageCloseEvent, GlobalSearchGetLocalData,
          GlobalSearchGetSearchRecent, GlobalSearchErrorEvent, GlobalSearchGroupUpdate,
          GlobalSearchFriendUpdate, GlobalSearchPublicAccountUpdate, GlobalSearchEappUpdate,
          SearchGlobalSelectorEvent, SearchGlobalVoiceInputEvent, GlobalSearchQueryChange>(bus);
    subs_.push_back(bus.on<TopConListDataEvent>([this](const auto& e) { uid = e.uid; }));
    subs_.push_back(bus.on<OpenProfilePageEvent>([this](const auto& e) { creator = e.topCreatorId; }));
    subs_.push_back(bus.on<GlobalSearchGetLocalData>([this](const auto& e) { searchUid = e.uid; }));
  }
  int total = 0;
  std::string uid, creator;
  int64_t searchUid = 0;

 private:
  // The fold over the comma operator makes one subscription per type in the pack. They raise the
  // same total, so the count tells how many events came but not which.
  template <typename... Events>
  void count(EventBus& bus) {
    (subs_.push_back(bus.on<Events>([this](const Events&) { ++total; })), ...);
  }
  // Declared last, so the subscriptions are destroyed before the counter and strings that their
  // handlers write.
  std::vector<EventBus::Subscription> subs_;
};

std::string b64(const Json& j) { return Utils::base64Encode(j.dump()); }

class ImHostReceiversTest : public im_testing::IMPanelsTest {
 protected:
  // The base fixture has initialised the runtime by the time posts subscribes; the receivers go in
  // last, so the counters are listening before a receiver can post.
  ImHostReceiversTest() : posts(Api2FrontImpl::getEventBus()) {
    installImHostReceivers(AppRuntime::api2FrontImpl());
  }
  // True when the message was taken; a dropped one raised.
  bool deliver(const std::string& event, const std::string& params) {
    const int before = posts.total;
    bool raised = false;
    try {
      AppRuntime::api2FrontImpl().toFrontMessageProc(NA2FrontMessage{event, params});
    } catch (const std::exception&) {
      raised = true;
    }
    // The bus delivers during settle(), so the count is read after it. A taken message must post
    // exactly one event and a dropped one none; a receiver that posted first and threw afterwards
    // fails here.
    settle();
    EXPECT_EQ(posts.total - before, raised ? 0 : 1) << event << " " << params;
    return !raised;
  }
  Posts posts;
};

TEST_F(ImHostReceiversTest, EveryEventIsTakenWhenItReadsAndDroppedWhenItDoesNot) {
  const Json conv{{"chat_id", 1}, {"chat_type", 2}};
  const Json floor{{"order", 1}, {"floor_id", 3}, {"can_load_more", false}, {"items", Json::array()}};
  struct Case {
    std::string event, params;
    bool taken;
  };
  // Many refused rows sit beside a taken one so that one key decides: conv is taken, but conv with
  // is_new_robot_chat true is not; a floor list with uid 7 is taken, but without uid it is not. An
  // empty object passes for send_top_conversation_list, which requires no key, while
  // chat_tab_order needs success.
  const std::vector<Case> cases = {
      {"send_top_conversation_list", b64({{"uid", 5}, {"list", {conv}}}), true},
      {"send_top_conversation_list", b64(Json::object()), true},
      {"send_top_conversation_list", Json{{"list", Json::array()}}.dump(), false},  // not Base64
      {"send_top_conversation_list", b64({{"list", {Json{{"chat_id", 1}}}}}), false},
      {"send_top_conversation_list", b64({{"is_expand", "1"}}), false},
      {"top_conversation_change", b64(conv), true},
      {"cancel_top_conversation", b64(Json{{"chat_type", 2}}), false},
      {"top_conversation_change", b64(Json{{"chat_id", 1}, {"chat_type", 2}, {"is_new_robot_chat", true}}),
       false},
      {"move_top_conversation", b64(conv), true},
      {"move_top_conversation", b64(Json{{"chat_id", 1}}), false},
      {"open_profile_page", Json{{"top_creator", "u9"}}.dump(), true},
      {"open_profile_page", Json{{"top_creator", 9}}.dump(), false},
      {"msg_view_in_chat", "{}", true},
      {"remove_top_msg", Json{{"icon", 1}}.dump(), false},
      {"top_messages_update", b64({{"list", {Json{{"chat_id", 1}}}}}), true},
      {"top_messages_update", b64({{"list", {1}}}), false},
      {"chat_tab_order", R"({"success":true})", true},
      {"chat_tab_order", R"({})", false},
      {"chat_tab_update", R"({"op_type":1,"success":true,"data":{}})", true},
      {"chat_tab_update", R"({"op_type":1,"success":true})", false},
      {"chat_tab_update", R"({"op_type":1,"success":true,"code":"200","data":{}})", false},
      {"chat_tab_fetch", b64({{"list", {Json{{"tab_type", "2"}}}}}), true},
      {"chat_tab_fetch", "%%%", false},
      {"follow_switch", R"({"chat_id":1,"is_follow_group":1})", true},
      {"update_pin_msg", R"({})", true},
      {"transfer_group_owner", R"({"code":"x"})", false},
      {"get_group_member_card_from_server", R"({"group_id":2,"card_timestamp":3})", true},
      {"tab_bar_close", b64(Json::object()), true},
      {"tab_bar_close", "!!", false},
      {"global_search_get_local_data", b64({{"uid", 7}, {"data", {floor}}}), true},
      {"global_search_get_local_data", b64({{"data", {floor}}}), false},
      {"global_search_get_local_data", b64({{"uid", 7}, {"data", {Json{{"order", 1}}}}}), false},
      {"global_search_get_search_recent", b64({{"tab_id", 1}}), true},
      {"global_search_error", R"({"error_type":"timeout"})", true},
      {"global_search_error", R"({"tab_id":"a"})", false},
      {"global_search_group_update", R"({"chat_id":1,"name":"g"})", true},
      {"global_search_friend_update", R"({"status":1})", true},
      {"global_search_friend_update", R"({"name":1})", false},
      {"global_search_public_account_update", R"({"subscribe":true})", true},
      {"global_search_public_account_update", R"({"subscribe":"yes"})", false},
      {"global_search_eapp_update", R"({"appId":1,"show_new":true})", true},
      {"global_search_open_selector", R"({"data":[1,2]})", true},
      {"global_search_open_selector", R"({"data":{}})", false},
      {"open_voice_input", R"({"result":"hi","dismiss":false})", true},
      {"global_search_query_change", R"({"query":"q"})", true},
      {"global_search_query_change", "not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(deliver(c.event, c.params), c.taken) << c.event << " " << c.params;
  // What the posting events carry.
  deliver("send_top_conversation_list", b64({{"uid", 10001}}));
  // The host's number 10001 reaches the event as text, while the search uid below stays a number.
  EXPECT_EQ(posts.uid, "10001");
  deliver("open_profile_page", Json{{"top_creator", "u9"}}.dump());
  EXPECT_EQ(posts.creator, "u9");
  deliver("global_search_get_local_data", b64({{"uid", 7}}));
  EXPECT_EQ(posts.searchUid, 7);
}

TEST_F(ImHostReceiversTest, RecordsReadAndWriteTheirKeys) {
  // tab_type sorts as text, so "10" comes before "2". The empty record takes type "1" and ties
  // with tab b, which was sent earlier and stays ahead of it.
  const auto tabs = ChatTabEntity::changeDataList(Json::parse(
      R"([{"tab_type":"2","tab_id":"a"},{"tab_type":"1","tab_id":"b"},{"tab_type":"10","tab_id":"c"},{}])"));
  std::vector<std::string> types;
  for (const auto& t : tabs) types.push_back(t.tabType);
  EXPECT_EQ(types, (std::vector<std::string>{"1", "1", "10", "2"}));
  EXPECT_EQ(tabs[0].tabId, "b");
  EXPECT_FALSE(tabs[0].toJson().contains("order"));
  ChatTabEntity ordered = tabs[0];
  ordered.order = 2;
  EXPECT_EQ(ordered.toJson()["order"], 2);

  const TopMessageEntity message = TopMessageEntity::fromMap(Json{{"chat_id", 4}, {"from_uid", "u"}});
  std::vector<std::string> keys;
  // Held in a variable because items() refers to its object without owning it: under the range-for
  // rules before C++23, looping over message.toJson().items() would walk a destroyed temporary.
  const Json written = message.toJson();
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // Two keys went in and eleven come out, so unset fields are written too. The ordered JSON type
  // keeps them in the order written, which the checks of front and back rely on.
  EXPECT_EQ(keys.size(), 11u);
  EXPECT_EQ(keys.front(), "chat_id");
  EXPECT_EQ(keys.back(), "name");
  EXPECT_EQ(message.toJson()["from_uid"], "u");

  EXPECT_EQ(ErrorType("timeout"), SearchErrorType::empty);
  EXPECT_EQ(ErrorType("net_error"), SearchErrorType::network);
  EXPECT_EQ(ErrorType("server_error"), SearchErrorType::service);

  // The robot range is half open: 4100000000 is the first id inside and 4110000000 the first one
  // past it. These values do not fit a signed 32-bit integer.
  EXPECT_FALSE(isRobotImid(4099999999LL));
  EXPECT_TRUE(isRobotImid(4100000000LL));
  EXPECT_TRUE(isRobotImid(4109999999LL));
  EXPECT_FALSE(isRobotImid(4110000000LL));
}

TEST_F(ImHostReceiversTest, SearchFloorsSortByOrderAndTheirItemsByTheirRules) {
  const Json floors = Json::parse(R"([
    {"order":2,"floor_id":5,"can_load_more":true,"items":[{"startTime":1},{"startTime":9},{}]},
    {"order":1,"floor_id":-1,"can_load_more":false,"items":[
      {"order":3,"id":"a"},{"order":1,"id":"b"},{"order":1,"match_type":"divider","id":"d"},{"id":"n"},
      {"order":0,"match_type":"contact","id":"c"}]}])");
  // A missing key comes out as a null Json, so the expected lists can show where items without the
  // key landed.
  auto ids = [](const SearchedGlobalEntity& f, const char* key) {
    std::vector<Json> out;
    for (const auto& item : f.items) out.push_back(item.value(key, Json()));
    return out;
  };
  auto sorted = SearchedGlobalEntity::changeDataList(3, floors);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].floorId, -1);
  // The divider before the item without a match type (whose order, absent,
  // is lower); the others by order, the contact after the divider too.
  EXPECT_EQ(ids(sorted[0], "id"), (std::vector<Json>{"d", "n", "c", "b", "a"}));
  EXPECT_EQ(sorted[0].items[0]["global_floor_id"], -1);
  // Only an item without a match type gives way to a divider; an item of
  // another match type goes by its order, before or after a divider.
  const Json typed = Json::parse(R"([{"order":1,"floor_id":-1,"can_load_more":false,"items":[
      {"order":2,"match_type":"divider","id":"d2"},{"order":1,"match_type":"contact","id":"c1"},
      {"order":5,"id":"n5"},{"order":0,"match_type":"divider","id":"d0"},
      {"order":3,"match_type":"group","id":"g3"}]}])");
  EXPECT_EQ(ids(SearchedGlobalEntity::changeDataList(3, typed)[0], "id"),
            (std::vector<Json>{"d0", "c1", "d2", "g3", "n5"}));
  // Under tab 3 these items keep the sequence in which they were sent; none has an order or a
  // match type to sort by.
  EXPECT_EQ(ids(sorted[1], "startTime"), (std::vector<Json>{1, 9, Json()}));
  // Tab 7 orders every floor's items latest first.
  auto latest = SearchedGlobalEntity::changeDataList(7, floors);
  EXPECT_EQ(ids(latest[1], "startTime"), (std::vector<Json>{9, 1, Json()}));
  // Read as floor_id but written as floorId; page is 1 and total null when the host sent neither.
  EXPECT_EQ(latest[1].toJson()["floorId"], 5);
  EXPECT_EQ(latest[1].toJson()["page"], 1);
  EXPECT_TRUE(latest[1].toJson()["total"].is_null());
}

}  // namespace
