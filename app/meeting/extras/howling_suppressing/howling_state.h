#pragma once
// The engine's howling-suppression record, and its copy at the host that
// carries it from the prepare window's engine to the main meeting engine:
// a map of the six values below and "initState": true.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/channels/encodable_value.h"

struct HowlingHostAnswer;

struct HowlingState {
  // Matches no conference: suppression has not succeeded anywhere yet.
  int64_t howlingConfId = 0;
  bool howlingSuppressingSuccess = false;
  bool isMuteSuccess = false;
  bool isToastSuccess = false;
  bool onMicToast = false;
  bool onSpeakerToast = false;

  // The engine's record.
  static HowlingState& current();
  static void resetForTest() { current() = {}; }

  bool succeededFor(int64_t cid) const { return howlingSuppressingSuccess && howlingConfId == cid; }
  // The host form, "initState" included.
  nlohmann::ordered_json toHostMap() const;
  // What a "recv_howling_state" answer says (HowlingHostAnswer below).
  static HowlingHostAnswer readHostAnswer(const channels::EncodableValue& answer);
  // The record of an answer; none when it carries none.
  static std::optional<HowlingState> fromHostAnswer(const channels::EncodableValue& answer);

  // "event_howling_state" with the engine's record; not awaited.
  static void sendToHost();
  // Asks the host for its copy; an unreadable answer when the request fails.
  static QCoro::Task<HowlingHostAnswer> recvFromHost();

  bool operator==(const HowlingState&) const = default;
};

// `readable`: the answer is a map, or the JSON text of one, holding a truth
// value under "initState". `record`: the record it carries when that value
// is true; a value missing or of another type reads as its initial value.
struct HowlingHostAnswer {
  bool readable = false;
  std::optional<HowlingState> record;
};
