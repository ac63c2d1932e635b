#include "areffect/engine/base/application/ar_application.h"

#include <cstdio>

#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/base/utils/constants.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/script/lua_handler.h"

namespace ae {
namespace {

constexpr int kTrackingFound = 101;
constexpr int kTrackingLost = 102;
constexpr int kOffscreenGuide = 4300;
constexpr int kOrientation = 4001;
constexpr int kForeground = 1090;

ARApplication* current_application() {
  return ARApplicationController::shared_instance()->get_current_ar_application();
}

LuaHandler* case_handler() { return ARApplicationController::shared_instance()->get_lua_handler(); }

void state_message_handler(int type, int, const MapData&) {
  ARApplication* app = current_application();
  if (app == nullptr) return;
  if (type == kTrackingFound)
    app->handler_tracking_found();
  else if (type == kTrackingLost)
    app->handler_tracking_lost();
  else if (type == kOffscreenGuide)
    app->set_offscreen_guide_work(true);
}

void app_evnt_message_handler(int type, int, const MapData& payload) {
  if (ARApplication* app = current_application()) app->on_app_event_message(type, payload);
}

void send_handler_set(int type, const char* key) {
  MapData payload;
  payload.put_int(key, 1);
  ArBridge::get_instance()->send_message(type, payload);
}

}  // namespace

uint64_t fnv1a_hash(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

ARApplication::ARApplication() {
  register_live_handle(HandleKind::application, this);
  register_property_types();
  ArBridge* bridge = ArBridge::get_instance();
  registrations_[3] = bridge->register_msg_handler(kOrientation, app_evnt_message_handler);
  registrations_[4] = bridge->register_msg_handler(kForeground, app_evnt_message_handler);
  register_face_callbacks();
  register_arapp_scene_callbacks();
  registrations_[0] = bridge->register_msg_handler(kTrackingFound, state_message_handler);
  registrations_[1] = bridge->register_msg_handler(kTrackingLost, state_message_handler);
  registrations_[2] = bridge->register_msg_handler(kOffscreenGuide, state_message_handler);
}

ARApplication::~ARApplication() {
  unregister_live_handle(HandleKind::application, this);
  ArBridge* bridge = ArBridge::get_instance();
  for (int id : registrations_) bridge->remove_msg_handler(id);
  if (face_data_handler_made_ && face_.release_face_data_handler) {
    face_.release_face_data_handler(face_data_handler_);
  }
  data_handler_.reset();
}

ARApplication* ARApplication::shared_application() {
  ARApplicationController* controller = ARApplicationController::shared_instance();
  if (ARApplication* app = controller->get_current_ar_application()) return app;
  std::fprintf(stderr, "[ERROR](%s:%d: errno: %s) add_application_with_name\n",
               "ar/ar-engine/main/src/engine/base/application/ar_application", 32, "");
  return controller->add_application_with_name(Constants::low_version_def_app_name);
}

ARApplication* ARApplication::templete_application() {
  return ARApplicationController::shared_instance()->get_templete_ar_application();
}

void ARApplication::set_on_tracking_found_handler(int index) {
  tracking_handlers_[0] = index;
  send_handler_set(103, "set_tracking_found_handler");
}

void ARApplication::set_on_tracking_lost_handler(int index) {
  tracking_handlers_[1] = index;
  send_handler_set(104, "set_tracking_lost_handler");
}

void ARApplication::set_on_landscape_left_handler(int index) {
  orientation_handlers_[LANDSCAPE_LEFT] = index;
}
void ARApplication::set_on_landscape_right_handler(int index) {
  orientation_handlers_[LANDSCAPE_RIGHT] = index;
}
void ARApplication::set_on_portrait_handler(int index) { orientation_handlers_[PORTRAIT] = index; }

void ARApplication::set_show_offscreen_button_handler(int index) {
  if (app_scene_.show_offscreen_button) app_scene_.show_offscreen_button(index);
}
void ARApplication::set_hide_offscreen_button_handler(int index) {
  if (app_scene_.hide_offscreen_button) app_scene_.hide_offscreen_button(index);
}

void* ARApplication::get_face_data_handler() {
  if (face_data_handler_made_) return face_data_handler_;
  if (!face_.create_face_data_handler) return nullptr;
  face_data_handler_ = face_.create_face_data_handler();
  face_data_handler_made_ = true;
  return face_data_handler_;
}

ARDataHandler* ARApplication::get_data_handler() {
  if (!data_handler_) data_handler_ = std::make_unique<ARDataHandler>();
  return data_handler_.get();
}

void ARApplication::handler_tracking_found() {
  std::printf("handler_tracking_found\n");
  const auto it = tracking_handlers_.find(0);
  if (it == tracking_handlers_.end() || it->second == -1) return;
  if (LuaHandler* handler = case_handler()) handler->process_handle(it->second);
}

void ARApplication::handler_tracking_lost() {
  if (app_scene_.tracking_lost) app_scene_.tracking_lost();
}

void ARApplication::set_offscreen_guide_work(bool on) {
  if (app_scene_.offscreen_guide) app_scene_.offscreen_guide(on);
}

void ARApplication::on_app_event_message(int type, const MapData& payload) {
  if (type == kForeground) {
    if (const int* value = payload.get_int("is_foreground")) foreground_ = *value != 0;
    return;
  }
  if (type != kOrientation) return;
  const std::string orient = payload.get_string("orient");
  if (orient == orientation_) return;
  switch (fnv1a_hash(orient)) {
    case 0x9873c016b05ef6beull:
      on_orientation(LANDSCAPE_LEFT);
      break;
    case 0xd51e0981bff6aeb3ull:
      on_orientation(LANDSCAPE_RIGHT);
      break;
    case 0x9a768016b03b8f7aull:
      on_orientation(PORTRAIT);
      break;
    case 0xd658c8c7521271b9ull:
      on_orientation(PORTRAIT_UPSIDE_DOWN);
      break;
    default:
      break;
  }
  orientation_ = orient;
}

void ARApplication::on_orientation(int orientation) {
  if (get_current_scene() == nullptr) return;
  const auto it = orientation_handlers_.find(orientation);
  if (it == orientation_handlers_.end() || it->second == -1) return;
  if (LuaHandler* handler = case_handler()) handler->process_handle(it->second);
}

void ARApplication::fire_script_gesture_update(GestureEvent* event) {
  LuaHandler* handler = case_handler();
  if (handler != nullptr && gesture_handler_ > 0) {
    handler->execute_function_by_mapping_index(gesture_handler_, "<ae::GestureEvent>", event);
  }
}

void ARApplication::fire_script_touch_update(TouchEvent* event) {
  LuaHandler* handler = case_handler();
  if (handler != nullptr && touch_handler_ > 0) {
    handler->execute_function_by_mapping_index(touch_handler_, "<ae::TouchEvent>", event);
  }
}

void ARApplication::update() {
  const FrameStep nothing = [] {};
  ARBaseApplication::update(nothing, nothing, nothing);
  check_property_observers();
}

void ARApplication::register_property_types() {
  register_property_type("name", typeid(std::string));
  register_property_type("platform_name", typeid(std::string));
  register_property_type("version_string", typeid(std::string));
  register_property_type("screen_size", typeid(ARVec2));
  register_property_type("device_orientation", typeid(std::string));
  register_property_type("foreground", typeid(bool));
  register_property_type("backface_culling", typeid(bool));
}

void ARApplication::set_property_impl(const std::string& name, const std::string&,
                                      const std::string&, const void* value) {
  if (name == "name") {
    set_name(*static_cast<const std::string*>(value));
  } else if (name == "backface_culling") {
    set_gl_cull_face(*static_cast<const bool*>(value));
  }
}

void ARApplication::get_property_impl(const std::string& name, const std::string&,
                                      const std::string&, void* out) {
  if (name == "name") {
    *static_cast<std::string*>(out) = this->name();
  } else if (name == "platform_name") {
    *static_cast<std::string*>(out) = get_platform_name();
  } else if (name == "version_string") {
    *static_cast<std::string*>(out) = Constants::version;
  } else if (name == "screen_size") {
    *static_cast<ARVec2*>(out) = ARVec2(static_cast<float>(RenderContext::_s_resolution_w),
                                        static_cast<float>(RenderContext::_s_resolution_h));
  } else if (name == "device_orientation") {
    *static_cast<std::string*>(out) = orientation_;
  } else if (name == "foreground") {
    *static_cast<bool*>(out) = foreground_;
  } else if (name == "backface_culling") {
    *static_cast<bool*>(out) = app_scene_.backface_culling ? app_scene_.backface_culling() : false;
  }
}

}  // namespace ae
