#pragma once
// Posting a live broadcast's link to chats: the live-show service delivers
// it to the target chats. A share the user asked for ("isAutoShare" "0")
// tells the user the outcome; an automatic one stays silent. Requests are
// signed with the live-show keys of the host's dynamic configuration.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

// A target chat of a share.
struct SharedUser {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string chatName;

  // chatId and chatType must be integers (else std::invalid_argument);
  // chatName is "" when missing.
  static SharedUser fromJson(const Json& map);
  Json toJson() const;
};

struct LiveBroadCastShareEvent {
  std::string liveId;
  std::string liveUrl;
  std::string subject;
  std::string isAutoShare;  // "0": the user asked for it
  std::vector<SharedUser> sharedUser;

  Json toJson() const;
};

struct LiveBroadCastShareResData {
  std::optional<int64_t> status;

  static LiveBroadCastShareResData fromMap(const Json& map);
  Json toJson() const;
};

class ZelkLiveBroadCastShareService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "LiveBroadCastShareService";
  static constexpr char kPath[] = "/voip/live/api/shows?op=share_live";
  // Empty: the host's own web address.
  static inline std::string webDomain;

  // The answer's "data"; none when the share failed.
  QCoro::Task<std::optional<LiveBroadCastShareResData>> p_liveBroadCastLinkShareToChat(
      LiveBroadCastShareEvent event);

  static QCoro::Task<std::string> LiveAK();
  static QCoro::Task<std::string> LiveSK();
  static Json BaseUA();
  // The request body, keys in the order they are sent and signed.
  static Json body(const LiveBroadCastShareEvent& event);
  // "v1/" + ak + "/" + time + "/" + MD5 hex of ak + sk + time + body text.
  static std::string _authorization(const std::string& ak, const std::string& sk, int64_t timeMs,
                                    const std::string& bodyText);
};
