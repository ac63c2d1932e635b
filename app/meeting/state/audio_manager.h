#pragma once
// The engine's way to the host's audio session: the current and available
// output routes, a route or mode change, and the session's events (mode and
// route changes, interruptions) for whoever listens.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/meeting/model/data/audio_device_info.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"

class AudioManagerListener {
 public:
  virtual ~AudioManagerListener() = default;
  // True when an interruption starts, false when it ends.
  virtual void audioSessionInterrupted(bool /*begin*/) {}
  virtual void audioSessionPortDidChanged() {}
  virtual void audioSessionModeChanged() {}
};

class Api2FrontImpl;

class AudioManager {
 public:
  static constexpr char kTag[] = "AudioManager";
  static AudioManager& instance();

  // Each asks the host ("audio_session_manager_event") and gives its answer;
  // a failed request passes its error on.
  static QCoro::Task<AudioDeviceInfo> currentOutputRoute();
  static QCoro::Task<AudioDeviceInfo> currentInputRoute();
  // In the host's order; an answer that is not a list gives none.
  static QCoro::Task<std::vector<AudioDeviceInfo>> allAudiOutputs();
  // False without asking when the device carries no host description.
  static QCoro::Task<bool> changeOutputRoute(std::optional<AudioDeviceInfo> device);
  static QCoro::Task<bool> changeMode();
  static QCoro::Task<channels::EncodableValue> _sendMessage2Host(
      ZelkAudioSessionAction action,
      nlohmann::ordered_json params = nlohmann::ordered_json::object());

  // Held weakly, told in registration order.
  void registerListener(const std::shared_ptr<AudioManagerListener>& listener);
  // The host's session events; unreadable ones are logged and dropped.
  void handleReceiveMessage(const NA2FrontMessage& message);

 private:
  std::vector<std::weak_ptr<AudioManagerListener>> listeners_;
};

// Hands the engine's host-message dispatcher its audio-session handler, the
// engine's AudioManager; every engine runs it at start, whatever its window.
void installAudioSessionHandler(Api2FrontImpl& front);
