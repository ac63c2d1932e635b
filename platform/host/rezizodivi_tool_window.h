#pragma once
// The rezizodivi tool-bar window as the host keeps it: the main meeting
// engine's relayed "white_board_tool_open_window", "..._hide_window" and
// "..._close_window" open (or show again), hide and close the one window of
// the page "/RezizOdiviToolBar".
#include <QObject>
#include <functional>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class WindowEvents;
class MultiWindowService;

class RezizOdiviToolWindow {
 public:
  static constexpr char kPage[] = "/RezizOdiviToolBar";
  struct Actions {
    std::function<EngineId(const std::string& page, const std::string& lang)> open;
    std::function<void(EngineId, bool visible)> show;
    std::function<void(EngineId)> close;
  };

  RezizOdiviToolWindow(DevHost& host, WindowEvents& events, MultiWindowService& windows);
  // With actions of the caller's (tests).
  RezizOdiviToolWindow(DevHost& host, WindowEvents& events, Actions actions);

  // The open tool-bar window; 0 when there is none.
  EngineId window() const { return window_; }
  void onRelay(EngineId sender, const QString& command);

 private:
  DevHost& host_;
  Actions actions_;
  EngineId window_ = 0;
  QObject context_;
};

}  // namespace devhost
