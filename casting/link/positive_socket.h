#pragma once
// MVTolmPositiveSocket: the sender's player and stream-control channel to a
// box's link port: player information, play, progress, pause, resume, stop,
// seek, volume and player properties, and the SETUP and TEARDOWN of a
// mirror's video (stream type 97) and audio (96) streams. Bodies are XML
// property lists; replies are matched to requests by their tag.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/link_error.h"
#include "casting/link/passth_tool.h"
#include "casting/link/tolm_base_socket.h"
#include "casting/session/receiver_records.h"

namespace casting {

inline constexpr int64_t kTagPlayerInfo = 301;
inline constexpr int64_t kTagPlay = 302;
inline constexpr int64_t kTagPlayInfo = 303;
inline constexpr int64_t kTagPause = 304;
inline constexpr int64_t kTagResume = 305;
inline constexpr int64_t kTagStop = 306;
inline constexpr int64_t kTagSeek = 307;
inline constexpr int64_t kTagVolumeUp = 308;
inline constexpr int64_t kTagVolumeDown = 309;
inline constexpr int64_t kTagSetProperty = 310;
inline constexpr int64_t kTagVolumeInfo = 311;
inline constexpr int64_t kTagSetupVideo = 350;
inline constexpr int64_t kTagSetupAudio = 351;
inline constexpr int64_t kTagTeardownVideo = 352;
inline constexpr int64_t kTagTeardownAudio = 353;

// One media item of a play request, with what the player hands the box
// beside it over the passthrough channel.
struct MVTolmPlayerItem {
  uint64_t mediaType = 0;  // 0/4 video, 1/5 audio, 2 image address, 3 image bytes
  std::optional<std::string> mediaURLString;
  int64_t startPosition = 0;
  std::optional<std::vector<uint8_t>> mediaData;
  uint64_t mediaFormatType = 0;  // 1 for PNG
  std::optional<defaults::Value> headerInfo;
  std::optional<MVPlayerAesModel> aesModel;
  int64_t loopMode = 0;
  std::optional<std::string> mediaId;
  int32_t mediaAssetType = 0;
  std::optional<std::string> mediaName, mediaDirector, mediaActor;
};

struct MVTolmProgressInfo {
  int64_t currentTime = 0;
  int64_t duration = 0;
  // "<MVTolmProgressInfo: address, {currentTime = n; duration = m}>"
  std::string description() const;
  std::string debugDescription() const;
};

class MVTolmPositiveSocket;

// The checks before a media connection (cast or player) to a device: an
// error to report (-2100 without a device or service record, -2101 for an
// older SDK-only device), and whether to go on (the device has an
// app-service record).
struct MediaConnectCheck {
  std::optional<LinkError> error;
  bool connectable = false;
  // The -2101 refusal, which the caller also sends as a failed connect
  // report once it has reported the error.
  bool olderDevice = false;
};
MediaConnectCheck checkMediaDevice(const std::shared_ptr<MVInnerTolmDeviceModel>& device);
// The connect report of an older device's refusal, timed from `started`.
void reportOlderDeviceConnect(std::chrono::steady_clock::time_point started);
// The player information's non-zero "atv", "etv" and "htv", written into the
// app-service record (as text) and into each socket.
void applyPlayerVersions(const defaults::Value& reply, MVInnerTolmDeviceModel* device,
                         std::initializer_list<MVTolmBaseSocket*> sockets);

class MVTolmPositiveSocketConnectionDelegate : public MVTolmBaseSocketConnectionDelegate {
 public:
  virtual void tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&, const defaults::Value&) {}
  virtual void tolmPositiveSocketSetupVideoReply(MVTolmPositiveSocket&, const defaults::Value&) {}
  virtual void tolmPositiveSocketSetupAudioReply(MVTolmPositiveSocket&, const defaults::Value&) {}
  virtual void tolmPositiveSocketReplyDisconnectVideo(MVTolmPositiveSocket&) {}
  virtual void tolmPositiveSocketReplyDisconnectAudio(MVTolmPositiveSocket&) {}
};

class MVTolmPositiveSocketControlDelegate {
 public:
  virtual ~MVTolmPositiveSocketControlDelegate() = default;
  virtual void tolmPositiveSocketProgress(MVTolmPositiveSocket&, const MVTolmProgressInfo&) {}
  virtual void tolmPositiveSocketPlayResponse(MVTolmPositiveSocket&) {}
};

class MVTolmPositiveSocket : public MVTolmBaseSocket {
 public:
  using MVTolmBaseSocket::MVTolmBaseSocket;

  std::string uuid;
  MVTolmPositiveSocketConnectionDelegate* positiveDelegate = nullptr;
  MVTolmPositiveSocketControlDelegate* controlDelegate = nullptr;
  uint64_t mediaType = 0;
  std::string sid;

  // "video" for 0, 4 and anything unknown, "music" for 1 and 5, "image/url"
  // for 2, "image" for 3.
  static std::string mediaTypeWord(uint64_t mediaType);

  void tolmPlayerInfo();
  void tolmPlays(const std::vector<MVTolmPlayerItem>& items, uint64_t mediaType);
  void tolmPlayInfo();
  void tolmPause();
  void tolmResume();
  void tolmStop();
  void tolmSeekToPosition(int64_t position);
  void tolmAddVolume();
  void tolmReduceVolume();
  void tolmChangeVolume(int64_t value);
  void tolmSetProperty(bool backgroundPlay);
  void tolmVolumeInfo();
  void tolmSetupRtspVideoEventPort(int64_t eventPort, const std::string& streamTime);
  void tolmSetupRtspAudio();
  void tolmDisconnectVideo();
  void tolmDisconnectAudio();

  bool parseSingleData(const MVWriteSingleData& item) override;

 private:
  // Queues one request; its log line names it and its tag, and with logHead also carries the head.
  void request(const std::string& requestLine, const std::optional<defaults::Value>& body,
               int64_t tag, bool logHead = false);
  void ensureSid();
};

}  // namespace casting
