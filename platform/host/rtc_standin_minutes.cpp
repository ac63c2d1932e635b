// The RTC stand-in's AI-minutes, server-record and caption answers: each
// operation is answered at once and its outcome follows as the engine's
// operation callback, as the real engine reports it.
#include "platform/host/rtc_standin.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Gives -1 when the arguments are no map or "callIndex" is missing or no integer, which callers
// then look up like any other index.
int64_t callIndexOf(const EncodableValue& args) {
  const auto* map = args.getIf<EncodableMap>();
  const EncodableValue* v = map ? map->find(EncodableValue("callIndex")) : nullptr;
  return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : -1;
}

// Takes a bool as it is and an integer as true unless 0, so 1 is true, while a text such as "true"
// counts as false.
bool truthArg(const EncodableValue& args, const char* key) {
  const auto* map = args.getIf<EncodableMap>();
  const EncodableValue* v = map ? map->find(EncodableValue(key)) : nullptr;
  if (!v) return false;
  if (v->is<bool>()) return v->as<bool>();
  return (v->is<int32_t>() || v->is<int64_t>()) && v->longValue() != 0;
}

}  // namespace

// Gives nullopt for a method it does not know, which tells the caller that nothing was answered or
// changed.
std::optional<EncodableValue> RtcStandin::answerMinutes(EngineId id, Engine& e,
                                                        const channels::MethodCall& call) {
  const std::string& m = call.method;
  int64_t operation = -1;
  if (m == "aigcToggle") {
    operation = truthArg(call.arguments, "enableAigc") ? 7 : 8;
  } else if (m == "startServerRecord") {
    operation = 0;
  } else if (m == "stopServerRecord") {
    operation = 1;
  } else if (m == "asrSubscribe") {
    // Answered like every call; only a running call's captions are sent.
    const int64_t index = callIndexOf(call.arguments);
    // The index is not checked against the running calls. One without a call does no harm, since
    // asrResult walks the calls and merely looks up this set.
    if (truthArg(call.arguments, "enableAsrSubscribe")) {
      e.asrCalls.insert(index);
    } else {
      e.asrCalls.erase(index);
    }
    return EncodableValue(int64_t{0});
  } else {
    return std::nullopt;
  }
  const int64_t index = callIndexOf(call.arguments);
  if (!e.calls.count(index)) return EncodableValue(int64_t{-1});
  // An outcome set for the method's name replaces the default 0. With none set,
  // "startServerRecord" for a running call 3 returns 0 and then reports callIndex 3, operationType
  // 0, operationState 0.
  const auto state = operationStates_.find(m);
  later(id, kRtcEngineChannel, "onConfOperationCb",
        EncodableMap{{"callIndex", index},
                     {"operationType", operation},
                     {"operationState", state == operationStates_.end() ? int64_t{0} : state->second}});
  return EncodableValue(int64_t{0});
}

// Sends a caption once for each matching call, so an engine with two calls in the conference gets
// two messages that differ in callIndex.
void RtcStandin::asrResult(int64_t cid, int64_t speaker, int64_t textId, const std::string& text,
                           bool final, const std::string& textFlag, bool recorded) {
  const EncodableValue sentence =
      EncodableMap{{"asrResult", text}, {"lanType", int64_t{0}}, {"textFlag", textFlag}};
  for (auto& [id, e] : engines_) {
    for (const auto& [index, c] : e.calls) {
      // A recorded conference sends its captions even to calls that did not subscribe; otherwise
      // the call's index must be in asrCalls.
      if (c.cid != cid || (!recorded && !e.asrCalls.count(index))) continue;
      later(id, kRtcEngineChannel, "onAsrResultMsg",
            EncodableMap{{"callIndex", index},
                         {"content", EncodableMap{{"startTime", engine::now()},
                                                  {"endTime", engine::now()},
                                                  {"userName", std::to_string(speaker)},
                                                  {"endFlag", final ? "FIN_TEXT" : "MID_TEXT"},
                                                  {"textId", textId},
                                                  {"content", channels::EncodableList{sentence}},
                                                  {"contentRefined", channels::EncodableList{}}}}});
    }
  }
}

}  // namespace devhost
