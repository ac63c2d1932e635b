/*
 * Runs filters through real GL passes and checks what comes out. A test puts a one-colour texture
 * into a Source, and update_targets hands it to the filters linked below, ending in a Capture that
 * keeps the last frame's pixels, size, rotation, stamp and reference count. Textures come from the
 * shared context's cache and are counted by hand, so each test unlinks the targets and then
 * releases what it made. The later tests also cover shader files, the class registry, default
 * properties and the generated vertex shader.
 */
#include "areffect/render/filter/filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_capture.h"
#include "gl_test_context.h"

namespace {

using ae::Filter;
using ae::TextureObject;
using ae_test::Capture;
using ae_test::read_texture;

class FilterTest : public GLTest {
 protected:
  // A w × h RGBA texture of one colour, held by the test.
  TextureObject* solid(int w, int h, unsigned char r, unsigned char g, unsigned char b,
                       unsigned char a = 255) {
    // A local copy, because fetch_object takes a pointer and the shared defaults should stay as
    // they are.
    auto attrs = TextureObject::_s_default_texture_attributes;
    TextureObject* t = ae::Context::get_instance()->texture_cache()->fetch_object(w, h, &attrs);
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    // Commas join the four writes into one loop body; i moves a whole RGBA pixel at a time.
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    t->upload_pixels(px.data());
    // upload_pixels only leaves the bytes pending. Asking for the GL name makes the texture and
    // fills it, so it is ready before any pass samples it.
    t->get_texture();
    return t;
  }
  static Filter* copy_filter() {
    return Filter::create_with_fragment_shader_string(Filter::k_default_fragment_shader, 1);
  }
  // Feeds one frame from `source` with `texture` at `rotation`. The held
  // texture is let go first: setting it again would take one more reference.
  static void feed(ae::Source& source, TextureObject* texture, ae::RotationMode rotation,
                   int64_t time) {
    source.release_texture_object(true);
    source.set_texture_object(texture, rotation);
    source.update_targets(time);
  }
};

TEST_F(FilterTest, AChainDrawsAndTheSecondInputIsKept) {
  TextureObject* red = solid(8, 4, 200, 0, 0);
  TextureObject* blue = solid(8, 4, 0, 0, 100);
  ae::Source camera;
  Filter* copy = copy_filter();
  // Input 0 is read through color_map and v_tex_coord, input 1 through the same names with a 1
  // added. The varyings have to match the ones the generated vertex shader writes for two inputs.
  Filter* mix = Filter::create_with_fragment_shader_string(
      "precision mediump float; varying highp vec2 v_tex_coord; varying highp vec2 v_tex_coord1;\n"
      "uniform sampler2D color_map; uniform sampler2D color_map1;\n"
      "void main() { gl_FragColor = texture2D(color_map, v_tex_coord) * 0.5 +\n"
      "                             texture2D(color_map1, v_tex_coord1); }\n",
      2);
  ASSERT_NE(mix, nullptr);
  auto* capture = new Capture();
  camera.add_target(copy);
  copy->add_target(mix);
  // The true keeps this input after a pass. The camera feeds index 0 only, so without it the
  // frames stamped 43 and 44 would find index 1 empty.
  mix->set_input_texture_object(blue, true, ae::NO_ROTATION, 1);
  mix->add_target(capture);
  feed(camera, red, ae::NO_ROTATION, 42);
  ASSERT_EQ(capture->frames, 1);
  EXPECT_EQ(capture->width, 8);
  EXPECT_EQ(capture->stamp, 42);
  // Red is 200 × 0.5 + 0 = 100, with 1 allowed for rounding. Blue comes whole from the second
  // input, 0 × 0.5 + 100, and alpha would be 1.5 but is clamped to 1, read back as 255.
  EXPECT_NEAR(capture->pixels[0], 100, 1);
  EXPECT_EQ(capture->pixels[1], 0);
  EXPECT_EQ(capture->pixels[2], 100);
  EXPECT_EQ(capture->pixels[3], 255);
  // Every output went back to the cache: the next frame draws into the same
  // texture objects, so no GL object is made after the first frame.
  TextureObject* first_output = capture->texture;
  // Counted after the first frame, when the outputs exist and have been returned. A texture not
  // given back by the next two frames would lower this number.
  const size_t idle = ae::Context::get_instance()->texture_cache()->idle_count();
  feed(camera, red, ae::NO_ROTATION, 43);
  feed(camera, red, ae::NO_ROTATION, 44);
  EXPECT_EQ(capture->frames, 3);
  EXPECT_EQ(capture->texture, first_output);
  EXPECT_EQ(ae::Context::get_instance()->texture_cache()->idle_count(), idle);
  EXPECT_TRUE(mix->inputs().at(1).texture == blue);
  EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);

