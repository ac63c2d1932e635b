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
  // The record of a "recv_howling_state" answer: a map, or the JSON text of
  // one, whose "initState" is true. None for anything else. A value missing
  // or of another type reads as its initial value.
  static std::optional<HowlingState> fromHostAnswer(const channels::EncodableValue& answer);

  // "event_howling_state" with the engine's record; not awaited.
  static void sendToHost();
  // Asks the host for its copy; none when it has no record or the request
  // fails.
  static QCoro::Task<std::optional<HowlingState>> recvFromHost();

  bool operator==(const HowlingState&) const = default;
};
