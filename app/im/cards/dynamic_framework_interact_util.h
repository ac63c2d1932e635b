#pragma once
// Where card views are on screen: a card waits for the rectangle of a view by
// its key, and the view reports it after it is drawn.
#include <QRectF>
#include <functional>
#include <map>
#include <optional>
#include <string>

class DynamicFrameworkInteractUtil {
 public:
  using PositionCallback = std::function<void(const QRectF&)>;

  static DynamicFrameworkInteractUtil& instance();

  // A missing key is ignored; a second registration replaces the first.
  void setDFPositionOnceCallback(const std::optional<std::string>& viewKey,
                                 PositionCallback callback);
  // Runs the callback waiting for `viewKey` once, then forgets it.
  void dfPosition(const std::optional<std::string>& viewKey, const QRectF& rect);

  bool isWaiting(const std::string& viewKey) const { return positionCallbacks.count(viewKey) > 0; }

 private:
  std::map<std::string, PositionCallback> positionCallbacks;
};
