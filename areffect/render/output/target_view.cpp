/*
 * Draws the texture at input 0 as one four-vertex strip, scaled for the fill mode and optionally
 * blended with a watermark. TargetView::update calls the virtual prepare_framebuffer first, which
 * decides where the drawing lands, and gives the input back after the draw. Changes of size, fill
 * mode or input mark the scale dirty, and it is recomputed at the next draw. TargetTexture reuses
 * the same drawing by putting its own framebuffer around it.
 */
#include "areffect/render/output/target_view.h"

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {
namespace {

// One row per rotation mode, holding four x,y corners in strip order. The row here and the row in
// kTexCoords are chosen separately, and their turns add up: mode 1 in both puts texture corner
// (0,0) at screen corner (1,1), a half turn.
const float kVertices[8][8] = {
    {-1, 1, 1, 1, -1, -1, 1, -1},  {1, 1, 1, -1, -1, 1, -1, -1}, {-1, -1, -1, 1, 1, -1, 1, 1},
    {-1, -1, 1, -1, -1, 1, 1, 1},  {1, 1, -1, 1, 1, -1, -1, -1}, {1, -1, 1, 1, -1, -1, -1, 1},
    {-1, 1, -1, -1, 1, 1, 1, -1},  {1, -1, -1, -1, 1, 1, -1, 1},
};
const float kTexCoords[8][8] = {
    {0, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 1, 1}, {1, 1, 1, 0, 0, 1, 0, 0},
    {0, 0, 1, 0, 0, 1, 1, 1}, {1, 1, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 1},
    {0, 1, 0, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 1, 1, 0, 1},
};

int table_index(RotationMode mode) { return mode >= 1 && mode <= 7 ? static_cast<int>(mode) : 0; }

}  // namespace

// The scale acts on the position alone, about the centre of the view. Below 1 it leaves bars;
// above 1 the picture is clipped at the edges.
const std::string TargetView::k_default_display_vertex_shader =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform vec2 v_pos_scale;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = vec4(position.xy * v_pos_scale, position.zw);\n"
    "  v_tex_coord = tex_coord.xy;\n"
    "}\n";

// The watermark rectangle is x, y, width, height in the picture's texture coordinates, so the mark
// scales and turns with the picture. With x 0.5 and width 0.25, coordinate 0.625 samples the
// watermark at (0.625 - 0.5) / 0.25 = 0.5, its middle. The watermark's colour must not be
// premultiplied, since mix applies its alpha.
const std::string TargetView::k_default_display_fragment_shader =
    "precision highp float;\n"
    "varying vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map_watermark;\n"
    "uniform bool is_use_watermark_tex;\n"
    "uniform vec4 v_tex_rect;\n"
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  if (is_use_watermark_tex && v_tex_coord.x >= v_tex_rect.x &&\n"
    "      v_tex_coord.y >= v_tex_rect.y && v_tex_coord.x <= v_tex_rect.x + v_tex_rect.z &&\n"
    "      v_tex_coord.y <= v_tex_rect.y + v_tex_rect.w) {\n"
    "    vec4 w = texture2D(color_map_watermark, (v_tex_coord - v_tex_rect.xy) / v_tex_rect.zw);\n"
    "    gl_FragColor = vec4(mix(c.rgb, w.rgb, w.a), w.a + (1.0 - w.a) * c.a);\n"
    "  } else {\n"
    "    gl_FragColor = c;\n"
    "  }\n"
    "}\n";

TargetView::TargetView(FillMode mode) : Target(1), fill_mode_(mode) { init(); }

TargetView::~TargetView() {
  Context* c = Context::get_instance();
  // The context remembers the active program by pointer. It has to forget this one before the
  // member is destroyed, or it would keep a dangling pointer.
  if (c != nullptr && c->active_program() == display_program_.get()) c->clear_active_program();
}

void TargetView::init() {
  display_program_.reset(GLProgram::create_by_shader_string(k_default_display_vertex_shader,
                                                            k_default_display_fragment_shader));
  if (!display_program_) return;
  GLProgram& p = *display_program_;
  position_location_ = p.get_attrib_location("position");
  tex_coord_location_ = p.get_attrib_location("tex_coord");
  color_map_location_ = p.get_uniform_location("color_map");
  pos_scale_location_ = p.get_uniform_location("v_pos_scale");
  use_watermark_location_ = p.get_uniform_location("is_use_watermark_tex");
  watermark_map_location_ = p.get_uniform_location("color_map_watermark");
  watermark_rect_location_ = p.get_uniform_location("v_tex_rect");
  Context::get_instance()->set_active_shader_program(&p);
  if (position_location_ >= 0) glEnableVertexAttribArray(static_cast<GLuint>(position_location_));
  if (tex_coord_location_ >= 0) glEnableVertexAttribArray(static_cast<GLuint>(tex_coord_location_));
}

void TargetView::set_input_texture_object(TextureObject* texture, RotationMode rotation,
                                          int index) {
  // The old size and rotation are copied out here because the base call below overwrites the
  // entry.
  auto old = inputs_.find(0);
  const bool had = old != inputs_.end() && old->second.texture != nullptr;
  const int ow = had ? old->second.texture->width : 0;
  const int oh = had ? old->second.texture->height : 0;
  const RotationMode orot = had ? old->second.rotation : NO_ROTATION;
  Target::set_input_texture_object(texture, rotation, index);
  if (had && texture != nullptr &&
      (ow != texture->width || oh != texture->height || orot != rotation)) {
    display_dirty_ = true;
  }
}

void TargetView::set_fill_mode(FillMode mode) {
  if (mode != fill_mode_) display_dirty_ = true;
  fill_mode_ = mode;
}

void TargetView::on_size_changed(int w, int h) {
  if (w != width_ || h != height_) display_dirty_ = true;
  Target::on_size_changed(w, h);
}

void TargetView::read_pixel(OnSnapShotFinishCallback*) {}

// The base draws into framebuffer 0 and leaves the size as on_size_changed set it.
void TargetView::prepare_framebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void TargetView::set_watermark_tex(bool on, const WatermarkTexInfo* info) {
  watermark_enabled_ = on;
  // Turning on with a null info, or turning off, keeps the last texture and rectangle. Just the GL
  // name is stored, so the caller keeps that texture alive while the watermark is on.
  if (on && info != nullptr) {
    watermark_texture_ = info->texture;
    watermark_rect_[0] = info->x;
    watermark_rect_[1] = info->y;
    watermark_rect_[2] = info->width;
    watermark_rect_[3] = info->height;
  }
}

const float* TargetView::_get_vertex_coordinate(RotationMode mode) {
  return kVertices[table_index(mode)];
}

const float* TargetView::_get_texture_coordinate(RotationMode mode) {
  return kTexCoords[table_index(mode)];
}

// Compares height over width of the picture as shown (p) and of the view (v); the picture's sides
// swap when exactly one of the two rotations is a quarter turn. An unrotated 1280x720 picture in a
// 720x1280 view has p = 0.5625 and v = 1.778: FIT scales y by 0.316, about 405 pixels high, and
// FILL scales x by 3.16. The view's size must not be zero. Without a picture the dirty flag stays
// set for a later call.
void TargetView::_update_display_matrix() {
  if (!display_dirty_ || fill_mode_ == FILL_MODE_STRETCH) return;
  auto in = inputs_.find(0);
  if (in == inputs_.end() || in->second.texture == nullptr) return;
  const float tw = static_cast<float>(in->second.texture->width);
  const float th = static_cast<float>(in->second.texture->height);
  const bool same = rotation_swaps_size(in->second.rotation) == rotation_swaps_size(rotation);
  const float p = same ? th / tw : tw / th;
  const float v = static_cast<float>(height_) / static_cast<float>(width_);
  Vector2 scale(1, 1);
  if (p > v) {
    if (fill_mode_ == FILL_MODE_FIT) scale = {v / p, 1};
    if (fill_mode_ == FILL_MODE_FILL) scale = {1, p / v};
  } else if (p < v) {
    if (fill_mode_ == FILL_MODE_FIT) scale = {1, p / v};
    if (fill_mode_ == FILL_MODE_FILL) scale = {v / p, 1};
  }
  pos_scale_ = scale;
  display_dirty_ = false;
}

void TargetView::update(int64_t) {
  // This has to come before the size check, because TargetTexture takes its size from the output
  // texture in its override.
  prepare_framebuffer();
  if (height_ == 0 || width_ == 0) return;
  auto in = inputs_.find(0);
  // Nothing to show without a picture at input 0.
  if (in == inputs_.end() || in->second.texture == nullptr || !display_program_) return;
  glViewport(0, 0, width_, height_);
  glClearColor(clear_color_[0], clear_color_[1], clear_color_[2], clear_color_[3]);
  // glClear is not limited by the viewport; it also gives the bars of FIT their colour.
  glClear(GL_COLOR_BUFFER_BIT);
  GLProgram& p = *display_program_;
  Context::get_instance()->set_active_shader_program(&p);
  glActiveTexture(GL_TEXTURE0);
  TextureObject* t = in->second.texture;
  glBindTexture(static_cast<GLenum>(t->attributes().target), t->get_texture());
  p.set_uniform_value(color_map_location_, 0);
  // The coordinates lie in client memory. With a buffer bound, the pointers below would be taken
  // as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(static_cast<GLuint>(position_location_));
  glEnableVertexAttribArray(static_cast<GLuint>(tex_coord_location_));
  glVertexAttribPointer(static_cast<GLuint>(position_location_), 2, GL_FLOAT, GL_FALSE, 0,
                        _get_vertex_coordinate(rotation));
  glVertexAttribPointer(static_cast<GLuint>(tex_coord_location_), 2, GL_FLOAT, GL_FALSE, 0,
                        _get_texture_coordinate(in->second.rotation));
  p.set_uniform_value(use_watermark_location_, watermark_enabled_ ? 1 : 0);
  if (watermark_enabled_) {
    p.set_uniform_value(watermark_rect_location_,
                        Vector4(watermark_rect_[0], watermark_rect_[1], watermark_rect_[2],
                                watermark_rect_[3]));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(watermark_texture_));
    p.set_uniform_value(watermark_map_location_, 1);
    glActiveTexture(GL_TEXTURE0);
  }
  // Must run before the upload below, or a changed size would be drawn with the old scale.
  _update_display_matrix();
  p.set_uniform_value(pos_scale_location_, pos_scale_);
  // Mirrored rows reverse the winding of the strip, so culling could drop the whole picture.
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glFlush();
  un_prepare();
  notify_updated();
}

TargetTexture::TargetTexture(FillMode mode, TextureObject* texture) : TargetView(mode) {
  set_texture_object(texture);
}

TargetTexture::~TargetTexture() {
  if (output_texture_ != nullptr) output_texture_->release(true);
}

void TargetTexture::set_texture_object(TextureObject* texture) {
  // Without this test, setting the same texture again could release its last reference before it
  // is retained.
  if (texture == output_texture_) return;
  if (output_texture_ != nullptr) output_texture_->release(true);
  output_texture_ = texture;
  if (texture != nullptr) texture->retain();
}

void TargetTexture::prepare_framebuffer() {
  // Binds nothing, since update has already made its own framebuffer active; a new texture size
  // also marks the scale dirty.
  if (output_texture_ != nullptr) on_size_changed(output_texture_->width, output_texture_->height);
}

void TargetTexture::update(int64_t time) {
  if (output_texture_ == nullptr) return;
  auto fa = FramebufferObject::_s_default_framebuffer_attributes;
  auto* cache = Context::get_instance()->framebuffer_cache();
  FramebufferObject* fb = cache->fetch_object(0, 0, &fa);
  fb->bind_texture(output_texture_);
  fb->active();
  TargetView::update(time);
  fb->inactive();
  cache->return_object(fb);
}

}  // namespace ae
