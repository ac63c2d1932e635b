/*
 * Carries app-to-host calls and turns host values into log text. The three Api2Host methods pack
 * their argument and go through call, which wraps it in an argument list for callHostChannel; that
 * function sends it, suspends until the reply arrives and unpacks the envelope into a result or an
 * exception.
 */
#include "app/services/api2_host.h"

#include <cstdio>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"

// The base class is initialized before the members, so the text is built before code_ and message_
// are moved from. Without a message it ends after the colon, as in "code: ".
HostChannelError::HostChannelError(std::string code_, std::optional<std::string> message_,
                                   channels::EncodableValue details_)
    : std::runtime_error(code_ + ": " + message_.value_or("")),
      code(std::move(code_)),
      message(std::move(message_)),
      details(std::move(details_)) {}

QCoro::Task<channels::EncodableValue> Api2Host::call(const char* channel,
                                                     channels::EncodableValue arg) {
  channels::EncodableList args;
  // The argument becomes the single element of the list, even when it is a list itself:
  // registerReceiver with keys a and b sends [[a, b]].
  args.push_back(std::move(arg));
  co_return co_await callHostChannel(messenger_, channel, std::move(args));
}

// `target` and `channel` are kept as pointers across the suspension; the name is read again for
// error texts, so it must stay valid until the task ends.
QCoro::Task<channels::EncodableValue> callHostChannel(channels::BinaryMessenger* target,
                                                      const char* channel,
                                                      channels::EncodableList args) {
  channels::BinaryMessenger& messenger = target ? *target : engine::defaultMessenger();
  engine::Completer<channels::EncodableValue> reply;
  channels::BasicMessageChannel(&messenger, channel, host_api::codec())
      .send(
          std::move(args),
          [reply](const channels::EncodableValue& value) { reply.complete(value); },
          [reply](const std::exception& e) {
            reply.completeError(channels::DecodeError(e.what()));
          });
  const channels::EncodableValue value = co_await reply.future();

  // No reply arrives as a bare null, so this test must precede the list test. A successful null
  // result is [null] and is returned further down.
  if (value.isNull()) {
    throw HostChannelError("channel-error", "Unable to establish connection on channel.");
  }
  const auto* list = value.getIf<channels::EncodableList>();
  if (!list || list->empty()) {
    throw MalformedHostReply(std::string("reply on ") + channel + " is not an envelope");
  }
  if (list->size() == 1) co_return (*list)[0];
  const auto* code = (*list)[0].getIf<std::string>();
  // Two elements fit neither form and fail here, as does a triple whose code is not a text.
  if (list->size() != 3 || !code) {
    throw MalformedHostReply(std::string("error reply on ") + channel + " is not a triple");
  }
  const auto* message = (*list)[1].getIf<std::string>();
  if (!message && !(*list)[1].isNull()) {
    throw MalformedHostReply(std::string("error message on ") + channel + " is not a text");
  }
  throw HostChannelError(*code, message ? std::optional<std::string>(*message) : std::nullopt,
                         (*list)[2]);
}

QCoro::Task<channels::EncodableValue> Api2Host::toHostMessage(Front2NAMessage message) {
  co_return co_await call(kApi2HostToHostMessage, host_api::wrap(std::move(message)));
}

QCoro::Task<void> Api2Host::sendCommand(BaseCommand command) {
  // The result is dropped, but awaiting the call still passes its exceptions on to the caller.
  co_await call(kApi2HostSendCommand, host_api::wrap(std::move(command)));
}

QCoro::Task<void> Api2Host::registerReceiver(std::vector<std::string> keys) {
  channels::EncodableList list;
  list.reserve(keys.size());
  for (auto& key : keys) list.emplace_back(std::move(key));
  co_await call(kApi2HostRegisterReceiver, std::move(list));
}

std::string hostValueTypeName(const channels::EncodableValue& value) {
  // Indexed by the position of the held alternative, so the order must follow that of
  // EncodableValue; both integer widths read "int".
  static const char* const names[] = {
      "Null",      "bool",      "int",         "int",  "double", "String",      "Uint8List",
      "Int32List", "Int64List", "Float64List", "List", "Map",    "Float32List", "Object"};
  return names[value.index()];
}

std::string hostValueText(const channels::EncodableValue& value) {
  if (value.isNull()) return "null";
  if (const auto* b = value.getIf<bool>()) return *b ? "true" : "false";
  if (const auto* s = value.getIf<std::string>()) return *s;
  if (value.is<int32_t>() || value.is<int64_t>()) return std::to_string(value.longValue());
  if (const auto* d = value.getIf<double>()) {
    char buffer[32];
    // Six significant digits are kept: 2.0 prints as 2 and 1234567.0 as 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", *d);
    return buffer;
  }
  if (const auto* list = value.getIf<channels::EncodableList>()) {
    std::string out = "[";
    for (size_t i = 0; i < list->size(); ++i) {
      if (i) out += ", ";
      // Nested values recurse, giving for example [1, [true, null]]. Texts are not quoted, so the
      // text 1 and the number 1 look alike.
      out += hostValueText((*list)[i]);
    }
    return out + "]";
  }
  if (const auto* map = value.getIf<channels::EncodableMap>()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : *map) {
      if (!first) out += ", ";
      first = false;
      out += hostValueText(k) + ": " + hostValueText(v);
    }
    return out + "}";
  }
  return "Instance of '" + hostValueTypeName(value) + "'";
}
