/*
 * Draws lip colour over a camera frame with one shader that tints, adds a second texture and
 * applies a finish. The material, mask and second texture are bound to fixed units, and the look
 * is chosen by named int and float values held in two maps. init_shader() has to build the program
 * before bind_uniform() can use it. The shader writes the mask coverage as alpha, and
 * set_blend_mode() sets the blending that uses it to confine the result to the lips.
 */
#include "areffect/filters/lips_makeup.h"

#include "areffect/filters/makeup_support.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Coverage ma is the mask's green channel when u_open_mouth is above 0.10, else its red one.
// Texture mode 1 reads a colour table of 16 blue slices laid out 4 by 4: blue 0.5 gives 7.5, so
// slice 7 (row 1, column 3, from zero) and slice 8 (row 2, column 0) are mixed half and half. Mode
// 2 multiplies the frame by the material with its alpha divided out; 1e-6 guards against a zero
// alpha. The finishes compare with the untouched frame, u_makeup_opacity then fades the total, and
// ma leaves as alpha.
const char* const k_lips_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D mask_image_texture;\n"
    "uniform sampler2D second_texture;\n"
    "uniform float u_makeup_opacity;\n"
    "uniform float u_open_mouth;\n"
    "uniform int u_texture_blend_mode;\n"
    "uniform int u_second_texture_blend_mode;\n"
    "uniform int u_lipstick_render_mode;\n"
    "uniform float u_matt_smooth_intensity;\n"
    "float gray(vec3 c) { return 0.1 * c.r + 0.6 * c.g + 0.3 * c.b; }\n"
    "vec3 lut(sampler2D table, vec3 c) {\n"
    "  float b = c.b * 15.0;\n"
    "  float y1 = clamp(floor(floor(b) * 0.25), 0.0, 4.0);\n"
    "  float x1 = clamp(floor(b) - 4.0 * y1, 0.0, 4.0);\n"
    "  float y2 = clamp(floor(ceil(b) * 0.25), 0.0, 4.0);\n"
    "  float x2 = clamp(ceil(b) - 4.0 * y2, 0.0, 4.0);\n"
    "  vec2 p1 = vec2(x1 * 0.25 + 0.0078125 + 0.234375 * c.r, 1.0 - (y1 * 0.25 + 0.0078125 + "
    "0.234375 * c.g));\n"
    "  vec2 p2 = vec2(x2 * 0.25 + 0.0078125 + 0.234375 * c.r, 1.0 - (y2 * 0.25 + 0.0078125 + "
    "0.234375 * c.g));\n"
    "  return mix(texture2D(table, p1).rgb, texture2D(table, p2).rgb, fract(b));\n"
    "}\n"
    "vec3 overlay(vec3 a, vec3 b) {\n"
    "  return mix(2.0 * a * b, 1.0 - 2.0 * (1.0 - a) * (1.0 - b), step(0.5, a));\n"
    "}\n"
    "float dodge(float base, float blend) {\n"
    "  if (blend > 0.999 && blend < 1.001) return blend;\n"
    "  return min(base / (1.0 - blend), 1.0);\n"
    "}\n"
    "vec3 screen(vec3 a, vec3 b) { return 1.0 - (1.0 - a) * (1.0 - b); }\n"
    "float level_weight(float g, float ymax, float ymin, float xth) {\n"
    "  float k = (ymax - ymin) / (1.0 - xth);\n"
    "  return g > xth ? -k * g + ymin + k : ymax;\n"
    "}\n"
    "float blend_weight(float g, float x0, float y0, float x1, float y1) {\n"
    "  if (g > x1) return y1 + (1.0 - y1) / (1.0 - x1) * (g - x1);\n"
    "  if (g > x0) return y0 + (y1 - y0) / (x1 - x0) * (g - x0);\n"
    "  float t = g / x0;\n"
    "  return t * t * t * y0;\n"
    "}\n"
    "vec3 finish(vec3 src, vec3 lips, float a, float keep) {\n"
    "  float g = gray(src);\n"
    "  float c = clamp(g * a + 0.5 * (1.0 - a), 0.0, 1.0);\n"
    "  if (c < 0.5) c = 0.5 - (0.5 - c) * keep;\n"
    "  vec3 colour = mix(src, lips, blend_weight(g, 0.35, 0.35, 0.6, 0.8));\n"
    "  vec3 d = mix(src, colour, level_weight(g, 0.90, 0.70, 0.65));\n"
    "  return overlay(d, vec3(c));\n"
    "}\n"
    "vec3 hydrate(vec3 src, vec3 lips, float a) { return mix(src, finish(src, lips, a, 0.1), a); "
    "}\n"
    "vec3 matte(vec3 src, vec3 lips, float a) {\n"
    "  float g = gray(src);\n"
    "  vec3 sp = mix(src, vec3(0.98, 0.9, 0.88), 0.1 * (1.0 - g));\n"
    "  vec3 colour = mix(lips * sp, lips, sqrt(g));\n"
    "  vec3 d = mix(src, colour, level_weight(g, 0.90, 0.70, 0.65));\n"
    "  return mix(src, d, a);\n"
    "}\n"
    "vec3 matt(vec3 src, vec3 lips, float a) {\n"
    "  vec3 d = finish(src, lips, a, 0.5);\n"
    "  d = mix(d, matte(src, lips, a), u_matt_smooth_intensity);\n"
    "  return mix(src, d, a);\n"
    "}\n"
    "vec3 rgb_to_hsl(vec3 c) {\n"
    "  const float e = 0.001;\n"
    "  vec4 p = c.g < c.b ? vec4(c.b, c.g, -1.0, 2.0 / 3.0) : vec4(c.g, c.b, 0.0, -1.0 / 3.0);\n"
    "  vec4 q = c.r < p.x ? vec4(p.x, p.y, p.w, c.r) : vec4(c.r, p.y, p.z, p.x);\n"
    "  float chroma = q.x - min(q.w, q.y);\n"
    "  float h = abs((q.w - q.y) / (6.0 * chroma + e) + q.z);\n"
    "  float l = q.x - chroma * 0.5;\n"
    "  float s = chroma / (1.0 - abs(2.0 * l - 1.0) + e);\n"
    "  return vec3(h, s, l);\n"
    "}\n"
    "vec3 hsl_to_rgb(vec3 hsl) {\n"
    "  float x = 6.0 * hsl.x;\n"
    "  vec3 rgb = clamp(vec3(abs(x - 3.0) - 1.0, 2.0 - abs(x - 2.0), 2.0 - abs(x - 4.0)), 0.0, "
    "1.0);\n"
    "  float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;\n"
    "  return clamp((rgb - 0.5) * chroma + hsl.z, 0.0, 1.0);\n"
    "}\n"
    "vec3 shimmer(vec3 src, vec3 lips, vec3 sc, float a) {\n"
    "  float g = gray(src);\n"
    "  float w = exp(-(uv.x - 0.5) * (uv.x - 0.5) / 0.05);\n"
    "  float k = sc.r * sc.r * w * sqrt(g) * a;\n"
    "  vec3 d = lips + (k * a) * lips;\n"
    "  vec3 hsl = rgb_to_hsl(d);\n"
    "  hsl.z = min(hsl.z + k, 1.0);\n"
    "  d = hsl_to_rgb(hsl);\n"
    "  return mix(src, d, a);\n"
    "}\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec4 m = texture2D(mask_image_texture, uv);\n"
    "  float ma = u_open_mouth > 0.10 ? m.g : m.r;\n"
    "  vec3 result = bg.rgb;\n"
    "  if (ma > 0.0) {\n"
    "    vec3 lips = vec3(1.0);\n"
    "    float la = 1.0;\n"
    "    if (u_texture_blend_mode == 1) {\n"
    "      lips = lut(material_texture, bg.rgb);\n"
    "    } else if (u_texture_blend_mode == 2) {\n"
    "      vec4 t = texture2D(material_texture, uv);\n"
    "      lips = bg.rgb * clamp(t.rgb / max(t.a, 1e-6), 0.0, 1.0);\n"
    "      la = t.a;\n"
    "    }\n"
    "    result = mix(bg.rgb, lips, la * ma);\n"
    "  }\n"
    "  vec3 s = texture2D(second_texture, uv).rgb;\n"
    "  float sa = texture2D(second_texture, uv).a;\n"
    "  if (u_second_texture_blend_mode == 1) {\n"
    "    result = mix(result, s, sa * ma);\n"
    "  } else if (u_second_texture_blend_mode == 2) {\n"
    "    vec3 b = s * ma;\n"
    "    result = vec3(dodge(result.r, b.r), dodge(result.g, b.g), dodge(result.b, b.b));\n"
    "  } else if (u_second_texture_blend_mode == 3) {\n"
    "    result = screen(result, s);\n"
    "  }\n"
    "  if (u_lipstick_render_mode == 1) {\n"
    "    result = hydrate(bg.rgb, result, ma);\n"
    "  } else if (u_lipstick_render_mode == 2) {\n"
    "    result = matt(bg.rgb, result, ma);\n"
    "  } else if (u_lipstick_render_mode == 3 && u_second_texture_blend_mode > 0) {\n"
    "    result = hydrate(bg.rgb, result, ma);\n"
    "    result = shimmer(bg.rgb, result, s, ma);\n"
    "  }\n"
    "  result = mix(bg.rgb, result, u_makeup_opacity);\n"
    "  gl_FragColor = vec4(result, ma);\n"
    "}\n";

