/*
 * Plays the messaging host for the chat windows with scripted data. Engine requests arrive through
 * handlers on the host API, and what a page needs goes back as the completion, as a pushed front
 * message, or in the page's own query through pageWithData. Cards take two steps: one request ties
 * scenes to card ids, a later one loads the content of the scenes known by then. Pages that wait
 * for data unasked get it when WindowEvents reports them ready, once for each engine. The handlers
 * and the signal connection use this object, so the destructor removes them.
 */
#include "platform/host/im_events.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>

#include "platform/host/card_resources.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxParamsBytes = 4096;

// One row of the conversation strip. A row with a name is a group (chatType 2) or a robot
// (chatType 1); a row without one is a person, whose name personName looks up by chatId.
struct Pinned {
  int64_t chatId;
  int64_t chatType;
  // A group's or robot's name in Chinese and English; null for a person of
  // the world, whose chat id is the person's uid.
  const char* name;
  // Must be set whenever `name` is: pinnedConversations tests `name` alone, and in an English
  // world textIn would build a string from a null pointer.
  const char* englishName;
  int64_t unread;
  int64_t msgScheme;
  int64_t atMe;
  int64_t robotVersion;
};

// The signed-in user's pinned conversations in the scripted world.
constexpr Pinned kPinned[] = {
    {20001, 2, "产品设计评审群", "Design review", 12, 1, 0, 0},
    {10002, 1, nullptr, nullptr, 3, 1, 0, 0},
    {10003, 1, nullptr, nullptr, 0, 1, 0, 0},
    {20002, 2, "平台研发中心", "Platform R&D", 5, 1, 1, 0},
    {4100000123, 1, "周报助手", "Weekly report bot", 1, 0, 0, 1},
    {10004, 1, nullptr, nullptr, 0, 1, 0, 0},
    {20003, 2, "客户成功部", "Customer success", 120, 0, 0, 0},
    {10005, 1, nullptr, nullptr, 2, 1, 0, 0},
};

constexpr char kCeilingPage[] = "QeChatCeilingPanel";
constexpr char kFilterSortPage[] = "MessageFilterSortPage";
constexpr char kVideoListPage[] = "/VideoListPage";
constexpr char kRobotSortPage[] = "RobotMenusSortPage";
constexpr char kWebContextPage[] = "QeOpenWebContextView";
constexpr const char* kCeilingCards[] = {"notice_card.json", "progress_card.json"};

// Missing, malformed and non-object params all become an empty object, because value(), which the
// handlers call on the result, throws on any other JSON type.
Json paramsOf(const Front2NAMessage& message) {
  Json json = Json::parse(message.params.value_or("{}"), nullptr, false);
  return json.is_object() ? json : Json::object();
}

// Used for the data item of a page's query and for the card content messages; push sends its JSON
// unencoded.
std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

// The two pages that show the pinned conversations; the ready handler sends nothing but the list
// to the second.
bool stripPage(const QString& page) {
  return page == QStringLiteral("/IMMainWindow") || page == QStringLiteral("/ConversationTopAvatar");
}

}  // namespace

Json ImHostEvents::layoutState() {
  return Json{{"chatListWidth", 272.0},      {"colorBarHeight", 0.0},
              {"showQuickFilterPanel", false}, {"showTopChatPanel", true},
              {"navigateRoute", 0},          {"chatListType", 0}};
}

// Chinese is the default: without a world, or in any language but "en", the first text is taken.
std::string ImHostEvents::textIn(const service::ScenarioWorld* world, const char* chinese,
                                 const char* english) {
  return world && world->language() == "en" ? english : chinese;
}

// Builds the list in the order of kPinned. A braced list is evaluated left to right, so "set_time"
// sees `order` already raised: the first row gets order 1 and set_time 1766900002, the second 2
// and 1766900003. Moving "set_time" above "order" would shift the times by one.
Json ImHostEvents::pinnedConversations(const service::ScenarioWorld* world) {
  Json list = Json::array();
  int64_t order = 1;
  for (const Pinned& p : kPinned) {
    list.push_back({{"chat_id", p.chatId},
                    {"chat_type", p.chatType},
                    {"name",
                     p.name ? textIn(world, p.name, p.englishName) : personName(world, p.chatId)},
                    {"order", order++},
                    {"set_time", 1766900000 + order},
                    {"unread_count", p.unread},
                    {"is_at_me", p.atMe},
                    {"is_at_all", 0},
                    {"is_follow", 0},
                    {"is_receipt", 0},
                    {"msg_scheme", p.msgScheme},
                    {"robot_version", p.robotVersion}});
  }
  return list;
}

