/*
 * Turns the host's JSON messages into typed events on the bus. initNativeMsgListen() must run
 * before messages can arrive; it registers one handler that passes them to onReceiveDesktopMsg().
 * Parameters are read and checked before fire(), so a failed check throws and subscribers see
 * nothing of that message.
 */
#include "app/im/panels/top_conversation_receiver.h"

#include "app/services/json_params.h"

namespace top_conversation_desktop {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a wrong type both throw, and null counts as a wrong type. For a whole number,
// 5 passes while 5.0 and "5" do not.
template <typename T, typename Check>
T requiredOf(const Json& object, const char* key, Check isOfType, const char* what) {
  auto it = object.find(key);
  if (it == object.end()) throw HostMessageFormatError(std::string("without \"") + key + "\"");
  if (!isOfType(*it)) throw HostMessageFormatError(std::string("\"") + key + "\" is not " + what);
  return it->get<T>();
}

int64_t requiredInt(const Json& object, const char* key) {
  return requiredOf<int64_t>(object, key, [](const Json& j) { return j.is_number_integer(); },
                             "a whole number");
}

}  // namespace

// Registering and unregistering share this list, and onReceiveDesktopMsg() needs a branch for each
// name in it.
const std::vector<std::string>& TopConversationReceiver::eventNames() {
  static const std::vector<std::string> names{"send_top_conversation_list", "top_conversation_change",
                                              "select_top_conversation",
                                              "set_top_conversation_toast"};
  return names;
}

TopConversationReceiver::TopConversationReceiver(EventBus& bus) : bus_(bus) {}

TopConversationReceiver::~TopConversationReceiver() {
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvents(eventNames(), handler_);
}

void TopConversationReceiver::initNativeMsgListen() {
  // The handler is made once, because the destructor must unregister the same one. It captures
  // this, so it must not outlive the receiver.
  if (!handler_) {
    handler_ = makeListener<NativeEventSignature>(
        [this](const std::string& name, const std::optional<std::string>& params) {
          onReceiveDesktopMsg(name, params);
          return channels::EncodableValue();
        });
  }
  DesktopEventBroadcast::registerNativeEvents(eventNames(), handler_);
}

void TopConversationReceiver::onReceiveDesktopMsg(const std::string& name,
                                                  const std::optional<std::string>& params) {
  if (name == "send_top_conversation_list") {
    const Json p = parseObjectParams(params);
    TopConListDataEvent event;
    // Missing fields fall back to 0 here, and is_expand means true just for 1. A missing or null
    // list sends an empty one, which clears the strip.
    event.isExpand = intOr(p, "is_expand", 0) == 1;
    event.selectChatType = intOr(p, "select_chat_type", 0);
    event.selectChatId = intOr(p, "select_chat_id", 0);
    if (auto it = p.find("list"); it != p.end() && !it->is_null())
      event.list = TopConversationDesktop::toDesktopDataList(*it);
    bus_.fire(std::move(event));
  } else if (name == "top_conversation_change") {
    bus_.fire(TopConversationChange{TopConversationDesktop::desktopFromMap(parseObjectParams(params))});
  } else if (name == "select_top_conversation") {
    const Json p = parseObjectParams(params);
    bus_.fire(SelectTopConversation{
        requiredInt(p, "chat_id"), requiredInt(p, "chat_type"),
        requiredOf<bool>(p, "is_selected", [](const Json& j) { return j.is_boolean(); },
                         "true or false")});
  } else if (name == "set_top_conversation_toast") {
    bus_.fire(SetTopConversationToast{requiredInt(parseObjectParams(params), "type")});
  }
}

}  // namespace top_conversation_desktop