// The slot takes over the caller's reference to the new texture without adding one, and gives up
// the one it held. Setting the same texture again must do nothing: releasing it first could leave
// the slot with a dead pointer. Null empties the slot.
void replace(TextureObject*& slot, TextureObject* texture) {
  if (slot == texture) return;
  if (slot != nullptr) slot->release(true);
  slot = texture;
}

}  // namespace

LipsMakeUp::~LipsMakeUp() {
  // Goes through replace() so that an empty slot is skipped and a filled one is released exactly
  // once.
  replace(_mask, nullptr);
  replace(_second, nullptr);
}

void LipsMakeUp::update_uniform(const std::string& name, const Vector4& value) {
  // Any other name is ignored without an error.
  if (name == "lut_correction_color") _correction = value;
}

void LipsMakeUp::reset_correction_param() {
  // Writes the entry even if it was never set, so bind_uniform() sends an explicit 0 from then on.
  // The colour goes back to opaque black.
  _int_uniforms["lut_correction_enabled"] = 0;
  _correction = Vector4(0, 0, 0, 1);
}

// The caller hands over its reference here and must not release the texture afterwards; the same
// holds for the second texture.
void LipsMakeUp::set_lips_mask_texture(TextureObject* texture) { replace(_mask, texture); }
void LipsMakeUp::set_second_texture(TextureObject* texture) { replace(_second, texture); }

