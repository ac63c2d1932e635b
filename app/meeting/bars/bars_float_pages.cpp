/*
 * Fills the given route table with the meeting bars' floating pages. An entry ties a route name to
 * a factory that takes the opener's JSON object and returns a new widget, so registering builds no
 * page. Some entries also carry two texts, a description of the parameters and a sample of them in
 * JSON.
 */
#include "app/meeting/bars/bars_float_pages.h"

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/bars/audio_device_menu_window.h"
#include "app/meeting/bars/camera_device_menu_window.h"
#include "app/meeting/bars/common_conf_menu_window.h"
#include "app/meeting/bars/conf_more_share_menu_window.h"
#include "app/meeting/bars/conf_title_more_window.h"
#include "app/meeting/bars/meeting_manage_menu.h"
#include "app/meeting/bars/share_menu_window.h"

// The adjacent raw strings of an entry join into one literal; the lone comma between them
// separates the description from the sample. Losing it would merge both into a single text, and a
// sample must still parse as JSON once its pieces are joined.
void addMeetingBarsFloatPages(GlobalFloatingPanelRoutes& routes) {
  using Json = nlohmann::ordered_json;
  constexpr auto object = GlobalFloatingPanelRoutes::Arguments::object;
  // The menus below show what their opener lists or picks; without it they
  // are empty or refuse.
  routes.add("common_conf_menu", object,
             [](const Json& a) -> QWidget* { return new CommonConfMenuWindow(a); },
             {R"("menuItems": [{"type": 0, "desc": text, "tag": text} or {"type": 1} (a line)],)"
              R"( "menuWidth" (-1: the widest text's), "origin": {"x", "y"} (the arrow's tip),)"
              R"( "arrowEdge" (0 the arrow below, 1 above, 2 none))",
              R"({"menuItems":[{"type":0,"desc":"Chat","tag":"open_chat"},{"type":1},)"
              R"({"type":0,"desc":"Settings","tag":"setting"}],"menuWidth":-1,)"
              R"("origin":{"x":300,"y":100},"arrowEdge":1})"});
  // The device, share and manage menus stand on the point their opener
  // gives; shown alone, the dev host gives one when the parameters give none,
  // so only the audio menus need theirs.
  const GlobalFloatingPanelRoutes::Needs audio{
      R"("mic", "speaker": true or false (whether the speakers and the microphones are)"
      R"( listed), "originX", "originY" (the arrow's tip, screen coordinates; 300, 300 when)"
      R"( neither is given), "arrowEdge" (0 the arrow below, 1 above, 2 none))",
      R"({"mic":true,"speaker":true})"};
  // Both audio names share one factory and one set of texts, so the flags and not the name decide
  // what is listed: "conf_speaker_menu" opened with "mic" true and "speaker" false shows
  // microphones only.
  routes.add("conf_speaker_menu", object, &AudioDeviceMenuWindow::instance, audio);
  routes.add("conf_audio_menu", object, &AudioDeviceMenuWindow::instance, audio);
  // These three are registered without parameter texts, unlike the audio menus.
  routes.add("conf_camera_menu", object, &CameraDeviceMenuWindow::instance);
  routes.add("conf_share_menu", object, &ShareMenuWindow::instance);
  routes.add("conf_manage_menu", object, &MeetingManageMenu::instance);
  routes.add(
      "conf_more_share_menu_window", object,
      [](const Json& a) -> QWidget* {
        // The JSON is turned into typed parameters before the window is constructed, so this page,
        // unlike the others here, never receives the raw object.
        return new ConfMoreShareMenuWindow(ConfMoreShareParams::fromJson(a));
      },
      {R"("originX", "originY" (the arrow's tip), "arrowEdge" (0 the arrow below, 1 above),)"
       R"( "shareScreenScaleState": {"canZoomIn", "canZoomOut", "canResetScale": true or false})",
       R"({"originX":300,"originY":100,"arrowEdge":1,"shareScreenScaleState":)"
       R"({"canZoomIn":true,"canZoomOut":true,"canResetScale":false}})"});
  routes.add("conf_title_bar_more", object,
             [](const Json& a) -> QWidget* { return new ConfTitleMoreWindow(a); },
             {R"("show_mode_switch", "is_speaker_mode", "show_feedback": true or false)",
              R"({"show_mode_switch":true,"is_speaker_mode":false,"show_feedback":true})"});
  // Registered without texts too, though its neighbour above describes three flags.
  routes.add("conf_title_gallery_menu", object,
             [](const Json& a) -> QWidget* { return new ConfGalleryMenuWindow(a); });
}
