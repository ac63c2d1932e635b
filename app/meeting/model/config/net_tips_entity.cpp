/*
 * Turns A/B-test texts into settings objects and caches them in the entities. Each query awaits
 * initConfig first, which either leaves the optional filled or throws, so the queries can read it
 * afterwards. Because configFromAbTestText falls back to built-in settings, a missing or bad text
 * is cached like a good one and not fetched again by that entity.
 */
#include "app/meeting/model/config/net_tips_entity.h"

#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/base_wrapper_command.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

// init fills in the built-in values. The successful path of configFromAbTestText does not call it,
// so what a text leaves out is up to fromJson.
template <class Config>
Config defaults() {
  Config config;
  config.init();
  return config;
}

}  // namespace

template <class Config>
Config configFromAbTestText(const std::optional<std::string>& text, const std::string& tag,
                            MeetingContext context) {
  if (!text || text->empty()) return defaults<Config>();
  // The config being filled is local to this block, so an error halfway through fromJson discards
  // it whole and no mix of read and unread values gets out.
  try {
    const Json json = bounded_json::parseOrThrow<Json>(*text);
    if (!json.is_object() || json.empty()) return defaults<Config>();
    Config config;
    config.fromJson(json);
    return config;
  } catch (const nlohmann::json::exception&) {
  } catch (const MeetingTypeError&) {
  }
  MeetingLog::waring(tag, context, "init config error");
  return defaults<Config>();
}

// The template body is visible only in this source file, so each config type used elsewhere needs
// an explicit instantiation here or linking fails.
template TipsConfig configFromAbTestText<TipsConfig>(const std::optional<std::string>&,
                                                     const std::string&, MeetingContext);
template RejectConfig configFromAbTestText<RejectConfig>(const std::optional<std::string>&,
                                                         const std::string&, MeetingContext);

QCoro::Task<void> NetTipsEntity::initConfig() {
  // Saves the fetch once settings exist; the second check below keeps the first finished load when
  // two overlap.
  if (tipsConfig) co_return;
  const auto text = co_await VoipABTestConfig::meetingWeakNetworkToastConfig();
  // Another load may have finished while this one waited.
  if (tipsConfig) co_return;
  MeetingLog::info("NetTipsEntity", MeetingContext::net, "init config " + text.value_or("null"));
  tipsConfig = configFromAbTestText<TipsConfig>(text, "NetTipsEntity");
}

QCoro::Task<bool> NetTipsEntity::enableForCurrentConf(const Conference& conference) {
  co_await initConfig();
  co_return tipsConfig && tipsConfig->networkTipsOn(conference.meetingSource ==
                                                    MeetingSource::interview);
}

QCoro::Task<bool> NetTipsEntity::enableForUdpBlock(const Conference& conference) {
  const bool enabled = co_await enableForCurrentConf(conference);
  // The call above has loaded tipsConfig by now. Only the exact value 1 switches the notice on.
  co_return enabled && tipsConfig->enableAudioMediaServiceToast == 1;
}

QCoro::Task<int64_t> NetTipsEntity::getAudioDeviceShowTime() {
  co_await initConfig();
  co_return tipsConfig->audioDeviceTipTime();
}

QCoro::Task<int64_t> NetTipsEntity::getRetryTimes() {
  co_await initConfig();
  co_return tipsConfig->resendCount();
}

QCoro::Task<int64_t> NetTipsEntity::retrySendStatusIntervalSecond() {
  co_await initConfig();
  co_return tipsConfig->resendInterval();
}

QCoro::Task<std::shared_ptr<CommonRetryInfo>> NetTipsEntity::statusRetryInfo(
    std::string retryTag) {
  auto info = std::make_shared<CommonRetryInfo>();
  info->command = "status";
  info->retryTag = std::move(retryTag);
  info->retryCount = co_await getRetryTimes();
  // Taken from the value just read, so both counts start equal.
  info->initalRetryCount = info->retryCount;
  // Converts seconds to milliseconds: the default of 5 becomes 5000.
  info->retryInterval = co_await retrySendStatusIntervalSecond() * 1000;
  co_return info;
}

QCoro::Task<void> RejectEntity::initConfig() {
  if (rejectConfig) co_return;
  const auto text = co_await VoipABTestConfig::meetingRejectReplyConfig();
  // Another load may have finished while this one waited.
  if (rejectConfig) co_return;
  MeetingLog::info("RejectEntity", MeetingContext::incoming,
                   "init config " + text.value_or("null"));
  // The context is passed explicitly because the default would log the warning under net.
  rejectConfig = configFromAbTestText<RejectConfig>(text, "RejectEntity", MeetingContext::incoming);
}
