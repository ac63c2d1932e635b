// Host messages as the dispatcher reads them: the first line is the event
// name, the rest its parameters. Bad parameters must end in an error, never
// in a crash; the same bytes also go through the DNS and notify-body readers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/services/api2_front_impl.h"
#include "app/services/base_wrapper_response.h"
#include "app/services/dns_server_data.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static Api2FrontImpl impl;
  static const bool quiet = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    return true;
  }();
  (void)quiet;

  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string event = input.substr(0, newline);
  const std::optional<std::string> params =
      newline == std::string::npos ? std::nullopt : std::optional(input.substr(newline + 1));
  try {
    impl.toFrontMessageProc(NA2FrontMessage{event, params});
  } catch (const std::exception&) {
    // Rejected parameters: the expected way out.
  }
  try {
    DNSServerData::fromJson(params);
  } catch (const std::exception&) {
  }
  try {
    BaseWrapperNotifyResponse::parseContent(params.value_or(""));
  } catch (const std::exception&) {
  }
  clock.flush();
  host.clearSent();
  return 0;
}