// Uses find() because operator[] would add an entry, which bind_uniform() would then upload. A
// name never set and one set to 0 look the same to the caller.
int LipsMakeUp::int_uniform(const std::string& name) const {
  const auto it = _int_uniforms.find(name);
  return it == _int_uniforms.end() ? 0 : it->second;
}

float LipsMakeUp::float_uniform(const std::string& name) const {
  const auto it = _float_uniforms.find(name);
  return it == _float_uniforms.end() ? 0.0f : it->second;
}

bool LipsMakeUp::init_shader() { return compile(k_makeup_vertex_shader, k_lips_fragment); }

bool LipsMakeUp::bind_texture() {
  // Without frame, material or mask nothing is bound and false is returned. The second texture is
  // not part of the test, so a look that has none still gets its other three.
  if (_camera_background == nullptr || _base_material == nullptr || _mask == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  bind_unit(1, _base_material, "material_texture");
  bind_unit(2, _mask, "mask_image_texture");
  bind_unit(3, _second, "second_texture");
  return true;
}

bool LipsMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  // Above the shader's 0.10 limit, so the mask's green channel is used. The maps are sent
  // afterwards, so a float entry named "open_mouth" would override this value.
  _program->set_uniform_value("u_open_mouth", 1.0f);
  // Keys are stored without the prefix: "texture_blend_mode" sets u_texture_blend_mode. A value
  // must sit in the map of its shader type, as GL rejects a float sent to an int uniform.
  for (const auto& [name, value] : _int_uniforms) _program->set_uniform_value("u_" + name, value);
  for (const auto& [name, value] : _float_uniforms) _program->set_uniform_value("u_" + name, value);
  return true;
}

bool LipsMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // Colour is weighted by the coverage: 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5, so
  // pixels outside the mask keep the target's colour. The shader must therefore not premultiply
  // its output. Alpha becomes the sum of both alphas squared, which keeps an opaque target at 1
  // once clamped: 0.5 over 1 gives 0.25 + 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_DST_ALPHA);
  return true;
}

}  // namespace ae
