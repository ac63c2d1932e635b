#include "app/shell/controls/emoji_popup.h"

#include <nlohmann/json.hpp>

#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kSelected[] = "on_emoji_selected";

}  // namespace

QRectF floatPageRect(const QRectF& view, const QRectF& anchor, QSizeF size, ArrowEdge edge) {
  const double left = view.left() + anchor.left() + anchor.width() / 2 - size.width() / 2;
  const double top = edge == ArrowEdge::top ? view.top() + anchor.height()
                                            : view.top() + anchor.top() - size.height();
  return QRectF(QPointF(left, top), size);
}

QCoro::Task<void> EmojiPopup::show(QRectF anchor, ArrowEdge arrowEdge,
                                   std::function<void(const EmotionItem&)> onSelected,
                                   bool independent) {
  ZelkMeetingIMReport::reportExpressReplyClick();
  auto& manager = DesktopChannelManager::instance();
  const QRectF view = co_await manager.getViewFrameOnScreen();
  const QRectF rect = floatPageRect(view, anchor, kEmojiSelectorSize, arrowEdge);
  FloatPageOptions options;
  options.keyWindow = independent;
  options.listenMethods = std::vector<std::string>{kSelected};
  options.handler = makeListener<NativeEventSignature>(
      [onSelected = std::move(onSelected)](
          const std::string& name,
          const std::optional<std::string>& params) -> channels::EncodableValue {
        if (name != kSelected) return {};
        ZelkMeetingIMReport::reportMsgSend(true);
        // Parameters that are no emoji fail the handler: the host's message dispatch reports
        // it as the engine's uncaught error.
        const EmotionItem item =
            EmotionItem::fromJson(bounded_json::parseOrThrow<nlohmann::json>(params.value_or("")));
        if (onSelected) onSelected(item);
        // One opening delivers one emoji.
        DesktopEventBroadcast::clearNativeEvent(kSelected);
        return {};
      });
  Json param = Json::object();
  param["arrowEdge"] = static_cast<int>(arrowEdge);
  param["independent"] = independent;
  param["tag"] = "face_menu";
  std::string page = "conf_emoji_selector";
  co_await manager.showGlobalFloatPage(std::move(page), std::move(param), rect, std::move(options));
}