Json ImHostEvents::quickFilters() {
  return Json::parse(R"([
    {"id":"atme","name":"@我","en_name":"@Me","order":1,"unread_count":3,"is_open":true},
    {"id":"follow","name":"特别关注","en_name":"Following","order":2,"unread_count":0,"is_open":true},
    {"id":"unread","name":"未读","en_name":"Unread","order":3,"unread_count":12,"is_open":true},
    {"id":"undone","name":"待办","en_name":"To-do","order":4,"unread_count":0,"is_open":true}])");
}

// The custom menus refer to buttons by agent and button id, so both must exist in
// robot_menus_list: menu(502, 1, 1) is the button "Build status" of robot 502, second in the
// visible order. Buttons 2 of robot 501 and 3 of robot 502 appear in neither the visible nor the
// invisible list.
Json ImHostEvents::robotMenus(const service::ScenarioWorld* world) {
  struct Button {
    int id;
    const char* chinese;
    const char* english;
  };
  auto robot = [world](int64_t agent, std::vector<Button> buttons) {
    Json quick = Json::array();
    for (const Button& b : buttons)
      quick.push_back(Json{{"buttonId", b.id},
                           {"buttonName", {{"content", textIn(world, b.chinese, b.english)}}}});
    return Json{{"app_agent_id", agent}, {"menus", {{"quickButtons", quick}}}};
  };
  auto menu = [](int64_t agent, int button, int order) {
    return Json{{"app_agent_id", agent}, {"button_id", button}, {"order", order}};
  };
  return Json{{"group_id", 30001},
              {"custom_menus",
               {{"visible_menus", {menu(501, 1, 0), menu(502, 1, 1), menu(501, 3, 2)}},
                {"invisible_menus", {menu(502, 2, 0)}}}},
              {"robot_menus_list",
               {robot(501, {{1, "今日日程", "Today's schedule"},
                            {2, "会议室预订", "Book a meeting room"},
                            {3, "请假审批", "Leave approval"}}),
                robot(502, {{1, "构建状态", "Build status"},
                            {2, "发布检查清单", "Release checklist"},
                            {3, "部署到预发环境", "Deploy to staging"}})}}};
}

// A candidate's type is 0 for a person, 1 for a robot and 2 for "All". The uid parameter is a Json
// because "All" carries null there, while the others carry their digits as a string.
Json ImHostEvents::mentionCandidates(const service::ScenarioWorld* world) {
  auto member = [](Json uid, const std::string& name, int type, const char* head = "",
                   int robotVersion = 0) {
    return Json{{"uid", std::move(uid)}, {"name", name}, {"head", head},
                {"type", type}, {"robotVersion", robotVersion}};
  };
  auto person = [&](int64_t uid) { return member(std::to_string(uid), personName(world, uid), 0); };
  return Json{{"cmd", "reload_data"},
              {"showReceipt", true},
              {"source", 1},
              {"data",
               {member(nullptr, textIn(world, "所有人", "All"), 2), person(10002), person(10003),
                member("20001", textIn(world, "日程助手", "Schedule assistant"), 1, "", 1),
                member("20002", textIn(world, "构建助手", "Build Bot"), 1,
                       "images/head/ic_conversation_assistant.svg", 0),
                person(10004), person(10010)}}};
}

// The four items cover different cases for the page: two have thumbnails and two an empty path,
// one has duration 0, and the recording's 3221225472 bytes exceed largeFileSize (2147483648) while
// the other three stay below it.
Json ImHostEvents::videoList(const service::ScenarioWorld* world) {
  const std::string thumbs = VELACORD_VIDEO_THUMBNAIL_DIR "/";
  auto item = [](const char* file, int64_t size, int64_t duration, const std::string& thumb) {
    return Json{{"name", file}, {"duration", duration}, {"size", size}, {"imagePath", thumb},
                {"filePath", std::string("/home/demo/Videos/") + file}};
  };
  return Json{{"displayName", textIn(world, "产品设计讨论组", "Design discussion")},
              {"largeFileSize", 2147483648LL},
              {"chatType", 2},
              {"chatId", 30001},
              {"originVideo", 1},
              {"items",
               {item("sunset_over_the_harbour_final_cut.mp4", 52428800, 95, thumbs + "beach.png"),
                item("hills.mov", 734003200, 3725, thumbs + "hills.png"),
                item("launch_event_full_recording.mkv", 3221225472LL, 7260, ""),
                item("demo.avi", 3145728, 0, "")}}};
}

Json ImHostEvents::linkWords(const service::ScenarioWorld* world) {
  // Json::array keeps the single entry in a list; plain braces around one element may be taken as
  // a copy of that element.
  return Json::array(
      {Json{{"name", textIn(world, "Q3 产品路线图 · Design Docs", "Q3 product roadmap · Design Docs")},
            {"icon", ""}}});
}

