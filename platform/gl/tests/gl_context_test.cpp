/*
 * Runs against a real EGL display, so the machine needs a working GL driver. The tests draw into a
 * pbuffer and read it back, use shared contexts on two threads, and check that a zero width is
 * refused. The tests that bind a context also unbind it, so the thread is left without one.
 */
#include "platform/gl/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using velacord::platform::gl::GLContext;
using velacord::platform::gl::GLContextError;
using velacord::platform::gl::PixelFormat;

TEST(GLContextTest, ACompatibilityContextDrawsIntoItsPbuffer) {
  auto ctx = GLContext::create(PixelFormat{64, 32});
  EXPECT_EQ(GLContext::current(), nullptr);
  ctx->make_current();
  EXPECT_EQ(GLContext::current(), ctx.get());
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  // Compares the first three characters as text, so 4.6 passes as well as 4.5.
  EXPECT_GE(version.compare(0, 3, "4.5"), 0) << version;
  GLint fbo = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  EXPECT_EQ(fbo, 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // GL sets the viewport to the surface's size when a context is first made current.
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 32);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Legacy drawing: the left half green.
  glMatrixMode(GL_PROJECTION);
  // With identity matrices the coordinates are clip space, so x from -1 to 0 covers columns 0 to
  // 31 of 64.
  glLoadIdentity();
  glBegin(GL_QUADS);
  glColor4f(0, 1, 0, 1);
  glVertex2f(-1, -1);
  glVertex2f(0, -1);
  glVertex2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  std::vector<unsigned char> px(64 * 32 * 4);
  glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Four bytes a pixel, in row 16: column 10 lies in the green half and column 50 in the red one.
  const unsigned char* left = &px[(16 * 64 + 10) * 4];
  const unsigned char* right = &px[(16 * 64 + 50) * 4];
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[1], 255);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[1], 0);
  GLContext::clear_current();
  EXPECT_EQ(GLContext::current(), nullptr);
}

TEST(GLContextTest, CurrentIsPerThreadAndSharedObjectsAreSeen) {
  auto a = GLContext::create(PixelFormat{8, 8});
  auto b = GLContext::create(PixelFormat{8, 8}, a.get());
  a->make_current();
  GLuint tex = 0;
  glGenTextures(1, &tex);
  // A generated name becomes a texture only when first bound; without this glIsTexture would
  // answer false on the other thread.
  glBindTexture(GL_TEXTURE_2D, tex);
  glFinish();
  // Starts as a non-null marker, so the check below proves that the thread really stored null.
  GLContext* seen_on_other = reinterpret_cast<GLContext*>(1);
  bool is_texture_there = false;
  std::thread([&] {
    seen_on_other = GLContext::current();
    b->make_current();
    is_texture_there = glIsTexture(tex) == GL_TRUE;
    GLContext::clear_current();
  }).join();
  EXPECT_EQ(seen_on_other, nullptr);
  EXPECT_TRUE(is_texture_there);
  EXPECT_EQ(GLContext::current(), a.get());
  a.reset();  // destroying the current context leaves the thread without one
  EXPECT_EQ(GLContext::current(), nullptr);
}

TEST(GLContextTest, SizesBelowOneAreRefused) {
  try {
    GLContext::create(PixelFormat{0, 8});
    FAIL() << "no error";
  } catch (const GLContextError& e) {
    EXPECT_NE(std::string(e.what()).find("at least 1 x 1"), std::string::npos);
  }
}

}  // namespace
