#pragma once
// MVTolmCastConnection: sets up the media streams of one screen mirror to one
// box. Over a player control socket it reads the box's player information,
// pairs, derives the media AES session from the stream time, sets up the
// video stream and then the audio stream, and connects the video and audio
// sockets to the data ports the box gives. It takes the streams down with
// two TEARDOWNs before it closes its sockets; it keeps no timer of its own.
// Everything runs on the sockets' queue.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "casting/link/positive_socket.h"
#include "casting/mirror/media_aes_session.h"
#include "casting/mirror/tolm_audio_socket.h"
#include "casting/mirror/tolm_video_socket.h"
#include "casting/session/receiver_records.h"

namespace casting {

class MVTolmCastConnection;

class MVTolmCastConnectionDelegate {
 public:
  virtual ~MVTolmCastConnectionDelegate() = default;
  virtual void tolmCastConnectionOnError(MVTolmCastConnection&, const LinkError&) {}
  virtual void tolmCastConnectionDidConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
  virtual void tolmCastConnectionDisConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
};

class MVTolmCastConnection : private MVTolmPositiveSocketConnectionDelegate,
                             private MVTolmVideoSocketDelegate {
 public:
  explicit MVTolmCastConnection(std::shared_ptr<MVInnerTolmDeviceModel> device = nullptr,
                                MVTolmCastConnectionDelegate* delegate = nullptr,
                                dispatch::Queue* queue = nullptr);
  ~MVTolmCastConnection() override;

  void connect();
  void connectWithInnerTolmDeviceModel(std::shared_ptr<MVInnerTolmDeviceModel> device);
  void disConnect();
  void strongDisConnect();
  bool isConnected() const;

  std::shared_ptr<MVInnerTolmDeviceModel> deviceModel;
  MVTolmCastConnectionDelegate* delegate;
  std::string sessionId;
  std::string uuId;
  std::string screenCode;

  // Shared with the encoder, which keeps it alive while it encrypts. Taken on
  // the encoder's queue while the main queue may drop it.
  std::shared_ptr<MediaAesSession> iDataAesSession() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
  }
  const defaults::Value& playerInfo() const { return playerInfo_; }
  // The first stream of a SETUP reply: its type and data port, 0 where absent.
  static std::pair<int64_t, int64_t> setupReplyStream(const defaults::Value& reply);
  MVTolmPositiveSocket& tolmPositiveSocket() { return positive_; }
  MVTolmVideoSocket& tolmVideoSocket() { return video_; }
  MVTolmAudioSocket& tolmAudioSocket() { return audio_; }

 private:
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&, uint16_t) override;
  void tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError&) override;
  void tolmBaseSocketVerifySecondReply(MVTolmBaseSocket&) override;
  void tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&, const defaults::Value&) override;
  void tolmPositiveSocketSetupVideoReply(MVTolmPositiveSocket&, const defaults::Value&) override;
  void tolmPositiveSocketSetupAudioReply(MVTolmPositiveSocket&, const defaults::Value&) override;
  void tolmPositiveSocketReplyDisconnectVideo(MVTolmPositiveSocket&) override;
  void tolmPositiveSocketReplyDisconnectAudio(MVTolmPositiveSocket&) override;
  void tolmVideoSocketConnectSucceedToHost(MVTolmVideoSocket&, const std::string&,
                                           uint16_t) override;
  void tolmVideoSocketDisconnect(MVTolmVideoSocket&) override;
  void tolmVideoSocketOnError(MVTolmVideoSocket&, const LinkError&) override;

  void reportError(int64_t code, const std::string& info);
  void initIDataAesSessionWith(const std::string& streamTime);
  void releaseEcryptParam();

  dispatch::Queue& queue_;
  MVTolmPositiveSocket positive_;
  MVTolmVideoSocket video_;
  MVTolmAudioSocket audio_;
  mutable std::mutex sessionMutex_;
  std::shared_ptr<MediaAesSession> session_;
  defaults::Value playerInfo_;
  std::chrono::steady_clock::time_point startConnectDate_;
};

}  // namespace casting
