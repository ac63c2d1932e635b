#pragma once
// MVInnerNewTolmPlayer: plays one media item (video or audio address, image
// address or image bytes) on a box the sender is linked to, and controls the
// play. Each play opens its own player connection (a new session), describes
// the item over the link's passthrough channel, sends the play request and,
// for video and audio, polls the progress every second until the box reports
// the play stopped or ended. It also forwards passthrough data between an
// application and the box. Everything runs on the main queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/player_connection.h"
#include "casting/session/cast_network_tool.h"

namespace casting {


class MVInnerNewTolmPlayer;

class MVInnerNewTolmPlayerDelegate {
 public:
  virtual ~MVInnerNewTolmPlayerDelegate() = default;
  virtual void innerNewTolmPlayerOnError(MVInnerNewTolmPlayer&, const LinkError&) {}
  virtual void innerNewTolmPlayerProgressInfo(MVInnerNewTolmPlayer&, const MVTolmProgressInfo&) {}
  // 1 loading, 2 playing, 3 paused, 4 stopped, 5 ended, 0 anything else.
  virtual void innerNewTolmPlayerPlayStatus(MVInnerNewTolmPlayer&, uint64_t) {}
  virtual void innerNewTolmPlayerHarassInfo(MVInnerNewTolmPlayer&, int64_t st, int64_t std) {}
  virtual void innerNewTolmPlayerInternalData(MVInnerNewTolmPlayer&, const defaults::Value&) {}
  virtual void innerNewTolmPlayerExternalData(MVInnerNewTolmPlayer&, const defaults::Value&) {}
  virtual void innerNewTolmPlayerSetMonitorActionError(MVInnerNewTolmPlayer&, const LinkError&) {}
};

class MVInnerNewTolmPlayer : private MVTolmPlayerConnectionDelegate,
                             private MVTolmPositiveSocketControlDelegate,
                             private MVTolmReverseSocketControlDelegate,
                             private MVTolmPassthPositiveSocketControlDelegate,
                             private MVTolmPassthReverseSocketControlDelegate {
 public:
  static constexpr dispatch::Millis kProgressInterval{1000};

  // `connection`: the link to the box (not owned here; null for none).
  explicit MVInnerNewTolmPlayer(MVInnerNewTolmConnection* connection = nullptr,
                                dispatch::Queue* queue = nullptr);
  ~MVInnerNewTolmPlayer() override;

  MVInnerNewTolmPlayerDelegate* delegate = nullptr;
  std::vector<MVMonitorAction> monitorActions;

  void setConnection(MVInnerNewTolmConnection* connection);
  MVInnerNewTolmConnection* connection() const { return connection_; }
  const std::optional<MVTolmPlayerItem>& item() const { return item_; }
  const std::string& urlId() const { return urlId_; }
  MVTolmPlayerConnection& tolmPlayerConnection() { return player_; }
  bool hasProgressTimer() const { return playInfoTimer_ != 0; }

  void play();
  void playWithItem(const std::optional<MVTolmPlayerItem>& item);
  void playWithItem(const std::optional<MVTolmPlayerItem>& item,
                    const std::optional<std::string>& authorizedCode);
  void pause();
  void resumePlay();
  void seekTo(int64_t position);
  void stop();
  void setVolume(int64_t volume);
  void addVolume();
  void reduceVolume();
  void setBackgroundPlay(bool background);
  bool canPassthMivoData() const;
  bool canPassthThirdPartyData() const;
  void passthMivoInternalUseDataDic(const std::optional<defaults::Value>& data,
                                    int32_t handlerType);
  void passthThirdPartyExternalUseDataDic(const std::optional<defaults::Value>& data,
                                          int32_t handlerType,
                                          const std::optional<std::string>& targetAppId);
  void disPlayerConnection();

  // The telemetry code of a media type: "101" audio, "103" image, "102" else.
  static const char* mediaTypeCode(uint64_t mediaType);
  // What the sender answers a box's data error with: code and text.
  static std::pair<int64_t, std::string> passthErrorAnswer(int64_t receivedCode);

 private:
  void tolmPlayerConnectionOnError(MVTolmPlayerConnection&, const LinkError&) override;
  void tolmPlayerConnectionDidConnectToDevice(
      MVTolmPlayerConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void tolmPositiveSocketProgress(MVTolmPositiveSocket&, const MVTolmProgressInfo&) override;
  void tolmPositiveSocketPlayResponse(MVTolmPositiveSocket&) override;
  void tolmReverseSocketPlayState(MVTolmReverseSocket&, uint64_t playState) override;
  void tolmPassthPositiveSocketOnError(MVTolmPassthPositiveSocket&, const LinkError&) override;
  void tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&, const LinkError&) override;
  void tolmPassthReverseSocketReceivedDataError(MVTolmPassthReverseSocket&,
                                                const LinkError&) override;
  void tolmPassthReverseSocketHarassInfo(MVTolmPassthReverseSocket&, int64_t, int64_t) override;
  void tolmPassthReverseSocketInternalData(MVTolmPassthReverseSocket&, const defaults::Value&,
                                           int32_t handler) override;
  void tolmPassthReverseSocketExternalData(MVTolmPassthReverseSocket&, const defaults::Value&,
                                           int32_t handler) override;
  bool controlsReady() const;
  void reportError(const LinkError& error);
  void stopProgressTimer();
  void playInfoTimerSelector();

  dispatch::Queue& queue_;
  MVInnerNewTolmConnection* connection_ = nullptr;
  std::optional<MVTolmPlayerItem> item_;
  std::string urlId_;
  MVTolmPlayerConnection player_;
  bool hadSession_ = false;
  dispatch::TimerId playInfoTimer_ = 0;
  std::shared_ptr<MVInnerNewTolmPlayer*> self_ = std::make_shared<MVInnerNewTolmPlayer*>(this);
};

}  // namespace casting
