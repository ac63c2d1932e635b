#include "areffect/engine/base/application/application.h"

#include <exception>

#include "areffect/engine/base/application/render_context.h"

namespace ae {

Application::Application() { register_functions(); }

Application::~Application() {
  status_ = kStopped;
  try {
    if (scene_manager_.destroyed) scene_manager_.destroyed();
  } catch (...) {
    std::terminate();  // a hook that throws in a destructor is a broken engine
  }
}

void Application::update(const FrameStep&, const FrameStep&, const FrameStep&) {}

void Application::start() {
  if (status_ == kStopped) status_ = kRunning;
}

void Application::pause(bool by_user) {
  if (status_ != kRunning) return;
  if (scene_manager_.will_pause) scene_manager_.will_pause(by_user);
  if (scene_manager_.paused) scene_manager_.paused();
  status_ = kPaused;
}

void Application::resume(bool by_user) {
  if (status_ != kPaused) return;
  if (scene_manager_.will_resume) scene_manager_.will_resume(by_user);
  if (scene_manager_.resumed) scene_manager_.resumed();
  status_ = kRunning;
}

void Application::reset() {
  status_ = kRunning;
  if (scene_manager_.will_reset) scene_manager_.will_reset();
  if (scene_manager_.did_reset) scene_manager_.did_reset();
}

void Application::stop() { status_ = kStopped; }

void Application::clear_screen() {
  if (scene_manager_.clear_screen) scene_manager_.clear_screen();
}

void Application::interrupt() { interrupted_ = true; }

void Application::set_window_size(unsigned width, unsigned height) {
  RenderContext::_s_resolution_w = width == 0 ? 1080 : static_cast<int>(width);
  RenderContext::_s_resolution_h = height == 0 ? 1920 : static_cast<int>(height);
  if (scene_manager_.window_size) {
    scene_manager_.window_size(static_cast<unsigned>(RenderContext::_s_resolution_w),
                               static_cast<unsigned>(RenderContext::_s_resolution_h));
  }
}

void Application::set_preview_size(unsigned width, unsigned height) {
  RenderContext::_s_camera_preview_w = width == 0 ? 1080 : static_cast<int>(width);
  RenderContext::_s_camera_preview_h = height == 0 ? 1920 : static_cast<int>(height);
}

unsigned Application::get_width() const {
  return static_cast<unsigned>(RenderContext::_s_resolution_w);
}
unsigned Application::get_height() const {
  return static_cast<unsigned>(RenderContext::_s_resolution_h);
}

}  // namespace ae
