#pragma once
// The audio service of the main meeting engine: it owns the ring player,
// records the system phone-call state the host reports and the application
// lifecycle state in the conference's trace report, follows the host's
// audio session (interruptions, route changes) through the audio manager
// and restores the media audio after an interruption.
#include <qcoro/qcorotask.h>

#include <QMetaObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/audio_device_info.h"
#include "app/meeting/model/data/value_holder.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_audio_player.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/meeting/state/audio_manager.h"

class ZelkMeetingAudioService : public ZelkMeetingBaseService,
                                public ZelkConferenceServiceDelegate,
                                public AudioManagerListener {
 public:
  static constexpr char kTag[] = "AudioService";
  // How long a restoration after an interruption waits for the session.
  static constexpr int64_t kRestartDelayMs = 1000;

  explicit ZelkMeetingAudioService(std::unique_ptr<RingPlayerBackend> backend = nullptr);
  ~ZelkMeetingAudioService() override;
  // Listens to the engine's audio manager and the application's lifecycle
  // from here on.
  void start() override;

  // ---- the audio session ----------------------------------------------------------------
  // An interruption mutes the microphone in the media engine; its end
  // restores the audio when the app is in the foreground.
  void audioSessionInterrupted(bool isStart) override;
  // The routes changed: the devices are read again and the route toast asked for.
  void audioSessionPortDidChanged() override;
  // Remembers the device as the user's choice, routes the output to it and
  // switches the loudspeaker mode (on only for the speaker port).
  QCoro::Task<void> changeOutputRoute(std::optional<AudioDeviceInfo> device);
  void restartAudio();
  QCoro::Task<void> _restartAudio();
  QCoro::Task<void> _updateAudioDeviceState();
  bool _isHeadphonesConnected() const { return outputHas(ZelkAudioSessionPort::headphones); }
  bool _isBluetoothHConnected() const { return outputHas(ZelkAudioSessionPort::bluetooth); }
  // The first bluetooth or wired headset of the output list.
  std::optional<AudioDeviceInfo> _peripheralPort() const;
  bool _shouldRestartAudio() const;
  bool _isMemberInCall() const;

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
  // What the views show; they change only on a route change.
  ValueHolder<std::optional<AudioDeviceInfo>> currentOutputDevice;
  ValueHolder<std::optional<AudioDeviceInfo>> currentInputDevice;
  ValueHolder<std::optional<AudioDeviceInfo>> peripheralDevice;
  // The outputs last read from the host; none before the first read.
  std::optional<std::vector<AudioDeviceInfo>> outputList;
  // The device last passed to changeOutputRoute.
  std::optional<AudioDeviceInfo> chosenOutput;

 private:
  bool outputHas(ZelkAudioSessionPort port) const;
  QCoro::Task<void> routeOutput(std::optional<AudioDeviceInfo> device);

  QMetaObject::Connection lifecycleConnection_;
};
