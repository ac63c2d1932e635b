#include "app/meeting/mainwindow/window/conf_main_window_screen_shot.h"

#include "app/meeting/ai/conf_aigc/conf_screen_shot_btn.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"

void installConfMainWindowScreenShot() {
  auto& ai = ConfMainWindowAiViews::installed();
  // The page places both: the button has its own fixed size, the tip is sized by the page.
  ai.screenShotButton = [](const ConfMainWindowAiHolders& holders, QWidget* parent) -> QWidget* {
    return new ConfScreenShotBtn(holders.window, parent);
  };
  ai.screenShotHoverTip = [](const ConfMainWindowAiHolders&, QWidget* parent) -> QWidget* {
    return new ConfScreenShotHoverTipWidget(parent);
  };
}