  // Links are cut while all the nodes are still alive; the releases that follow give back the
  // test's own references.
  camera.remove_all_targets();
  copy->remove_all_targets();
  mix->remove_all_targets();
  copy->release();
  mix->release();
  capture->release();
  red->release(true);
  blue->release(true);
}

TEST_F(FilterTest, ADisabledFilterPassesItsInputOnWithItsOwnRotation) {
  TextureObject* frame = solid(16, 8, 1, 2, 3);
  ae::Source camera;
  Filter* f = copy_filter();
  auto* capture = new Capture();
  camera.add_target(f);
  f->add_target(capture);
  // The switch is an ordinary property set by name; is_enable() reads the same value back.
  EXPECT_TRUE(f->set_property("is_enable", 0));
  EXPECT_FALSE(f->is_enable());
  feed(camera, frame, ae::ROTATE_LEFT, 77);
  ASSERT_EQ(capture->frames, 1);
  EXPECT_EQ(capture->texture, frame);
  EXPECT_EQ(capture->rotation, ae::NO_ROTATION);
  EXPECT_EQ(capture->stamp, 77);
  EXPECT_EQ(capture->width, 16);  // no quarter-turn swap: nothing was drawn
  // Held by the camera, the filter's output and the capture's input.
  EXPECT_EQ(capture->refs, 4);
  // It was 4 inside the capture's update. The filter's output and the capture's input have both
  // been dropped since, so passing a frame through leaves no reference behind.
  EXPECT_EQ(frame->get_reference_count(), 2);  // the test's and the camera's
  camera.remove_all_targets();
  f->remove_all_targets();
  f->release();
  capture->release();
  camera.release_texture_object(true);
  frame->release(true);
}

TEST_F(FilterTest, OutputSizesFollowScaleRotationAndOverrides) {
  struct Case {
    int w, h;
    ae::RotationMode rotation;
    float sx;  // applied once, then again when `twice`
    bool twice;
    int out_w, out_h;  // 0: no override
    int want_w, want_h;
  };
  // Scale comes first, then the quarter-turn swap, then the overrides. Setting 0.5 twice
  // multiplies: 1280 × 0.5 × 0.5 = 320. A half pixel goes up: 5 × 0.5 = 2.5 gives 3. 1e-10 is lost
  // in a float, so 7 stays 7. For 64 × 64 at 0.25 the scaled 16 × 64 turns into 64 × 16, and for
  // the turned 720 × 1280 an output width of 640 replaces the 720 and leaves the height alone.
  const Case cases[] = {
      {1280, 720, ae::NO_ROTATION, 0.5f, true, 0, 0, 320, 720},
      {5, 4, ae::NO_ROTATION, 0.5f, false, 0, 0, 3, 4},
      {7, 4, ae::NO_ROTATION, 1.0f + 1e-10f, false, 0, 0, 7, 4},
      {1280, 720, ae::ROTATE_LEFT, 1.0f, false, 0, 0, 720, 1280},
      {1280, 720, ae::ROTATE_LEFT, 1.0f, false, 640, 0, 640, 1280},
      {1280, 720, ae::ROTATE_180, 1.0f, false, 0, 100, 1280, 100},
      {64, 64, ae::ROTATE_RIGHT_FLIP_HORIZONTAL, 0.25f, false, 0, 0, 64, 16},
  };
  for (const Case& c : cases) {
    // Puts the size, rotation and scale into any failure message, since all cases share the same
    // checks.
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r" << c.rotation << " s" << c.sx);
    TextureObject* frame = solid(c.w, c.h, 9, 9, 9);
    ae::Source camera;
    Filter* f = copy_filter();
    auto* capture = new Capture();
    camera.add_target(f);
    f->add_target(capture);
    f->set_property("tex_scale_x", c.sx);
    // The same value again must scale the already scaled width, not be ignored as unchanged.
    if (c.twice) f->set_property("tex_scale_x", c.sx);
    if (c.out_w != 0) f->set_property("output_width", c.out_w);
    if (c.out_h != 0) {
      f->set_property("output_height", c.out_h);
      f->set_property("output_height", c.out_h);  // keeps the override width
    }
    feed(camera, frame, c.rotation, 1);
    EXPECT_EQ(capture->width, c.want_w);
    EXPECT_EQ(capture->height, c.want_h);
    camera.remove_all_targets();
    f->remove_all_targets();
    f->release();
    capture->release();
    camera.release_texture_object(true);
    frame->release(true);
  }
}

