/*
 * Keeps the states pushed in through the setters and answers the checks from them, going to the
 * host for reachability. The server and media-server answers use the flags as they stand when
 * asked, so a later push does not change an answer already given. Quality is the one pushed state
 * a question can wait for: getNetworkQuality() suspends on qualityCompleter_, and
 * setNetQualityState() or dispose() ends that wait.
 */
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_view_model.h"

#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/services/reachability.h"
#include "app/services/toast_util.h"

namespace {

constexpr char kConfInfoTag[] = "Module-ZelkNetworkEnvCheckViewModel-confInfo-reportParams";
constexpr char kQualityTag[] = "Module-ZelkNetworkEnvCheckViewModel-netcheck3";
constexpr char kServerTag[] = "Module-ZelkNetworkEnvCheckViewModel-netcheck4";
constexpr char kMediaTag[] = "Module-ZelkNetworkEnvCheckViewModel-netcheck5";

std::string text(bool value) { return value ? "true" : "false"; }

}  // namespace

ZelkNetworkEnvCheckViewModel::~ZelkNetworkEnvCheckViewModel() {
  // The owner may have disposed the model already; the check keeps the clean-up from running
  // twice.
  if (!isDisposed()) dispose();
}

void ZelkNetworkEnvCheckViewModel::dispose() {
  // A check still waiting for the quality must not wait on a model that is gone.
  if (qualityCompleter_)
    qualityCompleter_->completeError(
        NetworkCheckClosedError("the network check closed before a network quality came"));
  ZelkMeetingBaseViewModel::dispose();
}

void ZelkNetworkEnvCheckViewModel::setReportParams(nlohmann::ordered_json params) {
  reportParams_ = std::move(params);
  LogUtil::info(kConfInfoTag, "赋值-会议信息: " + toJsonText(reportParams_));
}

void ZelkNetworkEnvCheckViewModel::setMediaServerState(bool state) {
  mediaServerState_ = state;
  LogUtil::info(kMediaTag, "赋值-媒体服务器-mediaServerState: " + text(state));
}

void ZelkNetworkEnvCheckViewModel::setOnRegistState(bool state) {
  onRegistState_ = state;
  LogUtil::info(kServerTag, "赋值-语音SDK-onRegistState: " + text(state));
}

void ZelkNetworkEnvCheckViewModel::setQeCoreState(bool state) {
  qeCoreState_ = state;
  LogUtil::info(kServerTag, "赋值-qecore-qeCoreState: " + text(state));
}

void ZelkNetworkEnvCheckViewModel::setNetQualityState(int state) {
  // Pushing 0 before any real value also stops here, so waiters go on waiting.
  if (state == netQualityState_) return;
  LogUtil::info(kQualityTag, "赋值-networkQuality: " + std::to_string(state));
  // Stored before completing, because waiters can resume inside complete() and a question asked
  // from there must see the new value.
  netQualityState_ = state;
  if (qualityCompleter_) qualityCompleter_->complete(state);
}

QCoro::Task<bool> ZelkNetworkEnvCheckViewModel::requestNetworkPermission() {
  co_return co_await PermissionUtil::requestNetworkPermission();
}

QCoro::Task<bool> ZelkNetworkEnvCheckViewModel::getNetworkStatus() {
  co_return co_await Reachability::isNetworkOn();
}

QCoro::Task<bool> ZelkNetworkEnvCheckViewModel::getNetworkQuality() {
  if (netQualityState_ != kQualityUnknown) {
    LogUtil::info(kQualityTag, "已有值: " + std::to_string(netQualityState_));
    co_return netQualityState_ == kQualityGood;
  }
  if (!qualityCompleter_) qualityCompleter_.emplace();
  LogUtil::info(kQualityTag, "等待网络质量信号同步...");
  // Held here: the wait outlives nothing it needs, whatever happens to the model.
  const engine::Future<int> quality = qualityCompleter_->future();
  // Throws if the model is disposed meanwhile. After this line only the local value is used, not a
  // member, since the model may be gone.
  const int value = co_await quality;
  LogUtil::info(kQualityTag, "最终返回-收到赋值: " + std::to_string(value));
  co_return value == kQualityGood;
}

QCoro::Task<bool> ZelkNetworkEnvCheckViewModel::getServerConnectionStatus() {
  LogUtil::info(kServerTag, "getQecoreState: " + text(qeCoreState_));
  LogUtil::info(kServerTag, "getOnRegistState: " + text(onRegistState_));
  co_return qeCoreState_ && onRegistState_;
}

QCoro::Task<bool> ZelkNetworkEnvCheckViewModel::getMediaServerConnectionStatus() {
  // False covers both a pushed false and no push. So false with quality 1 answers true, while true
  // with the network down answers false.
  if (mediaServerState_) {
    LogUtil::info(kMediaTag, "媒体服务器状态-最终返回: " + text(mediaServerState_));
    co_return co_await getNetworkStatus();
  }
  LogUtil::info(kMediaTag, "没有获取到媒体服务器的值-取信号格状态-最终返回: " +
                               std::to_string(netQualityState_));
  co_return netQualityState_ == kQualityGood;
}
