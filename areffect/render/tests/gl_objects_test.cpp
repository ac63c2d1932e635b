/*
 * Checks the GL objects and pixel buffers that passes are built on, asking GL itself for sizes,
 * bindings and pixels where it can. Textures, framebuffers and renderbuffers are fetched from the
 * context's caches and given back with release. A texture's GL object is made on demand and its
 * pixels wait until then, so the order of fetch, upload and first use matters throughout. The last
 * test needs no GL and covers PixelInfo's sizes and copies.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <vector>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/renderbuffer_object.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::FramebufferObject;
using ae::TextureObject;

class GLObjectsTest : public GLTest {
 protected:
  // The attributes come by value, so the pointer handed to the cache is to this call's own copy.
  static TextureObject* texture(
      int w, int h, TextureObject::Attributes a = TextureObject::_s_default_texture_attributes) {
    return ae::Context::get_instance()->texture_cache()->fetch_object(w, h, &a);
  }
  static FramebufferObject* framebuffer() {
    auto a = FramebufferObject::_s_default_framebuffer_attributes;
    // The size is 0 × 0 because drawing takes its size from the bound texture, as the viewport
    // check further down shows.
    return ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &a);
  }
  // The texture's pixels as RGBA bytes, through a framebuffer.
  static std::vector<unsigned char> read_back(TextureObject* t) {
    FramebufferObject* fb = framebuffer();
    // A texture can't be read directly in GL ES, so it becomes the colour target first. Binding it
    // also sends up any pending pixels.
    fb->bind_texture(t);
    fb->active();
    std::vector<unsigned char> px(static_cast<size_t>(t->width * t->height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    fb->inactive();
    fb->release(true);
    return px;
  }
};

TEST_F(GLObjectsTest, ATextureIsMadeAtItsSizeOnceAndFilledWithPendingPixels) {
  TextureObject* t = texture(4, 2);
  // Fetching gives only the object; the GL texture waits for the first get_texture.
  EXPECT_FALSE(t->texture_generated());
  const uint32_t name = t->get_texture();
  EXPECT_TRUE(t->texture_generated());
  EXPECT_EQ(t->get_texture(), name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Asked of GL, because the object's own fields would not prove what was allocated.
  GLint w = 0, h = 0, format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(format, GL_RGBA);

  std::vector<unsigned char> pixels(4 * 2 * 4);
  // The largest value is 31 × 7 = 217, so no byte wraps and each position has its own value.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  t->upload_pixels(pixels.data());
  t->upload_pixels(nullptr);  // ignored
  EXPECT_TRUE(t->has_pending_pixels());
  pixels[0] = 99;  // copied at the call
  // The original 0 × 7 arrives, not the 99 written after the call.
  EXPECT_EQ(read_back(t)[0], 0);
  EXPECT_FALSE(t->has_pending_pixels());
  EXPECT_EQ(read_back(t)[31], 31 * 7);
  t->release(true);
}

TEST_F(GLObjectsTest, OddWidthLuminanceUploadsReadOnlyTheirBytes) {
  TextureObject::Attributes lum = TextureObject::_s_default_texture_attributes;
  lum.internal_format = lum.format = GL_LUMINANCE;
  lum.min_filter = lum.mag_filter = GL_NEAREST;
  TextureObject* t = texture(3, 3, lum);
  // Rows of 3 bytes do not fit GL's default unpack alignment of 4. With that, the second row would
  // start at 50 instead of 40 and the upload would read 11 bytes from a buffer of 9.
  const std::vector<unsigned char> bytes = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  t->upload_pixels(bytes.data());
  // A luminance texture cannot be a colour target: sample it into one.
  TextureObject* rgba = texture(3, 3);
  FramebufferObject* fb = framebuffer();
  fb->bind_texture(rgba);
  fb->active();
  // Fixed-function drawing samples a texture only while this is enabled. The quad spans -1 to 1
  // with coordinates 0 to 1, so each texel lands on one pixel, in upload order.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->get_texture());
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  unsigned char px[36];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, px);
  fb->inactive();
  // Luminance is copied to red, green and blue, so the first byte of every pixel is enough.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(px[i * 4], bytes[i]) << i;
  fb->release(true);
  rgba->release(true);
  t->release(true);
}

TEST_F(GLObjectsTest, AnAdoptedTextureIsNeverDeletedOrCached) {
  GLuint foreign = 0;
  glGenTextures(1, &foreign);
  // A generated name counts as a texture for glIsTexture only once it has been bound.
  glBindTexture(GL_TEXTURE_2D, foreign);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  TextureObject* t = texture(8, 8);
  const uint32_t own = t->get_texture();
  // Adopting a foreign name deletes the object's own texture at once and takes on the new name.
  t->set_texture(foreign, 2, 2, GL_TEXTURE_2D);
  EXPECT_EQ(glIsTexture(own), GL_FALSE);
  EXPECT_EQ(t->get_texture(), foreign);
  EXPECT_FALSE(t->need_be_cached());
  // Taken right before the release, so an unchanged count means the object did not join the idle
  // ones even though it was released with true.
  const size_t idle = ae::Context::get_instance()->texture_cache()->idle_count();
  t->release(true);
  EXPECT_EQ(ae::Context::get_instance()->texture_cache()->idle_count(), idle);
  EXPECT_EQ(glIsTexture(foreign), GL_TRUE);
  // The adopter left it alive, so whoever made it deletes it.
  glDeleteTextures(1, &foreign);
}

TEST_F(GLObjectsTest, FramebufferTargetsAndViewport) {
  FramebufferObject* fb = framebuffer();
  ASSERT_NE(fb->framebuffer_id(), 0xFFFFFFFFu);
  // Bound by hand first; otherwise a binding of 0 afterwards could simply be the state from
  // before.
  glBindFramebuffer(GL_FRAMEBUFFER, fb->framebuffer_id());
  fb->active();  // no texture yet: the default framebuffer
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  TextureObject* t = texture(16, 8);
  fb->bind_texture(t);
  fb->bind_texture(nullptr);  // ignored
  EXPECT_EQ(fb->bound_texture(), t);
  ae::RenderbufferObject::Attributes depth =
      ae::RenderbufferObject::_s_default_renderbuffer_attributes;
  // The same 16 × 8 as the texture, so that both attachments cover one area.
  ae::RenderbufferObject* rb =
      ae::Context::get_instance()->renderbuffer_cache()->fetch_object(16, 8, &depth);
  fb->bind_renderbuffer(rb);
  fb->active();
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(fb->framebuffer_id()));
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 16);
  EXPECT_EQ(viewport[3], 8);
  // Clearing to blue and reading it back through another framebuffer shows that the drawing
  // reached the texture.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fb->inactive();
  EXPECT_EQ(read_back(t)[2], 255);
  EXPECT_EQ(ae::RenderbufferObject::_s_default_renderbuffer_attributes._get_hash(),
            std::to_string(GL_DEPTH_COMPONENT16) + ":" + std::to_string(GL_DEPTH_ATTACHMENT));
  rb->release(true);
  fb->release(true);
  t->release(true);
}

TEST_F(GLObjectsTest, PicturesFromFilesPreferTheVariantOfTheQualityGrade) {
  std::string templ = (std::filesystem::temp_directory_path() / "ae_tex_XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so the directory path can only be built
  // after this call.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::string dir = templ + "/";
  auto write = [&](const std::string& name, int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 50);
    // Inside a lambda, ASSERT leaves the lambda and not the test.
    ASSERT_NE(stbi_write_png((dir + name).c_str(), w, h, 4, px.data(), w * 4), 0);
  };
  // Every variant has its own size, so the width alone tells which file was loaded.
  write("a.png", 4, 4);
  write("a_low.png", 2, 2);
  write("a_mid.png", 3, 3);
  auto* configs = ae::AREngineConfigs::get_instance();
  // The configs object is shared by the whole process, so the grade is kept here and restored at
  // the end.
  const ae::Grade before = configs->get_config_grade(ae::CONFIG_LUT_QUALITY);
  struct Case {
    ae::Grade grade;
    const char* file;
    int size;
  };
  // Low and poor both take the _low file (2), middle takes _mid (3) and high the plain one (4).
  // The b.png case has only b_low.png on disk and still loads, with size 5.
  const Case cases[] = {{ae::GRADE_LOW, "a.png", 2},
                        {ae::GRADE_POOR, "a.png", 2},
                        {ae::GRADE_MIDDLE, "a.png", 3},
                        {ae::GRADE_HIGH, "a.png", 4},
                        {ae::GRADE_LOW, "b.png", 5}};
  write("b_low.png", 5, 5);  // a variant without its base still counts
  for (const Case& c : cases) {
    configs->set_config(ae::CONFIG_LUT_QUALITY, c.grade);
    TextureObject* t = texture(1, 1);
    // Makes the 1 × 1 GL texture beforehand, so loading a larger picture has to replace it.
    t->get_texture();
    t->upload_pixel_from_path(dir + c.file);
    const int want = c.size;
    EXPECT_EQ(t->width, want) << c.grade << " " << c.file;
    // Remade at the picture's size, then filled.
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, t->get_texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, want);
    EXPECT_EQ(read_back(t)[0], 50);
    t->release(false);
  }
  configs->set_config(ae::CONFIG_LUT_QUALITY, ae::GRADE_LOW);
  TextureObject* t = texture(7, 7);
  // A missing file and an empty path both leave the size and the pending state untouched.
  t->upload_pixel_from_path(dir + "missing.png");
  t->upload_pixel_from_path("");
  EXPECT_EQ(t->width, 7);
  EXPECT_FALSE(t->has_pending_pixels());
  t->release(false);
  configs->set_config(ae::CONFIG_LUT_QUALITY, before);
  std::filesystem::remove_all(templ);
}

TEST(PixelInfoTest, BufferSizesByFormatAndCopies) {
  struct Case {
    int format, w, h, bytes;
  };
  // For 5 × 3 = 15 pixels: four bytes each give 60, three give 45 and one gives 15. The 21 is 15 /
  // 2 × 3 in whole numbers, 7 × 3, so the halving comes before the multiplication.
  const Case cases[] = {{0, 5, 3, 60}, {1, 5, 3, 60}, {2, 5, 3, 45}, {8, 5, 3, 45},
                        {3, 5, 3, 21}, {6, 5, 3, 21}, {7, 5, 3, 15}, {9, 5, 3, 15}};
  for (const Case& c : cases) {
    ae::PixelInfo::Attributes a(ae::ROTATE_LEFT, c.format, 1, 0.5f, 2.0f);
    ae::PixelInfo info(c.w, c.h, &a);
    // This call also creates the buffer, zero-filled; before it buffer_size() would be 0.
    EXPECT_EQ(info.get_frame_pixel()[0], 0);
    EXPECT_EQ(info.buffer_size(), c.bytes) << c.format;
  }
  // Frames whose byte count passes an int's range are counted whole.
  EXPECT_EQ(ae::PixelInfo::buffer_bytes(0, 50000, 50000), 10000000000LL);
  EXPECT_EQ(ae::PixelInfo::buffer_bytes(3, 50001, 50001), 3750150000LL);
  // 65536 × 65536 is exactly 2^32, which 32-bit arithmetic would turn into 0.
  EXPECT_EQ(ae::PixelInfo::buffer_bytes(7, 65536, 65536), 4294967296LL);
  ae::PixelInfo::Attributes a(ae::ROTATE_LEFT, 0, 1, 0.5f, 2.0f);
  ae::PixelInfo info(4, 4, &a);
  info.source_id = "target";
  info.user_value = 17;
  info.set_frame_time_stamp(1234);
  // Gives the source a buffer, so the copy's size of 0 below shows that pixels are not cloned.
  info.get_frame_pixel();
  // clone() returns an object the caller owns; the unique_ptr holds it while the checks run.
  std::unique_ptr<ae::PixelInfo> copy(info.clone());
  EXPECT_EQ(copy->source_id, "target");
  EXPECT_EQ(copy->user_value, 17);
  EXPECT_EQ(copy->get_frame_time_stamp(), 1234);
  EXPECT_EQ(copy->get_rotation_mode(), ae::ROTATE_LEFT);
  EXPECT_EQ(copy->get_tex_type(), 1);
  // Both scales read 1 in the copy, though the source was built with 0.5 and 2.
  EXPECT_EQ(copy->get_scale_x(), 1.0f);
  EXPECT_EQ(copy->get_scale_y(), 1.0f);
  EXPECT_EQ(copy->buffer_size(), 0);  // no buffer until asked
  EXPECT_EQ(ae::PixelInfo::_s_default_pixel_attributes._get_hash(), "2:0");
  // Two different releases: the first takes the pointer out of the unique_ptr, the second is
  // PixelInfo's own and ends the object, so it is not deleted twice.
  copy.release()->release(false);
}

}  // namespace
