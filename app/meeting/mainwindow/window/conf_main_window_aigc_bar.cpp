#include "app/meeting/mainwindow/window/conf_main_window_aigc_bar.h"

#include <memory>
#include <utility>

#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_guide.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"

namespace {

// The window's default size; none once the window state is gone.
QCoro::Task<QSizeF> defaultSizeOf(std::weak_ptr<ConfWindowStateChangeNotifier> window) {
  auto state = window.lock();
  if (!state) co_return QSizeF();
  co_return co_await state->defaultWindowSize();
}

}  // namespace

void installConfMainWindowAigcBar() {
  auto& ai = ConfMainWindowAiViews::installed();
  ai.aigcBar = [](const ConfMainWindowAiHolders& holders, std::function<void()> onClose,
                  QWidget* parent) -> QWidget* {
    // A resize of the bar hides the screenshot button. The bar goes a loop
    // turn after its holders may have, so it holds the window state weakly.
    std::weak_ptr<ConfWindowStateChangeNotifier> window = holders.window;
    return new ConfAigcBar(
        std::move(onClose), false, holders.toolBar,
        [window] {
          if (auto state = window.lock()) state->setAnimationType(ConfShotBtnAnimationType::hidden);
        },
        parent);
  };
  ai.aigcGuide = [](const ConfMainWindowAiHolders& holders, std::function<void()> onClose,
                    std::function<void()> onActivate, QWidget* parent) -> QWidget* {
    std::weak_ptr<ConfWindowStateChangeNotifier> window = holders.window;
    ConfAigcGuideWindow seen;
    seen.isVideoWindow = [window] {
      auto state = window.lock();
      return state && state->isVideoWindow();
    };
    seen.defaultWindowSize = [window] { return defaultSizeOf(window); };
    return new ConfAigcGuide(std::move(onClose), std::move(onActivate), GuideType::metting,
                             holders.toolBar, std::move(seen), parent);
  };
}
