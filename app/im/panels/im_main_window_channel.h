#pragma once
// Turns the host's layout and card-data messages of the IM main window into
// events on the engine's bus. Parameters are JSON text (not Base64); a
// message that does not read is dropped whole and raised to the engine's
// error reporting.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/shell/desktop_event_broadcast.h"

// The fields of "im_main_window_state_sync" that the host sent; an absent key
// leaves its field unset.
struct IMMainWindowStateSyncEvent {
  std::optional<double> chatListWidth;
  std::optional<double> colorBarHeight;
  std::optional<bool> showQuickFilterPanel;
  std::optional<bool> showTopChatPanel;
  std::optional<int64_t> navigateRoute;
  std::optional<int64_t> chatListType;

  // Raises HostMessageFormatError for a value of the wrong type.
  static IMMainWindowStateSyncEvent fromJson(const nlohmann::ordered_json& object);
};

// The object of "im_dc_business_data_sync", whole and unchanged; shared, so
// that a receiver can tell the same object from an equal one.
struct IMDCBusinessDataSyncEvent {
  std::shared_ptr<const nlohmann::ordered_json> data;
};

class IMMainWindowChannel {
 public:
  static constexpr const char* kStateSync = "im_main_window_state_sync";
  static constexpr const char* kBusinessDataSync = "im_dc_business_data_sync";

  explicit IMMainWindowChannel(EventBus& bus);
  // The window lives as long as the engine; a channel that goes earlier
  // (a test) takes its handler with it.
  ~IMMainWindowChannel();
  IMMainWindowChannel(const IMMainWindowChannel&) = delete;
  IMMainWindowChannel& operator=(const IMMainWindowChannel&) = delete;

  void registerNativeEvent();
  // Other names are ignored.
  void onReceiveNativeMsg(const std::string& name, const std::optional<std::string>& params);

 private:
  EventBus& bus_;
  NativeEventHandler handler_;
};
