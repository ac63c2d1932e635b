/*
 * Turns the host's IM messages into typed events on the engine's bus. Each receiver compares the
 * event name, reads the parameters as JSON, after Base64 for some events, and fires an event once
 * the reading has succeeded. A helper that raises therefore keeps the event from going out, and a
 * name that no branch matches is ignored. The entity classes read the host's objects, fill in
 * defaults and put lists in display order; most events carry little or nothing of what was read.
 * installImHostReceivers creates the receivers and hands them to the front object.
 */
#include "app/im/panels/im_host_receivers.h"

#include <algorithm>

#include "app/devices/utils.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/shell/controls/top_conversation.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string& text) { throw HostMessageFormatError(text); }

// Tests presence, not truth: a flag that is there and false, or a number that is 0, passes.
template <typename T>
T required(const std::optional<T>& value, const char* key) {
  if (!value) fail(std::string("without \"") + key + "\"");
  return *value;
}

// An array, absent giving the empty one.
Json arrayOr(const Json& object, const char* key) {
  auto it = object.find(key);
  // Absent and null both count as an empty list; any other kind that is not a list raises.
  if (it == object.end() || it->is_null()) return Json::array();
  if (!it->is_array()) fail(std::string("\"") + key + "\" is not a list");
  return *it;
}

// The pointer leads into `object`, so the caller must keep that JSON alive while using it. Null
// stands for an absent or null entry.
const Json* objectAt(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_object()) fail(std::string("\"") + key + "\" is not an object");
  return &*it;
}

// The message's parameters, read as JSON after Base64 where the host encodes them.
Json paramsOf(const NA2FrontMessage& message, bool base64) {
  const std::string text = message.params.value_or("");
  return parseParams(base64 ? Utils::base64Decode(text) : text);
}

// The flag must match how the host sends the particular event, as nothing here detects the
// encoding. Lists, plain values and null are refused, so callers can look up keys directly.
Json objectParams(const NA2FrontMessage& message, bool base64 = false) {
  Json p = paramsOf(message, base64);
  if (!p.is_object()) fail("parameters are not a JSON object");
  return p;
}

// Any JSON value as the text a host means by it.
std::string asText(const Json& value) {
  // A string is returned without quotes, so the number 42 and the text "42" both give "42".
  // Dumping a string instead would put quotes around it.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return bounded_json::dump(value);
}

}  // namespace

TopMessageEntity TopMessageEntity::fromMap(const Json& m) {
  // The one hard condition of this function is the object itself; absent ids become 0 and absent
  // texts become empty.
  if (!m.is_object()) fail("top message is not an object");
  TopMessageEntity e;
  e.chatId = intOr(m, "chat_id", 0);
  e.chatType = intOr(m, "chat_type", 0);
  e.baseMsgId = textOr(m, "s_basemsgid", "");
  e.msgId2 = textOr(m, "s_msgid2", "");
  e.uid = textOr(m, "from_uid", "");
  e.fromName = textOr(m, "from_name", "");
  e.topCreatorId = textOr(m, "top_creator", "");
  e.topCreatorName = textOr(m, "top_creator_name", "");
  e.msgContent = textOr(m, "msg_content", "");
  e.url = textOr(m, "url", "");
  e.name = textOr(m, "name", "");
  optText(m, "icon");
  return e;
}

// Writes the same keys that fromMap reads, so the result can be read back.
Json TopMessageEntity::toJson() const {
  return Json{{"chat_id", chatId},          {"chat_type", chatType},
              {"s_basemsgid", baseMsgId},   {"s_msgid2", msgId2},
              {"from_uid", uid},            {"from_name", fromName},
              {"top_creator", topCreatorId}, {"top_creator_name", topCreatorName},
              {"msg_content", msgContent},  {"url", url},
              {"name", name}};
}

std::vector<TopMessageEntity> TopMessageEntity::changeDataList(const Json& list) {
  std::vector<TopMessageEntity> out;
  for (const Json& item : objectList(list, "list")) out.push_back(fromMap(item));
  return out;
}

