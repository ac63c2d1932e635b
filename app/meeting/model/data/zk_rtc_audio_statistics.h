#pragma once
// The media engine's audio statistics: the RTC channel's record, with the
// reader of its JSON form (as engines pass it on).
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/model/data/model_json.h"

// "delay" (integer), "sendLostRate" and "recvLostRate" (reals), each optional.
ZKRtcAudioStatistics audioStatisticsFromJson(const Json& map);
