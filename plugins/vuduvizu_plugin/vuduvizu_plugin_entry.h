#pragma once
// The entry a host finds with dlsym after loading the plugin at run time: one
// C symbol that hands out its exports as a table.
//
// The host links libBeamKitCast too, so the casting code's process-wide
// state (its main queue, its settings, the shared facade) exists once and is
// the host's to drive and set. Per engine: registerForWireless(registrar of
// that engine, ...). The engine's channel handler then holds the instance; to
// unwire the engine, remove the handler on "mivo_method_call" and drop the
// registrar. Keep the library loaded while any messenger it was given lives.
#include <cstdint>

#include "platform/channels/plugin_registrar.h"
#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

#define VUDUVIZU_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace vuduvizu_plugin {

// Changes whenever a type crossing this boundary changes its layout.
inline constexpr uint32_t kVuduvizuPluginAbiVersion = 1;
inline constexpr char kVuduvizuPluginEntry[] = "VuduvizuPluginGetExports";

struct VuduvizuPluginExports {
  // A new instance on the registrar's messenger, as the delegate of `facade`
  // (null: the shared facade), driving `audioDriver` (null: the facade's
  // own operations; the call copies them). False when no instance could be
  // made. Never throws.
  bool (*registerForWireless)(channels::PluginRegistrar& registrar, casting::BeamKitCast* facade,
                              const AudioDriver* audioDriver);
};

using VuduvizuPluginGetExportsFunction = const VuduvizuPluginExports* (*)(uint32_t abiVersion);

}  // namespace vuduvizu_plugin

// The table, or null when the host was built against another ABI version.
extern "C" VUDUVIZU_PLUGIN_EXPORT const vuduvizu_plugin::VuduvizuPluginExports* VuduvizuPluginGetExports(
    uint32_t abiVersion) noexcept;
