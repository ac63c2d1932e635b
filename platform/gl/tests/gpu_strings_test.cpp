/*
 * Follows one thread through the sources of the strings in turn: no context, the driver, an
 * override, and the driver again. The override is process-wide, so it is cleared before the test
 * ends.
 */
#include "platform/gl/gpu_strings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/gl/gl_context.h"

namespace {

using velacord::platform::gl::GLContext;
using velacord::platform::gl::GpuStrings;

TEST(GpuStringsTest, TheDriversStringsUntilOverriddenAndNoneWithoutAContext) {
  EXPECT_FALSE(velacord::platform::gl::gpu_strings().vendor.has_value());
  auto ctx = GLContext::create({8, 8});
  ctx->make_current();
  const GpuStrings driver = velacord::platform::gl::gpu_strings();
  ASSERT_TRUE(driver.vendor && driver.renderer);
  EXPECT_EQ(*driver.renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  velacord::platform::gl::set_gpu_strings_override({"ARM", "Mali-450 MP"});
  EXPECT_EQ(velacord::platform::gl::gpu_strings().vendor, "ARM");
  EXPECT_EQ(velacord::platform::gl::gpu_strings().renderer, "Mali-450 MP");
  // The second override replaces the first entirely, and its absent renderer must not fall back to
  // the driver's.
  velacord::platform::gl::set_gpu_strings_override({"Qualcomm", std::nullopt});
  EXPECT_FALSE(velacord::platform::gl::gpu_strings().renderer.has_value());
  velacord::platform::gl::clear_gpu_strings_override();
  EXPECT_EQ(velacord::platform::gl::gpu_strings().renderer, driver.renderer);
}

}  // namespace
