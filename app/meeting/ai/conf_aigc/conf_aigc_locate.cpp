/*
 * Sends an item to the notes or the meeting template, chosen by its type, through the tool bar or
 * the main engine, chosen by the place. A missing target is logged and the request dropped; there
 * is no fallback from one route to the other.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_locate.h"

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

std::shared_ptr<ConfEngineVoipMain> mainEngine() {
  auto main = ConfEngineStateUtil::instance().voipMain;
  if (!main) LogUtil::waring(ConfAigcLocate::kTag, "no main engine to open the item in");
  return main;
}

// The returned pointer keeps the tool bar alive during the caller's call.
std::shared_ptr<ConfToolBarStateChangeNotifier> toolBarOf(const ConfAigcPlace& place) {
  auto toolBar = place.toolBar.lock();
  if (!toolBar) LogUtil::waring(ConfAigcLocate::kTag, "no tool bar to open the item in");
  return toolBar;
}

}  // namespace

// The match is exact and case-sensitive: "screenShot" goes to the notes, while "screenshot" would
// go to the template.
bool ConfAigcLocate::belongsToNote(const std::string& type) {
  return type == "point" || type == "todo" || type == "screenShot" || type == "midwaySummary";
}

void ConfAigcLocate::openNote(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place) {
  if (place.independent) {
    if (auto main = mainEngine()) main->openNoteWindowAndLocate(item.toJson());
    return;
  }
  if (auto toolBar = toolBarOf(place)) engine::detach(toolBar->openNoteAndLocate(item.toJson()));
}

void ConfAigcLocate::openTemplate(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place) {
  if (place.independent) {
    if (auto main = mainEngine()) main->openMeetingTemplateWindowAndLocate(item.toJson());
    return;
  }
  if (auto toolBar = toolBarOf(place))
    engine::detach(toolBar->openMeetingTemplateAndLocate(item.toJson()));
}

void ConfAigcLocate::open(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place) {
  // Only a missing type stops here; an empty or unknown one goes on to the template.
  if (!item.type) return;
  if (belongsToNote(*item.type)) {
    openNote(item, place);
  } else {
    openTemplate(item, place);
  }
}