// Adds sample data to the address of a page that expects it in its query. Other pages, and those
// that already have a "data" item, come back unchanged. "RobotMenusSortPage" gets "?data=..."
// appended and "RobotMenusSortPage?x=1" gets "&data=...", so an existing query is kept.
std::string ImHostEvents::pageWithData(const std::string& page,
                                       const service::ScenarioWorld* world) {
  const auto question = page.find('?');
  const std::string path = page.substr(0, question);
  if (path != kCeilingPage && path != kFilterSortPage && path != kVideoListPage && path != kRobotSortPage &&
      path != kWebContextPage)
    return page;
  const QUrlQuery query(
      QString::fromStdString(question == std::string::npos ? "" : page.substr(question + 1)));
  if (query.hasQueryItem(QStringLiteral("data"))) return page;
  if (path == kFilterSortPage)
    return page + (question == std::string::npos ? "?" : "&") + "data=" + base64(quickFilters().dump());
  if (path == kWebContextPage) {
    // A link without a name: the panel asks for it through identify_words_by_url.
    const Json data{{"context", {{"type", "url"}, {"content", {{"url", "https://docs.example.com/design/q3-roadmap"}}}}},
                    {"type", "3"},
                    {"source", "browser"},
                    {"appname", "docs"}};
    return page + (question == std::string::npos ? "?" : "&") + "data=" + base64(data.dump());
  }
  if (path == kRobotSortPage)
    return page + (question == std::string::npos ? "?" : "&") +
           "data=" + base64(robotMenus(world).dump());
  if (path == kVideoListPage)
    return page + (question == std::string::npos ? "?" : "&") + "data=" + base64(videoList(world).dump());
  // By now the path can only be kCeilingPage, the last of the five names let through above.
  const Json data{{"chat_id", "30001"},
                  {"chat_type", "2"},
                  {"panel_limit", "10"},
                  {"url_list",
                   {"https://docs.example.com/notice/2024-release?from=group",
                    "https://tasks.example.com/sprint/24"}},
                  {"fold", "0"}};
  return page + (question == std::string::npos ? "?" : "&") + "data=" + base64(data.dump());
}

// Gives a card id one of the fixtures by the position at which the id was first seen, so asking
// again for the same card shows the same content. With two fixtures, the first id takes fixture 0,
// the second 1 and the third 2 % 2 = 0 again. Without fixtures the content is an empty object,
// which also avoids a modulo by zero.
Json ImHostEvents::cardContent(const std::string& cardId) {
  auto it = std::find(cardOrder_.begin(), cardOrder_.end(), cardId);
  if (it == cardOrder_.end()) it = cardOrder_.insert(cardOrder_.end(), cardId);
  if (fixtures_.empty()) return Json::object();
  // A copy, so that the ids written below do not end up in the shared fixture.
  Json card = fixtures_[static_cast<size_t>(it - cardOrder_.begin()) % fixtures_.size()];
  card["msg_unique_key"] = cardId;
  card["business_data"] = Json{{"card_id", cardId}};
  return withCardResourceDir(std::move(card));
}

