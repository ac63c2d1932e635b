/*
 * Registers four pop-up pages by name, each taking an object as its arguments, with functions that
 * turn those arguments into a widget.
 */
#include "app/meeting/extras/extras_float_pages.h"

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/extras/annotate/annotate_menu_window.h"
#include "app/meeting/extras/emoji_picker/conf_emoji_picker.h"
#include "app/meeting/extras/netstatus/zelk_media_network_panel_widget.h"

void addMeetingExtrasFloatPages(GlobalFloatingPanelRoutes& routes) {
  using Json = nlohmann::ordered_json;
  constexpr auto object = GlobalFloatingPanelRoutes::Arguments::object;
  // The annotation menu comes from AnnotateMenuWindow::instance, while the three routes below make
  // their picker or panel from the arguments of each call. The two strings describe the arguments
  // and give a sample.
  routes.add("conf_annotate_menu", object, &AnnotateMenuWindow::instance,
             {R"("originX", "originY" (the arrow's tip, screen coordinates), "arrowEdge" (0 the)"
              R"( arrow below, 1 above, 2 none), "isSharer": true or false)",
              R"({"originX":300,"originY":100,"arrowEdge":1,"isSharer":true})"});
  routes.add("conf_emoji_selector", object,
             [](const Json& a) -> QWidget* { return new ConfEmojiPicker(a); });
  routes.add("conf_net_info", object,
             [](const Json& a) { return ZelkMediaNetworkPanelWidget{a}.build(); });
  routes.add("conf_top_net_info", object,
             [](const Json& a) { return ZelkMediaTopNetworkPanelWidget{a}.build(); });
}
