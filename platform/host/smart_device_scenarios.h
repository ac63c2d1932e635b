#pragma once
// Starting states of the device window ("/SmartDeviceEntrancePage"): once
// its page is ready the host links it to the scripted room device
// ("smart_device_auto_link"), or reports the client offline.
namespace devhost {

class HostScenarios;

void addSmartDeviceScenarios(HostScenarios& scenarios);

}  // namespace devhost
