#pragma once
// Listening for a meeting-room device's ultrasonic cast code. The host owns
// the microphone and the decoder; this side asks it to listen (stopping on
// its own after two minutes), and hands each code it hears to the delegates.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/controls/recv_wave_cast_code_delegate.h"
#include "platform/engine/scheduler.h"

// Carries no data.
struct WaveCastInfo {};

// The host requests, one message each.
class WaveCastManager {
 public:
  static constexpr char kTag[] = "WaveCastManager";
  static constexpr char kHowlingType[] = "waveCastType.waveCastTypeHowling";

  static QCoro::Task<bool> isSurportWaveCast(int64_t confId);
  static QCoro::Task<bool> startWaveListen();
  static QCoro::Task<bool> stopWaveListen();
  static QCoro::Task<bool> isWaveListening();
  // Not awaited.
  static void registerDelegate();
  static void unRegisterDelegate();
  static QCoro::Task<void> resetWaveListen();

  // The code of the host event "recv_wave_cast_info" {"cast_code"}, which the
  // channel manager reads.
  static void onRecvWaveCastInfo(const std::string& castCode);
  // Makes onRecvWaveCastInfo the channel manager's receiver of those codes;
  // once, at the engine's start.
  static void install();
};

class WaveCastController {
 public:
  static constexpr int64_t kListenLimitMs = 120000;

  // One for the engine, made on first use.
  static WaveCastController& instance();
  static void resetForTest();
  ~WaveCastController();

  WaveCastInfo info;

  // Once per delegate; the host hears of each new one.
  void registerDelegate(const std::shared_ptr<RecvWaveCastCodeDelegate>& delegate);
  void unRegisterDelegate(const RecvWaveCastCodeDelegate* delegate);
  // True when this call started listening.
  QCoro::Task<bool> getWaveCastCodeWithConfId(int64_t confId);
  QCoro::Task<bool> checkIsSurportWaveCastWithConfId(int64_t confId);
  // False, starting nothing, while the host already listens.
  QCoro::Task<bool> autoStartWaveListen();
  // Stops only while the host says it listens.
  QCoro::Task<void> autoStopWaveListen();
  void onRecvWaveCastInfo(const std::string& castCode);
  // Stop, reset and remove, without waiting for the host.
  void deInitWaveCast(const RecvWaveCastCodeDelegate* delegate);

  size_t delegateCount() const { return delegates_.size(); }
  // Two-minute stops not sent yet, one per successful start.
  size_t limitsPending() const { return limitTimers_.size(); }

 private:
  WaveCastController();

  std::vector<std::weak_ptr<RecvWaveCastCodeDelegate>> delegates_;
  std::vector<engine::TimerId> limitTimers_;
};
