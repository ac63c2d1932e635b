#pragma once
// The in-meeting chat over the host's connection: super command "lightim",
// version "1.0", a chat room whose id is the conference id. Send a message,
// fetch what a client missed, acknowledge what was read.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/services/base_wrapper_command.h"
#include "app/services/base_wrapper_response.h"

inline constexpr char kLightImSuperCommand[] = "lightim";
inline constexpr char kLightImVersion[] = "1.0";

class LightIMCommand : public BaseWrapperCommand {
 public:
  // Heads "uid", "app_info" = "meeting", "room_id"; no "plat".
  LightIMCommand(std::string command, std::string roomId);
  std::optional<std::string> createCommandBody() override { return std::nullopt; }

  // The wrapped reply; time-outs and channel failures pass through.
  static QCoro::Task<BaseWrapperResponse> sendLightIMCommand(
      std::shared_ptr<LightIMCommand> command);

  const std::string appInfo = "meeting";
  std::string roomId;
};

class LightMsgRequestCommand : public LightIMCommand {
 public:
  LightMsgRequestCommand(std::string roomId, int64_t time, int64_t baseMsgId, std::string body);
  std::optional<std::string> createCommandBody() override { return body; }
  int64_t time;
  int64_t baseMsgId;
  std::string body;
};

class LightMsgGetDiffCommand : public LightIMCommand {
 public:
  static constexpr int64_t kMaxStopBaseMsgId = 4503599626321920000;
  static constexpr int64_t kMaxStopMsgId2 = 4294967295;
  // A stop id of 0 is not given.
  LightMsgGetDiffCommand(std::string roomId, int64_t stopBaseMsgId, int64_t stopMsgId2);
  std::optional<std::string> createCommandBody() override;
  const int64_t limitCount = 20;
  const int64_t startBaseMsgId = 0;
  const int64_t startMsgId2 = 0;
  int64_t stopBaseMsgId;
  int64_t stopMsgId2;
};

class LightMsgACKCommand : public LightIMCommand {
 public:
  LightMsgACKCommand(std::string roomId, int64_t msgId, int64_t baseMsgId);
  std::optional<std::string> createCommandBody() override;
  int64_t msgId;
  int64_t baseMsgId;
};

class LightMsgRequestResponse : public BaseWrapperNotifyResponse {
 public:
  explicit LightMsgRequestResponse(const BaseResponse& reply);
  int64_t msgId = 0;
  int64_t baseMsgId = 0;
};

class LightMsgGetDiffResponse : public BaseWrapperNotifyResponse {
 public:
  explicit LightMsgGetDiffResponse(const BaseResponse& reply);
  int64_t unreadCount = 0;
  std::vector<std::shared_ptr<LightMessageNotifyEntity>> messages;
};
