#pragma once
// One message of the in-meeting chat and its parts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/message_content.h"
#include "app/meeting/model/data/model_json.h"

class ConferenceMessage {
 public:
  ConferenceMessage(int64_t fromUid, std::optional<std::string> fromName,
                    std::optional<std::string> fromLid, int64_t corpId, int64_t msgId,
                    int64_t baseMsgId, std::string referFrom,
                    std::optional<std::vector<std::shared_ptr<MessageContent>>> msgContents,
                    std::optional<int64_t> sendTime = std::nullopt,
                    std::optional<std::string> headPath = std::nullopt);

  int64_t fromUid;
  std::optional<std::string> fromName;
  std::optional<std::string> fromLid;
  int64_t corpId;
  std::string referFrom;
  int64_t msgId;
  int64_t baseMsgId;
  int64_t sendTime;
  bool isSelfMsg = false;
  std::optional<std::string> headPath;
  std::optional<std::vector<std::shared_ptr<MessageContent>>> msgContents;

  Json toJson() const;
  // A type error when "isSelfMsg" is missing or not a truth value, or any key
  // holds another kind than its field.
  static ConferenceMessage fromJson(const Json& map);
  // "HH:MM" of the send time in the local time zone.
  std::string getShowTime() const;
};