TEST_F(FilterTest, QuarterTurnsSampleTheInputTurned) {
  // A 2 × 1 input, red then green: turned left it is 1 × 2.
  auto attrs = TextureObject::_s_default_texture_attributes;
  // Nearest sampling takes whole texels, so the checks can ask for exactly 0 or 255 with no blend
  // of red and green.
  attrs.min_filter = attrs.mag_filter = GL_NEAREST;
  TextureObject* t = ae::Context::get_instance()->texture_cache()->fetch_object(2, 1, &attrs);
  const unsigned char px[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  t->upload_pixels(px);
  ae::Source camera;
  Filter* f = copy_filter();
  auto* capture = new Capture();
  camera.add_target(f);
  f->add_target(capture);
  feed(camera, t, ae::NO_ROTATION, 0);
  EXPECT_EQ(capture->pixels[0], 255);  // left pixel red
  feed(camera, t, ae::ROTATE_LEFT, 0);
  ASSERT_EQ(capture->width, 1);
  ASSERT_EQ(capture->height, 2);
  // Turned left: the input's right pixel (green) at the bottom row, which
  // read-back gives first, its left one (red) on top.
  EXPECT_EQ(capture->pixels[0], 0);
  EXPECT_EQ(capture->pixels[1], 255);
  // At width 1 a row is 4 bytes, so index 4 is the red byte of the upper row.
  EXPECT_EQ(capture->pixels[4], 255);
  EXPECT_EQ(capture->pixels[5], 0);
  camera.remove_all_targets();
  f->remove_all_targets();
  f->release();
  capture->release();
  camera.release_texture_object(true);
  t->release(true);
}

TEST_F(FilterTest, InputCountingWithKeepAndAMissingLowestInput) {
  Filter* two = Filter::create_with_fragment_shader_string(Filter::k_default_fragment_shader, 2);
  auto* capture = new Capture();
  two->add_target(capture);
  TextureObject* a = solid(4, 4, 10, 20, 30);
  two->set_input_texture_object(a, ae::NO_ROTATION, 0);
  // One of two inputs is set, which is not enough to draw.
  EXPECT_FALSE(two->is_prepared());
  two->set_input_texture_object(a, true, ae::NO_ROTATION, 1);
  EXPECT_TRUE(two->is_prepared());
  // There is no Source here: the inputs are set by hand and update is called directly, so the
  // counting can be checked between the steps.
  two->update(5);
  EXPECT_EQ(capture->frames, 1);
  EXPECT_FALSE(two->is_prepared());  // the frame input went back
  // A kept input alone at index 1 and an empty index 0: prepared by count,
  // but there is nothing to draw over, so the pass is skipped.
  two->set_input_texture_object(nullptr, ae::NO_ROTATION, 0);
  two->set_input_texture_object(a, true, ae::NO_ROTATION, 1);
  ae::Target* as_target = two;
  (void)as_target;
  two->update(6);
  EXPECT_EQ(capture->frames, 1);
  // No input at all: nothing happens.
  Filter* none = copy_filter();
  // An update with an empty input map must return without touching an input.
  none->update(1);
  none->release();
  two->remove_all_targets();
  two->release();
  capture->release();
  a->release(true);
}

TEST_F(FilterTest, BlendCodesAndTheBlendStateAroundAPass) {
  // Pairs of blend code and the GL factor it maps to. The last two rows lie just outside the 0 to
  // 10 range, at 11 and -1, and fall back to GL_ZERO.
  const int want[][2] = {{0, GL_ZERO},
                         {1, GL_ONE},
                         {2, GL_SRC_COLOR},
                         {3, GL_DST_COLOR},
                         {4, GL_ONE_MINUS_SRC_COLOR},
                         {5, GL_ONE_MINUS_DST_COLOR},
                         {6, GL_SRC_ALPHA},
                         {7, GL_ONE_MINUS_SRC_ALPHA},
                         {8, GL_ONE_MINUS_SRC_ALPHA},
                         {9, GL_ONE_MINUS_DST_ALPHA},
                         {10, GL_SRC_ALPHA_SATURATE},
                         {11, GL_ZERO},
                         {-1, GL_ZERO}};
  for (const auto& w : want) EXPECT_EQ(Filter::get_factor_enum(w[0]), w[1]) << w[0];

  TextureObject* frame = solid(4, 4, 255, 255, 255, 128);
  ae::Source camera;
  Filter* f = copy_filter();
  auto* capture = new Capture();
  camera.add_target(f);
  f->add_target(capture);
  // Opaque black under the frame makes the blended value easy to work out.
  f->set_clear_color(0, 0, 0, 1);
  // The GL state found before the pass comes back after it.
  glEnable(GL_BLEND);
  // These factors differ from the filter's own. If the pass left its state behind, the source
  // factor read later would be GL_SRC_ALPHA instead of GL_ONE.
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  // By the table above, colour uses source alpha and one minus source alpha, while alpha uses one
  // and one minus source alpha.
  f->set_blend_func_separate(6, 7, 1, 7);
  feed(camera, frame, ae::NO_ROTATION, 0);
  EXPECT_EQ(capture->pixels[0], 255);  // "is_blend_enable" never set: no blending
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  GLint src = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  EXPECT_EQ(src, GL_ONE);
  f->set_property("is_blend_enable", 1);
  feed(camera, frame, ae::NO_ROTATION, 0);
  // 255 × 128/255 + 0 × 127/255 = 128.
  EXPECT_NEAR(capture->pixels[0], 128, 1);  // alpha 128 over black
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  EXPECT_EQ(src, GL_ONE);
  f->set_property("is_blend_enable", 0x100);  // only the low byte counts
  EXPECT_FALSE(f->blend_function().enable);
  // The pass brings blending back as it found it, which is on, so the test has to undo its own
  // glEnable.
  glDisable(GL_BLEND);
  camera.remove_all_targets();
  f->remove_all_targets();
  f->release();
  capture->release();
  camera.release_texture_object(true);
  frame->release(true);
}

TEST_F(FilterTest, CustomGeometryDrawsInPlaceAndLeavesCullingOff) {
  const char* vs =
      "attribute vec2 position; attribute vec2 tex_coord; uniform mat4 mvp_matrix;\n"
      "varying vec2 v_tex_coord;\n"
      "void main() { gl_Position = mvp_matrix * vec4(position, 0.0, 1.0); v_tex_coord = tex_coord; }\n";
  // The shader ignores the input, so green can only come from the drawn triangles and blue only
  // from what was already in the texture.
  const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(0, 1, 0, 1); }\n";
  Filter* f = Filter::create_with_shader_string(vs, fs);
  // The left half only, as two triangles drawn clockwise: culling would drop them.
  const float pos[12] = {-1, -1, -1, 1, 0, -1, 0, -1, -1, 1, 0, 1};
  // Six vertices of two floats each. x runs from -1 to 0, which covers columns 0 to 3 of the
  // 8-pixel width.
  ASSERT_TRUE(f->property_helper()->set_property_attribute("position", {pos, 6}));
  f->property_helper()->_draw_mode = 0;
  TextureObject* frame = solid(8, 2, 0, 0, 255);
  auto* capture = new Capture();
  ae::Source camera;
  camera.add_target(f);
  f->add_target(capture);
  // Switched on before the frame, so that the clockwise triangles show whether the pass turns
  // culling off.
  glEnable(GL_CULL_FACE);
  feed(camera, frame, ae::NO_ROTATION, 0);
  ASSERT_EQ(capture->frames, 1);
  EXPECT_EQ(capture->texture, frame);  // drawn over its own input
  EXPECT_EQ(capture->pixels[1], 255);  // left: green
  // Byte 30 is the blue of column 7 in the bottom row, outside the triangles.
  EXPECT_EQ(capture->pixels[(7 * 4) + 2], 255);  // right: the input's blue, not cleared
  // Unlike the blend state, culling is not put back: it was on before the pass and is off after
  // it.
  EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
  camera.remove_all_targets();
  f->remove_all_targets();
  f->release();
  capture->release();
  camera.release_texture_object(true);
  frame->release(true);
}