ChatTabEntity ChatTabEntity::fromMap(const Json& m) {
  if (!m.is_object()) fail("chat tab is not an object");
  ChatTabEntity e;
  e.tabId = textOr(m, "tab_id", "");
  e.tabIconUrl = textOr(m, "tab_IconUrl", "");
  // A tab without a type counts as "1", which also decides its place in the sorted list.
  e.tabType = textOr(m, "tab_type", "1");
  e.tabName = textOr(m, "tab_name", "");
  e.tabLink = textOr(m, "tab_link", "");
  e.isEdit = textOr(m, "is_edit", "");
  e.sourceType = textOr(m, "source_type", "");
  e.appId = textOr(m, "app_id", "");
  optText(m, "icon");
  return e;
}

Json ChatTabEntity::toJson() const {
  Json j{{"tab_id", tabId},     {"tab_IconUrl", tabIconUrl}, {"tab_type", tabType},
         {"tab_name", tabName}, {"tab_link", tabLink},       {"is_edit", isEdit},
         {"source_type", sourceType}, {"app_id", appId}};
  // fromMap leaves the order alone, so it is written just when it has been set to a positive
  // number elsewhere.
  if (order > 0) j["order"] = order;
  return j;
}

std::vector<ChatTabEntity> ChatTabEntity::changeDataList(const Json& list) {
  std::vector<ChatTabEntity> out;
  for (const Json& item : objectList(list, "list")) out.push_back(fromMap(item));
  // Types compare as text, not as numbers. The sort is stable, so tabs of one type keep the order
  // the host sent them in.
  std::stable_sort(out.begin(), out.end(),
                   [](const ChatTabEntity& a, const ChatTabEntity& b) { return a.tabType < b.tabType; });
  return out;
}

SearchedGlobalEntity SearchedGlobalEntity::fromMap(const Json& m) {
  if (!m.is_object()) fail("search floor is not an object");
  SearchedGlobalEntity e;
  // The order, the floor id and "can_load_more" must be present, and "items" too; the query, page
  // and totals may be absent. The page then counts as 1, and absent totals stay empty instead of
  // becoming 0.
  e.order = required(optInt(m, "order"), "order");
  e.floorId = required(optInt(m, "floor_id"), "floor_id");
  e.query = textOr(m, "query", "");
  e.page = intOr(m, "page", 1);
  e.total = optInt(m, "total");
  e.totalPage = optInt(m, "total_page");
  required(optBool(m, "can_load_more"), "can_load_more");
  optInt(m, "ability");
  optInt(m, "local_start_time");
  optInt(m, "local_end_time");
  optText(m, "qid");
  auto items = m.find("items");
  if (items == m.end()) fail("search floor without \"items\"");
  for (Json& item : objectList(*items, "items")) {
    // Each item is stamped with its floor's id, so it can still be traced to the floor when
    // handled on its own.
    item["global_floor_id"] = e.floorId;
    e.items.push_back(std::move(item));
  }
  return e;
}

// The keys here differ from the host's: "floorId" and "totalPage" where fromMap expects "floor_id"
// and "total_page". The result is therefore no input for fromMap. Totals that are absent are
// written as null.
Json SearchedGlobalEntity::toJson() const {
  return Json{{"order", order},
              {"floorId", floorId},
              {"query", query},
              {"page", page},
              {"total", total ? Json(*total) : Json()},
              {"totalPage", totalPage ? Json(*totalPage) : Json()},
              {"items", items}};
}

std::vector<SearchedGlobalEntity> SearchedGlobalEntity::changeDataList(int64_t tabId,
                                                                        const Json& floors) {
  std::vector<SearchedGlobalEntity> out;
  for (const Json& floor : objectList(floors, "data")) out.push_back(fromMap(floor));
  // Sorting needs the tab id as well as the floors, because one tab orders its items differently.
  sortDataList(tabId, out);
  return out;
}

