#pragma once
// The screen-share bar's window as the host keeps it: the main meeting
// window's "conf_layout_switch" to the screen-share style (3) opens the page
// "/DeskTopBar", any other style closes it, and so does the end of the
// engine that switched. While it is open the host tells it, on demand, what
// only the host knows: the pointer over the bar ("conf_show_desktopbar"), the
// share's pause and marking ("conf_desktopbar_state_sync"), the meeting's
// release ("release") and its running time ("conf_time_changed").
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class HostApiService;
class ToolBarEvents;
class WindowEvents;

class ShareBarWindow {
 public:
  static constexpr char kPage[] = "/DeskTopBar";
  static constexpr int64_t kScreenShareStyle = 3;
  struct Actions {
    std::function<EngineId(const std::string& page, const std::string& lang)> open;
    std::function<void(EngineId)> close;
    // A host message (NA2Front) with its JSON text.
    std::function<void(EngineId, const std::string& event, const std::string& params)> message;
    // A meeting command, as the relay delivers it.
    std::function<void(EngineId, const std::string& command, const channels::EncodableValue&)>
        command;
  };

  ShareBarWindow(DevHost& host, HostApiService& api, WindowEvents& windows, ToolBarEvents& layouts);
  // With actions of the caller's (tests); the caller feeds onLayoutSwitch.
  ShareBarWindow(DevHost& host, Actions actions);

  // The open bar window; 0 when there is none.
  EngineId window() const { return window_; }
  // `params`: the switch's JSON text; one without a numeric "style" changes nothing.
  void onLayoutSwitch(EngineId sender, const std::string& params);

  // Each is false, and sends nothing, while no bar is open.
  bool showBar(bool enter);
  bool syncState(std::optional<bool> annotateEnable, std::optional<bool> sharePause);
  bool release();
  bool timeChanged(const std::string& confTime);

 private:
  void close();

  DevHost& host_;
  Actions actions_;
  EngineId window_ = 0;
  // The main window whose switch opened the bar.
  EngineId owner_ = 0;
  QObject context_;
};

}  // namespace devhost
