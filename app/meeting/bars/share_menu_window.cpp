/*
 * Builds the share settings menu once, in the constructor, from two flags in the arguments. A
 * tapped row comes back through onItemTap, which tells rows apart by tag: one sends a command to
 * the main engine, the other opens the watermark tab of the settings. The menu closes after
 * either, so the tick is not redrawn here.
 */
#include "app/meeting/bars/share_menu_window.h"

#include <QFontMetricsF>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_sub_title_menu_widget.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/pointer_region.h"

QWidget* ShareMenuWindow::instance(const nlohmann::ordered_json& args) {
  return new ShareMenuWindow(args);
}

ShareMenuWindow::ShareMenuWindow(const nlohmann::ordered_json& args, QWidget* parent)
    : DeviceMenuPage(args, kLogTag, parent),
      isAdmin_(float_menu_args::truth(args, "isAdmin", false)),
      shareAudioNextTime_(float_menu_args::truth(args, "shareAudioNextTime", false)) {
  setObjectName(QStringLiteral("ShareMenuWindow"));
  initMenu();
}

double ShareMenuWindow::menuWidth() {
  const QFontMetricsF metrics(baseTextStyle(13).font);
  // 50 is a floor for short texts: widths of 40 and 45 give 50 + 62 = 112, widths of 45 and 120
  // give 182.
  const double widest = std::max(
      {50.0, metrics.horizontalAdvance(QString::fromStdString(S().conf_tool_bar_menu_set_watermark())),
       metrics.horizontalAdvance(QString::fromStdString(S().conf_share_audio_tips()))});
  return widest + 32 + 30;
}

void ShareMenuWindow::initMenu() {
  // A standard exception while building ends here instead of leaving the constructor: it is
  // logged, and showMenu is called with no value in place of setBody.
  try {
    ConfMenuItem audio;
    audio.desc = S().conf_share_audio_tips();
    audio.tag = "share_audio_next_time";
    audio.check = shareAudioNextTime_;
    audio.showCheck = true;
    audio.containSpace = true;
    // The group takes a copy of `audio`, so that row has to be complete before this line.
    ConfMenuData::GroupItem group{S().conf_tool_bar_menu_share_setting(), {audio}, false};
    if (isAdmin_) {
      ConfMenuItem watermark;
      watermark.desc = S().conf_tool_bar_menu_set_watermark();
      watermark.tag = "water_setting";
      watermark.containSpace = true;
      group.items.push_back(std::move(watermark));
    }
    ConfMenuData data;
    data.groups.push_back(std::move(group));
    ConfSubTitleMenuWidget menu;
    menu.width = menuWidth();
    menu.menuData = data;
    menu.hoverColor = kMenuHover;
    menu.backgroundColor = kMenuBackground;
    menu.arrowEdge = anchor().arrowEdge;
    // Lets a tap that arrives after the menu is deleted do nothing.
    QPointer<ShareMenuWindow> self(this);
    menu.onItemTap = [self](const ConfMenuItem& item) {
      if (self) self->onItemTap(item);
    };
    setBody(menu.build());
  } catch (const std::exception& e) {
    MeetingLog::error(kLogTag, MeetingContext::ui, e.what());
    showMenu(std::nullopt);
  }
}

// The tags must stay the same as in initMenu; one that matches neither branch only closes the
// menu.
void ShareMenuWindow::onItemTap(const ConfMenuItem& item) {
  if (item.tag == "share_audio_next_time") {
    ConfEngineStateUtil::instance().voipMain->menuActionCheckShareAuido();
  } else if (item.tag == "water_setting") {
    ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::watermark, params_);
  }
  closeFloatMenu();
}
