#pragma once
// Starting states of the device window ("/SmartDeviceEntrancePage"): once
// it has drawn the host links it to the scripted room device
// ("smart_device_auto_link"), idle, in a meeting of 5 members or with a
// call ringing; or the host reports the client offline.
namespace devhost {

class HostScenarios;

void addSmartDeviceScenarios(HostScenarios& scenarios);

}  // namespace devhost
