#include "app/meeting/model/config/voip_config.h"

#include "app/meeting/model/config/config_values.h"
#include "app/meeting/model/config/questionnaire_config.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/config/voip_network_config.h"
#include "app/meeting/model/config/voip_tip_rules_config.h"
#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

using config_values::numberText;
using config_values::textFlag;

void VoipConfig::updateAllConfig() {
  engine::detach(_updateVoipConfig());
  engine::detach(VoipNetworkConfig::updateConfig());
  engine::detach(VoipAiMinutesConfig::updateConfig());
  engine::detach(VoipServerRecordSettings::_voip_server_record_setting());
  engine::detach(VoipTipRulesConfig::updateConfig());
  engine::detach(VoipABTestConfig::updateConfig());
  engine::detach(QuestionnaireConfig::updateConfig());
  engine::detach(VoipAigcConfig::updateConfig());
  engine::detach(VoipSmartRecordConfig::updateConfig());
  engine::detach(VoipMeetingRoomStatusConfig::updateConfig());
  engine::detach(VoipMeetingEncryptConfig::updateConfig());
}

QCoro::Task<void> VoipConfig::_updateVoipConfig() {
  const std::optional<Json> value = co_await dynamics_manager::getJsonConfig("voip");
  if (!value || (value->is_object() && value->empty())) {
    LogUtil::error("VoipConfig", "_updateVoipConfig value isEmpty");
    co_return;
  }
  LogUtil::waring("VoipConfig", "_updateVoipConfig success");
  const Json& voip = config_values::asObject(*value, "voip");
  // Each member is set as soon as its key is read, so a failing key keeps
  // the values read before it.
  dualVoipOutcomingTimeout = numberText(voip, "dual_voip_outcoming_timeout");
  multiVoipOutcomingTimeout = numberText(voip, "multi_voip_outcoming_timeout");
  voipForwardPstnWaitTimeout = numberText(voip, "voip_forward_pstn_wait_timeout");
  numberText(voip, "voip_forward_pstn_wait_timeout_duo");
  pstnOutcomingTimeout = numberText(voip, "pstn_outcoming_timeout");
  dualVoipIncomingTimeout = numberText(voip, "dual_voip_incoming_timeout");
  multiVoipIncomingTimeout = numberText(voip, "multi_voip_incoming_timeout");
  numberText(voip, "multi_voip_onlyone_timeout");
  numberText(voip, "wait_calling_receipt_timeout");
  numberText(voip, "pc_wait_calling_receipt_timeout");
  voipMultiConfMaxMembers = numberText(voip, "voip_multi_conf_max_members");
  textFlag(voip, "voip_enable_forward_pstn");
  textFlag(voip, "voip_topmgr_show_dial_panel");
  batchCallEnableFlag = textFlag(voip, "batch_call_enable_flag");
  batchCallShowTipsThresholdLimit = numberText(voip, "batch_call_show_tips_threshold_limit");
}

QCoro::Task<std::string> VoipConfig::live_lss_api_auth_code_ak() {
  co_return co_await dynamics_manager::getStringConfig("live_lss_api_auth_code/ak");
}

QCoro::Task<std::string> VoipConfig::live_lss_api_auth_code_sk() {
  co_return co_await dynamics_manager::getStringConfig("live_lss_api_auth_code/sk");
}