// Uses plain TEST, without the GL fixture: it reads files, and the filters it asks for all come
// back null.
TEST(FilterFileTest, ShaderFilesReadLineByLine) {
  const auto path = std::filesystem::temp_directory_path() / "ae_filter_shader.fs";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line reads it.
  std::ofstream(path) << "void main() {\n}";  // no newline at the end
  // Each line read gets a newline added, so a last line without one gains it.
  EXPECT_EQ(Filter::get_shader_from_file(path.string()), "void main() {\n}\n");
  EXPECT_EQ(Filter::get_shader_from_file(""), "");
  EXPECT_EQ(Filter::get_shader_from_file("/nonexistent/x.fs"), "");
  // An unreadable file ends in a null filter, not in one built from an empty shader.
  EXPECT_EQ(Filter::create_with_fragment_shader_file_path("/nonexistent/x.fs", 1), nullptr);
  std::filesystem::remove(path);
  EXPECT_EQ(Filter::create("NoSuchFilter"), nullptr);
  // The cast gives the lambda the return type Filter* in place of nullptr_t. A creator may return
  // null, and create() has to pass that on without using it.
  Filter::_register_filter_class("Nothing", [] { return static_cast<Filter*>(nullptr); });
  EXPECT_EQ(Filter::create("Nothing"), nullptr);
}

