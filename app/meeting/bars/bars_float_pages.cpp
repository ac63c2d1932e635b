#include "app/meeting/bars/bars_float_pages.h"

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/bars/audio_device_menu_window.h"
#include "app/meeting/bars/camera_device_menu_window.h"
#include "app/meeting/bars/common_conf_menu_window.h"
#include "app/meeting/bars/conf_more_share_menu_window.h"
#include "app/meeting/bars/conf_title_more_window.h"
#include "app/meeting/bars/meeting_manage_menu.h"
#include "app/meeting/bars/share_menu_window.h"

void addMeetingBarsFloatPages(GlobalFloatingPanelRoutes& routes) {
  using Json = nlohmann::ordered_json;
  constexpr auto object = GlobalFloatingPanelRoutes::Arguments::object;
  routes.add("common_conf_menu", object,
             [](const Json& a) -> QWidget* { return new CommonConfMenuWindow(a); });
  routes.add("conf_speaker_menu", object, &AudioDeviceMenuWindow::instance);
  routes.add("conf_audio_menu", object, &AudioDeviceMenuWindow::instance);
  routes.add("conf_camera_menu", object, &CameraDeviceMenuWindow::instance);
  routes.add("conf_share_menu", object, &ShareMenuWindow::instance);
  routes.add("conf_manage_menu", object, &MeetingManageMenu::instance);
  routes.add("conf_more_share_menu_window", object, [](const Json& a) -> QWidget* {
    return new ConfMoreShareMenuWindow(ConfMoreShareParams::fromJson(a));
  });
  routes.add("conf_title_bar_more", object,
             [](const Json& a) -> QWidget* { return new ConfTitleMoreWindow(a); });
  routes.add("conf_title_gallery_menu", object,
             [](const Json& a) -> QWidget* { return new ConfGalleryMenuWindow(a); });
}
