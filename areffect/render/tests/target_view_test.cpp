#include "areffect/render/output/target_view.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::TargetView;
using ae::TextureObject;

// A 32 × 16 picture: red left half, green right half, a blue corner block
// at the first texel row's start, so turns and flips show.
TextureObject* picture() {
  auto a = TextureObject::_s_default_texture_attributes;
  a.min_filter = a.mag_filter = GL_NEAREST;
  TextureObject* t = ae::Context::get_instance()->texture_cache()->fetch_object(32, 16, &a);
  std::vector<unsigned char> px;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool corner = x < 6 && y < 4;
      px.insert(px.end(), {static_cast<unsigned char>(corner ? 0 : (x < 16 ? 220 : 0)),
                           static_cast<unsigned char>(corner ? 0 : (x < 16 ? 0 : 200)),
                           static_cast<unsigned char>(corner ? 255 : 0), 255});
    }
  }
  t->upload_pixels(px.data());
  return t;
}

class TargetViewTest : public GLTest {
 protected:
  void SetUp() override {
    gl_ = velacord::platform::gl::GLContext::create({96, 64});
    gl_->make_current();
    ae::ContextDispatcher::get_instance();
  }
  std::vector<unsigned char> screen() {
    std::vector<unsigned char> px(96 * 64 * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 96, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // Saved top row first, for looking at.
  void save(const std::string& name, const std::vector<unsigned char>& px) {
    const char* dir = std::getenv("AE_VIEW_PICTURES");
    if (dir == nullptr) return;
    std::vector<unsigned char> flipped(px.size());
    for (int y = 0; y < 64; ++y) {
      std::copy_n(&px[static_cast<size_t>((63 - y) * 96 * 4)], 96 * 4,
                  &flipped[static_cast<size_t>(y * 96 * 4)]);
    }
    stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), 96, 64, 4, flipped.data(),
                   96 * 4);
  }
  static const unsigned char* at(const std::vector<unsigned char>& px, int x, int y) {
    return &px[static_cast<size_t>((y * 96 + x) * 4)];
  }
};

TEST_F(TargetViewTest, FillModesScaleThePictureIntoTheView) {
  TextureObject* t = picture();
  for (int mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    auto* view = new TargetView(static_cast<ae::FillMode>(mode));
    view->on_size_changed(96, 64);
    view->set_input_texture_object(t, ae::NO_ROTATION, 0);
    view->update(0);
    const std::vector<unsigned char> px = screen();
    save("fill_mode_" + std::to_string(mode), px);
    // Picture ratio 0.5 against the view's 0.667.
    if (mode == 0) {
      EXPECT_EQ(at(px, 1, 32)[0], 220);  // stretched to the left edge
      EXPECT_EQ(at(px, 48, 63)[3], 255);
    } else if (mode == 1) {
      EXPECT_FLOAT_EQ(view->pos_scale().y, 0.5f / (64.0f / 96.0f));
      EXPECT_EQ(at(px, 48, 2)[3], 0);  // a bar: cleared to transparent
      EXPECT_EQ(at(px, 1, 32)[0], 220);
    } else {
      EXPECT_FLOAT_EQ(view->pos_scale().x, (64.0f / 96.0f) / 0.5f);
      EXPECT_EQ(at(px, 1, 32)[0], 220);  // cropped left and right, filled
      EXPECT_EQ(at(px, 48, 2)[3], 255);
    }
    view->release();
  }
  t->release(true);
}

TEST_F(TargetViewTest, TheEightRotationsOfTheView) {
  TextureObject* t = picture();
  // Where the blue corner block lands on the screen (GL rows, bottom first).
  struct Case {
    int x, y;
  };
  const Case blue[8] = {{2, 2}, {2, 61}, {93, 2}, {2, 61}, {93, 2}, {2, 2}, {93, 61}, {93, 61}};
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE(r);
    auto* view = new TargetView(ae::FILL_MODE_STRETCH);
    view->on_size_changed(96, 64);
    view->rotation = static_cast<ae::RotationMode>(r);
    view->set_input_texture_object(t, ae::NO_ROTATION, 0);
    view->update(0);
    const std::vector<unsigned char> px = screen();
    save("rotation_" + std::to_string(r), px);
    EXPECT_EQ(at(px, blue[r].x, blue[r].y)[2], 255) << "blue corner";
    view->release();
  }
  t->release(true);
}

