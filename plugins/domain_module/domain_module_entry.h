#pragma once
// The entry a host finds with dlsym after loading the library at run time:
// one C symbol that hands out the library's exports as a table. Everything
// else is reached through the table and the objects it makes, so the host
// needs no link-time dependency on this library.
//
// Per engine, in this order: registerWith(registrar of that engine); the three
// setups with the engine's messenger and the host's implementations; then
// senders made on the same messenger. To tear an engine down, call the three
// setups with the same messenger and null implementations and drop the
// senders. Keep the library loaded while any messenger it was given lives.
#include <cstdint>
#include <memory>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/plugin_registrar.h"
#include "plugins/domain_module/api2_front.h"
#include "plugins/domain_module/api2_host.h"
#include "plugins/domain_module/ar_setting_host_api.h"
#include "plugins/domain_module/domain_module_export.h"
#include "plugins/domain_module/zelk_meeting_main_front_api.h"
#include "plugins/domain_module/zelk_meeting_main_host_api.h"

namespace domain_module {

// Changes whenever a type crossing this boundary changes its layout.
inline constexpr uint32_t kDomainModuleAbiVersion = 1;
inline constexpr char kDomainModuleEntry[] = "DomainModuleGetExports";

struct DomainModuleExports {
  void (*registerWith)(channels::PluginRegistrar& registrar);
  void (*api2HostSetup)(channels::BinaryMessenger* messenger, std::shared_ptr<Api2Host> api);
  void (*zelkMeetingMainHostApiSetup)(channels::BinaryMessenger* messenger,
                                      std::shared_ptr<ZelkMeetingMainHostApi> api);
  void (*arSettingHostApiSetup)(channels::BinaryMessenger* messenger,
                                std::shared_ptr<ARSettingHostApi> api);
  std::unique_ptr<Api2Front> (*makeApi2Front)(
      std::shared_ptr<channels::BinaryMessenger> binaryMessenger);
  std::unique_ptr<ZelkMeetingMainFrontApi> (*makeZelkMeetingMainFrontApi)(
      std::shared_ptr<channels::BinaryMessenger> binaryMessenger);
};

using DomainModuleGetExportsFunction = const DomainModuleExports* (*)(uint32_t abiVersion);

}  // namespace domain_module

// The table, or null when the host was built against another ABI version.
extern "C" DOMAIN_MODULE_EXPORT const domain_module::DomainModuleExports* DomainModuleGetExports(
    uint32_t abiVersion) noexcept;
