#pragma once
// The host's answers to the app's dynamic-configuration and A/B-test asks
// ("front_call_native_qecore_dynaConfig", "front_call_native_ABTest") from
// the service's configuration, and its intake of usage reports and log
// uploads ("local_report", "local_report_others", "event_log_upload"),
// which it writes to its log.
#include "platform/host/host_api_service.h"
#include "platform/service/dynamic_config.h"

namespace devhost {

// `config` must outlive the handlers.
void installConfigAndReportEvents(HostApiService& api, const service::DynamicConfig& config);

}  // namespace devhost
