#pragma once
// The host's answers to the app's dynamic-configuration and A/B-test asks
// ("front_call_native_qecore_dynaConfig", "front_call_native_ABTest") from
// the service's configuration, and its intake of usage reports and log
// uploads ("local_report", "local_report_others", "event_log_upload"),
// which it writes to its log.
#include <functional>
#include <string>

#include "platform/host/host_api_service.h"
#include "platform/service/dynamic_config.h"

namespace devhost {

// What an engine reported of itself: its engine and the report's text.
using ReportHeard = std::function<void(EngineId engine, const std::string& report)>;

// `config` must outlive the handlers; `heard`, when given, hears each report
// after it is logged.
void installConfigAndReportEvents(HostApiService& api, const service::DynamicConfig& config,
                                  ReportHeard heard = {});

}  // namespace devhost
