/*
 * Exchanges JSON with the host about its audio session, in both directions under one event name.
 * Requests are coroutines that go through _sendMessage2Host, which wraps an action and its
 * parameters, awaits the answer and logs it; each caller then turns that answer into a device, a
 * list or a bool. Events arrive through the handler that installAudioSessionHandler sets, and
 * handleReceiveMessage unwraps two layers of JSON before it calls the live listeners. The weak
 * listener list is the only state the manager holds, and the requests do not touch it.
 */
#include "app/meeting/state/audio_manager.h"

#include "app/meeting/model/data/enum_traits.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"

namespace {

using Json = nlohmann::ordered_json;

// Host events carry JSON text; a text that is no JSON reads as null here.
Json parsedOrNull(const std::string& text) { return bounded_json::parse<Json>(text); }

// The answer's shape is not checked here, so an answer that is no object also reaches fromJson.
AudioDeviceInfo deviceFrom(const channels::EncodableValue& answer) {
  const Json map = fromEncodable(answer);
  return AudioDeviceInfo::fromJson(&map);
}

}  // namespace

// Allocated once and never deleted, so the manager stays usable while other statics are torn down
// at exit.
AudioManager& AudioManager::instance() {
  static AudioManager* manager = new AudioManager();
  return *manager;
}

// `params` is taken by value because the log line reads it after the suspension, when a caller's
// temporary would be gone.
QCoro::Task<channels::EncodableValue> AudioManager::_sendMessage2Host(ZelkAudioSessionAction action,
                                                                      Json params) {
  Json body = Json::object();
  // The action travels as its enum value, so renumbering ZelkAudioSessionAction changes what the
  // host is asked for.
  body["actionIndex"] = static_cast<int64_t>(action);
  body["actionParams"] = params;
  auto send = Api2HostProxy::getInstance().toHostMessage(
      Front2NAMessage{"front_msg_type_normal", "audio_session_manager_event", toJsonText(body)});
  channels::EncodableValue answer = co_await std::move(send);
  LogUtil::waring(kTag, "actionType:" + enumText(action) +
                            ", actionParams:" + bounded_json::dump(params) +
                            " result:" + bounded_json::dump(fromEncodable(answer)));
  co_return answer;
}

QCoro::Task<AudioDeviceInfo> AudioManager::currentOutputRoute() {
  auto ask = _sendMessage2Host(ZelkAudioSessionAction::currentOutput);
  co_return deviceFrom(co_await std::move(ask));
}

QCoro::Task<AudioDeviceInfo> AudioManager::currentInputRoute() {
  auto ask = _sendMessage2Host(ZelkAudioSessionAction::currentInput);
  co_return deviceFrom(co_await std::move(ask));
}

QCoro::Task<std::vector<AudioDeviceInfo>> AudioManager::allAudiOutputs() {
  auto ask = _sendMessage2Host(ZelkAudioSessionAction::allAudioOutputs);
  const Json list = fromEncodable(co_await std::move(ask));
  std::vector<AudioDeviceInfo> devices;
  if (!list.is_array()) co_return devices;
  // Entries are not filtered, so the result has as many devices as the host's array has elements.
  for (const Json& entry : list) devices.push_back(AudioDeviceInfo::fromJson(&entry));
  co_return devices;
}

QCoro::Task<bool> AudioManager::changeOutputRoute(std::optional<AudioDeviceInfo> device) {
  if (!device || !device->deviceInfo) co_return false;
  auto ask = _sendMessage2Host(ZelkAudioSessionAction::changeOutputRoute, *device->deviceInfo);
  const Json answer = fromEncodable(co_await std::move(ask));
  // Only a JSON true counts as success; null, a number or a text reads as false.
  co_return answer.is_boolean() && answer.get<bool>();
}

QCoro::Task<bool> AudioManager::changeMode() {
  auto ask = _sendMessage2Host(ZelkAudioSessionAction::changeMode,
                               Json{{"audioMode", 2}, {"forceChange", true}});
  const Json answer = fromEncodable(co_await std::move(ask));
  co_return answer.is_boolean() && answer.get<bool>();
}

// There is no unregister: a listener leaves by being destroyed, and the sweep here drops its entry
// at the next registration. Registering the same listener twice makes it hear each event twice.
void AudioManager::registerListener(const std::shared_ptr<AudioManagerListener>& listener) {
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
}

void AudioManager::handleReceiveMessage(const NA2FrontMessage& message) {
  if (message.event != "audio_session_manager_event") return;
  const std::string raw = message.params.value_or("");
  const Json params = parsedOrNull(raw);
  if (!params.is_object()) {
    LogUtil::error(kTag, "params异常 type:" + raw);
    return;
  }
  const auto data = params.find("data");
  const std::string dataText = data != params.end() && data->is_string()
                                   ? data->get<std::string>()
                                   : (data != params.end() ? bounded_json::dump(*data) : "");
  // "data" has to be JSON text inside the outer JSON, as in {"data": "{\"actionIndex\": 3}"}. A
  // "data" that is already an object leaves `map` null and is logged and dropped below, with its
  // dump as the logged text.
  const Json map = data != params.end() && data->is_string() ? parsedOrNull(dataText) : Json();
  if (!map.is_object()) {
    LogUtil::error(kTag, "data异常 type:" + dataText);
    return;
  }
  const auto index = map.find("actionIndex");
  if (index == map.end() || !index->is_number_integer()) {
    // The value as it reads: a text without its quotes.
    const std::string value = index == map.end()  ? std::string("null")
                              : index->is_string() ? index->get<std::string>()
                                                   : bounded_json::dump(*index);
    LogUtil::error(kTag, "actionType异常 type:" + redactedExcerpt(value));
    return;
  }
  const int64_t at = index->get<int64_t>();
  // Checked before the cast so that no unknown number becomes an action. An action numbered above
  // volumeChanged is dropped here without a log until this bound moves with it.
  if (at < 0 || at > static_cast<int64_t>(ZelkAudioSessionAction::volumeChanged)) return;
  const auto action = static_cast<ZelkAudioSessionAction>(at);
  LogUtil::waring(kTag, "actionType:" + enumText(action));
  // The loop runs over a copy, since a callback may register a listener and so reallocate or
  // shrink listeners_. A listener added that way hears the next event, not this one.
  const auto listeners = listeners_;
  for (const auto& weak : listeners) {
    // The locked pointer keeps the listener alive until its callback has returned.
    auto listener = weak.lock();
    if (!listener) continue;
    switch (action) {
      case ZelkAudioSessionAction::modeChanged:
        listener->audioSessionModeChanged();
        break;
      case ZelkAudioSessionAction::portChanged:
        listener->audioSessionPortDidChanged();
        break;
      case ZelkAudioSessionAction::interruptStart:
        listener->audioSessionInterrupted(true);
        break;
      case ZelkAudioSessionAction::interruptEnd:
        listener->audioSessionInterrupted(false);
        break;
      default:
        // A volume change names its device only; nobody acts on it.
        break;
    }
  }
}

void installAudioSessionHandler(Api2FrontImpl& front) {
  // The lambda captures nothing and looks the manager up for each message, so installing the
  // handler does not yet create it.
  front.audioSessionHandler = [](const NA2FrontMessage& message) {
    AudioManager::instance().handleReceiveMessage(message);
  };
}