TEST_F(FilterTest, RegisteredClassesCarryTheirTypeAndDefaultProperties) {
  // The creator returns a plain copy filter that knows nothing of this name, so the type checked
  // below must come from the registration.
  Filter::_register_filter_class("Tex2DFilter", [] { return copy_filter(); });
  Filter* f = Filter::create("Tex2DFilter");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->filter_type(), "Tex2DFilter");
  for (const char* name : {"mvp_matrix", "tex_scale_x", "tex_scale_y", "output_width",
                           "output_height", "is_enable", "is_blend_enable"}) {
    EXPECT_TRUE(f->property_helper()->has_property(name)) << name;
  }
  std::string comment;
  f->property_helper()->get_property_comment("tex_scale_x", comment);
  EXPECT_EQ(comment, "[float] The scale of output texture");
  Filter* three = Filter::create_with_fragment_shader_string(Filter::k_default_fragment_shader, 3);
  // Held as a string of its own, so it can still be searched after the filter is released.
  const std::string vs = three->_get_vertex_shader_string();
  three->release();
  // Input 0 has no number in its names, so three inputs end at tex_coord2.
  EXPECT_NE(vs.find("attribute vec4 tex_coord2;"), std::string::npos);
  EXPECT_NE(vs.find("v_tex_coord1 = tex_coord1.xy;"), std::string::npos);
  float m[16] = {};
  // Indices 0, 5, 10 and 15 are the diagonal in row or column order alike, so the check on m[5]
  // does not depend on the layout.
  m[0] = m[5] = m[10] = m[15] = 2;
  f->property_helper()->set_property("mvp_matrix", m);
  EXPECT_EQ(f->mvp_matrix().m[5], 2);
  f->release();
}

}  // namespace
