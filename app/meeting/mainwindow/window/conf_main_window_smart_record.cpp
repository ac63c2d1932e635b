/*
 * Fills two slots of the main window's AI views with makers, which build the captions overlay and
 * the privacy notice only when called, from the holders handed to them then.
 */
#include "app/meeting/mainwindow/window/conf_main_window_smart_record.h"

#include "app/meeting/ai/conf_smart_record_privacy.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_main_page.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"

void installConfMainWindowSmartRecordViews() {
  // Taken by reference, so the assignments reach the installed object itself.
  auto& ai = ConfMainWindowAiViews::installed();
  // Both are given their whole area and place their box inside it.
  ai.subtitleOverlay = [](const ConfMainWindowAiHolders& holders, QWidget* parent) -> QWidget* {
    return new ConfSubtitleMainPage(holders.window, parent);
  };
  ai.smartRecordPrivacy = [](const ConfMainWindowAiHolders& holders, QWidget* parent) -> QWidget* {
    return new ConfSmartRecordPrivacy(holders.toolBar, holders.window, parent);
  };
}
