/*
 * Checks a table of named properties against a live GL program: what each call returns, what
 * reaches the shader, and which textures and buffers result. The fixture links one small program,
 * attaches it to a fresh helper and makes a temporary directory for PNG files. Tests register and
 * set properties, call update_all_properties or handle_attribute to push them to GL, then read the
 * state back with GL queries. The order matters, because locations depend on the program being
 * attached before registration. Handles travel as text that names a live record, so the records
 * and their pixel or float arrays must outlive their use.
 */
#include "areffect/render/filter/property_helper.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::PropertyHelper;

const char* kVertex =
    "attribute vec4 position; attribute vec2 offset; varying vec2 v_tex_coord;\n"
    "void main() { gl_Position = position + vec4(offset, 0.0, 0.0); v_tex_coord = position.xy; }\n";
// Each uniform feeds gl_FragColor, because a GLSL compiler may drop an unused one and its location
// would then read as -1. b_mask is declared before a_mask, so the texture unit order checked below
// cannot come from the declaration order.
const char* kFragment =
    "precision mediump float; varying vec2 v_tex_coord;\n"
    "uniform float tex_scale_x; uniform float gain; uniform vec2 shift; uniform mat4 weights;\n"
    "uniform sampler2D color_map; uniform sampler2D color_map1;\n"
    "uniform sampler2D b_mask; uniform sampler2D a_mask; uniform sampler2D lut;\n"
    "void main() { gl_FragColor = texture2D(a_mask, v_tex_coord) + texture2D(b_mask, v_tex_coord)\n"
    "  + texture2D(lut, v_tex_coord) + texture2D(color_map, v_tex_coord)\n"
    "  + texture2D(color_map1, v_tex_coord) + weights[0] * tex_scale_x * gain + vec4(shift, 0, "
    "0);\n"
    "}\n";

class PropertyHelperTest : public GLTest {
 protected:
  // The base class goes first, since compiling the program needs its GL context. mkdtemp rewrites
  // the six X characters in place, which is why the path is held in a writable string and copied
  // to dir_ only afterwards.
  void SetUp() override {
    GLTest::SetUp();
    program_.reset(ae::GLProgram::create_by_shader_string(kVertex, kFragment));
    helper_ = std::make_unique<PropertyHelper>();
    helper_->set_program(program_.get());
    std::string templ = (std::filesystem::temp_directory_path() / "ae_props_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  // The helper goes before the program because it was given a raw pointer to it, and both go
  // before the base class tears down the context.
  void TearDown() override {
    helper_.reset();
    program_.reset();
    std::filesystem::remove_all(dir_);
    GLTest::TearDown();
  }
  // Starting from -1 separates two cases: a GL query that fails leaves v untouched, while a
  // uniform that was never set reads as 0 after linking.
  float uniform_float(const char* name) {
    float v = -1;
    glGetUniformfv(program_->program_id(), program_->get_uniform_location(name), &v);
    return v;
  }
  int uniform_int(const char* name) {
    int v = -1;
    glGetUniformiv(program_->program_id(), program_->get_uniform_location(name), &v);
    return v;
  }
  // Writes a w × h RGBA image with each byte 200 and returns its full path. A failed write is
  // reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
  std::string png(const std::string& name, int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 200);
    const std::string path = (dir_ / name).string();
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4), 0);
    return path;
  }

  std::unique_ptr<ae::GLProgram> program_;
  std::unique_ptr<PropertyHelper> helper_;
  std::filesystem::path dir_;
};

