#include "platform/host/casting_scenarios.h"

#include <stdexcept>

#include "platform/host/casting_audio_driver.h"
#include "platform/host/host_scenarios.h"

namespace devhost {
namespace {

ScriptedAudioDriver& driverOf(ScenarioContext& context) {
  if (!context.castingAudioDriver)
    throw std::runtime_error("this build of the host has no casting plugin");
  return *context.castingAudioDriver;
}

}  // namespace

void addCastingScenarios(HostScenarios& scenarios) {
  scenarios.add({"casting-driver-installed",
                 "the audio driver for casting is installed already (an install answers 3)",
                 [](ScenarioContext& context) { driverOf(context).installed = true; }});
  scenarios.add({"casting-driver-install-fails",
                 "installing the audio driver for casting fails (an install answers 2)",
                 [](ScenarioContext& context) {
                   ScriptedAudioDriver& driver = driverOf(context);
                   driver.installed = false;
                   driver.installWorks = false;
                 }});
}

}  // namespace devhost
