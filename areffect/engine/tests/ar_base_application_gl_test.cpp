/*
 * Checks by reading pixels which framebuffers a paused ARBaseApplication blanks in update. The
 * test paints framebuffer 0 and a texture-backed one in different colours, calls update and
 * samples both. The two helpers change the framebuffer binding, so their order decides which one
 * update finds bound.
 */
#include <gtest/gtest.h>

#ifndef GL_GLEXT_PROTOTYPES
// Has to come before the GL headers, which declare the framebuffer functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "areffect/engine/base/application/ar_base_application.h"
#include "areffect/engine/base/application/render_context.h"
#include "platform/gl/gl_context.h"

namespace {

// Leaves the given framebuffer bound, as fill does too.
std::array<uint8_t, 4> pixel_of(GLuint framebuffer) {
  std::array<uint8_t, 4> rgba{};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

void fill(GLuint framebuffer, float r, float g, float b) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// A paused application blanks the current framebuffer and the output one.
TEST(ARBaseApplicationGLTest, APausedFrameClearsBothFramebuffers) {
  auto gl = velacord::platform::gl::GLContext::create({8, 8});
  gl->make_current();
  GLuint texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

  ae::ARBaseApplication app;
  app.start();
  fill(fbo, 0, 1, 0);
  fill(0, 1, 0, 0);
  // A static, so it is set here by hand; update reads it as the output framebuffer.
  ae::RenderContext::_s_framebuffers_handle = static_cast<int>(fbo);
  app.update(nullptr, nullptr, nullptr);  // running: nothing drawn
  EXPECT_EQ(pixel_of(0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel_of(fbo), (std::array<uint8_t, 4>{0, 255, 0, 255}));

  app.pause(false);
  // The last pixel_of left fbo bound. Without this line framebuffer 0 would be neither current nor
  // the output one, and would stay red.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  app.update(nullptr, nullptr, nullptr);
  EXPECT_EQ(pixel_of(0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(fbo), (std::array<uint8_t, 4>{0, 0, 0, 0}));

  // Without an output framebuffer only the bound one is cleared.
  fill(fbo, 0, 0, 1);
  fill(0, 1, 0, 0);
  // With -1 there is no output framebuffer. fill(0, ...) has just bound framebuffer 0, so that one
  // is cleared and fbo keeps its blue.
  ae::RenderContext::_s_framebuffers_handle = -1;
  app.update(nullptr, nullptr, nullptr);
  EXPECT_EQ(pixel_of(0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(fbo), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

}  // namespace