// Puts the floors in ascending order, then the items inside each floor. Floor -1 has a rule for
// dividers, and tab 7 sorts by start time; other items keep the order they came in. When both
// rules apply, the start time decides and the divider rule's order remains among items with equal
// times.
void SearchedGlobalEntity::sortDataList(int64_t tabId, std::vector<SearchedGlobalEntity>& floors) {
  std::stable_sort(floors.begin(), floors.end(),
                   [](const SearchedGlobalEntity& a, const SearchedGlobalEntity& b) {
                     return a.order < b.order;
                   });
  // A missing value, or one that is not a whole number, gives the fallback, so an odd item is
  // still placed and does not raise.
  auto whole = [](const Json& item, const char* key, int64_t fallback) {
    auto it = item.find(key);
    return it != item.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
  };
  for (auto& floor : floors) {
    std::vector<Json> items(floor.items.begin(), floor.items.end());
    if (floor.floorId == -1) {
      // A divider comes before an item without a match type, an item without
      // one after a divider; any other two go by their order. Over three
      // kinds that need not be one order, which a library sort may run past
      // the list on: a plain insertion keeps to the list whatever it meets.
      auto divider = [](const Json& item) {
        auto type = item.find("match_type");
        return type != item.end() && type->is_string() && *type == "divider";
      };
      auto untyped = [](const Json& item) {
        auto type = item.find("match_type");
        return type == item.end() || type->is_null();
      };
      // Answers whether a has to stand behind b. Equal orders answer false, which keeps such items
      // in their given sequence. An item without an order counts as -1 and so goes ahead of those
      // numbered from 0.
      auto after = [&](const Json& a, const Json& b) {
        if (divider(a) && untyped(b)) return false;
        if (untyped(a) && divider(b)) return true;
        return whole(a, "order", -1) > whole(b, "order", -1);
      };
      // Lifts out one item at a time and shifts those that belong behind it one place right.
      // Orders 3, 1, 2 become 1, 3, 2 after the first pass and 1, 2, 3 after the second. The j > 0
      // test keeps the walk inside the list whatever `after` answers.
      for (size_t i = 1; i < items.size(); ++i) {
        Json item = std::move(items[i]);
        size_t j = i;
        for (; j > 0 && after(items[j - 1], item); --j) items[j] = std::move(items[j - 1]);
        items[j] = std::move(item);
      }
    }
    if (tabId == 7) {
      // Latest first: start times 100, none, 300 come out as 300, 100, none, since a missing time
      // counts as 0.
      std::stable_sort(items.begin(), items.end(), [&](const Json& a, const Json& b) {
        return whole(a, "startTime", 0) > whole(b, "startTime", 0);
      });
    }
    // The sorted vector is moved back into a fresh array. The floor id is written again here, so
    // floors that did not come through fromMap get it as well.
    floor.items = Json::array();
    for (Json& item : items) {
      item["global_floor_id"] = floor.floorId;
      floor.items.push_back(std::move(item));
    }
  }
}

// Any text other than the two known ones, the empty one included, gives `empty`.
SearchErrorType ErrorType(const std::string& text) {
  if (text == "net_error") return SearchErrorType::network;
  if (text == "server_error") return SearchErrorType::service;
  return SearchErrorType::empty;
}

namespace im_bridge {

// The events here have Base64 parameters. The conversation data goes to TopConversation first and
// the event is fired after that, so a listener runs when the data has been taken over.
void TopConversationReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string name = message.event.value_or("");
  if (name == "send_top_conversation_list") {
    const Json p = objectParams(message, true);
    // The id may come as a number or as text; either way the event carries text, and an absent id
    // gives an empty one.
    const std::string uid = p.contains("uid") ? asText(p.at("uid")) : "";
    const auto filter = optText(p, "head_filter_string");
    intOr(p, "is_expand", 0);
    TopConversation::changeDataList(arrayOr(p, "list"), filter);
    bus_.fire(TopConListDataEvent{uid});
  } else if (name == "cancel_top_conversation" || name == "top_conversation_change") {
    TopConversation::fromMap(objectParams(message, true));
    bus_.fire(TopConversationChange{});
  } else if (name == "move_top_conversation") {
    const Json p = objectParams(message, true);
    // Both ids must be present, although the event itself carries neither.
    required(optInt(p, "chat_id"), "chat_id");
    required(optInt(p, "chat_type"), "chat_type");
    bus_.fire(MoveTopConversation{});
  }
}

void TopMessageReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string name = message.event.value_or("");
  if (name == "open_profile_page") {
    // Of the whole message, the event carries the creator's id alone, which is empty if the host
    // left it out.
    bus_.fire(OpenProfilePageEvent{TopMessageEntity::fromMap(objectParams(message)).topCreatorId});
  } else if (name == "msg_view_in_chat") {
    TopMessageEntity::fromMap(objectParams(message));
    bus_.fire(MsgViewInChatEvent{});
  } else if (name == "remove_top_msg") {
    TopMessageEntity::fromMap(objectParams(message));
    bus_.fire(RemoveEvent{});
  } else if (name == "top_messages_update") {
    // Only this event of the receiver has Base64 parameters; the three above send plain JSON. An
    // absent list counts as empty and still fires the update.
    TopMessageEntity::changeDataList(arrayOr(objectParams(message, true), "list"));
    bus_.fire(top_message::UpdateEvent{});
  }
}

void ChatTabReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string name = message.event.value_or("");
  if (name == "chat_tab_order") {
    // The flag has to be there, but either value fires the event.
    required(optBool(objectParams(message), "success"), "success");
    bus_.fire(ReorderEvent{});
  } else if (name == "chat_tab_update") {
    const Json p = objectParams(message);
    required(optInt(p, "op_type"), "op_type");
    required(optBool(p, "success"), "success");
    intOr(p, "code", 200);
    const Json* data = objectAt(p, "data");
    // An update without its tab is an error, unlike the fetch below, where an absent list is read
    // as an empty one.
    if (!data) fail("chat_tab_update without \"data\"");
    ChatTabEntity::fromMap(*data);
    bus_.fire(chat_tab::UpdateEvent{});
  } else if (name == "chat_tab_fetch") {
    ChatTabEntity::changeDataList(arrayOr(objectParams(message, true), "list"));
    bus_.fire(FetchEvent{});
  }
}

void GroupInfoReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string name = message.event.value_or("");
  // Reads the parameters once and goes through the named keys, with 0 for an absent one. It runs
  // before the event is fired, so parameters that are not an object stop the event.
  auto wholes = [&](std::initializer_list<const char*> keys) {
    const Json p = objectParams(message);
    for (const char* key : keys) intOr(p, key, 0);
  };
  if (name == "follow_switch") {
    wholes({"chat_id", "is_follow_group"});
    bus_.fire(FollowChangeEvent{});
  } else if (name == "update_pin_msg") {
    wholes({"chat_id", "chat_type", "pin_unread_count"});
    bus_.fire(PinUpdateEvent{});
  } else if (name == "transfer_group_owner") {
    wholes({"code"});
    bus_.fire(TransferOwnerEvent{});
  } else if (name == "get_group_member_card_from_server") {
    wholes({"group_id", "card_timestamp"});
    bus_.fire(GetGroupMemberCardFromServerEvent{});
  }
}

void TabBarReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  if (message.event.value_or("") != "tab_bar_close") return;
  // The text is decoded but not parsed, so this event does not ask for a JSON object.
  Utils::base64Decode(message.params.value_or(""));
  bus_.fire(TabBarPageCloseEvent{});
}

