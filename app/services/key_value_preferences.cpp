#include "app/services/key_value_preferences.h"

#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"

QCoro::Task<channels::EncodableValue> KeyValuePreferences::call(
    std::string method, channels::EncodableValue args) const {
  channels::BinaryMessenger& messenger = messenger_ ? *messenger_ : engine::defaultMessenger();
  engine::Completer<channels::EncodableValue> answer;
  channels::MethodChannel::Callbacks callbacks;
  callbacks.onSuccess = [answer](const channels::EncodableValue& v) { answer.complete(v); };
  callbacks.onError = [answer](const channels::MethodError& e) {
    answer.completeError(KeyValuePreferencesError(e.code, e.message.value_or("")));
  };
  callbacks.onNotImplemented = [answer, method] {
    answer.completeError(KeyValuePreferencesError(
        "not-implemented", "the host does not serve " + method + " on " + kKeyValueChannel));
  };
  channels::MethodChannel(&messenger, kKeyValueChannel)
      .invokeMethod(method, args, std::move(callbacks));
  co_return co_await answer.future();
}

QCoro::Task<channels::EncodableValue> KeyValuePreferences::get(std::string key) const {
  co_return co_await call("get", channels::EncodableValue(std::move(key)));
}

QCoro::Task<bool> KeyValuePreferences::containsKey(std::string key) const {
  // getAll by prefix tells a stored null apart from no entry.
  const channels::EncodableValue all = co_await call("getAll", channels::EncodableValue(key));
  const auto* map = all.getIf<channels::EncodableMap>();
  co_return map && map->find(channels::EncodableValue(key)) != nullptr;
}

QCoro::Task<std::optional<bool>> KeyValuePreferences::getBool(std::string key) const {
  const channels::EncodableValue value = co_await get(key);
  if (value.isNull()) co_return std::nullopt;
  const bool* b = value.getIf<bool>();
  if (!b) throw KeyValueTypeError("preference " + key + " is not a truth value");
  co_return *b;
}

QCoro::Task<std::optional<std::string>> KeyValuePreferences::getString(std::string key) const {
  const channels::EncodableValue value = co_await get(key);
  if (value.isNull()) co_return std::nullopt;
  const std::string* s = value.getIf<std::string>();
  if (!s) throw KeyValueTypeError("preference " + key + " is not a text");
  co_return *s;
}

QCoro::Task<bool> KeyValuePreferences::set(std::string key, channels::EncodableValue value) const {
  channels::EncodableList args{channels::EncodableValue(std::move(key)), std::move(value)};
  co_await call("set", channels::EncodableValue(std::move(args)));
  co_return true;
}

QCoro::Task<bool> KeyValuePreferences::remove(std::string key) const {
  const channels::EncodableValue removed =
      co_await call("remove", channels::EncodableValue(std::move(key)));
  const bool* b = removed.getIf<bool>();
  co_return b&&* b;
}
