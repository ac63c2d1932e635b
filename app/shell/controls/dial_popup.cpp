#include "app/shell/controls/dial_popup.h"

#include <nlohmann/json.hpp>

#include "app/services/json_params.h"
#include "app/shell/controls/emoji_popup.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kKeySelected[] = "on_dial_key_selected";

}  // namespace

QCoro::Task<void> DialPopup::show(QRectF anchor, std::string inputKeyNum,
                                  std::function<void(const std::string& key)> onKey) {
  auto& manager = DesktopChannelManager::instance();
  const QRectF view = co_await manager.getViewFrameOnScreen();
  const QRectF rect = floatPageRect(view, anchor, kDialPadSize, ArrowEdge::bottom);
  FloatPageOptions options;
  options.keyWindow = true;
  options.listenMethods = std::vector<std::string>{kKeySelected};
  // Stays registered: every key pressed on the pad arrives.
  options.handler = makeListener<NativeEventSignature>(
      [onKey = std::move(onKey)](
          const std::string& name,
          const std::optional<std::string>& params) -> channels::EncodableValue {
        if (name != kKeySelected) return {};
        // Parameters that are no JSON map fail the handler: the host's message dispatch
        // reports it as the engine's uncaught error.
        const Json map = bounded_json::parseOrThrow<Json>(params.value_or(""));
        if (!map.is_object()) throw HostMessageFormatError("dial key is not a map");
        std::string key;
        if (auto it = map.find("key"); it != map.end() && !it->is_null()) {
          key = it->is_string() ? it->get<std::string>() : bounded_json::dump(*it);
        }
        if (onKey) onKey(key);
        return {};
      });
  Json param = Json::object();
  param["arrowEdge"] = static_cast<int>(ArrowEdge::bottom);
  param["independent"] = true;
  param["inputKeyNum"] = inputKeyNum;
  std::string page = "conf_desktop_dial_page";
  co_await manager.showGlobalFloatPage(std::move(page), std::move(param), rect, std::move(options));
}
