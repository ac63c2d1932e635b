#pragma once
// The ring player of the main meeting engine: plays the meeting's call and
// notification sounds from the packaged assets, one at a time, and starts a
// ringing sound again 300 ms after each end until it is stopped or its
// time-out passes.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "platform/engine/future.h"

// The platform's audio player as the ring player uses it. complete() is
// called by the backend when a sound has played to its end.
class RingPlayerBackend {
 public:
  virtual ~RingPlayerBackend() = default;
  virtual void play(const std::string& assetPath, double volume) = 0;
  virtual void stop() = 0;
  // A haptic tap; desktops have none.
  virtual void vibrate() {}
  std::function<void(const std::string& event)> complete;
};

// Plays through Qt Multimedia. A machine without an audio output (CI) plays
// nothing: that is logged once and the player goes on.
std::unique_ptr<RingPlayerBackend> makeQtRingPlayerBackend();
// Makes the backend of every new ring player; when empty, the Qt one.
std::function<std::unique_ptr<RingPlayerBackend>()>& ringBackendFactory();

struct _AudioPlayerItem {
  ZelkMeetingRingType type;
  std::string assetPath;
  bool isRepeat = false;
  bool vibrate = false;
  int64_t timeoutMs = 0;
  double volume = 1.0;
  engine::Completer<void> done;

  static std::shared_ptr<_AudioPlayerItem> forType(ZelkMeetingRingType type, double volume);
};

class ZelkMeetingAudioPlayer {
 public:
  static constexpr char kTag[] = "ZelkMeetingAudioPlayer";
  static constexpr char kPlayerId[] = "ZelkMeetingAudioPlayer";
  static constexpr int64_t kRepeatGapMs = 300;

  // Without a backend the Qt Multimedia one.
  explicit ZelkMeetingAudioPlayer(std::unique_ptr<RingPlayerBackend> backend = nullptr);
  ~ZelkMeetingAudioPlayer();

  // Completes when the sound stops, or when its time-out passes first (the
  // sound is then stopped).
  QCoro::Task<void> playVoipRing(ZelkMeetingRingType type, double volume = 1.0);
  // With a type, stops only a current sound of that type.
  QCoro::Task<void> stopVoipRing(std::optional<ZelkMeetingRingType> type = std::nullopt);

  void _startPlayerItem(const std::shared_ptr<_AudioPlayerItem>& item);
  void _stopPlayerItem(const std::shared_ptr<_AudioPlayerItem>& item);
  void _onPlayerComplete(const std::string& event);

  const std::shared_ptr<_AudioPlayerItem>& currentItem() const { return currentItem_; }
  RingPlayerBackend& backend() { return *backend_; }

 private:
  std::unique_ptr<RingPlayerBackend> backend_;
  std::shared_ptr<_AudioPlayerItem> currentItem_;
  // Lets a repeat scheduled after the player is gone do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
