#include "platform/host/im_events.h"

#include <QObject>
#include <cstdio>

#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxParamsBytes = 4096;

struct Pinned {
  int64_t chatId;
  int64_t chatType;
  const char* name;
  int64_t unread;
  int64_t msgScheme;
  int64_t atMe;
  int64_t robotVersion;
};

// The signed-in user's pinned conversations in the scripted world.
constexpr Pinned kPinned[] = {
    {20001, 2, "产品设计评审群", 12, 1, 0, 0}, {10002, 1, "陈思远", 3, 1, 0, 0},
    {10003, 1, "李雨桐", 0, 1, 0, 0},          {20002, 2, "平台研发中心", 5, 1, 1, 0},
    {4100000123, 1, "周报助手", 1, 0, 0, 1},  {10004, 1, "王嘉怡", 0, 1, 0, 0},
    {20003, 2, "客户成功部", 120, 0, 0, 0},    {10005, 1, "赵明", 2, 1, 0, 0},
};

bool stripPage(const QString& page) {
  return page == QStringLiteral("/IMMainWindow") || page == QStringLiteral("/ConversationTopAvatar");
}

}  // namespace

Json ImHostEvents::layoutState() {
  return Json{{"chatListWidth", 272.0},      {"colorBarHeight", 0.0},
              {"showQuickFilterPanel", false}, {"showTopChatPanel", true},
              {"navigateRoute", 0},          {"chatListType", 0}};
}

Json ImHostEvents::pinnedConversations() {
  Json list = Json::array();
  int64_t order = 1;
  for (const Pinned& p : kPinned) {
    list.push_back({{"chat_id", p.chatId},
                    {"chat_type", p.chatType},
                    {"name", p.name},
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

ImHostEvents::ImHostEvents(HostApiService& api, WindowEvents& windows) : api_(api), windows_(windows) {
  keepEvents(api_,
             {"open_chat", "split_chat", "contextmenu", "drag_chat",
              "top_conversation_height_change"},
             requests_, kMaxKept, kMaxParamsBytes);
  ready_ = QObject::connect(&windows_, &WindowEvents::pageReady, &windows_,
                   [this](qint64 engine, const QString& page) {
                     if (!stripPage(page)) return;
                     if (page == QStringLiteral("/IMMainWindow"))
                       push(engine, "im_main_window_state_sync", layoutState());
                     push(engine, "send_top_conversation_list",
                          Json{{"is_expand", 0},
                               {"select_chat_type", 0},
                               {"select_chat_id", 0},
                               {"list", pinnedConversations()}});
                   });
}

ImHostEvents::~ImHostEvents() {
  QObject::disconnect(ready_);
  for (const char* event : {"open_chat", "split_chat", "contextmenu", "drag_chat",
                            "top_conversation_height_change"})
    api_.setEventHandler(event, nullptr);
}

void ImHostEvents::push(EngineId engine, const std::string& event, const Json& params) {
  api_.toFrontMessage(engine, NA2FrontMessage{event, params.dump()});
}

}  // namespace devhost
