#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "areffect/engine/base/application/ar_base_application.h"
#include "areffect/engine/base/application/kvc.h"

// The application the controller makes for a package, and the class that
// package scripts know as "ARApplication": properties with observers, the
// host's tracking, orientation and foreground messages, the script handlers
// of tracking, orientation, gestures and touches, and the data handlers.
// The bus handlers act on the controller's current application, so every
// live application's registration delivers a message to it once.
namespace ae {

class ARDataHandler;
class MapData;

// Filled by a scene engine; an empty slot is skipped.
struct FaceCallbacks {
  std::function<void*()> create_face_data_handler;
  std::function<void(void*)> release_face_data_handler;
};

struct ARAppSceneCallbacks {
  std::function<void(bool)> offscreen_guide;
  std::function<void(int)> show_offscreen_button;
  std::function<void(int)> hide_offscreen_button;
  std::function<void()> tracking_lost;
  std::function<bool()> backface_culling;
};

enum DEVICE_ORIENTATION : int {
  LANDSCAPE_LEFT = 11,
  LANDSCAPE_RIGHT = 12,
  PORTRAIT = 13,
  PORTRAIT_UPSIDE_DOWN = 14,
};

class ARApplication : public KVC, public ARBaseApplication {
 public:
  ARApplication();
  ~ARApplication() override;

  // The controller's current application, made under the low-version
  // default name when there is none.
  static ARApplication* shared_application();
  static ARApplication* templete_application();

  void set_on_tracking_found_handler(int index);  // tells the host (103)
  void set_on_tracking_lost_handler(int index);   // tells the host (104)
  void set_on_landscape_left_handler(int index);
  void set_on_landscape_right_handler(int index);
  void set_on_portrait_handler(int index);
  void set_show_offscreen_button_handler(int index);
  void set_hide_offscreen_button_handler(int index);
  void set_gesture_handler(int index) { gesture_handler_ = index; }
  void set_touch_handler(int index) { touch_handler_ = index; }

  // Made by the face hook on first use; null without one.
  void* get_face_data_handler();
  ARDataHandler* get_data_handler();

  void handler_tracking_found();
  void handler_tracking_lost();
  void set_offscreen_guide_work(bool on);
  void on_app_event_message(int type, const MapData& payload);
  void on_orientation(int orientation);
  void fire_script_gesture_update(GestureEvent* event);
  void fire_script_touch_update(TouchEvent* event);
  // The scene step, then the property observers.
  void update();
  void reset() override { ARBaseApplication::reset(); }
  void process_exception(const std::string&) {}

  const std::string& device_orientation() const { return orientation_; }
  bool is_foreground() const { return foreground_; }
  FaceCallbacks& face_callbacks() { return face_; }
  ARAppSceneCallbacks& app_scene_callbacks() { return app_scene_; }

 protected:
  void set_property_impl(const std::string& name, const std::string& prefix,
                         const std::string& suffix, const void* value) override;
  void get_property_impl(const std::string& name, const std::string& prefix,
                         const std::string& suffix, void* out) override;
  void register_property_types() override;
  // Where a scene engine would fill the hooks; they fill nothing here.
  void register_face_callbacks() {}
  void register_arapp_scene_callbacks() {}

 private:
  int registrations_[5] = {};
  std::map<int, int> tracking_handlers_;  // 0 found, 1 lost
  int gesture_handler_ = -1;
  int touch_handler_ = -1;
  std::string orientation_ = "portrait";
  bool foreground_ = true;
  std::map<int, int> orientation_handlers_;
  FaceCallbacks face_;
  ARAppSceneCallbacks app_scene_;
  bool face_data_handler_made_ = false;
  void* face_data_handler_ = nullptr;
  std::unique_ptr<ARDataHandler> data_handler_;
};

// 64-bit FNV-1a of the text's bytes, as orientation names are told apart.
uint64_t fnv1a_hash(const std::string& text);

}  // namespace ae
