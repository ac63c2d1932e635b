#include "platform/host/im_scenarios.h"

#include <QObject>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/im_events.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Thirteen pinned conversations: the host's list and five more, the last
// ones holding unread messages that the expand tile sums up.
Json longList(bool expanded) {
  Json list = ImHostEvents::pinnedConversations();
  const char* names[] = {"市场部", "刘洋", "设计组", "孙悦", "运维值班"};
  for (int i = 0; i < 5; ++i) {
    list.push_back({{"chat_id", 21000 + i}, {"chat_type", i % 2 ? 1 : 2}, {"name", names[i]},
                    {"order", 9 + i}, {"unread_count", i == 4 ? 0 : i + 1},
                    {"msg_scheme", i == 1 ? 1 : 0}, {"is_at_me", i == 2 ? 1 : 0},
                    {"robot_version", 0}});
  }
  return Json{{"is_expand", expanded ? 1 : 0}, {"list", list}};
}

void pinnedList(ScenarioContext& context, bool expanded) {
  HostApiService* api = &context.hostApi;
  QObject::connect(&context.windows, &WindowEvents::pageReady, &context.windows,
                   [api, expanded](qint64 engine, const QString& page) {
                     if (page != QStringLiteral("/IMMainWindow") &&
                         page != QStringLiteral("/ConversationTopAvatar"))
                       return;
                     api->toFrontMessage(engine, NA2FrontMessage{"send_top_conversation_list",
                                                                 longList(expanded).dump()});
                   });
}

}  // namespace

void addImScenarios(HostScenarios& scenarios) {
  scenarios.add({"im-pinned-folded",
                 "IM main window (--page /IMMainWindow) or pinned strip (--page "
                 "/ConversationTopAvatar): thirteen pinned conversations, nine shown and the "
                 "expand tile",
                 [](ScenarioContext& c) { pinnedList(c, false); },
                 {{"TopConversationExpand"}, "the pinned list folded behind its expand tile"}});
  scenarios.add({"im-pinned-expanded",
                 "IM main window (--page /IMMainWindow) or pinned strip (--page "
                 "/ConversationTopAvatar): thirteen pinned conversations, all shown with the "
                 "collapse tile",
                 [](ScenarioContext& c) { pinnedList(c, true); },
                 {{"TopConversationCollapse"}, "the pinned list expanded, with its collapse tile"}});
}

}  // namespace devhost
