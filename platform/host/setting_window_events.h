#pragma once
// The meeting settings window as the dev host keeps it: "openSettingPanel"
// opens "/ConfSettingPage" (or brings the open one to the asked tab), the
// window's page-ready is answered with the settings snapshot
// ("conf_setting_sync_event"), and the device and volume changes the window
// asks for come back as "conf_setting_change_event" (the volume through
// `speakerVolumeSet`, which the computer's volume calls). The window's own
// requests: "closeWindow", "mirror", and "removeItemAtPath", which removes a
// file only inside the host's data folder.
#include <QObject>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class HostApiService;
class HostScenarios;
class WindowEvents;

class SettingWindowEvents {
 public:
  static constexpr char kPage[] = "/ConfSettingPage";

  SettingWindowEvents(DevHost& host, HostApiService& api, WindowEvents& windows);

  // The tab a settings window opened straight from the command line shows
  // (scenarios), 0 (audio) unless set.
  static int& scriptedTab();
  // Whether the snapshot asks for the beauty tab's beauty side (scenarios).
  static bool& scriptedLocateBeauty();
  // Whether the snapshot says this computer supports beauty:
  // VELACORD_SUPPORT_BEAUTY=0 says no, anything else yes.
  static bool supportsBeauty();
  // The snapshot for a window in `lang` at `tab`; writes the eleven default
  // background pictures into the data folder when they are missing.
  nlohmann::ordered_json snapshot(int tab, const std::string& lang) const;
  // Tells each settings window the speaker volume an engine set.
  void speakerVolumeSet(double volume) const;

 private:
  void sendChange(const nlohmann::ordered_json& change) const;
  // A change each settings window gets in its own language.
  void sendChange(
      const std::function<nlohmann::ordered_json(const std::string& lang)>& change) const;

  DevHost& host_;
  HostApiService& api_;
  std::map<EngineId, int> pendingTabs_;
  QObject context_;
};

// The settings window at each tab (--page /ConfSettingPage).
void addSettingWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
