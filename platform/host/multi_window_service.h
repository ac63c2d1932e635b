#pragma once
// The host's multi-window plugin on "velacord_multi_window" (standard method
// codec), and the window requests of the Api2Host channel that concern an
// engine's own window. Every window is one engine; its window id is the
// engine's id. Towards an engine the id −1 names its parent window; a
// window without a parent acts on its own window under −1.
//
// Methods:
//   create_window(options) -> {"windowId"}: starts an engine on options'
//     "routeName" in the caller's language, as a child of the caller, shown
//     unless "hide" is true. Without "size" it is 400 x 300, without
//     "position" (or with "" for both places) centred on the visible screen.
//   do_window_action({"windowId", "action", "args"}) -> null. Actions: show,
//     hide, close (ends the engine and its children's, unless the window was
//     made with "releaseWhenClose": false, which only hides it), center,
//     miniaturize, toggleFullScreen, update (options by the keys of
//     create_window; "size" and "position" move the window) and setFrame
//     ({"left", "top", "width", "height", "absolute"}: screen coordinates
//     when absolute or when a window sets its own frame, else relative to
//     the caller's window). When a window has closed, its parent's engine
//     gets ("window_release", {"windowId": the window's id, "args": null}).
//     A window made with "releaseWhenClose": false that hides (or closes)
//     sends "window_close" to its own engine and its parent's; shown again,
//     "window_show" to its own.
//   invoke_sub_window_method({"windowId", "method", "args"}) and
//   invoke_parent_window_method({"method", "args"}): the call goes on to the
//     target engine as (method, {"windowId", "args"}), where "windowId" is
//     how the target sees the caller: −1 for its parent, the caller's id for
//     its child, else the target's own id. The target's answer comes back
//     unchanged; a call to a window whose engine has not connected yet waits
//     for it.
// Errors: "bad_call" (undecodable), "bad_args", "no_window", "no_parent",
// "unknown_action", "too_many_windows", "window_gone".
// Every change of a window's size reaches its engine on "velacord/window_frame"
// (standard message codec, {"width", "height"}, with "transparent": true for
// a transparent window), so that the engine's view takes the window's size.
//
// Api2Host events: "get_window_id" (the caller's id), "get_window_frame_on_screen",
// "get_view_frame_on_screen" (the window without its 28-pixel title bar unless
// borderless), "get_frame_of_screen", "get_visible_frame_of_screen" (of the
// screen the window's top left lies on; rectangles {"left", "top", "width",
// "height"}), "get_window_screen_id" (1, or 2 for the second screen below it),
// "set_window_frame_on_screen" and "close_window".
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class HostApiService;

inline constexpr const char* kMultiWindowChannel = "velacord_multi_window";

// In logical pixels, top-left origin.
struct WindowFrame {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const WindowFrame&) const = default;
};

struct HostWindow {
  int64_t id = 0;
  std::optional<int64_t> parent;
  std::string page;
  // What create_window and update gave, by key; later values replace earlier.
  channels::EncodableMap options;
  WindowFrame frame;
  bool visible = false;
  bool miniaturized = false;
  bool fullScreen = false;
  WindowFrame frameBeforeFullScreen;
  bool closed = false;
};

// One window action as the host took it.
struct WindowActionRecord {
  EngineId caller = 0;
  int64_t windowId = 0;  // the window acted on, never −1
  std::string action;
  channels::EncodableMap args;
};

class MultiWindowService : public QObject {
 public:
  // The screens of the development host: the main one, and a second one
  // below it (windows on other screens must keep their screen's offset).
  static constexpr int64_t kScreenId = 1;
  static constexpr WindowFrame kScreenFrame{0, 0, 1920, 1080};
  // Below the menu bar.
  static constexpr WindowFrame kVisibleScreenFrame{0, 25, 1920, 1055};
  static constexpr int64_t kSecondScreenId = 2;
  static constexpr WindowFrame kSecondScreenFrame{0, 1080, 1920, 1080};
  static constexpr WindowFrame kSecondVisibleScreenFrame{0, 1105, 1920, 1055};
  static constexpr WindowFrame kMainWindowFrame{320, 140, 1280, 800};
  static constexpr double kChildWidth = 400;
  static constexpr double kChildHeight = 300;
  static constexpr double kTitleBarHeight = 28;
  // Children an engine may have open at once.
  static constexpr size_t kMaxChildren = 32;

