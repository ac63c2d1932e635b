#pragma once
// Howling suppression: a computer in the same room as a meeting-room
// terminal of the same meeting feeds back through the room. The terminal
// broadcasts an ultrasonic cast code; the manager has the host listen for
// it, asks the server whether that terminal is in the user's conference,
// and on a yes tells the windows that listen, which then quiet the computer.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/controls/howling_listener.h"
#include "app/shell/controls/recv_wave_cast_code_delegate.h"

class HowlingSuppressingManager : public RecvWaveCastCodeDelegate,
                                  public std::enable_shared_from_this<HowlingSuppressingManager> {
 public:
  static constexpr char kTag[] = "HowlingSupessing";
  static constexpr int64_t kVerified = 200;

  // The engine's one manager, made on first use.
  static std::shared_ptr<HowlingSuppressingManager> instance();
  static void resetForTest();

  int64_t uid = 0;
  int64_t cid = 0;
  int64_t corpId = 0;

  // Called in the order added, every entry: a window added twice is told
  // twice (it ignores the second call itself once the conference counts as
  // suppressed). A window adds itself before it starts suppression and
  // removes one entry of itself when it closes; the list does not own it.
  void addListener(howlingListener* listener);
  void unRegisterDelegate(howlingListener* listener);
  size_t listenerCount() const { return listeners_.size(); }

  QCoro::Task<void> startHowlingSuppressing(int64_t uid, int64_t cid, int64_t corpId);
  // Not awaited: the verification runs on.
  void onRecvWaveCastCode(const std::string& code) override;
  QCoro::Task<void> handleCode(std::string code);
  // Stops listening while the host listens; not awaited.
  void stopWaveCast();

 private:
  HowlingSuppressingManager() = default;

  std::vector<howlingListener*> listeners_;
};
