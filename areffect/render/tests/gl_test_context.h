#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "areffect/render/base/context.h"
#include "platform/gl/gl_context.h"

// A fixture with a real GL context current (Mesa through EGL) and the
// process-wide dispatcher made, so the context has its caches.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = velacord::platform::gl::GLContext::create({64, 64});
    gl_->make_current();
    ae::ContextDispatcher::get_instance();
    ae::Context::get_instance()->purge();
    ae::Context::get_instance()->clear_active_program();
  }
  void TearDown() override {
    ae::Context::get_instance()->purge();
    ae::Context::get_instance()->clear_active_program();
    gl_.reset();
  }

  std::unique_ptr<velacord::platform::gl::GLContext> gl_;
};
