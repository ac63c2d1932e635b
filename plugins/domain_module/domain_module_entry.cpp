/*
 * Fills one constant table of function pointers and hands out its address only when the caller's
 * ABI version equals the library's, so a mismatched host never reads a table whose layout it does
 * not know.
 */
#include "plugins/domain_module/domain_module_entry.h"

#include "plugins/domain_module/domain_module_plugin.h"

namespace domain_module {

namespace {

// Initialised by position, so the entries must keep the field order of DomainModuleExports.
const DomainModuleExports kExports = {
    &DomainModulePlugin::registerWith,
    &Api2HostSetup,
    &ZelkMeetingMainHostApiSetup,
    &ARSettingHostApiSetup,
    [](std::shared_ptr<channels::BinaryMessenger> binaryMessenger) {
      return std::make_unique<Api2Front>(std::move(binaryMessenger));
    },
    [](std::shared_ptr<channels::BinaryMessenger> binaryMessenger) {
      return std::make_unique<ZelkMeetingMainFrontApi>(std::move(binaryMessenger));
    },
};

}  // namespace

}  // namespace domain_module

extern "C" const domain_module::DomainModuleExports* DomainModuleGetExports(
    uint32_t abiVersion) noexcept {
  return abiVersion == domain_module::kDomainModuleAbiVersion ? &domain_module::kExports : nullptr;
}