ImHostEvents::ImHostEvents(HostApiService& api, WindowEvents& windows,
                           const service::ScenarioWorld* world)
    : api_(api), windows_(windows), world_(world) {
  // These events need no answer made up here, so they share requests_ through keepEvents. A name
  // added to this list belongs in the destructor's list too.
  keepEvents(api_,
             {"open_chat", "split_chat", "contextmenu", "drag_chat",
              "top_conversation_height_change", "chat_ceiling_frame_changed",
              "chat_ceiling_panel_fold", "event_at_selector", "robot_bubble_sort_finish",
              "web_context_send_url", "web_context_close_click"},
             requests_, kMaxKept, kMaxParamsBytes);
  for (const char* name : kCeilingCards) {
    QFile file(QStringLiteral(VELACORD_CHAT_CEILING_CARD_DIR "/") + QString::fromLatin1(name));
    // A card file that is missing or does not hold an object is left out, so fixtures_ can be
    // shorter than kCeilingCards or empty.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const Json card = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (card.is_object()) fixtures_.push_back(card);
  }
  api_.setEventHandler("chat_ceiling_panel_card_exist",
                       [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                         // No link has a card yet: the service recognises them.
                         done(channels::EncodableValue(Json{{"card_ids", Json::object()}}.dump()),
                              std::nullopt);
                       });
  api_.setEventHandler("chat_ceiling_panel_set_cards", [this](EngineId engine, const Front2NAMessage& m,
                                                              HostApiService::Completion done) {
    const Json cards = paramsOf(m).value("cards", Json::array());
    for (const auto& card : cards.is_array() ? cards : Json::array()) {
      if (!card.is_object()) continue;
      const std::string scene = card.value("scene_id", ""), id = card.value("card_id", "");
      // A scene set again takes the new card; entries without both ids are passed over, though the
      // count printed below includes them.
      if (!scene.empty() && !id.empty()) sceneCards_[scene] = id;
    }
    std::printf("velacord-host: engine %lld set %zu ceiling card(s)\n", static_cast<long long>(engine),
                cards.is_array() ? cards.size() : 0);
    done({}, std::nullopt);
  });
  api_.setEventHandler("chat_ceiling_panel_load_cards", [this](EngineId engine, const Front2NAMessage& m,
                                                               HostApiService::Completion done) {
    // The request is completed first, and the cards follow as separate messages, one for each
    // scene that chat_ceiling_panel_set_cards has named before. Unknown scenes are skipped without
    // a message.
    done({}, std::nullopt);
    const Json scenes = paramsOf(m).value("scene_ids", Json::array());
    for (const auto& scene : scenes.is_array() ? scenes : Json::array()) {
      if (!scene.is_string()) continue;
      auto known = sceneCards_.find(scene.get<std::string>());
      if (known == sceneCards_.end()) continue;
      api_.toFrontMessage(engine, NA2FrontMessage{"dc_content_changed",
                                                  base64(cardContent(known->second).dump())});
    }
  });
  // The host keeps the order it is sent and answers with it as its own.
  api_.setEventHandler("message_filter_change", [this](EngineId engine, const Front2NAMessage& m,
                                                       HostApiService::Completion done) {
    done({}, std::nullopt);
    // Parsed here and not by paramsOf, which would turn the expected array into an empty object.
    // Missing params count as an empty list with result 1; malformed text or another type answers
    // result 0 without data.
    const Json list = Json::parse(m.params.value_or("[]"), nullptr, false);
    push(engine, "message_filter_change",
         list.is_array() ? Json{{"result", 1}, {"data", list}} : Json{{"result", 0}});
  });
  // The page the user looked at, named as the browser names it.
  api_.setEventHandler("identify_words_by_url", [this](EngineId, const Front2NAMessage&,
                                                       HostApiService::Completion done) {
    done(channels::EncodableValue(linkWords(world_).dump()), std::nullopt);
  });
  // The robot buttons' configuration, asked for when the manager opens.
  api_.setEventHandler("robot_bubble_content", [this](EngineId engine, const Front2NAMessage&,
                                                      HostApiService::Completion done) {
    // The completion carries nothing; the configuration itself goes as a message of the same name.
    done({}, std::nullopt);
    push(engine, "robot_bubble_content", robotMenus(world_));
  });
  // The connection is kept so that the destructor can cut it; `windows_` as the context object
  // does not end it when this object goes.
  ready_ = QObject::connect(&windows_, &WindowEvents::pageReady, &windows_,
                   [this](qint64 engine, const QString& page) {
                     // The page is compared before the insert, so an engine uses up its single
                     // answer only on a page served here. served_ is shared with the branch below:
                     // an engine that got the candidates receives no conversation list later.
                     if (page == QStringLiteral("/AtSelectorPage") && served_.insert(engine).second) {
                       push(engine, "event_at_selector", mentionCandidates(world_));
                       return;
                     }
                     // Each window is answered once.
                     if (!stripPage(page) || !served_.insert(engine).second) return;
                     // The main window gets its layout before the list.
                     if (page == QStringLiteral("/IMMainWindow"))
                       push(engine, "im_main_window_state_sync", layoutState());
                     push(engine, "send_top_conversation_list",
                          Json{{"is_expand", 0},
                               {"select_chat_type", 0},
                               {"select_chat_id", 0},
                               {"list", pinnedConversations(world_)}});
                   });
}

// Every handler set in the constructor captures `this` or fills requests_, or is cleared along
// with those that do, so this list has to match the names registered there.
ImHostEvents::~ImHostEvents() {
  QObject::disconnect(ready_);
  for (const char* event : {"open_chat", "split_chat", "contextmenu", "drag_chat",
                            "top_conversation_height_change", "chat_ceiling_frame_changed",
                            "chat_ceiling_panel_fold", "chat_ceiling_panel_card_exist",
                            "chat_ceiling_panel_set_cards", "chat_ceiling_panel_load_cards",
                            "message_filter_change", "event_at_selector", "robot_bubble_content",
                            "robot_bubble_sort_finish", "identify_words_by_url", "web_context_send_url",
                            "web_context_close_click"})
    api_.setEventHandler(event, nullptr);
}

void ImHostEvents::push(EngineId engine, const std::string& event, const Json& params) {
  api_.toFrontMessage(engine, NA2FrontMessage{event, params.dump()});
}

}  // namespace devhost
