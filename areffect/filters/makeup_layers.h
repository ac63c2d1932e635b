#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The layers of the beauty makeup filter: each a textured triangle mesh laid
// over the face and blended onto the frame by its own program. The base
// holds what all share (program, mesh buffers, camera background, material,
// an animation of material frames with a play state, the opacity) and the
// draw protocol; each kind brings its shader, textures, uniforms and blend.
namespace ae {

class GLProgram;
class TextureObject;

class BaseMakeUp {
 public:
  enum PlayState : int32_t { HIDDEN = 0, RESTART = 1, HOLD = 2, PLAYING = 3 };

  BaseMakeUp();
  virtual ~BaseMakeUp();
  BaseMakeUp(const BaseMakeUp&) = delete;
  BaseMakeUp& operator=(const BaseMakeUp&) = delete;

  virtual bool init() { return init_shader(); }
  // Binds, blends and draws; a layer that cannot draw this frame draws nothing.
  void update_and_draw();
  void draw_internal();

  virtual void set_vbo(uint32_t buffer) { _vbo = buffer; }
  void set_ibo(uint32_t buffer, int count) { _ibo = buffer, _index_count = count; }
  virtual void set_uv_bo(uint32_t buffer) { _uv_bo = buffer; }
  void set_opacity(float v) { _opacity = v; }
  float opacity() const { return _opacity; }
  // Takes ownership; the previous material is released.
  void set_base_material_texture(TextureObject* texture);
  TextureObject* get_base_material_texture() const { return _base_material; }
  virtual void set_camera_background_texture(TextureObject* texture) {
    _camera_background = texture;
  }
  GLProgram* program() const { return _program.get(); }

  // Takes the frames (owned) and plays them from the start.
  void set_textures(const std::vector<TextureObject*>& frames);
  void reset_textures();
  const std::vector<TextureObject*>& animation_frames() const { return _frames; }
  TextureObject* get_animate_tex();
  void send_suc_msg();

  void set_seq_count_frames(int n) { _seq_count = n; }
  int seq_count_frames() const { return _seq_count; }
  void set_frame_interval(int ticks) { _frame_interval = ticks; }
  int frame_interval() const { return _frame_interval; }
  void set_play_count(int n) { _play_count = n; }
  void set_play_state(int s) { _play_state = s; }
  int play_state() const { return _play_state; }
  int frame_index() const { return _frame_index; }

 protected:
  virtual bool init_shader() = 0;
  virtual bool bind_texture() = 0;
  virtual bool bind_attribute();
  virtual bool bind_uniform() = 0;
  virtual bool set_blend_mode() = 0;
  virtual bool bind_material_texture();

  // Builds the program and finds "position" and "texcoord"; false leaves
  // the layer without a program.
  bool compile(const char* vertex, const char* fragment);
  // Binds `texture` on `unit` and points `sampler` at it. A slot without its
  // texture leaves the unit empty, which samples as opaque black, never what
  // another pass left there.
  void bind_unit(int unit, TextureObject* texture, const char* sampler);

