#include "app/meeting/mainwindow/window/conf_main_window_aigc_bar.h"

#include <memory>
#include <utility>

#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"

void installConfMainWindowAigcBar() {
  ConfMainWindowAiViews::installed().aigcBar =
      [](const ConfMainWindowAiHolders& holders, std::function<void()> onClose,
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
}
