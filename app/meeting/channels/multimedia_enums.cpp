#include "app/meeting/channels/multimedia_enums.h"

#include <array>
#include <vector>

namespace {

template <class E>
const std::string& nameWire(E e) {
  return enumName(e);
}

// The member whose wire text is `text`, else `fallback`; `from` skips the
// members before it (those whose own text does not parse).
template <class E>
E byWire(const std::optional<std::string>& text, E fallback, int from = 0) {
  if (!text || text->empty()) return fallback;
  for (int i = from; i < enumCount<E>(); ++i) {
    const E e = static_cast<E>(i);
    if (wireValue(e) == *text) return e;
  }
  return fallback;
}

template <class E, size_t N>
const std::string& pickText(const std::array<std::string, N>& texts, E e) {
  return texts.at(static_cast<size_t>(e));
}

const std::array<std::string, 8> kStatusStatus = {"0", "1", "2", "3", "4", "5", "6", "7"};
const std::array<int64_t, 8> kAbility = {-1, 0, 1, 2, 4, 8, 16, 32};
const std::array<std::string, 11> kReferFrom = {
    "0", "1", "2", "3", "4", "5", "6", "reply_ask_aigc", "auto_aigc", "reply_ask_rec",
    "auto_ai_record"};
const std::array<std::string, 11> kEventType = {"unknow",
                                                "tag",
                                                "aigc",
                                                "share",
                                                "aigc_compensate",
                                                "aigc_screenshot",
                                                "aigc_screenshot_compensate",
                                                "aigc_related_change",
                                                "aigc_join_midway",
                                                "aigc_join_midway_finish",
                                                "idle_notify_cancel"};
const std::array<std::string, 6> kLiveApply = {"",           "invite",      "join",
                                               "accept_join", "reject_join", "reject_invite"};
const std::array<std::string, 3> kAutoAIRecord = {"0", "1", "2"};
const std::array<std::string, 4> kGetMemberType = {"0", "1", "2", "3"};

}  // namespace

const std::string& wireValue(MultimediaManageAction e) { return nameWire(e); }
const std::string& wireValue(MultimediaStatusSelfAction e) { return nameWire(e); }
const std::string& wireValue(MultimediaStatusAction e) { return nameWire(e); }
const std::string& wireValue(MultimediaStatusStatus e) { return pickText(kStatusStatus, e); }
const std::string& wireValue(MultimediaStatusShareStatus e) { return nameWire(e); }
const std::string& wireValue(MediaReferFrom e) { return pickText(kReferFrom, e); }
const std::string& wireValue(MediaEventType e) { return pickText(kEventType, e); }
const std::string& wireValue(TimerAction e) { return nameWire(e); }
const std::string& wireValue(LiveApplyAction e) { return pickText(kLiveApply, e); }
const std::string& wireValue(MultimediaAutoAIRecord e) { return pickText(kAutoAIRecord, e); }
const std::string& wireValue(MultimediaGetMemberType e) { return pickText(kGetMemberType, e); }
const std::string& wireValue(MultimediaCheckAction e) { return nameWire(e); }
int64_t wireInt(MultimediaStatusAbility e) { return kAbility.at(static_cast<size_t>(e)); }
int64_t wireInt(SyncKeyAckReason e) { return static_cast<int64_t>(e); }

template <>
MultimediaManageAction parseValue(const std::optional<std::string>& text) {
  return byWire(text, MultimediaManageAction::unknown, 1);
}

template <>
MultimediaStatusSelfAction parseValue(const std::optional<std::string>& text) {
  if (text && *text == "ask_sub_aigc") return MultimediaStatusSelfAction::ask_aigc;
  return byWire(text, MultimediaStatusSelfAction::unknown, 1);
}

template <>
MultimediaStatusStatus parseValue(const std::optional<std::string>& text) {
  return byWire(text, MultimediaStatusStatus::unknown);
}

template <>
MultimediaStatusAbility parseValue(const std::optional<std::string>& text) {
  if (!text || text->empty()) return MultimediaStatusAbility::unknown;
  // Compared as texts: "08" or "+8" are no ability.
  for (int i = 1; i < enumCount<MultimediaStatusAbility>(); ++i) {
    const auto e = static_cast<MultimediaStatusAbility>(i);
    if (std::to_string(wireInt(e)) == *text) return e;
  }
  return MultimediaStatusAbility::unknown;
}

template <>
MediaReferFrom parseValue(const std::optional<std::string>& text) {
  return byWire(text, MediaReferFrom::noraml);
}

template <>
MediaEventType parseValue(const std::optional<std::string>& text) {
  return byWire(text, MediaEventType::unknow, 1);
}

template <>
TimerAction parseValue(const std::optional<std::string>& text) {
  return byWire(text, TimerAction::query);
}

template <>
MultimediaAutoAIRecord parseValue(const std::optional<std::string>& text) {
  return byWire(text, MultimediaAutoAIRecord::unknown);
}

template <>
MultimediaCheckAction parseValue(const std::optional<std::string>& text) {
  return byWire(text, MultimediaCheckAction::unknown, 1);
}

std::optional<LiveApplyAction> parseLiveApplyAction(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return byWire(text, LiveApplyAction::unknown, 1);
}

SyncKeyAckReason syncKeyAckReasonOf(int64_t value) {
  if (value < 0 || value >= enumCount<SyncKeyAckReason>()) return SyncKeyAckReason::success;
  return static_cast<SyncKeyAckReason>(value);
}