// One name belongs to one property whatever its kind, and the first registration wins: the value
// is still 1.0 after three refused attempts. Reads and writes must use the registered type
// exactly, so the int 5 is refused rather than converted to 5.0.
TEST_F(PropertyHelperTest, NamesAreUniqueAcrossKindsAndSetsKeepToTheirKind) {
  EXPECT_TRUE(helper_->register_property("tex_scale_x", 1.0f, "The scale of output texture"));
  EXPECT_FALSE(helper_->register_property("tex_scale_x", 2.0f, "again"));
  EXPECT_FALSE(helper_->register_property("tex_scale_x", 3, "as int"));
  EXPECT_FALSE(helper_->register_property_texture("tex_scale_x", "", "as texture"));
  float f = 0;
  ASSERT_TRUE(helper_->get_property("tex_scale_x", f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_FALSE(helper_->set_property("tex_scale_x", 5));  // an int for a float
  EXPECT_FALSE(helper_->has_property("tex_scale_x", "int"));
  EXPECT_TRUE(helper_->has_property("tex_scale_x", "float"));
  int i = 0;
  EXPECT_FALSE(helper_->get_property("tex_scale_x", i));
  std::string text;
  // The stored comment carries the type in brackets as a prefix, so it differs from the text that
  // was registered.
  ASSERT_TRUE(helper_->get_property_comment("tex_scale_x", text));
  EXPECT_EQ(text, "[float] The scale of output texture");
  ASSERT_TRUE(helper_->get_property_type("tex_scale_x", text));
  EXPECT_EQ(text, "float");
  EXPECT_FALSE(helper_->get_property_type("nope", text));
  EXPECT_FALSE(helper_->set_property("nope", 1.0f));
  // This call reports success, yet has_property finds no such name afterwards, so its result must
  // not be read as proof of a table entry.
  EXPECT_TRUE(helper_->register_property_float_array_data("any", "1,2", ""));
  EXPECT_FALSE(helper_->has_property("any"));
}

// A property with a callback is handed to that callback when set and is not uploaded; one without
// is uploaded on each update. That is why gain stays at the link-time 0 although the table holds 3
// and later 4.
TEST_F(PropertyHelperTest, OnlyCallbackFreePropertiesBecomeUniformsEveryFrame) {
  std::vector<float> seen;
  helper_->register_property("tex_scale_x", 2.0f, "");
  helper_->register_property("gain", 3.0f, "", [&](float& v) {
    seen.push_back(v);
    v = 100;  // does not change the stored value
  });
  helper_->register_property("shift", ae::Vector2(0.25f, 0.5f), "");
  helper_->update_all_properties(0);
  EXPECT_EQ(uniform_float("tex_scale_x"), 2.0f);
  EXPECT_EQ(uniform_float("gain"), 0.0f);
  EXPECT_TRUE(seen.empty());  // registration runs no callback
  EXPECT_TRUE(helper_->set_property("gain", 4.0f));
  float stored = 0;
  helper_->get_property("gain", stored);
  EXPECT_EQ(stored, 4.0f);
  EXPECT_EQ(seen, std::vector<float>{4.0f});
  // Changed behind the table's back: uploaded again next frame.
  program_->set_uniform_value("tex_scale_x", 9.0f);
  helper_->update_all_properties(0);
  EXPECT_EQ(uniform_float("tex_scale_x"), 2.0f);
  EXPECT_EQ(uniform_float("gain"), 0.0f);

  // Registered before the program: never uploaded, but its callback runs.
  PropertyHelper early;
  int calls = 0;
  // No callback here, so only the missing program can explain why 7 is not uploaded. The uniform
  // keeps the 2 that helper_ wrote, and the location stays -1 even after set_program.
  early.register_property("tex_scale_x", 7.0f, "", nullptr);
  early.register_property("gain", 1.0f, "", [&](float&) { ++calls; });
  early.set_program(program_.get());
  early.update_all_properties(0);
  EXPECT_EQ(uniform_float("tex_scale_x"), 2.0f);
  early.set_property("gain", 2.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(early.get_property("tex_scale_x")->location, -1);
}

// The argument of update_all_properties is the first free texture unit. With 2 units taken by
// inputs, a_mask gets 2, b_mask gets 3 and the texture property lut, once it has a texture, gets
// 4.
TEST_F(PropertyHelperTest, ImagePathsLoadOnceAndBindAfterTheInputs) {
  const std::string a = png("a.png", 4, 4);
  const std::string b = png("b.png", 8, 2);
  // An empty string literal registers a string property; it becomes an image only when a PNG path
  // is set and the next update loads it.
  helper_->register_property("a_mask", "", "");
  helper_->register_property("b_mask", "", "");
  helper_->register_property_texture("lut", "", "");
  helper_->set_property("a_mask", a);
  helper_->set_property("b_mask", b);
  helper_->update_all_properties(2);
  ASSERT_EQ(helper_->image_textures().size(), 2u);
  ae::TextureObject* ta = helper_->image_textures().at("a_mask");
  EXPECT_EQ(ta->width, 4);
  EXPECT_EQ(helper_->image_textures().at("b_mask")->height, 2);
  EXPECT_EQ(uniform_int("a_mask"), 2);
  EXPECT_EQ(uniform_int("b_mask"), 3);
  // Starting from a non-empty value proves that the empty result was written by get_property.
  std::string value = "x";
  helper_->get_property("a_mask", value);
  EXPECT_EQ(value, "");  // cleared once loaded

  // The same path again reloads into the same texture; a larger picture
  // remakes it at its size.
  const uint32_t name = ta->get_texture();
  // Clearing the value after loading is what lets the same path count as new work. The file has
  // been overwritten with a 16 × 16 picture, and pointers to the TextureObject held by others stay
  // valid because the object is reused.
  helper_->set_property("a_mask", png("a.png", 16, 16));
  helper_->update_all_properties(2);
  EXPECT_EQ(helper_->image_textures().at("a_mask"), ta);
  EXPECT_EQ(ta->width, 16);
  ta->get_texture();
  GLint w = 0;
  glBindTexture(GL_TEXTURE_2D, ta->get_texture());
  // Asks GL for the width of level 0, so the check covers the real storage and not just the
  // object's own width field.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 16);
  (void)name;

  // Texture properties follow the image textures.
  std::vector<unsigned char> px(2 * 2 * 4, 9);
  auto handle = std::make_unique<QzArHandleData::TextureHandle>();
  // The record only points at px: 2 × 2 pixels of 4 bytes, 16 in all. px is declared first and so
  // outlives it.
  handle->data = px.data();
  handle->width = 2;
  handle->height = 2;
  handle->format = 2;
  EXPECT_TRUE(helper_->set_property_texture_handle("lut", ae::handle_text(handle.get())));
  helper_->update_all_properties(2);
  EXPECT_EQ(uniform_int("lut"), 4);
  EXPECT_EQ(helper_->texture_properties().at("lut").width, 2);

  // The match is case-sensitive and needs the whole ".png". A value that survives the update shows
  // that no load was tried.
  for (const char* skipped : {"C.PNG", ".pn", "x.jpg"}) {
    helper_->set_property("b_mask", (dir_ / skipped).string());
    helper_->update_all_properties(2);
    std::string left;
    helper_->get_property("b_mask", left);
    EXPECT_NE(left, "") << skipped << " is not an image path, so it stays";
  }
  // ".png" anywhere counts, as in a backup name.
  std::filesystem::copy_file(b, dir_ / "b.png.bak");
  helper_->set_property("b_mask", (dir_ / "b.png.bak").string());
  helper_->update_all_properties(2);
  std::string left = "x";
  helper_->get_property("b_mask", left);
  EXPECT_EQ(left, "");
}

// The text of a handle resolves only while its record exists and only through a setter for its
// kind. An ImageHandle is therefore refused by the texture handle setter but accepted by
// set_property_texture.
TEST_F(PropertyHelperTest, HandlesResolveOnlyToLiveRecordsOfTheirKind) {
  helper_->register_property_texture("lut", "", "");
  std::vector<unsigned char> px(3 * 2, 7);
  auto image = std::make_unique<ae::ImageHandle>();
  image->width = 3;
  image->height = 2;
  image->channel_type = 0;  // luminance
  image->pixels = px.data();
  const std::string text = ae::handle_text(image.get());
  EXPECT_FALSE(helper_->set_property_texture_handle("lut", text));  // not a texture handle
  ASSERT_TRUE(helper_->set_property_texture("lut", text));
  ae::TextureObject* t = helper_->texture_properties().at("lut").value;
  EXPECT_EQ(t->attributes().format, GL_LUMINANCE);
  EXPECT_TRUE(t->has_pending_pixels());
  // Destroying the record ends the validity of the text, though the string itself is unchanged.
  // Empty, zero, negative and partly numeric texts fail in the same way.
  image.reset();
  EXPECT_FALSE(helper_->set_property_texture("lut", text));  // freed
  for (const char* bad : {"", "0", "12ab", "-5"}) {
    EXPECT_FALSE(helper_->set_property_texture("lut", bad)) << bad;
  }
  auto empty = std::make_unique<ae::ImageHandle>();
  EXPECT_FALSE(helper_->set_property_texture("lut", ae::handle_text(empty.get())));  // no pixels
  // A record with pixels but no width still replaces the texture.
  auto narrow = std::make_unique<ae::ImageHandle>();
  narrow->width = 0;
  narrow->height = 2;
  narrow->pixels = px.data();
  ASSERT_TRUE(helper_->set_property_texture("lut", ae::handle_text(narrow.get())));
  EXPECT_EQ(helper_->texture_properties().at("lut").width, 0);
  EXPECT_EQ(helper_->texture_properties().at("lut").height, 2);
  // With a width of 0 there is nothing to upload, so the new texture has no pending pixels even
  // though the record had a pointer.
  EXPECT_FALSE(helper_->texture_properties().at("lut").value->has_pending_pixels());

  float values[4] = {1, 2, 3, 4};
  auto data = std::make_unique<QzArHandleData::FloatDataHandle>();
  data->data = values;
  data->count = 4;
  float* got = nullptr;
  ASSERT_TRUE(helper_->register_property_matrix("weights", ae::handle_text(data.get()), "",
                                                [&](float*& p) { got = p; }));
  float* stored = nullptr;
  helper_->get_property("weights", stored);
  // The table holds the caller's own array, not a copy, so the array must live as long as the
  // property is used.
  EXPECT_EQ(stored, values);
  EXPECT_FALSE(helper_->register_property_matrix("other", "12345", ""));
  EXPECT_TRUE(helper_->set_property_float_data_handle("weights", ae::handle_text(data.get())));
  EXPECT_EQ(got, values);
  EXPECT_FALSE(helper_->set_property_matrix("lut", ae::handle_text(data.get())));  // a texture

  // Type 4 lies outside the four distinct types and falls back to luminance, the same result as
  // type 0.
  const int expected[][2] = {
      {0, GL_LUMINANCE}, {1, GL_ALPHA}, {2, GL_RGBA}, {3, GL_LUMINANCE_ALPHA}, {4, GL_LUMINANCE}};
  for (const auto& e : expected) EXPECT_EQ(PropertyHelper::get_format_from_type(e[0]), e[1]);
}

// Setting an attribute stores vertices of two floats each on the host, and handle_attribute later
// moves them into a GL buffer. The count is recorded before the checks, so a failed call can still
// change vertex_count.
TEST_F(PropertyHelperTest, CustomGeometryBuffersFollowTheirCounts) {
  const float four[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  EXPECT_FALSE(helper_->set_property_attribute("missing", {four, 4}));
  EXPECT_EQ(helper_->vertex_count(), 4);  // taken before the look-up failed
  EXPECT_FALSE(helper_->set_property_attribute("offset", {four, 0}));
  // A negative count sizes a host copy that cannot be allocated: a failure
  // that stores no attribute (the vertex count has taken it, as before a
  // failed look-up).
  EXPECT_FALSE(helper_->set_property_attribute("offset", {four, -4}));
  EXPECT_EQ(helper_->vertex_count(), -4);
  helper_->handle_attribute();
  EXPECT_FALSE(helper_->has_attribute());
  ASSERT_TRUE(helper_->set_property_attribute("offset", {four, 4}));
  const float six[12] = {0};
  ASSERT_TRUE(helper_->set_property_attribute("offset", {six, 6}));
  EXPECT_FALSE(helper_->set_property_attribute("offset", {six, INT32_MIN}));
  EXPECT_FALSE(helper_->set_property_attribute("position", {six, -1}));
  // Repeats the valid call, because a refused count can replace the vertex count as -4 did above;
  // this brings it back to 6.
  ASSERT_TRUE(helper_->set_property_attribute("offset", {six, 6}));
  EXPECT_EQ(helper_->vertex_count(), 6);
  EXPECT_FALSE(helper_->has_attribute());
  helper_->handle_attribute();
  EXPECT_TRUE(helper_->has_attribute());
  GLint buffer = 0;
  // The buffer name is not taken from the helper but from the attribute binding GL holds, which
  // also proves that the attribute points at a buffer.
  glGetVertexAttribiv(program_->get_attrib_location("offset"),
                      GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
  ASSERT_NE(buffer, 0);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Six vertices of two 4-byte floats make 48 bytes; the earlier four would have given 32.
  EXPECT_EQ(size, 48);

  const uint16_t idx[12] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(helper_->set_property_indices({idx, 6}));
  // A longer list must resize the buffer: 12 indices of 2 bytes are 24 bytes, where the first 6
  // needed 12.
  ASSERT_TRUE(helper_->set_property_indices({idx, 12}));
  EXPECT_EQ(helper_->index_count(), 12);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, helper_->index_buffer());
  glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  EXPECT_EQ(size, 24);
  EXPECT_FALSE(helper_->set_property_indices({idx, 0}));
  EXPECT_EQ(helper_->index_count(), 0);  // an earlier list then draws nothing
  EXPECT_FALSE(helper_->set_property_indices({nullptr, 3}));
  EXPECT_EQ(helper_->index_count(), 3);
  // GL keeps an error recorded until it is read, so one query at the end covers the calls above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
