#include "app/services/key_value_preferences.h"

#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"

namespace {

channels::MethodChannel channel() {
  return channels::MethodChannel(&engine::defaultMessenger(), KeyValuePreferences::kChannel);
}

std::exception_ptr failure(const std::string& what) {
  return std::make_exception_ptr(PreferencesError(what));
}

}  // namespace

engine::Future<std::optional<std::string>> KeyValuePreferences::getString(const std::string& key) {
  engine::Completer<std::optional<std::string>> completer;
  try {
    channel().invokeMethod(
        "get", channels::EncodableValue(key),
        {[completer](const channels::EncodableValue& value) {
           if (value.isNull()) {
             completer.complete(std::nullopt);
           } else if (const auto* text = value.getIf<std::string>()) {
             completer.complete(*text);
           } else {
             completer.completeError(failure("preference is not text"));
           }
         },
         [completer](const channels::MethodError& error) {
           completer.completeError(failure("preference not read: " + error.code));
         },
         [completer] { completer.completeError(failure("preferences not served by the host")); }});
  } catch (const std::exception& e) {
    completer.completeError(failure(e.what()));
  }
  return completer.future();
}

engine::Future<void> KeyValuePreferences::setString(const std::string& key,
                                                    const std::string& value) {
  engine::Completer<void> completer;
  try {
    channels::EncodableList arguments{channels::EncodableValue(key), channels::EncodableValue(value)};
    channel().invokeMethod(
        "set", channels::EncodableValue(std::move(arguments)),
        {[completer](const channels::EncodableValue&) { completer.complete(); },
         [completer](const channels::MethodError& error) {
           completer.completeError(failure("preference not written: " + error.code));
         },
         [completer] { completer.completeError(failure("preferences not served by the host")); }});
  } catch (const std::exception& e) {
    completer.completeError(failure(e.what()));
  }
  return completer.future();
}
