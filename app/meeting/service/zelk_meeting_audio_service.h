#pragma once
// The audio service of the main meeting engine: it owns the ring player,
// records the system phone-call state the host reports and the application
// lifecycle state in the conference's trace report.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_audio_player.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingAudioService : public ZelkMeetingBaseService,
                                public ZelkConferenceServiceDelegate {
 public:
  static constexpr char kTag[] = "AudioService";

  explicit ZelkMeetingAudioService(std::unique_ptr<RingPlayerBackend> backend = nullptr);

  QCoro::Task<void> playVoipRing(ZelkMeetingRingType type, double volume = 1.0);
  QCoro::Task<void> stopVoipRing(std::optional<ZelkMeetingRingType> type = std::nullopt);
  // The scene changes nothing else on the desktop.
  QCoro::Task<void> changeAudioScene(ZelkMeetingAudioScene scene);
  // "resumed", "inactive", "paused" and the like.
  void didChangeAppLifecycleState(const std::string& state);

  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  void systemPstnCallStateEvent(const channels::EncodableValue& params);

  ZelkMeetingAudioPlayer audioPlayer;
  std::optional<std::string> appLifecycleState;
  SystemPstnCallState pstnCallState = SystemPstnCallState::none;
};
