#include "plugins/vuduvizu_plugin/vuduvizu_plugin_entry.h"

#include <cstdio>
#include <exception>

namespace vuduvizu_plugin {

namespace {

bool registerEntry(channels::PluginRegistrar& registrar, casting::BeamKitCast* facade,
                   const AudioDriver* audioDriver) {
  // No exception may leave through the C table; an engine without the
  // plugin answers its calls not-implemented, which the app handles.
  try {
    auto plugin = VuduvizuPlugin::registerForWireless(registrar, facade);
    if (audioDriver) plugin->setAudioDriver(*audioDriver);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vuduvizu_plugin: cannot register: %s\n", e.what());
    return false;
  }
}

const VuduvizuPluginExports kExports = {&registerEntry};

}  // namespace

}  // namespace vuduvizu_plugin

extern "C" const vuduvizu_plugin::VuduvizuPluginExports* VuduvizuPluginGetExports(
    uint32_t abiVersion) noexcept {
  return abiVersion == vuduvizu_plugin::kVuduvizuPluginAbiVersion ? &vuduvizu_plugin::kExports : nullptr;
}
