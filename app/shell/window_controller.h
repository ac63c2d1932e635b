#pragma once
// Acting on one native window through the multi-window plugin. Every
// operation completes when the plugin has answered; the answer is ignored.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

class WindowController {
 public:
  virtual ~WindowController() = default;

  virtual int64_t windowId() const = 0;
  // "args" is the given map, or an empty map.
  virtual QCoro::Task<void> doWindowAction(
      std::string action, std::optional<channels::EncodableMap> args = std::nullopt) const = 0;

  QCoro::Task<void> show() const;
  QCoro::Task<void> hide() const;
  QCoro::Task<void> close() const;
  QCoro::Task<void> center() const;
  QCoro::Task<void> miniaturize() const;
  QCoro::Task<void> toggleFullScreen() const;
  // Window options by the keys of MultiWindowParam.
  QCoro::Task<void> update(channels::EncodableMap options) const;
  // In the window's logical pixels; width and height from right and bottom.
  QCoro::Task<void> setFrame(QRectF rect, bool absolute = false) const;
};

// Immutable: the channel and the id. The id −1 is the engine's parent window.
class WindowControllerImpl : public WindowController {
 public:
  WindowControllerImpl(const channels::MethodChannel& channel, int64_t windowId)
      : channel_(&channel), windowId_(windowId) {}

  int64_t windowId() const override { return windowId_; }
  const channels::MethodChannel& channel() const { return *channel_; }
  QCoro::Task<void> doWindowAction(
      std::string action, std::optional<channels::EncodableMap> args = std::nullopt) const override;

 private:
  const channels::MethodChannel* channel_;
  int64_t windowId_;
};
