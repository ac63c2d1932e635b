#pragma once
// Quick replies offered when a call is declined, with their toasts and
// intervals; built-in values, or a server object that replaces them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

struct CommonReplys {
  std::optional<std::string> commonReplyCh;
  std::optional<std::string> commonReplyEn;

  static CommonReplys fromJson(const Json& json);
  Json toJson() const;
  std::string toString() const;
};

struct RejectConfig {
  std::optional<std::vector<CommonReplys>> commonReplys;
  std::optional<int64_t> replyWndInterval;
  std::optional<std::string> messageSendToastCh;
  std::optional<std::string> messageSendToastEn;
  std::optional<std::string> messageSpecialReplyCh;
  std::optional<std::string> messageSpecialReplyEn;
  std::optional<int64_t> toastInterval;
  std::optional<int64_t> replyWndIntervalMobile;

  void init();
  static RejectConfig defaultConfig();
  // A type error for a value of another kind than the field's.
  void fromJson(const Json& json);
  Json toJson() const;
  std::string toString() const;

  // What the reject window shows: each falls back to the built-in value.
  std::vector<CommonReplys> shownReplies() const;
  int64_t shownReplyWndInterval() const;
  int64_t shownToastInterval() const;
  std::string shownSendToast(bool english) const;
};
