#pragma once
// The casting page's "invite" and "cancel_invite" commands and their answers.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

class InviteRequest {
 public:
  std::optional<int64_t> cid;
  std::optional<std::string> inviteId;
  std::optional<std::string> pin;
  std::optional<std::string> subject;
  std::optional<int64_t> roomId;
  std::optional<std::string> displayName;
  std::optional<std::string> location;
  std::optional<std::string> deviceImid;
  std::optional<int64_t> deviceTypeId;
  std::optional<std::string> phone;

  // Lenient: numbers and texts convert, anything else reads as none. An
  // absent data map reads as an empty one.
  static InviteRequest fromJson(const Json* map);
  Json toJson() const;
};

class InviteResponse {
 public:
  int64_t code = 0;
  std::optional<std::string> msg;
  Json toJson() const;
};

class CancelInviteRequest {
 public:
  std::optional<int64_t> cid;
  std::optional<int64_t> roomId;
  std::optional<std::string> imid;
  std::optional<std::string> inviteId;

  static CancelInviteRequest fromJson(const Json* map);
  Json toJson() const;
};

class CancelInviteResponse {
 public:
  int64_t code = 0;
  std::optional<int64_t> cid;
  int64_t imid = 0;
  std::optional<std::string> inviteId;
  Json toJson() const;
};