// The first two events arrive in Base64 and the rest as plain JSON. Most branches read their
// parameters and then fire an event without data; the local data event carries the user id, and
// the selector event its list.
void SearchGlobalTabReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string name = message.event.value_or("");
  if (name == "global_search_get_local_data") {
    const Json p = objectParams(message, true);
    textOr(p, "keyword", "");
    // Needed by the event below, so its absence raises instead of falling back to a default.
    const int64_t uid = required(optInt(p, "uid"), "uid");
    textOr(p, "head_filter_string", "");
    const int64_t tab = intOr(p, "tab_id", 0);
    textOr(p, "empty_alert", "");
    optInt(p, "more_search_floor_id");
    // The tab id is read before the floors because it selects how their items are sorted. Floors
    // that lack a required key raise here, and the event is not fired.
    SearchedGlobalEntity::changeDataList(tab, arrayOr(p, "data"));
    bus_.fire(GlobalSearchGetLocalData{uid});
  } else if (name == "global_search_get_search_recent") {
    const Json p = objectParams(message, true);
    optInt(p, "tab_id");
    arrayOr(p, "items");
    bus_.fire(GlobalSearchGetSearchRecent{});
  } else if (name == "global_search_error") {
    const Json p = objectParams(message);
    textOr(p, "keyword", "");
    intOr(p, "tab_id", -1);
    ErrorType(textOr(p, "error_type", ""));
    bus_.fire(GlobalSearchErrorEvent{});
  } else if (name == "global_search_group_update") {
    const Json p = objectParams(message);
    optInt(p, "chat_id");
    intOr(p, "chat_type", 0);
    textOr(p, "name", "");
    textOr(p, "head_path", "");
    // The host may leave the count out; nothing stands in for it.
    optInt(p, "member_count");
    bus_.fire(GlobalSearchGroupUpdate{});
  } else if (name == "global_search_friend_update") {
    const Json p = objectParams(message);
    optInt(p, "chat_id");
    intOr(p, "status", 0);
    for (const char* key : {"name", "from_name", "head_path"}) textOr(p, key, "");
    bus_.fire(GlobalSearchFriendUpdate{});
  } else if (name == "global_search_public_account_update") {
    const Json p = objectParams(message);
    optInt(p, "accountId");
    optBool(p, "subscribe");
    bus_.fire(GlobalSearchPublicAccountUpdate{});
  } else if (name == "global_search_eapp_update") {
    const Json p = objectParams(message);
    for (const char* key : {"appId", "corpId", "appAgentId"}) optInt(p, key);
    optBool(p, "show_new");
    optBool(p, "show_add_common_app");
    bus_.fire(GlobalSearchEappUpdate{});
  } else if (name == "global_search_open_selector") {
    const Json p = objectParams(message);
    intOr(p, "tab_id", -1);
    optInt(p, "floor_id");
    intOr(p, "type", -1);
    // An absent "data" gives listeners an empty array, not null.
    bus_.fire(SearchGlobalSelectorEvent{arrayOr(p, "data")});
  } else if (name == "open_voice_input") {
    const Json p = objectParams(message);
    textOr(p, "result", "");
    optBool(p, "dismiss");
    optBool(p, "replace");
    bus_.fire(SearchGlobalVoiceInputEvent{});
  } else if (name == "global_search_query_change") {
    textOr(objectParams(message), "query", "");
    bus_.fire(GlobalSearchQueryChange{});
  }
}

}  // namespace im_bridge

// Gives all the receivers the same engine-wide bus, which is where listeners must subscribe to
// hear them. The front object holds the receivers; a second call puts new ones in place of the
// earlier ones.
void installImHostReceivers(Api2FrontImpl& front) {
  EventBus& bus = Api2FrontImpl::getEventBus();
  front.topConversationReceiver = std::make_unique<im_bridge::TopConversationReceiver>(bus);
  front.chatTabReceiver = std::make_unique<im_bridge::ChatTabReceiver>(bus);
  front.topMessageReceiver = std::make_unique<im_bridge::TopMessageReceiver>(bus);
  front.groupInfoReceiver = std::make_unique<im_bridge::GroupInfoReceiver>(bus);
  front.globalSearchTabReceiver = std::make_unique<im_bridge::SearchGlobalTabReceiver>(bus);
  front.tabBarReceiver = std::make_unique<im_bridge::TabBarReceiver>(bus);
}
