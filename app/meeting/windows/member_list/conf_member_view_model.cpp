/*
 * Keeps the window's list in step with its parent window and turns menu clicks into profile
 * requests. create() installs the call handler, reports window_ready and listens for native menu
 * clicks. Data comes in through initData() or a sync_message call; both go through readData(),
 * which parses, filters and stores it and then tells the listeners. Requests go out detached, so
 * callers do not wait for them.
 */
#include "app/meeting/windows/member_list/conf_member_view_model.h"

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/model/data/model_json.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = "ConfMemberViewModel";
constexpr const char* kMenuClick = "conf_menu_item_click";

// A missing key and a value that is not a string both read as empty text, so a malformed event
// fails the tag tests without throwing.
std::string textAt(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : "";
}

QCoro::Task<void> hookOwnWindow() {
  const channels::EncodableValue id =
      co_await DesktopChannelManager::instance().sendMessage("get_window_id");
  std::optional<int64_t> windowId;
  // The id can arrive as a 32-bit or a 64-bit integer; with another type it stays unset and no
  // handler is installed.
  if (const auto* v = id.getIf<int32_t>()) windowId = *v;
  if (const auto* v = id.getIf<int64_t>()) windowId = *v;
  if (!windowId || *windowId <= 0) co_return;
  MultiWindowManager::setMethodHandler(
      *windowId, [](std::string, channels::EncodableValue) -> QCoro::Task<channels::EncodableValue> {
        // Answers with an empty value and captures nothing, so this handler does not depend on the
        // model's life.
        co_return channels::EncodableValue();
      });
}

}  // namespace

std::shared_ptr<ConfMemberViewModel> ConfMemberViewModel::create() {
  // start() needs weak_from_this(), which is empty until a shared_ptr owns the object, so it
  // cannot run in the constructor.
  std::shared_ptr<ConfMemberViewModel> model(new ConfMemberViewModel());
  model->start();
  return model;
}

void ConfMemberViewModel::start() {
  std::weak_ptr<ConfMemberViewModel> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      -1, [weak](std::string method, channels::EncodableValue args)
              -> QCoro::Task<channels::EncodableValue> {
        auto self = weak.lock();
        if (self && method == "sync_message") self->readData(fromEncodable(args));
        co_return channels::EncodableValue();
      });
  // Sent after the handler above is in place, so that a list sent in answer finds it.
  engine::detach(callParent("window_ready"));
  engine::detach(hookOwnWindow());
  handler_ = makeListener<NativeEventSignature>(
      [weak](const std::string& event, const std::optional<std::string>& params) {
        auto self = weak.lock();
        return self ? self->onReceiveNativeMsg(event, params) : channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent(kMenuClick, handler_);
}

// A call the parent window does not take fails as the engine's uncaught error.
QCoro::Task<void> ConfMemberViewModel::callParent(std::string method) {
  // The method name was taken by value, so it lives in the coroutine's frame across this wait.
  co_await MultiWindowManager::invokeParentWindowMethod(method, channels::EncodableMap{});
}

ConfMemberViewModel::~ConfMemberViewModel() {
  DesktopEventBroadcast::unRegisterNativeEvent(kMenuClick, handler_);
  MultiWindowManager::setMethodHandler(-1, nullptr);
}

void ConfMemberViewModel::initData(const std::string& text) {
  // The route data is the JSON text of a map; anything else fails the page.
  readData(parseObjectParams(text));
}

ConfMemberListData ConfMemberListData::fromJson(const Json& map) {
  ConfMemberListData data;
  const Json& fields = model_json::asMap(map, "member list data");
  data.name = model_json::optString(fields, "name").value_or("");
  std::vector<MemberPtr> read;
  // Without members the list is simply empty. The filter runs after the loop, so a room device
  // that does not read fails the data too.
  if (const Json* list = model_json::setValue(fields, "members")) {
    for (const Json& entry : model_json::asList(*list, "members")) {
      // A member that does not read fails the whole data.
      MemberPtr m = ConferenceMember::create(-1, std::nullopt, "");
      m->updateWithInfo(model_json::asMap(entry, "members"));
      read.push_back(std::move(m));
    }
  }
  data.members = ConfMemberViewModel::getMemberList(std::move(read));
  return data;
}

void ConfMemberViewModel::readData(const Json& map) {
  // Parsed into a local first: if that throws, the old name and members stay and no listener is
  // called.
  ConfMemberListData data = ConfMemberListData::fromJson(map);
  name = std::move(data.name);
  members = std::move(data.members);
  listeners_.notify();
}

std::vector<MemberPtr> ConfMemberViewModel::getMemberList(std::vector<MemberPtr> list) {
  // The order of the rest is kept, and the count in the title leaves these out as well.
  std::erase_if(list, [](const MemberPtr& m) { return m->plat == "mrlat" || m->plat == "cisco"; });
  return list;
}

void ConfMemberViewModel::pullLoad() { engine::detach(callParent("pull_load")); }

void ConfMemberViewModel::closeWindow() { engine::detach(callParent("window_close")); }

void ConfMemberViewModel::showMenuForMember(const MemberPtr& member) {
  if (!member) return;
  // Of the member, only the uid goes into the item, so the list may be replaced while the menu is
  // open: the click looks the uid up in the list of that moment.
  const Json items = Json::array({Json{{"type", 0},
                                       {"desc", S::current().conf_member_view_data()},
                                       {"tag", "showContactInfoAction"},
                                       {"enable", true},
                                       {"value", Json{{"memberUid", member->uid},
                                                      {"source", 0},
                                                      {"isShare", false}}}}});
  engine::detach(ConfIndependentMenu::showRightMenu(items, kMenuTag));
}

channels::EncodableValue ConfMemberViewModel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& params) {
  if (event != kMenuClick) return {};
  const Json map = parseParams(params);
  // value() below throws on JSON that is not an object, so that is ruled out first. The tag drops
  // clicks of other menus: {"tag": "member_menu", "menuTag": "showContactInfoAction", "menuValue":
  // {"memberUid": 7}} passes and opens the profile of member 7.
  if (!map.is_object() || textAt(map, "tag") != kMenuTag) return {};
  onMenuItemClick(textAt(map, "menuTag"), map.value("menuValue", Json()));
  return {};
}

void ConfMemberViewModel::onMenuItemClick(const std::string& menuTag, const Json& menuValue) {
  if (menuTag != "showContactInfoAction" || !menuValue.is_object()) return;
  const auto uid = menuValue.find("memberUid");
  // A uid sent as text, such as "7", is ignored. One that has left the list matches nothing in the
  // loop, and no profile opens.
  if (uid == menuValue.end() || !uid->is_number_integer()) return;
  for (const MemberPtr& m : members) {
    if (m->uid == uid->get<int64_t>()) {
      showContactInfoAction(*m);
      return;
    }
  }
}

void ConfMemberViewModel::showContactInfoAction(const ConferenceMember& member) {
  engine::detach(DesktopChannelManager::instance().sendMessage("show_person_info_window",
                                                               member.personInfoParams()));
}
