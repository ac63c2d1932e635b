#pragma once
// The separate AI-minutes window of the screen-share style, seen from the
// main meeting engine: it creates, places, shows and closes the window,
// answers what the window's engine tells it and pushes the current
// AI-minutes content to it. The window runs the route "ConfAigcWindow".
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/multi_window_param.h"
#include "platform/channels/encodable_value.h"

class ConfToolBarStateChangeNotifier;
class WindowControllerImpl;

class ConfAigcManager : public std::enable_shared_from_this<ConfAigcManager> {
 public:
  static constexpr char kTag[] = "ConfAigcManager";
  static constexpr char kRouteName[] = "ConfAigcWindow";
  static constexpr double kWidth = 1028;
  static constexpr double kHeight = 40;
  // The window's top stands this far above the screen's bottom edge.
  static constexpr double kBottomOffset = 120;

  // The shared instance of this engine, made on first use.
  static ConfAigcManager& instance();
  static void resetForTest();
  // Fills the tool bar's AI-window actions with this manager; the window's
  // own close switches the bar off through `toolBar`.
  static void installActions(std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar);
  static void uninstallActions();

  // Where the window docks on the screen `screen` (in screen coordinates):
  // centred, its top 120 above the screen's bottom. Creation and re-dock
  // both use it, so the window stays on the screen it was asked for.
  static QRectF placement(const QRectF& screen);
  static MultiWindowParam creationParam(const QRectF& screen);

  // Creates the window on first use; otherwise re-docks it unless the
  // user has freed it, and shows it.
  QCoro::Task<void> show();
  QCoro::Task<void> close();
  void syncDataToAIGCWindow();

  bool independent() const { return independent_; }
  std::optional<int64_t> windowId() const;
  bool creating() const { return creating_; }

 private:
  ConfAigcManager() = default;
  QCoro::Task<void> _initAigcWindow(QRectF screen);
  QCoro::Task<channels::EncodableValue> _onWindowMessage(int64_t windowId, std::string method,
                                                        channels::EncodableValue args);
  void forgetWindow();

  std::unique_ptr<WindowControllerImpl> windowController_;
  bool independent_ = true;
  bool creating_ = false;
  std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar_;
};