  std::unique_ptr<GLProgram> _program;
  uint32_t _vbo = 0xFFFFFFFFu;
  uint32_t _ibo = 0xFFFFFFFFu;
  uint32_t _uv_bo = 0xFFFFFFFFu;
  int _position_location = -1;
  int _texcoord_location = -1;
  TextureObject* _camera_background = nullptr;
  TextureObject* _base_material = nullptr;
  int _frame_index = -1;
  int _frame_interval = 60;
  int _seq_count = 4;
  std::clock_t _last_switch = 0;
  int _play_count = -1;
  int _play_state = PLAYING;
  int _completed_passes = 0;
  std::vector<TextureObject*> _frames;
  float _opacity = 1.0f;
  int _index_count = 0;
};

// Blush: the material multiplied into the camera colour, or a flashing
// sequence of frames over an optional sequence background.
class CheeksMakeUp : public BaseMakeUp {
 public:
  enum MakeupType : int32_t { NORMAL = 0, FLASHING_WITH_BG = 1, FLASHING_WITHOUT_BG = 2 };
  ~CheeksMakeUp() override;
  int get_seq_count() const { return _cheeks_seq_count; }
  void set_seq_count(int n);
  void set_seq_interval(int ms);
  int seq_interval() const { return _seq_interval_ms; }
  void add_sequence(TextureObject* texture);
  bool has_seq_texture(TextureObject* texture) const;
  TextureObject* get_seq_bg_texture() const { return _seq_bg; }
  void set_seq_bg_texture(TextureObject* texture) { _seq_bg = texture; }
  void remove_all_seq_textures();
  TextureObject* get_cur_frame_texture();
  const std::vector<TextureObject*>& sequence() const { return _sequence; }
  static int64_t get_cur_time();
  int makeup_type() const { return _makeup_type; }

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  std::vector<TextureObject*> _sequence;
  TextureObject* _seq_bg = nullptr;
  int _cheeks_seq_count = 0;
  int _seq_interval_ms = 0;
  int64_t _seq_switch_ms = 0;
  TextureObject* _current = nullptr;
  int _makeup_type = NORMAL;
};

// Eyeshadow and eyeliner: up to three textures blended in turn.
class EyeMakeUp : public BaseMakeUp {
 public:
  ~EyeMakeUp() override;
  TextureObject* get_texture_object_by_index(int i) const;
  // Takes ownership; i 0 is the material, 1 and 2 the extra textures.
  void set_texture_object_by_index(TextureObject* texture, int i);
  void update_uniform(int i, int value);
  int blend_mode(int i) const { return (i >= 0 && i < 3) ? _blend_modes[i] : 0; }
  void set_extend_coef(float k) { _extend_coef = k; }
  float extend_coef() const { return _extend_coef; }
  // Moves the outer eyeshadow ring of `vertices` outwards; true when it did.
  bool update_second_circle_position(std::vector<float>& vertices) const;

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  int _texture_count = 3;
  float _extend_coef = 1.0f;
  TextureObject* _extra[2] = {nullptr, nullptr};
  int _blend_modes[3] = {0, 0, 0};
};

// Highlight: up to two textures blended over the camera image.
class HighLightMakeUp : public BaseMakeUp {
 public:
  ~HighLightMakeUp() override;
  void set_second_texture_object(TextureObject* texture);
  TextureObject* second_texture() const { return _second; }
  void update_uniform(const std::string& key, int value);

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  TextureObject* _second = nullptr;
  int _blend_mode1 = 0;
  int _blend_mode2 = 0;
};

// Eyebrow: the material multiplied into the camera colour, optionally over a
// brow shrunk towards its middle where the mask says.
class EyebrowMakeUp : public BaseMakeUp {
 public:
  ~EyebrowMakeUp() override;
  void update_uniform(const std::string& name, int value) { _uniforms[name] = value; }
  void set_mask_texture_object(TextureObject* texture);
  TextureObject* mask_texture() const { return _mask; }
  void update_thin_position(const std::vector<float>& vertices);
  static void shrinkEyeBrowHeight(std::vector<float>& vertices);
  static int getVertexX(int i) { return 2 * i; }
  static int getVertexY(int i) { return 2 * i + 1; }
  const std::vector<float>& thin_vertices() const { return _thin; }

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_attribute() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  std::map<std::string, int> _uniforms = {{"first_blend_mode", 1}, {"first_shrink_mode", 0}};
  TextureObject* _mask = nullptr;
  uint32_t _thin_buffer = 0;
  bool _thin_storage = false;
  int _thin_location = -1;
  std::vector<float> _thin;
};

// Cover: the material itself over the face mesh.
class FaceCover : public BaseMakeUp {
 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override { return true; }
  bool set_blend_mode() override;
};

}  // namespace ae
