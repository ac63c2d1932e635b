/*
 * Carries the howling record between this process and the host over the desktop channel.
 * sendToHost posts a snapshot of the shared record without waiting, while recvFromHost asks for
 * the host's record and returns it parsed, leaving current() untouched. Both directions use the
 * same keys, with initState telling whether a record exists.
 */
#include "app/meeting/extras/howling_suppressing/howling_state.h"

#include <exception>

#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

// The host's map as JSON, so that both answer forms are read alike.
std::optional<Json> answerMap(const EncodableValue& answer) {
  if (const auto* text = answer.getIf<std::string>()) {
    Json map = bounded_json::parse<Json>(*text);
    if (!map.is_object()) return std::nullopt;
    return map;
  }
  const auto* map = answer.getIf<EncodableMap>();
  if (!map) return std::nullopt;
  Json out = Json::object();
  // Entries with other key or value types are dropped; the reader below wants only booleans and
  // integers.
  for (const auto& [key, value] : *map) {
    const auto* name = key.getIf<std::string>();
    if (!name) continue;
    if (const auto* b = value.getIf<bool>()) {
      out[*name] = *b;
    } else if (const auto* i = value.getIf<int32_t>()) {
      out[*name] = *i;
    } else if (const auto* l = value.getIf<int64_t>()) {
      out[*name] = *l;
    }
  }
  return out;
}

bool flag(const Json& map, const char* key) {
  const auto it = map.find(key);
  // A missing key or a value of another type counts as false, so a number 1 does not set a flag.
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// Nobody waits for it: a host that refuses it fails it as the engine's uncaught error.
QCoro::Task<void> sendRecord(Json record) {
  auto sent =
      DesktopChannelManager::instance().sendMessage("event_howling_state", std::move(record));
  co_await std::move(sent);
}

}  // namespace

HowlingState& HowlingState::current() {
  static HowlingState state;
  return state;
}

Json HowlingState::toHostMap() const {
  // The constant initState makes this map read back as an existing record in readHostAnswer.
  return {{"howlingConfId", howlingConfId},
          {"howlingSuppressingSuccess", howlingSuppressingSuccess},
          {"isMuteSuccess", isMuteSuccess},
          {"isToastSuccess", isToastSuccess},
          {"onMicToast", onMicToast},
          {"onSpeakerToast", onSpeakerToast},
          {"initState", true}};
}

// Has three outcomes: a default answer when the reply is unreadable or lacks a boolean initState,
// true without a record when initState is false, and true with the record otherwise.
HowlingHostAnswer HowlingState::readHostAnswer(const EncodableValue& answer) {
  const auto map = answerMap(answer);
  if (!map) return {};
  const auto init = map->find("initState");
  if (init == map->end() || !init->is_boolean()) return {};
  if (!init->get<bool>()) return {true, std::nullopt};
  HowlingState state;
  const auto conf = map->find("howlingConfId");
  // A missing or non-integer id leaves the field's default and does not reject the record.
  if (conf != map->end() && conf->is_number_integer()) state.howlingConfId = conf->get<int64_t>();
  state.howlingSuppressingSuccess = flag(*map, "howlingSuppressingSuccess");
  state.isMuteSuccess = flag(*map, "isMuteSuccess");
  state.isToastSuccess = flag(*map, "isToastSuccess");
  state.onMicToast = flag(*map, "onMicToast");
  state.onSpeakerToast = flag(*map, "onSpeakerToast");
  return {true, state};
}

// An unreadable reply and a host without a record both come back empty here; use readHostAnswer to
// tell them apart.
std::optional<HowlingState> HowlingState::fromHostAnswer(const EncodableValue& answer) {
  return readHostAnswer(answer).record;
}

// The map is built before the send is detached, so later changes to the shared record do not alter
// this message.
void HowlingState::sendToHost() { engine::detach(sendRecord(current().toHostMap())); }

// A host that refuses the ask fails it: that is no answer to read.
QCoro::Task<HowlingHostAnswer> HowlingState::recvFromHost() {
  auto asked = DesktopChannelManager::instance().sendMessage("recv_howling_state");
  const EncodableValue answer = co_await std::move(asked);
  co_return readHostAnswer(answer);
}
