#pragma once
// The host's "share_live_config_info_to_chat": a live broadcast's link goes
// to the chats the user chose, through the live-show service.
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/meeting/service/zelk_live_broadcast_share_service.h"
#include "app/services/host_message_receiver.h"

class ZelkLiveBroadCastShareReceiver : public HostMessageReceiver {
 public:
  static constexpr char kTag[] = "ZelkLiveBroadCastShareReceiver";

  // Parameters that are no object, or values of another kind than text
  // (and integers in "sharedUser"), raise; a null text counts as missing, a
  // null chat list raises.
  void onReceiveMsg(const NA2FrontMessage& message) override;
  QCoro::Task<void> startLiveShare(LiveBroadCastShareEvent event);

  static LiveBroadCastShareEvent readEvent(const std::string& params);

 private:
  // Shared: a running share holds its service until the answer is in.
  std::shared_ptr<ZelkLiveBroadCastShareService> service_ =
      std::make_shared<ZelkLiveBroadCastShareService>();
};
