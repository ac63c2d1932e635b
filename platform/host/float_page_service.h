#pragma once
// The dev host's float pages: one borderless window with an engine of its
// own on "/GlobalFloatingPanel" (the panel), which shows one page at a time
// for the engine that asked for it (the opener).
//
//   "show_global_float_page" {page, param, rect, show, ...} from an opener:
//     the panel (started on first use, in the opener's language) is placed
//     at "rect", hidden while "show" is false, and sent "replace_front_page"
//     {page, param} once it has reported its page ready. A page another
//     engine had open is closed first.
//   "active_global_float_page" from the panel: shows it.
//   "set_window_frame_on_screen" from the panel: its own frame (the
//     multi-window service serves it like any window's).
//   "close_global_float_page" from the panel or the opener, or focus loss
//     (loseFocus): the panel is hidden, goes back to its empty page, and the
//     opener hears "global_float_page_close" {"page"}.
//   "call_float_page_parent_method" {method, param}: the opener hears the
//     host event `method` with `param` as JSON text.
//   "call_global_float_page_method" {method, param}: the panel hears it.
//
// showStandalone opens the panel on a page without an opener (the host's
// --float option); pages that do not place themselves get the frame their
// openers in the meeting window give them, and the menus that stand on the
// point their opener gives get one when the parameters give none.
#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/host/engine_id.h"
#include "platform/host/float_page_records.h"
#include "platform/host/multi_window_service.h"

namespace devhost {

class DevHost;
class HostApiService;
class WindowEvents;

class FloatPageService : public QObject {
 public:
  static constexpr const char* kPanelPage = "/GlobalFloatingPanel";

  FloatPageService(DevHost& host, HostApiService& api, WindowEvents& windows,
                   MultiWindowService& multiWindow);
  ~FloatPageService() override;

  struct Current {
    EngineId opener = 0;  // 0: shown without one
    std::string page;
    nlohmann::ordered_json param;
  };

  // The panel's engine; 0 before the first float page and after it is gone.
  EngineId panel() const { return panel_; }
  bool panelReady() const { return panelReady_; }
  const std::optional<Current>& current() const { return current_; }
  const FloatPageRecords& records() const { return records_; }

  void showStandalone(const std::string& page, nlohmann::ordered_json param,
                      const std::string& lang);
  // The open page loses its focus, as a click elsewhere takes it.
  void loseFocus();

  // The frame a page starts at when it is shown without an opener.
  static WindowFrame standaloneFrame(const std::string& page);
  // The parameters a page is shown with without an opener: `param` (none is
  // an empty map), where a menu that stands on the arrow's tip its opener
  // gives ("originX", "originY") is given kStandaloneOrigin when `param`
  // names neither.
  static nlohmann::ordered_json standaloneParam(const std::string& page,
                                                nlohmann::ordered_json param);
  static constexpr double kStandaloneOrigin[2] = {300, 300};

 private:
  void onShow(EngineId opener, const std::string& params);
  void show(Current page, const WindowFrame& frame, bool visible, const std::string& lang);
  void closeCurrent();
  void replacePage(const std::string& page, const nlohmann::ordered_json& param);
  void onPanelReady();
  void sendPanelSize();
  void toEngine(EngineId engine, const std::string& event, const nlohmann::ordered_json& param);
  void onGone(EngineId engine);

  DevHost& host_;
  HostApiService& api_;
  MultiWindowService& multiWindow_;
  FloatPageRecords records_;
  EngineId panel_ = 0;
  bool panelReady_ = false;
  // The page the panel shows next, once it is ready.
  std::optional<std::pair<std::string, nlohmann::ordered_json>> pending_;
  std::optional<Current> current_;
};

}  // namespace devhost
