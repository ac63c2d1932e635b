/*
 * Plays the host's side of the messenger for tests: the constructor registers default answers by
 * channel and by event, then makes the object the engine's default messenger. Calls from the app
 * are decoded into records to choose an answer, and the sent and registered lists are decoded
 * again from the recorded messages whenever a test asks. Answers follow one envelope: a list of
 * one element is a success, a list of three an error, and an empty optional no answer. Several
 * answers capture this object, so it has to outlive the calls made through it.
 */
#include "app/services/testing/host_api_script.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/key_value_preferences.h"
#include "platform/engine/default_messenger.h"

namespace app_testing {
namespace {

using channels::EncodableList;

// Element 0 of the argument list, as a record.
template <typename Record>
const Record* argumentOf(const channels::EncodableValue& message) {
  // Null for a message that is not a list or is an empty one, so callers check the result before
  // reading a field.
  const auto* list = message.getIf<EncodableList>();
  if (!list || list->empty()) return nullptr;
  return host_api::unwrap<Record>((*list)[0]);
}

// Installed as the event name reader, this is what lets answers be set for single events on the
// shared toHostMessage channel. A message without a Front2NAMessage has no event name.
std::optional<std::string> eventOf(const channels::EncodableValue& message) {
  const auto* record = argumentOf<Front2NAMessage>(message);
  if (!record) return std::nullopt;
  return record->event;
}

engine::testing::ScriptedHost::Responder success(channels::EncodableValue result) {
  return [result](const channels::EncodableValue&) {
    return std::optional<channels::EncodableValue>(EncodableList{result});
  };
}

// A test run's app log, for the check that no planted secret reaches a log:
// with VELACORD_TEST_LOG_DIR set, every log line the app sends is appended to
// app-<pid>.log there, one a line.
void mirrorLogLine(const channels::EncodableValue& message) {
  // Opened once per process, at the first log event, so changing the variable later has no effect.
  // An unset or empty variable, or a failed open, leaves it null and turns mirroring off for the
  // whole run.
  static FILE* const file = []() -> FILE* {
    const char* dir = std::getenv("VELACORD_TEST_LOG_DIR");
    if (!dir || !*dir) return nullptr;
    const std::string path = std::string(dir) + "/app-" + std::to_string(getpid()) + ".log";
    return std::fopen(path.c_str(), "a");
  }();
  if (!file) return;
  const auto* record = argumentOf<Front2NAMessage>(message);
  if (!record || !record->params) return;
  std::fprintf(file, "%s\n", record->params->c_str());
  // Flushed after each line, so the lines written so far are in the file even if the test process
  // crashes.
  std::fflush(file);
}

}  // namespace

HostApiScript::HostApiScript() : ScriptedHost(host_api::codec()) {
  setEventNameReader(eventOf);
  answer(kApi2HostToHostMessage, success({}));
  answer(kApi2HostSendCommand, success({}));
  answer(kApi2HostRegisterReceiver, success({}));
  // The meeting host API: the host takes every command, and answers a request
  // it serves no map for with null.
  answer("dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand", success({}));
  answer("dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse", success({}));
  answerEvent(kApi2HostToHostMessage, "log_event", [](const Value& message) {
    mirrorLogLine(message);
    return std::optional<Value>(EncodableList{Value()});
  });
  // The counter moves on with each request, so no two requests get the same number unless
  // numberCommandsFrom sets it back.
  answerEvent(kApi2HostToHostMessage, "event_get_command_seq", [this](const Value&) {
    return std::optional<Value>(EncodableList{Value(nextSeq_++)});
  });
  // The key-value store all engines share, kept in memory as the host keeps it on disk.
  answerMethods(kKeyValueChannel,
                [this](const channels::MethodCall& call) { return keyValue(call); });
  // Online, as the dev host answers.
  answerEvent(kApi2HostToHostMessage, "network_reachability_status", success(Value(int64_t{1})));
  // Done last, so every default answer is in place before the app can reach this host.
  engine::setDefaultMessenger(this);
}

HostApiScript::~HostApiScript() {
  // While this is still the engine's messenger: what an ended call sends on
  // its way out is ended here too.
  endPendingReplies();
  // Another script may have been installed since; only this object's own registration is removed,
  // so the newer one stays in use.
  if (engine::hasDefaultMessenger() && &engine::defaultMessenger() == this) {
    engine::setDefaultMessenger(nullptr);
  }
}

// Serves the store's methods from stored_. The argument's shape depends on the method: a key for
// get and remove, a list of key and value for set, and an optional prefix for getAll and clear.
engine::testing::ScriptedHost::MethodReply HostApiScript::keyValue(
    const channels::MethodCall& call) {
  const auto* list = call.arguments.getIf<EncodableList>();
  const auto* key = call.arguments.getIf<std::string>();
  auto prefix = [&call]() {
    const auto* text = call.arguments.getIf<std::string>();
    return text ? *text : std::string();
  };
  if (call.method == "get") {
    if (!key) return MethodReply::failure("bad_args", "get takes a key");
    const auto it = stored_.find(*key);
    // A missing key is a success with null, the same answer as for a key whose stored value is
    // null.
    return MethodReply::success(it == stored_.end() ? Value() : it->second);
  }
  if (call.method == "set") {
    if (!list || list->size() != 2 || !(*list)[0].is<std::string>())
      return MethodReply::failure("bad_args", "set takes [key, value]");
    stored_[(*list)[0].as<std::string>()] = (*list)[1];
    return MethodReply::success();
  }
  if (call.method == "remove") {
    if (!key) return MethodReply::failure("bad_args", "remove takes a key");
    // The answer tells whether the key was there: true for the first remove of a stored key, false
    // for a second.
    return MethodReply::success(Value(stored_.erase(*key) > 0));
  }
  if (call.method == "getAll") {
    channels::EncodableMap out;
    for (const auto& [k, v] : stored_) {
      // A match at position 0 means the key starts with the prefix: "a." takes "a.x" but not
      // "b.a.x". Without a string argument the prefix is empty and every key matches.
      if (k.rfind(prefix(), 0) == 0) out.append(Value(k), v);
    }
    return MethodReply::success(Value(std::move(out)));
  }
  if (call.method == "clear") {
    const std::string p = prefix();
    // Uses the same prefix test as getAll, so a clear without a string argument empties the whole
    // store.
    std::erase_if(stored_, [&p](const auto& entry) { return entry.first.rfind(p, 0) == 0; });
    return MethodReply::success();
  }
  return MethodReply::notImplemented();
}

void HostApiScript::answerHostEvent(const std::string& event, EventAnswer answer) {
  answerEvent(kApi2HostToHostMessage, event, [answer](const Value& message) {
    // The dereference relies on the message having been matched by event name, which eventOf can
    // read only when the record is there.
    return std::optional<Value>(EncodableList{answer(*argumentOf<Front2NAMessage>(message))});
  });
}

void HostApiScript::answerHostEvent(const std::string& event, Value result) {
  answerEvent(kApi2HostToHostMessage, event, success(std::move(result)));
}

// The three elements are code, message and details, in that order; a message left out is sent as
// null so that details keeps its place.
void HostApiScript::failHostEvent(const std::string& event, const std::string& code,
                                  std::optional<std::string> message, Value details) {
  Value text = message ? Value(*message) : Value();
  answerEvent(kApi2HostToHostMessage, event, [code, text, details](const Value&) {
    return std::optional<Value>(EncodableList{Value(code), text, details});
  });
}

// An empty optional differs from a success holding null: the app gets a reply with no envelope in
// it.
void HostApiScript::ignoreHostEvent(const std::string& event) {
  answerEvent(kApi2HostToHostMessage, event,
              [](const Value&) { return std::optional<Value>(); });
}

std::vector<Front2NAMessage> HostApiScript::sentMessages() const {
  std::vector<Front2NAMessage> out;
  for (const auto& message : sentOn(kApi2HostToHostMessage)) {
    // Messages that do not decode to the record are left out, so the result can be shorter than
    // the channel's raw list.
    if (const auto* record = argumentOf<Front2NAMessage>(message)) out.push_back(*record);
  }
  return out;
}

std::vector<Front2NAMessage> HostApiScript::sentMessages(const std::string& event) const {
  std::vector<Front2NAMessage> out;
  for (auto& message : sentMessages()) {
    if (message.event == event) out.push_back(message);
  }
  return out;
}

std::vector<BaseCommand> HostApiScript::sentCommands() const {
  std::vector<BaseCommand> out;
  for (const auto& message : sentOn(kApi2HostSendCommand)) {
    if (const auto* record = argumentOf<BaseCommand>(message)) out.push_back(*record);
  }
  return out;
}

std::vector<std::vector<std::string>> HostApiScript::registeredKeys() const {
  std::vector<std::vector<std::string>> out;
  for (const auto& message : sentOn(kApi2HostRegisterReceiver)) {
    std::vector<std::string> keys;
    const auto* list = message.getIf<EncodableList>();
    if (list && !list->empty()) {
      if (const auto* items = (*list)[0].getIf<EncodableList>()) {
        for (const auto& item : *items) {
          if (const auto* key = item.getIf<std::string>()) keys.push_back(*key);
        }
      }
    }
    // Added for every call, even when no keys could be read, so entry n belongs to the nth
    // registration.
    out.push_back(keys);
  }
  return out;
}

engine::Future<std::optional<HostApiScript::Value>> HostApiScript::toFrontMessage(
    NA2FrontMessage message) {
  // The record is wrapped as the only element of an argument list, the same shape argumentOf reads
  // in the other direction.
  return push(kApi2FrontToFrontMessage, EncodableList{host_api::wrap(std::move(message))});
}

engine::Future<std::optional<HostApiScript::Value>> HostApiScript::onTCPResponse(
    BaseResponse response) {
  return push(kApi2FrontOnTCPResponse, EncodableList{host_api::wrap(std::move(response))});
}

}  // namespace app_testing