TEST_F(TargetViewTest, RatiosFollowTheTurnsAndNothingDrawsWithoutASize) {
  auto a = TextureObject::_s_default_texture_attributes;
  TextureObject* wide = ae::Context::get_instance()->texture_cache()->fetch_object(1280, 720, &a);
  for (int mode = 1; mode <= 2; ++mode) {
    auto* view = new TargetView(static_cast<ae::FillMode>(mode));
    view->on_size_changed(720, 1280);
    view->set_input_texture_object(wide, ae::NO_ROTATION, 0);
    view->_update_display_matrix();
    if (mode == 1) {
      EXPECT_FLOAT_EQ(view->pos_scale().x, 1.0f);
      EXPECT_NEAR(view->pos_scale().y, 0.316, 0.001);
    } else {
      EXPECT_NEAR(view->pos_scale().x, 3.16, 0.01);
      EXPECT_FLOAT_EQ(view->pos_scale().y, 1.0f);
    }
    // A turned input makes the ratios equal.
    view->set_input_texture_object(wide, ae::ROTATE_RIGHT, 0);
    view->_update_display_matrix();
    EXPECT_FLOAT_EQ(view->pos_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(view->pos_scale().y, 1.0f);
    // Only the view's rotation changing: not recomputed yet.
    view->rotation = ae::ROTATE_LEFT;
    view->_update_display_matrix();
    EXPECT_FLOAT_EQ(view->pos_scale().y, 1.0f);
    view->release();
  }
  auto* empty = new TargetView(ae::FILL_MODE_FIT);
  empty->set_input_texture_object(wide, ae::NO_ROTATION, 0);
  empty->update(0);  // size 0 × 0: nothing drawn, the input stays
  EXPECT_EQ(empty->inputs().at(0).texture, wide);
  empty->release();
  wide->release(true);
}

TEST_F(TargetViewTest, ATextureTargetDrawsIntoItsTexture) {
  TextureObject* t = picture();
  auto a = TextureObject::_s_default_texture_attributes;
  TextureObject* out = ae::Context::get_instance()->texture_cache()->fetch_object(8, 8, &a);
  auto* target = new ae::TargetTexture(ae::FILL_MODE_STRETCH, out);
  out->release(true);  // the target holds it
  target->set_input_texture_object(t, ae::NO_ROTATION, 0);
  target->update(0);
  EXPECT_EQ(target->target_width(), 8);
  auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* fb =
      ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  fb->bind_texture(out);
  fb->active();
  unsigned char px[8 * 8 * 4];
  glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, px);
  fb->inactive();
  fb->release(true);
  EXPECT_EQ(px[(4 * 8 + 1) * 4 + 0], 220);  // left: red
  EXPECT_EQ(px[(4 * 8 + 6) * 4 + 1], 200);  // right: green
  target->release();
  t->release(true);
}

// A view is drawn from its input 0: a picture that came in at another
// index, or a texture target left without its texture, draws nothing
// (without input 0 there is no texture to read; without an output texture
// the cached framebuffer still points at the freed texture it drew into).
TEST_F(TargetViewTest, WithoutItsPictureOrItsTextureNothingIsDrawn) {
  TextureObject* t = picture();
  auto* view = new TargetView(ae::FILL_MODE_FIT);
  view->on_size_changed(8, 8);
  view->set_input_texture_object(t, ae::NO_ROTATION, 1);
  ASSERT_TRUE(view->is_prepared());
  view->update(0);
  EXPECT_EQ(view->inputs().at(1).texture, t);  // not consumed
  view->release();

  auto a = TextureObject::_s_default_texture_attributes;
  auto* textures = ae::Context::get_instance()->texture_cache();
  TextureObject* out = textures->fetch_object(8, 8, &a);
  auto* target = new ae::TargetTexture(ae::FILL_MODE_STRETCH, out);
  out->release(true);
  target->set_input_texture_object(t, ae::NO_ROTATION, 0);
  target->update(0);
  target->set_texture_object(nullptr);
  textures->purge_cache();  // the output texture is gone
  target->set_input_texture_object(t, ae::NO_ROTATION, 0);
  target->update(0);
  EXPECT_EQ(target->inputs().at(0).texture, t);
  target->release();
  t->release(true);
}

// The display program's uniforms as the shader declares them: the watermark
// switch is a bool, the rectangle a vec4, the picture and mark samplers.
TEST_F(TargetViewTest, DisplayShaderDeclaresItsUniformTypes) {
  std::unique_ptr<ae::GLProgram> program(ae::GLProgram::create_by_shader_string(
      TargetView::k_default_display_vertex_shader, TargetView::k_default_display_fragment_shader));
  ASSERT_NE(program, nullptr);
  const GLuint id = program->program_id();
  const struct {
    const char* name;
    GLenum type;
  } uniforms[] = {{"is_use_watermark_tex", GL_BOOL},
                  {"v_tex_rect", GL_FLOAT_VEC4},
                  {"color_map", GL_SAMPLER_2D},
                  {"color_map_watermark", GL_SAMPLER_2D},
                  {"v_pos_scale", GL_FLOAT_VEC2}};
  for (const auto& u : uniforms) {
    SCOPED_TRACE(u.name);
    const char* names[] = {u.name};
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(id, 1, names, &index);
    ASSERT_NE(index, GL_INVALID_INDEX);
    GLint type = 0;
    glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_TYPE, &type);
    EXPECT_EQ(static_cast<GLenum>(type), u.type);
  }
  ae::Context* c = ae::Context::get_instance();
  if (c->active_program() == program.get()) c->clear_active_program();
}

}  // namespace
