#include "app/casting/logic/vuduvizu_plugin_platform.h"

#include "app/casting/logic/method_channel_vuduvizu_plugin.h"

namespace {

std::shared_ptr<VuduvizuPluginPlatform>& current() {
  static auto* platform = new std::shared_ptr<VuduvizuPluginPlatform>();
  return *platform;
}

}  // namespace

VuduvizuPluginPlatform& VuduvizuPluginPlatform::instance() {
  if (!current()) current() = std::make_shared<MethodChannelVuduvizuPlugin>();
  return *current();
}

void VuduvizuPluginPlatform::setInstance(std::shared_ptr<VuduvizuPluginPlatform> platform) {
  current() = std::move(platform);
}
