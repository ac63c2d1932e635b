#pragma once
// MVInnerNewTolmMirror: one mirror stream to one box over a connected link.
// It opens the cast connection, starts the capture once the box has taken
// the media streams, turns encoder output into mirror frames and audio
// packets, throttles the capture by the depth of the video write queue, and
// switches the sound output to the virtual device for the stream's time.
// Runs on the main queue; encoder output arrives on the encoders' queues.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/cast_connection.h"
#include "casting/link/tolm_connection.h"
#include "casting/mirror/mirror_frame.h"
#include "casting/mirror/screen_recorder.h"
#include "casting/session/receiver_records.h"

namespace casting {

inline constexpr const char* kMVTolmMirrorErrorDomain = "MVTolmMirrorErrorDomain";
// Posted once a second on the default notification centre, from the main queue, with the
// count of video writes still queued as its object.
inline constexpr const char* kVideoCacheFrameNumberNotification =
    "VUVezidoCastVideoCacheFrameNumberNotification";
inline constexpr const char* rOZOdirirAruzVideoCacheFrameNumberNotification =
    kVideoCacheFrameNumberNotification;
// Posted by the application on the default notification centre, on the main
// queue, when it is about to quit.
inline constexpr const char* kApplicationWillTerminateNotification =
    "NSApplicationWillTerminateNotification";

class MVInnerNewTolmMirror;

class MVInnerNewTolmMirrorDelegate {
 public:
  virtual ~MVInnerNewTolmMirrorDelegate() = default;
  virtual void innerNewTolmMirrorOnError(MVInnerNewTolmMirror&, const LinkError&) {}
  // On the video encoding queue.
  virtual void innerNewTolmMirrorDidMirrorToDevice(MVInnerNewTolmMirror&,
                                                   const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  }
  virtual void innerNewTolmMirrorDisMirrorToDevice(MVInnerNewTolmMirror&,
                                                   const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  }
};

class MVInnerNewTolmMirror : private MVTolmCastConnectionDelegate,
                             private NXScreenRecorderDelegate {
 public:
  // The second loopback output the sound may be switched to, besides
  // "Relay Audio".
  static constexpr const char* kSecondVirtualDeviceName = "Velacord Audio";

  // `recorder` is the capture engine (owned); `queue` null is the main queue.
  // The sender follows the application's quit notification while it lives.
  explicit MVInnerNewTolmMirror(MVInnerNewTolmConnection* connection,
                                std::unique_ptr<NXScreenRecorder> recorder,
                                dispatch::Queue* queue = nullptr);
  ~MVInnerNewTolmMirror() override;

  MVInnerNewTolmConnection* connection;
  MVInnerNewTolmMirrorDelegate* delegate = nullptr;
  defaults::Value infoDic = defaults::Value::dict();
  MVSize recSize;

  void startMirror();
  void stop();
  void suspend();
  void continues();
  bool isSuspended() const;
  bool isMirrored() const { return mirrored_.load(); }
  bool notSendAudio() const { return notSendAudio_.load(); }
  int64_t mirrorScreenId() const { return mirrorScreenId_; }
  void setMirrorScreenId(int64_t id);
  void appWillTerminateNotification();
  void restoreOutputDevice();
  // The display-mode operations (display_modes.h); mirrorEnd restores.
  void changeDisplayMode();
  void changeDisplayModeTmp();
  void restoreDisplayMode();

  MVTolmCastConnection& tolmCastConnection() { return cast_; }
  NXScreenRecorder& screenRecorder() { return *recorder_; }

  // The first display's size in a player-info reply; zero where absent.
  static MVSize playerInfoDisplaySize(const defaults::Value& playerInfo);
  // The recorder's drop interval for a depth of n queued video writes.
  static int32_t abandonIntervalFor(int64_t queuedWrites);
  static defaults::Value getPassthServiceInfoAryWithServiceModelAry(
      const std::vector<std::shared_ptr<NXServiceModel>>& models);
  // The output to switch to among the two-way devices, or none.
  static std::optional<std::string> chooseOutputDevice(const std::vector<std::string>& outputs,
                                                       const std::vector<std::string>& captures);

  // The devices to return to and switched to, shared by all senders.
  static std::string& originalOutputDeviceName();
  static std::string& mvChangeOutputDeviceName();

 private:
  void tolmCastConnectionOnError(MVTolmCastConnection&, const LinkError&) override;
  void tolmCastConnectionDidConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void tolmCastConnectionDisConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                 MVSize size) override;
  void gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) override;
  void gotAudioAACEncodedData(const std::vector<uint8_t>& data) override;

  void readyRecordScreenPlayerInfo();
  void newStartRecord();
  void changeOutputDevice();
  void disMirrorConnection();
  void mirrorEnd();
  void frameCounterTimerSelector();
  void frameControlTimerSelector();
  void invalidateTimers();
  int64_t audioModel() const;
  std::shared_ptr<MVInnerTolmDeviceModel> device() const;

  dispatch::Queue& queue_;
  MVTolmCastConnection cast_;
  std::unique_ptr<NXScreenRecorder> recorder_;
  std::atomic<bool> mirrored_{false};
  std::atomic<bool> notSendAudio_{false};
  MirrorAudioPacketizer rtp_;  // sn and mStartPts
  int64_t mirrorScreenId_ = 0;
  std::atomic<uint64_t> bitRateCounter_{0};
  std::atomic<int64_t> frameCounter_{0};
  std::atomic<int64_t> audioCounter_{0};
  dispatch::TimerId frameCounterTimer_ = 0, frameControlTimer_ = 0, startTimer_ = 0;
  uint64_t terminateObserver_ = 0;
  std::shared_ptr<MVInnerNewTolmMirror*> self_ = std::make_shared<MVInnerNewTolmMirror*>(this);
};

}  // namespace casting
