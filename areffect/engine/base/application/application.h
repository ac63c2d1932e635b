#pragma once

#include <functional>
#include <string>

// The life-cycle core of one running effect package: status, window and
// preview size, the interrupt flag and the scene manager's hooks. No scene
// engine exists in this build: the scene-manager functions answer that there
// is no scene, and every hook stays empty unless a caller sets it.
namespace ae {

class Scene;  // a scene of a 3D scene engine; none exists here

// Hooks of a scene manager; an empty slot is skipped.
struct SceneManagerCallbacks {
  std::function<void()> paused;                         // pause, after will_pause
  std::function<void()> resumed;                        // resume, after will_resume
  std::function<void()> did_reset;                      // reset, after will_reset
  std::function<void(bool)> will_pause;                 // pause, first
  std::function<void(bool)> will_resume;                // resume, first
  std::function<void()> will_reset;                     // reset, first
  std::function<void()> clear_screen;                   // clear_screen
  std::function<void(unsigned, unsigned)> window_size;  // set_window_size
  std::function<void()> destroyed;                      // the destructor
};

using FrameStep = std::function<void()>;

class Application {
 public:
  enum Status : int { kStopped = 0, kRunning = 1, kPaused = 2 };

  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The scene manager's frame step; nothing to step without a scene engine.
  virtual void update(const FrameStep& before, const FrameStep& step, const FrameStep& after);
  virtual void start();
  virtual void pause(bool by_user);
  virtual void resume(bool by_user);
  virtual void reset();
  virtual void stop();
  virtual void clear_screen();
  virtual void interrupt();

  int get_status() const { return status_; }
  bool is_interrupted() const { return interrupted_; }

  // 0 stands for 1080 (width) and 1920 (height); written into RenderContext.
  void set_window_size(unsigned width, unsigned height);
  void set_preview_size(unsigned width, unsigned height);
  unsigned get_width() const;
  unsigned get_height() const;

  Scene* get_active_scene() { return nullptr; }
  Scene* get_scene_by_name(const std::string&) { return nullptr; }
  void active_scene_by_name(const std::string&) {}
  void remove_scene(const std::string&) {}
  void remove_all_scenes() {}
  std::string get_current_scene_name() const { return {}; }

  SceneManagerCallbacks& scene_manager_callbacks() { return scene_manager_; }

 protected:
  // Where a scene engine would fill the hooks; it fills nothing here.
  void register_functions() {}

 private:
  SceneManagerCallbacks scene_manager_;
  int status_ = kStopped;
  bool interrupted_ = false;
};

}  // namespace ae
