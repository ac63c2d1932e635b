/*
 * Checks the host's JSON parameters and fires them as typed events on the bus. One handler serves
 * both message names and passes them to a dispatcher, which parses and checks first and fires
 * last, so a format error leaves no event behind.
 */
#include "app/im/panels/im_main_window_channel.h"

#include "app/services/json_params.h"

namespace {

using Json = nlohmann::ordered_json;

// Returns null for an absent key and throws for a value of the wrong type. An explicit JSON null
// counts as present and so fails these type checks. The pointer refers into the object and must
// not outlive it.
template <typename Check>
const Json* present(const Json& object, const char* key, Check isOfType, const char* what) {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (!isOfType(*it))
    throw HostMessageFormatError(std::string("\"") + key + "\" is not " + what);
  return &*it;
}

std::optional<double> number(const Json& object, const char* key) {
  auto* v = present(object, key, [](const Json& j) { return j.is_number(); }, "a number");
  return v ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<bool> truth(const Json& object, const char* key) {
  auto* v = present(object, key, [](const Json& j) { return j.is_boolean(); }, "true or false");
  return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

// Stricter than the number reader: 2 passes, but 2.0 is stored as floating point and is refused.
std::optional<int64_t> whole(const Json& object, const char* key) {
  auto* v = present(
      object, key, [](const Json& j) { return j.is_number_integer(); }, "a whole number");
  return v ? std::optional<int64_t>(v->get<int64_t>()) : std::nullopt;
}

}  // namespace

IMMainWindowStateSyncEvent IMMainWindowStateSyncEvent::fromJson(const Json& object) {
  IMMainWindowStateSyncEvent event;
  event.chatListWidth = number(object, "chatListWidth");
  event.colorBarHeight = number(object, "colorBarHeight");
  event.showQuickFilterPanel = truth(object, "showQuickFilterPanel");
  event.showTopChatPanel = truth(object, "showTopChatPanel");
  event.navigateRoute = whole(object, "navigateRoute");
  event.chatListType = whole(object, "chatListType");
  return event;
}

IMMainWindowChannel::IMMainWindowChannel(EventBus& bus) : bus_(bus) {}

IMMainWindowChannel::~IMMainWindowChannel() {
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvents({kStateSync, kBusinessDataSync}, handler_);
}

void IMMainWindowChannel::registerNativeEvent() {
  // The handler is made once and kept, so repeated calls register the same one and the destructor
  // can name it when unregistering.
  if (!handler_) {
    handler_ = makeListener<NativeEventSignature>(
        [this](const std::string& name, const std::optional<std::string>& params) {
          onReceiveNativeMsg(name, params);
          return channels::EncodableValue();
        });
  }
  DesktopEventBroadcast::registerNativeEvents({kStateSync, kBusinessDataSync}, handler_);
}

void IMMainWindowChannel::onReceiveNativeMsg(const std::string& name,
                                             const std::optional<std::string>& params) {
  if (name == kStateSync) {
    bus_.fire(IMMainWindowStateSyncEvent::fromJson(parseObjectParams(params)));
  } else if (name == kBusinessDataSync) {
    Json data = parseObjectParams(params);
    // Called only for its check: an absent key is accepted, a value that is not text throws before
    // the data is moved into the event.
    present(data, "msg_unique_key", [](const Json& j) { return j.is_string(); }, "a text");
    bus_.fire(IMDCBusinessDataSyncEvent{std::make_shared<const Json>(std::move(data))});
  }
}
