#include "casting/link/inner_new_tolm_player.h"

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/usage_reporter.h"

namespace casting {
namespace {

bool isTimedMedia(uint64_t type) { return type == 0 || type == 1 || type == 4 || type == 5; }

}  // namespace

const char* MVInnerNewTolmPlayer::mediaTypeCode(uint64_t type) {
  if (type == 1 || type == 5) return "101";
  if (type == 2 || type == 3) return "103";
  return "102";
}

std::pair<int64_t, std::string> MVInnerNewTolmPlayer::passthErrorAnswer(int64_t code) {
  switch (code) {
    case -5006:
      return {-1, "unknown error"};
    case -5007:
      return {1, "data handle not support"};
    case -5008:
      return {2, "data handle analysis exception"};
    case -5009:
      return {3, "lack param"};
    case -5010:
      return {4, "wrong appID"};
    default:
      return {-1, "no"};
  }
}

MVInnerNewTolmPlayer::MVInnerNewTolmPlayer(MVInnerNewTolmConnection* connection,
                                           dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()), player_(nullptr, this, &queue_) {
  player_.tolmPositiveSocket().controlDelegate = this;
  player_.tolmReverseSocket().controlDelegate = this;
  setConnection(connection);
}

MVInnerNewTolmPlayer::~MVInnerNewTolmPlayer() {
  *self_ = nullptr;
  stopProgressTimer();
  setConnection(nullptr);
  if (connection_ && connection_->playerConnection == &player_)
    connection_->playerConnection = nullptr;
  player_.delegate = nullptr;
  player_.tolmPositiveSocket().controlDelegate = nullptr;
  player_.tolmReverseSocket().controlDelegate = nullptr;
}

void MVInnerNewTolmPlayer::setConnection(MVInnerNewTolmConnection* connection) {
  if (connection_) {
    auto& passth = connection_->passthConnection();
    if (passth.passthPositiveSocket().controlDelegate == this)
      passth.passthPositiveSocket().controlDelegate = nullptr;
    if (passth.passthReverseSocket().controlDelegate == this)
      passth.passthReverseSocket().controlDelegate = nullptr;
    if (connection_->playerConnection == &player_) connection_->playerConnection = nullptr;
  }
  connection_ = connection;
  if (!connection_) return;
  connection_->passthConnection().passthPositiveSocket().controlDelegate = this;
  connection_->passthConnection().passthReverseSocket().controlDelegate = this;
}

void MVInnerNewTolmPlayer::reportError(const LinkError& error) {
  MIV_ERROR(
      formatText("player: %lld %s", static_cast<long long>(error.code), error.errorInfo.c_str()));
  if (delegate) delegate->innerNewTolmPlayerOnError(*this, error);
}

void MVInnerNewTolmPlayer::play() { playWithItem(item_); }

void MVInnerNewTolmPlayer::playWithItem(const std::optional<MVTolmPlayerItem>& item) {
  playWithItem(item, std::nullopt);
}

void MVInnerNewTolmPlayer::playWithItem(const std::optional<MVTolmPlayerItem>& item,
                                        const std::optional<std::string>&) {
  if (!item) return reportError({kMVTolmPlayerErrorDomain, -3001, "play item is nil"});
  if (!connection_ || !connection_->isConnected())
    return reportError({kMVTolmPlayerErrorDomain, -3100, "tolm connection is not connected!"});
  item_ = item;
  std::string content = item->mediaURLString.value_or("");
  if (item->mediaType == 3)
    content = item->mediaData ? std::string(item->mediaData->begin(), item->mediaData->end()) : "";
  // The first play has no session yet; later ones use the previous play's.
  urlId_ = NXCastFoundationTool::getMediaUuId(hadSession_ ? player_.sessionId : "", content);
  disPlayerConnection();
  auto& passth = connection_->passthConnection().passthPositiveSocket();
  passth.uuId = urlId_;
  const bool header = item->headerInfo.has_value();
  if (header || item->aesModel || item->loopMode != 0)
    passth.passthPlayerInfoHeader(
        header && item->headerInfo->isDict() ? *item->headerInfo : defaults::Value(),
        item->aesModel, item->loopMode);
  if (item->mediaId || item->mediaAssetType != 0 || item->mediaName || item->mediaDirector ||
      item->mediaActor)
    passth.passthMediaAssetiMediaId(item->mediaId, item->mediaAssetType, item->mediaName,
                                    item->mediaDirector, item->mediaActor);
  player_.sessionId = NXCastFoundationTool::getSessionID();
  hadSession_ = true;
  player_.uuId = urlId_;
  connection_->playerConnection = &player_;
  player_.connectWithInnerTolmDeviceModel(connection_->deviceModel);
  if (!monitorActions.empty()) {
    const auto& device = connection_->deviceModel;
    const std::optional<std::string> u =
        device && device->apkModel ? device->apkModel->u : std::nullopt;
    NXCastNetworkTool::setMonitorActionWithU(
        u, 2, item->mediaURLString, connection_->sessionId(), urlId_, monitorActions,
        [self = self_](std::optional<LinkError> error) {
          MVInnerNewTolmPlayer* p = *self;
          if (p && error && p->delegate)
            p->delegate->innerNewTolmPlayerSetMonitorActionError(*p, *error);
        },
        &queue_);
  }
}

bool MVInnerNewTolmPlayer::controlsReady() const {
  return player_.isConnected() && connection_ && connection_->isConnected();
}

void MVInnerNewTolmPlayer::pause() {
  if (controlsReady()) player_.tolmPositiveSocket().tolmPause();
}
void MVInnerNewTolmPlayer::resumePlay() {
  if (controlsReady()) player_.tolmPositiveSocket().tolmResume();
}
void MVInnerNewTolmPlayer::seekTo(int64_t position) {
  if (controlsReady()) player_.tolmPositiveSocket().tolmSeekToPosition(position);
}
void MVInnerNewTolmPlayer::stop() {
  if (controlsReady()) player_.tolmPositiveSocket().tolmStop();
}
void MVInnerNewTolmPlayer::setVolume(int64_t volume) {
  if (controlsReady()) player_.tolmPositiveSocket().tolmChangeVolume(volume);
}
void MVInnerNewTolmPlayer::addVolume() {
  if (controlsReady()) player_.tolmPositiveSocket().tolmAddVolume();
}
void MVInnerNewTolmPlayer::reduceVolume() {
  if (controlsReady()) player_.tolmPositiveSocket().tolmReduceVolume();
}
void MVInnerNewTolmPlayer::setBackgroundPlay(bool background) {
  if (controlsReady()) player_.tolmPositiveSocket().tolmSetProperty(background);
}

bool MVInnerNewTolmPlayer::canPassthMivoData() const {
  return connection_ && connection_->passthConnection().isConnected();
}
bool MVInnerNewTolmPlayer::canPassthThirdPartyData() const { return canPassthMivoData(); }

void MVInnerNewTolmPlayer::passthMivoInternalUseDataDic(const std::optional<defaults::Value>& data,
                                                        int32_t handlerType) {
  if (!canPassthMivoData())
    return reportError(passthError(-5002, "not support passth mivo data !"));
  if (!data || !data->isDict()) return reportError(passthError(-5001, "dataDic is nil!"));
  connection_->passthConnection().passthPositiveSocket().passthMivoInternalUseDataDic(*data,
                                                                                      handlerType);
}

void MVInnerNewTolmPlayer::passthThirdPartyExternalUseDataDic(
    const std::optional<defaults::Value>& data, int32_t handlerType,
    const std::optional<std::string>& targetAppId) {
  if (!canPassthThirdPartyData())
    return reportError(passthError(-5000, "not support passth data!"));
  if (!data || !data->isDict()) return reportError(passthError(-5001, "passth data is nil!"));
  if (!targetAppId || targetAppId->empty())
    return reportError(passthError(-5003, "not specified target appid!"));
  connection_->passthConnection().passthPositiveSocket().passthThirdPartyExternalUseDataDic(
      *data, handlerType, targetAppId);
}

void MVInnerNewTolmPlayer::disPlayerConnection() {
  if (player_.isConnected()) player_.disConnect();
  stopProgressTimer();
}

void MVInnerNewTolmPlayer::stopProgressTimer() {
  if (playInfoTimer_) queue_.cancel(playInfoTimer_);
  playInfoTimer_ = 0;
}

void MVInnerNewTolmPlayer::tolmPlayerConnectionDidConnectToDevice(
    MVTolmPlayerConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>& device) {
  if (!item_) return;
  auto& positive = player_.tolmPositiveSocket();
  positive.tolmPlays({*item_}, item_->mediaType);
  if (isTimedMedia(item_->mediaType)) {
    positive.tolmPlayInfo();
    stopProgressTimer();
    playInfoTimer_ = queue_.every(kProgressInterval, [self = self_] {
      if (MVInnerNewTolmPlayer* p = *self) p->playInfoTimerSelector();
    });
  }
  REVorUreva::shareInstance().reportPushWithSessionID(
      player_.sessionId, urlId_, std::string("5"), std::string("1"), std::string("1"),
      std::string(mediaTypeCode(item_->mediaType)), device ? device->cname : std::nullopt,
      std::nullopt);
}

void MVInnerNewTolmPlayer::playInfoTimerSelector() {
  if (player_.tolmPositiveSocket().isConnect())
    player_.tolmPositiveSocket().tolmPlayInfo();
  else
    stopProgressTimer();
}

void MVInnerNewTolmPlayer::tolmPlayerConnectionOnError(MVTolmPlayerConnection&,
                                                       const LinkError& error) {
  if (delegate) delegate->innerNewTolmPlayerOnError(*this, error);
  disPlayerConnection();
}

void MVInnerNewTolmPlayer::tolmPositiveSocketProgress(MVTolmPositiveSocket&,
                                                      const MVTolmProgressInfo& info) {
  if (delegate) delegate->innerNewTolmPlayerProgressInfo(*this, info);
}

void MVInnerNewTolmPlayer::tolmPositiveSocketPlayResponse(MVTolmPositiveSocket&) {
  REVorUreva::shareInstance().reportPushWithSessionID(
      player_.sessionId, urlId_, std::string("5"), std::string("1"), std::string("2"),
      std::string(mediaTypeCode(item_ ? item_->mediaType : 0)));
}

void MVInnerNewTolmPlayer::tolmReverseSocketPlayState(MVTolmReverseSocket&, uint64_t state) {
  if (delegate) delegate->innerNewTolmPlayerPlayStatus(*this, state);
  if (state == 4 || state == 5) disPlayerConnection();
}

void MVInnerNewTolmPlayer::tolmPassthPositiveSocketOnError(MVTolmPassthPositiveSocket&,
                                                           const LinkError& error) {
  reportError(error);
}

void MVInnerNewTolmPlayer::tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&,
                                                                const LinkError& error) {
  reportError(error);
}

void MVInnerNewTolmPlayer::tolmPassthReverseSocketReceivedDataError(MVTolmPassthReverseSocket&,
                                                                    const LinkError& error) {
  const auto [code, text] = passthErrorAnswer(error.code);
  if (connection_)
    connection_->passthConnection().passthPositiveSocket().passthErrorCode(code, text);
  reportError(error);
}

void MVInnerNewTolmPlayer::tolmPassthReverseSocketHarassInfo(MVTolmPassthReverseSocket&, int64_t st,
                                                             int64_t std) {
  if (delegate) delegate->innerNewTolmPlayerHarassInfo(*this, st, std);
}

void MVInnerNewTolmPlayer::tolmPassthReverseSocketInternalData(MVTolmPassthReverseSocket&,
                                                               const defaults::Value& data,
                                                               int32_t handler) {
  if (handler == 1 && delegate) delegate->innerNewTolmPlayerInternalData(*this, data);
}

void MVInnerNewTolmPlayer::tolmPassthReverseSocketExternalData(MVTolmPassthReverseSocket&,
                                                               const defaults::Value& data,
                                                               int32_t handler) {
  if (handler == 1 && delegate) delegate->innerNewTolmPlayerExternalData(*this, data);
}

}  // namespace casting