  // Where a window the host opens by itself first stands when its page is
  // one of the small windows, at the size its opener gives it (the page
  // without its query); none for the rest, which keep the engine's size.
  static std::optional<WindowFrame> openingFrame(const std::string& page, const std::string& lang);
  // Whether a window shows what lies behind it where its page draws
  // nothing: made so ("win": {"transparent": 1}), or opened by the host on
  // the meeting chat's pop-up style, as its manager makes that window. Its
  // engine hears it with the window's size.
  static bool transparent(const HostWindow& window);

  // Installs the channel in the host's registry, and the window events in
  // `api` when one is given.
  explicit MultiWindowService(DevHost& host, HostApiService* api = nullptr,
                              size_t maxChildren = kMaxChildren);
  ~MultiWindowService() override;

  // The window of an engine (made on first use for engines the host opened
  // itself); null for an id the host never had.
  const HostWindow* window(int64_t id);
  const std::vector<WindowActionRecord>& actions() const { return actions_; }
  // A borderless window the host keeps itself (the float panel): placed at
  // `frame` and shown or hidden; its engine hears a new size.
  void placeHostWindow(EngineId id, const WindowFrame& frame, bool visible);
  void showHostWindow(EngineId id, bool visible);
  // A window the host fits to what it shows (a card window to its card):
  // the size changes where the window stands, and its engine hears it.
  void resizeHostWindow(EngineId id, double width, double height);
  // The user drags a window to another place (onto the second screen, say):
  // its size stays, so its engine hears nothing.
  void moveWindow(EngineId id, double left, double top);
  // Takes the calls of windows without a parent to their parent (a scenario
  // standing in for the engine that would have opened them), answered with
  // null; without one they fail with "no_parent".
  using ParentStandIn = std::function<void(EngineId caller, const std::string& method,
                                           const channels::EncodableValue& args)>;
  void setParentStandIn(ParentStandIn standIn) { parentStandIn_ = std::move(standIn); }
  // A call to an engine as from its parent (window id −1); not answered.
  void callFromParent(EngineId id, const std::string& method, channels::EncodableValue args);

 private:
  struct Relay;
  HostWindow* find(int64_t id);
  HostWindow& live(EngineId caller, int64_t id);
  channels::EncodableValue createWindow(EngineId caller, const channels::EncodableValue& args);
  channels::EncodableValue doWindowAction(EngineId caller, const channels::EncodableValue& args);
  void relay(EngineId caller, int64_t target, std::string method, channels::EncodableValue args,
             std::function<void(const uint8_t*, size_t)> reply);
  void closeWindow(HostWindow& window);
  // Tells the parent's engine that its child is gone ("window_release").
  void releaseToParent(const HostWindow& window);
  // A window kept across a close that is hidden or shown: "window_close" to
  // its engine and its parent's, "window_show" to its engine.
  void tellShown(const HostWindow& window, bool shown);
  void sendToEngine(int64_t engineId, const std::string& method, int64_t seenAs,
                    channels::EncodableValue args);
  // Tells the window's engine its size when it changed.
  void applyFrame(const HostWindow& window, const WindowFrame& before);
  void sendSize(const HostWindow& window);
  void onGone(EngineId id);
  void onConnected(EngineId id);

  DevHost& host_;
  HostApiService* api_;
  ParentStandIn parentStandIn_;
  size_t maxChildren_;
  std::map<int64_t, HostWindow> windows_;
  std::vector<WindowActionRecord> actions_;
  // Calls waiting for their target engine to connect; run with false when
  // it is gone instead.
  std::map<EngineId, std::vector<std::function<void(bool connected)>>> waiting_;
};

}  // namespace devhost
