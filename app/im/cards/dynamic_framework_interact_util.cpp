#include "app/im/cards/dynamic_framework_interact_util.h"

DynamicFrameworkInteractUtil& DynamicFrameworkInteractUtil::instance() {
  static DynamicFrameworkInteractUtil util;
  return util;
}

void DynamicFrameworkInteractUtil::setDFPositionOnceCallback(
    const std::optional<std::string>& viewKey, PositionCallback callback) {
  if (!viewKey || !callback) return;
  positionCallbacks[*viewKey] = std::move(callback);
}

void DynamicFrameworkInteractUtil::dfPosition(const std::optional<std::string>& viewKey,
                                              const QRectF& rect) {
  if (!viewKey) return;
  auto it = positionCallbacks.find(*viewKey);
  if (it == positionCallbacks.end()) return;
  // Taken out first: the callback may register a new one under the same key.
  PositionCallback callback = std::move(it->second);
  positionCallbacks.erase(it);
  callback(rect);
}
