/*
 * Smooths, whitens and sharpens skin in a frame through a graph of GPU passes that a filter group
 * builds and can rewire. A downscaled copy of the frame is blurred or turned into guided-filter
 * coefficients, and a merge pass combines that with the full-size frame. The high-pass kinds also
 * feed the merge a detail measure and a mask drawn from face landmark meshes. Stages are made
 * first and wired second, and property handlers then write settings straight into them. The group
 * keeps copies of many settings, because a change of kind replaces the merge and the main blur,
 * and the new ones must be given those values again.
 */
#include "areffect/filters/skin_filter.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/face_cover_filter.h"
#include "areffect/filters/gaussian_blur_filter.h"
#include "areffect/filters/guided_filter.h"
#include "areffect/filters/lut_filter.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/filters/mean_blur_filter.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"
#include "platform/gl/gpu_strings.h"

namespace {

using ae::TextureObject;

// The bool exists so that the lambda runs during static initialization, which makes the class
// known by name before anything asks for it.
const bool g_registered = [] {
  ae::Filter::_register_filter_class(
      "SkinFilter", [] { return static_cast<ae::Filter*>(ae::SkinFilter::create()); });
  return true;
}();

// The landmark store serves at most this many faces.
constexpr int kMaxFaces = 10;

// The default attributes are copied into a local because the cache takes a pointer to them. The
// result can be null, so callers check it, and they give the texture back with release(true).
TextureObject* fetch_texture(int width, int height) {
  auto attributes = TextureObject::_s_default_texture_attributes;
  return ae::Context::get_instance()->texture_cache()->fetch_object(width, height, &attributes);
}

const char* const k_draw_face_mask_vertex_shader_string =
    "attribute vec2 position;\n"
    "attribute vec2 tex_coord;\n"
    "varying highp vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = vec4(position.x * 2.0 - 1.0, position.y * 2.0 - 1.0, 0.0, 1.0);\n"
    "  v_tex_coord = vec2(tex_coord.x, 1.0 - tex_coord.y);\n"
    "}\n";

// Without a mask picture the mesh is painted black. All three channels are then below the merge's
// threshold of 0.008, so the merge uses its default mask values inside the face too.
const char* const k_draw_face_mask_fragment_shader_string =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D face_mask_tex;\n"
    "uniform int use_face_mask;\n"
    "void main() {\n"
    "  if (use_face_mask == 1) {\n"
    "    gl_FragColor = texture2D(face_mask_tex, v_tex_coord);\n"
    "  } else {\n"
    "    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "  }\n"
    "}\n";

// The logarithmic brightening both merges share: strongest on colours at or
// above the skin reference colour.
const char* const k_log_whiten_function =
    "const vec3 skin_colour = vec3(0.62, 0.47, 0.43);\n"
    "float whiten_base(vec3 source) {\n"
    "  vec3 relation = 1.0 + min(source - skin_colour, 0.0);\n"
    "  float g = (relation.r + relation.g + relation.b) / 3.0;\n"
    "  float r = 1.0 / (1.0 + exp(10.0 - 14.0 * g));\n"
    "  return whiten * 1.8 * r + 1.0;\n"
    "}\n";

// The order of MergeFilter's uniform locations.
enum Uniform {
  // The values index both _locations and k_uniform_names, so an entry added or moved here must be
  // added or moved there as well.
  U_SMOOTH_SKIN,
  U_WHITEN,
  U_USE_LUT,
  U_WIDTH,
  U_HEIGHT,
  U_WIDTH_OFFSET,
  U_HEIGHT_OFFSET,
  U_DIMENSION,
  U_SHARPNESS,
  // From here to the end the locations are looked up for the high-pass kind alone.
  // MergeFilter::init splits its two loops at this entry, so a uniform that the guided shader
  // needs belongs above it.
  U_DEFAULT_SMOOTH_MASK_VALUE,
  U_DEFAULT_WHITEN_MASK_VALUE,
  U_USE_FACE_MASK_TO_SMOOTH,
  U_USE_FACE_MASK_TO_WHITEN,
  U_DISABLE_COMPLEX_WHITEN,
};

// Entry n names the uniform with enum value n. Some names occur in one shader only, such as
// dimension in the guided one. OpenGL reports -1 for a name the program lacks and ignores writes
// to that location.
const char* const k_uniform_names[14] = {"smooth_skin",
                                         "whiten",
                                         "use_lut",
                                         "width",
                                         "height",
                                         "width_offset",
                                         "height_offset",
                                         "dimension",
                                         "sharpness",
                                         "default_smooth_mask_value",
                                         "default_whiten_mask_value",
                                         "use_face_mask_to_smooth",
                                         "use_face_mask_to_whiten",
                                         "disable_complex_whiten"};

}  // namespace

const std::string HighpassFilter::k_highpass_fragment_shader_string =
    "precision lowp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "varying highp vec2 v_tex_coord1;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "void main() {\n"
    "  vec3 source = texture2D(color_map, v_tex_coord).rgb;\n"
    "  vec3 mean = texture2D(color_map1, v_tex_coord1).rgb;\n"
    "  vec3 d = (source - mean) * 7.07;\n"
    "  gl_FragColor = vec4(min(d * d, 1.0), 1.0);\n"
    "}\n";

// The shader reads two pictures, the downscaled copy on input 0 and its blur on input 1. A missing
// program counts as a failed init.
HighpassFilter* HighpassFilter::create() {
  return ae::init_or_release(new (std::nothrow) HighpassFilter(), [](HighpassFilter& f) {
    return f.init_with_fragment_shader_string(k_highpass_fragment_shader_string, 2) &&
           f.program() != nullptr;
  });
}

FaceMaskFilter* FaceMaskFilter::create() {
  return ae::init_or_release(new (std::nothrow) FaceMaskFilter(),
                             [](FaceMaskFilter& f) { return f.init(); });
}

// The checks cover an instance whose init stopped before the buffers were generated, and one that
// was given no mask picture. Deleting buffers needs the GL context to be current.
FaceMaskFilter::~FaceMaskFilter() {
  for (uint32_t b : _buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_face_mask_texture != nullptr) _face_mask_texture->release(true);
}

// Locations and buffers come after the shader check because get_location reads through _program,
// which may be null when the shaders fail.
bool FaceMaskFilter::init() {
  if (!init_with_shader_string(k_draw_face_mask_vertex_shader_string,
                               k_draw_face_mask_fragment_shader_string) ||
      _program == nullptr) {
    return false;
  }
  // The shader does not sample this input. What it reads is the mask picture, which draw binds to
  // unit 0 itself.
  required_inputs_ = 1;
  get_location();
  create_vbo();
  return true;
}

void FaceMaskFilter::get_location() {
  _position_attribute = _program->get_attrib_location("position");
  _texcoord_attribute = _program->get_attrib_location("tex_coord");
}

// Buffer 0 holds positions, 1 texture coordinates and 2 indices. Only the names are made here;
// storage waits for the first face drawn, when the landmark store has filled the vectors and their
// sizes are known.
void FaceMaskFilter::create_vbo() { glGenBuffers(3, _buffers); }

// The 4 makes the decoder return RGBA whatever the file holds. An empty path or a picture that
// cannot be decoded returns early, so a mask loaded before stays in use.
void FaceMaskFilter::upload_face_mask_texture(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = path.empty() ? nullptr : stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (pixels == nullptr) return;
  _face_mask_texture = ae::upload_texture_from_char(_face_mask_texture, pixels, w, h);
  stbi_image_free(pixels);
  _use_face_mask = _face_mask_texture != nullptr;
}

// Runs once, on the first face that has vertices. Positions and texture coordinates get storage
// without data, since draw_single_face_mask fills them for every face. The indices are uploaded
// here and not again, so the landmark store must give the same index list for all faces, and
// vertex lists no longer than the first.
void FaceMaskFilter::init_buffer_data() {
  glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)), nullptr,
               GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, _buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_texcoords.size() * sizeof(float)), nullptr,
               GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[2]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(int)),
               _indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  _buffers_sized = true;
}

// Draws one face by overwriting the shared buffers. The attribute pointers set in draw refer to
// the buffer objects, so new contents are enough and no pointer has to be set again. GL executes
// commands in order, so an earlier face keeps the positions it was drawn with. A face without
// vertices is skipped.
void FaceMaskFilter::draw_single_face_mask(int face) {
  ae::LandMark* store = ae::LandMark::get_instance();
  if (!store->get_face_vertex(_vertices, face)) return;
  store->get_skin_smooth_indices_texcood(_indices, _texcoords);
  // This has to come after both vectors are filled, because the storage sizes are taken from them.
  if (!_buffers_sized) init_buffer_data();
  glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)),
                  _vertices.data());
  glBindBuffer(GL_ARRAY_BUFFER, _buffers[1]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_texcoords.size() * sizeof(float)),
                  _texcoords.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[2]);
  // The null pointer is an offset of zero into the bound index buffer. The index type matches the
  // int elements uploaded in init_buffer_data.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Replaces the usual quad with one mesh for each face, up to kMaxFaces. Culling and blending are
// put back at the end, so later passes find the state as it was on entry.
void FaceMaskFilter::draw() {
  const ae::CullBlendState saved;
  // The mesh's winding is the table's; the mask replaces what lies under it.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (_use_face_mask && _face_mask_texture != nullptr) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _face_mask_texture->get_texture());
    _program->set_uniform_value("face_mask_tex", 0);
    _program->set_uniform_value("use_face_mask", 1);
  } else {
    _program->set_uniform_value("use_face_mask", 0);
  }
  // GL reports a missing attribute as -1, which the casts below would turn into a huge index.
  if (_position_attribute >= 0 && _texcoord_attribute >= 0) {
    const auto position = static_cast<GLuint>(_position_attribute);
    const auto texcoord = static_cast<GLuint>(_texcoord_attribute);
    // On the first draw this buffer has no storage yet. That is fine, because the pointer call
    // records the buffer's name, and the storage is allocated before the first glDrawElements.
    glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
    // The stride of 8 bytes is two packed floats, one x and y pair per vertex.
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(position);
    glBindBuffer(GL_ARRAY_BUFFER, _buffers[1]);
    glVertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(texcoord);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const int faces = std::min(ae::LandMark::get_instance()->get_face_list(), kMaxFaces);
    for (int k = 0; k < faces; ++k) draw_single_face_mask(k);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(texcoord);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  saved.restore();
}

// Works out the eight neighbour positions for the sharpening kernel, one texel away from the
// centre. The offsets are the reciprocals of the input's size, so a frame 720 wide gives a
// width_offset of about 0.00139.
const std::string MergeFilter::k_highpass_merge_vertex_shader_string =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform mat4 mvp_matrix;\n"
    "uniform highp float width_offset;\n"
    "uniform highp float height_offset;\n"
    "varying highp vec2 v_tex_coord;\n"
    "varying highp vec2 v_side[4];\n"
    "varying highp vec2 v_corner[4];\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  vec2 c = tex_coord.xy;\n"
    "  v_tex_coord = c;\n"
    "  v_side[0] = c + vec2(width_offset, 0.0);\n"
    "  v_side[1] = c - vec2(width_offset, 0.0);\n"
    "  v_side[2] = c + vec2(0.0, height_offset);\n"
    "  v_side[3] = c - vec2(0.0, height_offset);\n"
    "  v_corner[0] = c + vec2(width_offset, height_offset);\n"
    "  v_corner[1] = c + vec2(-width_offset, height_offset);\n"
    "  v_corner[2] = c + vec2(width_offset, -height_offset);\n"
    "  v_corner[3] = c - vec2(width_offset, height_offset);\n"
    "}\n";

const std::string MergeFilter::k_highpass_merge_fragment_shader_string =
    std::string(
        "precision lowp float;\n"
        "varying highp vec2 v_tex_coord;\n"
        "varying highp vec2 v_side[4];\n"
        "varying highp vec2 v_corner[4];\n"
        "uniform sampler2D color_map;\n"   // the frame (the face cover's output)
        "uniform sampler2D color_map1;\n"  // the blur of the downscaled copy
        "uniform sampler2D color_map2;\n"  // lookup table, 8 x 8 tiles of 64
        "uniform sampler2D color_map3;\n"  // the detail measure
        "uniform sampler2D color_map4;\n"  // the face mask
        "uniform sampler2D color_map5;\n"  // whitening gray curve, 256 x 1
        "uniform sampler2D color_map6;\n"  // whitening skin table, 4 x 4 tiles of 16
        "uniform float smooth_skin;\n"
        "uniform float whiten;\n"
        "uniform float sharpness;\n"
        "uniform float default_smooth_mask_value;\n"
        "uniform float default_whiten_mask_value;\n"
        "uniform int use_lut;\n"
        "uniform int use_face_mask_to_smooth;\n"
        "uniform int use_face_mask_to_whiten;\n"
        "uniform int disable_complex_whiten;\n"
        "const float theta = 0.1;\n"
        "const float mask_threshold = 0.008;\n") +
    k_log_whiten_function +
    "vec3 skin_lookup(vec3 t) {\n"
    "  float b = t.b * 15.0;\n"
    "  float b1 = floor(b);\n"
    "  float b2 = ceil(b);\n"
    "  vec2 tile1 = vec2(b1 - 4.0 * floor(b1 * 0.25), floor(b1 * 0.25));\n"
    "  vec2 tile2 = vec2(b2 - 4.0 * floor(b2 * 0.25), floor(b2 * 0.25));\n"
    "  vec2 base = t.rg * 0.234375 + 0.0078125;\n"
    "  return mix(texture2D(color_map6, tile1 * 0.25 + base).rgb,\n"
    "             texture2D(color_map6, tile2 * 0.25 + base).rgb, fract(b));\n"
    "}\n"
    "vec3 table_lookup(vec3 c) {\n"
    "  float b = c.b * 63.0;\n"
    "  float b1 = floor(b);\n"
    "  float b2 = ceil(b);\n"
    "  vec2 tile1 = vec2(b1 - 8.0 * floor(b1 / 8.0), floor(b1 / 8.0));\n"
    "  vec2 tile2 = vec2(b2 - 8.0 * floor(b2 / 8.0), floor(b2 / 8.0));\n"
    "  vec2 inner = 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;\n"
    "  return mix(texture2D(color_map2, tile1 / 8.0 + inner).rgb,\n"
    "             texture2D(color_map2, tile2 / 8.0 + inner).rgb, fract(b));\n"
    "}\n"
    "vec3 lut_whiten(vec3 c0, float m) {\n"
    "  vec3 c = clamp((c0 - 0.0258820) * 1.02657, 0.0, 1.0);\n"
    "  vec3 t = vec3(texture2D(color_map5, vec2(c.r, 0.5)).r,\n"
    "                texture2D(color_map5, vec2(c.g, 0.5)).g,\n"
    "                texture2D(color_map5, vec2(c.b, 0.5)).b);\n"
    "  t = mix(c, t, 0.5);\n"
    "  t = clamp(mix(c0, t, 0.7), 0.0, 1.0);\n"
    "  vec3 o = skin_lookup(t);\n"
    "  t = clamp(mix(o, c, 0.7), 0.0, 1.0);\n"
    "  c = clamp(skin_lookup(t), 0.0, 1.0);\n"
    "  vec3 lut = table_lookup(c);\n"
    "  c = mix(c0, lut, whiten);\n"
    "  return use_face_mask_to_whiten == 1 ? mix(c0, c, whiten * m) : mix(c0, c, whiten);\n"
    "}\n"
    "void main() {\n"
    "  vec4 source = texture2D(color_map, v_tex_coord);\n"
    "  vec4 mean = texture2D(color_map1, v_tex_coord);\n"
    "  vec4 border = texture2D(color_map3, v_tex_coord);\n"
    "  vec4 mask = texture2D(color_map4, v_tex_coord);\n"
    "  float p = clamp((min(source.r, mean.r - 0.1) - 0.2) * 4.0, 0.0, 1.0);\n"
    "  float mean_var = (border.r + border.g + border.b) / 3.0;\n"
    "  float k_min = (1.0 - mean_var / (mean_var + theta)) * p * smooth_skin;\n"
    "  float smooth_mask = default_smooth_mask_value;\n"
    "  if (mask.r > mask_threshold && mask.r > default_smooth_mask_value) {\n"
    "    smooth_mask = mask.b > mask_threshold ? 1.0 - mask.b : mask.r;\n"
    "  }\n"
    "  vec3 blur = use_face_mask_to_smooth == 1 ? mix(source.rgb, mean.rgb, k_min * smooth_mask)\n"
    "                                           : mix(source.rgb, mean.rgb, k_min);\n"
    "  float sum = 0.25 * blur.g;\n"
    "  sum += 0.125 * (texture2D(color_map, v_side[0]).g + texture2D(color_map, v_side[1]).g +\n"
    "                  texture2D(color_map, v_side[2]).g + texture2D(color_map, v_side[3]).g);\n"
    "  sum += 0.0625 * (texture2D(color_map, v_corner[0]).g + texture2D(color_map, v_corner[1]).g "
    "+\n"
    "                   texture2D(color_map, v_corner[2]).g + texture2D(color_map, "
    "v_corner[3]).g);\n"
    "  float h = blur.g - sum + 0.5;\n"
    "  vec3 colour = h < 0.5 ? max(vec3(0.0), 2.0 * h + blur - 1.0)\n"
    "                        : min(vec3(1.0), blur + 2.0 * h - 1.0);\n"
    "  vec3 blended = mix(blur, colour, sharpness);\n"
    "  vec3 result = blended;\n"
    "  float whiten_mask = default_whiten_mask_value;\n"
    "  if (mask.g > mask_threshold && mask.g > default_whiten_mask_value) whiten_mask = mask.g;\n"
    "  if (whiten > 0.05) {\n"
    "    if (use_lut == 1) {\n"
    "      result = lut_whiten(blended, whiten_mask);\n"
    "    } else {\n"
    "      float L = whiten_base(source.rgb);\n"
    "      if (abs(L - 1.0) > 0.01) {\n"
    "        vec3 white = log(blended * (L - 1.0) + 1.0) / log(L);\n"
    "        result = use_face_mask_to_whiten == 1 ? mix(blended, white, whiten_mask) : white;\n"
    "      }\n"
    "    }\n"
    "  }\n"
    // The frame stays opaque: the sharpening's dark side would otherwise
    // carry its contrast into alpha.
    "  gl_FragColor = vec4(result, 1.0);\n"
    "}\n";

// Applies the guided filter's linear model a * source + b to the full-size frame, so edges keep
// their resolution although the coefficients come from a small copy. With a = 1 and b = 0 the
// source passes through. With a = 0.25 and b = 0.375, a source of 0.6 becomes 0.525. There is no
// smoothing uniform here, because the strength is set on the filter that makes the coefficients.
const std::string MergeFilter::k_guided_merge_fragment_shader_string =
    std::string(
        "precision lowp float;\n"
        "varying highp vec2 v_tex_coord;\n"
        "varying highp vec2 v_tex_coord1;\n"
        "uniform sampler2D color_map;\n"   // the frame
        "uniform sampler2D color_map1;\n"  // guided coefficients: b in rgb, a in alpha
        "uniform sampler2D color_map2;\n"  // lookup table
        "uniform float whiten;\n"
        "uniform int use_lut;\n"
        "uniform float width;\n"
        "uniform float height;\n"
        "uniform float dimension;\n") +
    k_log_whiten_function + ae::LUTFilter::k_tile_lookup_function +
    "void main() {\n"
    "  vec4 source = texture2D(color_map, v_tex_coord);\n"
    "  vec4 guided = texture2D(color_map1, v_tex_coord1);\n"
    "  vec4 o = source;\n"
    "  o.rgb = guided.a * source.rgb + guided.rgb;\n"
    "  if (whiten > 0.05) {\n"
    "    if (use_lut == 1) {\n"
    "      o = vec4(mix(o.rgb, lut_tile_colour(color_map2, o.rgb, width, height, dimension), "
    "whiten), 1.0);\n"
    "    } else {\n"
    "      float L = whiten_base(source.rgb);\n"
    "      if (abs(L - 1.0) > 0.01) o.rgb = log(o.rgb * (L - 1.0) + 1.0) / log(L);\n"
    "    }\n"
    "  }\n"
    "  gl_FragColor = o;\n"
    "}\n";

// The kind picks the shader and the inputs during init, so SkinFilter makes a new merge when it
// changes kind.
MergeFilter* MergeFilter::create(int kind) {
  return ae::init_or_release(new (std::nothrow) MergeFilter(kind),
                             [](MergeFilter& f) { return f.init(); });
}

// Null entries are normal here: the gray curve and the skin table are fetched for the high-pass
// kind alone, and init can stop before the lookup table exists.
MergeFilter::~MergeFilter() {
  for (TextureObject* t : {_lut_texture, _gray_texture, _skin_texture}) {
    if (t != nullptr) t->release(true);
  }
}

bool MergeFilter::init() {
  if (_kind == HIGHPASS_MERGE) {
    if (!init_with_shader_string(k_highpass_merge_vertex_shader_string,
                                 k_highpass_merge_fragment_shader_string) ||
        _program == nullptr) {
      return false;
    }
    // The inputs are the frame, the blur, the lookup table, the detail measure, the face mask, the
    // gray curve and the skin table, in the order of the shader's samplers. The pipeline wires 0,
    // 1, 3 and 4, while the tables on 2, 5 and 6 are set by this class.
    required_inputs_ = 7;
    for (int u = U_DEFAULT_SMOOTH_MASK_VALUE; u <= U_DISABLE_COMPLEX_WHITEN; ++u) {
      _locations[u] = _program->get_uniform_location(k_uniform_names[u]);
    }
    // The sizes follow the shader's layout: 256 gray levels in one row, and 4 x 4 tiles of 16 for
    // the skin table. No picture has been loaded into them yet, so the loaded flags keep the
    // shader away from them until one is.
    _gray_texture = fetch_texture(256, 1);
    _skin_texture = fetch_texture(64, 64);
    if (_gray_texture == nullptr || _skin_texture == nullptr) return false;
    set_input_texture_object(_gray_texture, true, ae::NO_ROTATION, 5);
    set_input_texture_object(_skin_texture, true, ae::NO_ROTATION, 6);
  } else {
    if (!init_with_fragment_shader_string(k_guided_merge_fragment_shader_string, 3) ||
        _program == nullptr) {
      return false;
    }
  }
  for (int u = U_SMOOTH_SKIN; u <= U_SHARPNESS; ++u) {
    _locations[u] = _program->get_uniform_location(k_uniform_names[u]);
  }
  // Both kinds read the lookup table from input 2, so it is fetched outside the branch, at the
  // size held at that moment. set_lut_texture exchanges it if the size has changed by the time
  // bytes arrive.
  _lut_texture =
      fetch_texture(ae::LUTFilter::table_side(_lut_width), ae::LUTFilter::table_side(_lut_height));
  if (_lut_texture == nullptr) return false;
  set_input_texture_object(_lut_texture, true, ae::NO_ROTATION, 2);
  return true;
}

// Tells whether the path gave a picture by looking for pending pixels afterwards. On success the
// pixels are still waiting when this returns. A null texture counts as failure, which covers a
// curve or table that the guided kind does not have.
bool MergeFilter::load_picture(TextureObject* texture, const std::string& path) {
  if (texture == nullptr) return false;
  // Pixels still waiting would look like a decoded picture below.
  texture->get_texture();
  texture->upload_pixel_from_path(path);
  return texture->has_pending_pixels();
}

// The picture decides the table's size here, replacing any width and height set before. The
// high-pass shader has a layout of 512 x 512 built in, while the guided one follows the width,
// height and dimension uniforms. If loading fails, the previous table and sizes stay.
void MergeFilter::set_lut_path(const std::string& path) {
  if (!load_picture(_lut_texture, path)) return;
  _lut_width = static_cast<float>(_lut_texture->width);
  _lut_height = static_cast<float>(_lut_texture->height);
  _dimension = ae::LUTFilter::dimension_of(_lut_width);
  _lut_loaded = true;
}

// The bytes come without a size, so the width and height must be set first and must describe the
// buffer.
void MergeFilter::set_lut_texture(const unsigned char* bytes) {
  // Without bytes, or a pixel of them, nothing is uploaded: a table marked
  // loaded then would whiten through texels that never came.
  const int w = ae::LUTFilter::table_side(_lut_width);
  const int h = ae::LUTFilter::table_side(_lut_height);
  if (bytes == nullptr || w < 1 || h < 1) return;
  // A texture of another size cannot take these pixels, so it is given back and a new one is
  // fetched below. The new one has to be registered as input 2 again, because the input still
  // refers to the old object.
  if (_lut_texture != nullptr && (_lut_texture->width != w || _lut_texture->height != h)) {
    _lut_texture->release(true);
    _lut_texture = nullptr;
  }
  if (_lut_texture == nullptr) {
    _lut_texture = fetch_texture(w, h);
    if (_lut_texture == nullptr) return;
    set_input_texture_object(_lut_texture, true, ae::NO_ROTATION, 2);
  }
  _lut_texture->upload_pixels(bytes);
  _dimension = ae::LUTFilter::dimension_of(_lut_width);
  _lut_loaded = true;
}

// The flag is raised by a successful load and not lowered by a later failure, so a bad path leaves
// the earlier curve in use.
void MergeFilter::set_gray_curve_path(const std::string& path) {
  if (load_picture(_gray_texture, path)) _gray_loaded = true;
}

void MergeFilter::set_skin_table_path(const std::string& path) {
  if (load_picture(_skin_texture, path)) _skin_loaded = true;
}

// lut_whiten samples the gray curve, the skin table and the lookup table in one go, so one missing
// picture is enough to fall back to the logarithmic curve. The stored _use_lut is left alone and
// takes effect once the last picture is loaded.
int MergeFilter::effective_use_lut() const {
  return _lut_loaded && _gray_loaded && _skin_loaded ? _use_lut : 0;
}

// Sends the settings on every draw, so setters only need to store a value. The uniforms have to be
// in place before Filter::draw issues the quad.
void MergeFilter::draw() {
  ae::GLProgram* p = _program.get();
  if (_kind == HIGHPASS_MERGE) {
    p->set_uniform_value(_locations[U_SMOOTH_SKIN], _smooth_skin);
    p->set_uniform_value(_locations[U_DEFAULT_SMOOTH_MASK_VALUE], _default_smooth_mask_value);
    p->set_uniform_value(_locations[U_DEFAULT_WHITEN_MASK_VALUE], _default_whiten_mask_value);
    p->set_uniform_value(_locations[U_USE_FACE_MASK_TO_SMOOTH], _use_face_mask_to_smooth);
    p->set_uniform_value(_locations[U_USE_FACE_MASK_TO_WHITEN], _use_face_mask_to_whiten);
    p->set_uniform_value(_locations[U_DISABLE_COMPLEX_WHITEN], _disable_complex_whiten);
  }
  // The neighbour offsets follow the size of input 0. Without a usable input the last values stay,
  // which also avoids dividing by zero.
  if (texture_object_ != nullptr && texture_object_->width > 0 && texture_object_->height > 0) {
    _texel_width = 1.0f / static_cast<float>(texture_object_->width);
    _texel_height = 1.0f / static_cast<float>(texture_object_->height);
  }
  // At or below 0.05 both shaders skip whitening. Above that, a colour at or over the skin
  // reference with whiten 0.5 gives L = 0.5 * 1.8 * 0.982 + 1, about 1.88. The curve log(c * (L -
  // 1) + 1) / log(L) then lifts 0.5 to about 0.58 and leaves 0 and 1 in place. The shaders test L
  // against 1 because log(1) is zero and would be the divisor.
  p->set_uniform_value(_locations[U_WHITEN], _whiten);
  p->set_uniform_value(_locations[U_USE_LUT], effective_use_lut());
  p->set_uniform_value(_locations[U_WIDTH], _lut_width);
  p->set_uniform_value(_locations[U_HEIGHT], _lut_height);
  p->set_uniform_value(_locations[U_WIDTH_OFFSET], _texel_width);
  p->set_uniform_value(_locations[U_HEIGHT_OFFSET], _texel_height);
  p->set_uniform_value(_locations[U_DIMENSION], _dimension);
  p->set_uniform_value(_locations[U_SHARPNESS], _sharpness);
  Filter::draw();
}

namespace ae {

namespace {

// Values outside the four pipelines take the configuration's default.
int32_t known_skin_type(int32_t type) { return type >= 0 && type <= 3 ? type : 2; }

// Unlinks the stage from its targets before dropping the reference. The pointer is taken by
// reference and cleared, so a second call does nothing and later null checks can tell that the
// stage must be made again.
template <class F>
void release_stage(F*& stage) {
  if (stage == nullptr) return;
  stage->remove_all_targets();
  stage->release();
  stage = nullptr;
}

}  // namespace

SkinFilter* SkinFilter::create() {
  return init_or_release(new (std::nothrow) SkinFilter(), [](SkinFilter& f) { return f.init(); });
}

// Reads the configuration once. A whiten type of 0 selects the lookup table, and the property
// handlers for the table ignore their values for any other type.
SkinFilter::SkinFilter() {
  AREngineConfigs* configs = AREngineConfigs::get_instance();
  _skin_type = known_skin_type(configs->get_config_int(CONFIG_SKIN_TYPE));
  _initial_skin_type = _skin_type;
  _whiten_type = configs->get_config_int(CONFIG_WHITEN_TYPE);
}

// The group lets go of its stages before their own references are dropped. Stages that this kind
// does not use, or that a failed init did not reach, are null and are skipped.
SkinFilter::~SkinFilter() {
  remove_all_filters();
  release_stage(_downscale);
  release_stage(_main_blur);
  release_stage(_highpass);
  release_stage(_detail_blur);
  release_stage(_face_mask);
  release_stage(_merge);
  release_stage(_face_cover);
  release_stage(_cover_copy);
  release_stage(_cover_blur_copy);
  release_stage(_cover_guided);
}

// The order matters: the kind is settled first, then the stages are made, then wired, and the
// properties come last because their handlers use _merge and _face_cover without a null check.
bool SkinFilter::init() {
  if (!FilterGroup::init()) return false;
  // One GPU is known to need the high-pass kind whatever the configuration says.
  const auto gpu = velacord::platform::gl::gpu_strings();
  if (gpu.vendor && gpu.renderer && *gpu.vendor + " " + *gpu.renderer == "Qualcomm Adreno (TM) 330")
    _skin_type = SKIN_TYPE_HIGHPASS;
  // Recorded again because the check above may have changed the kind, and change_beauty_type
  // decides by this value whether switching is allowed.
  _initial_skin_type = _skin_type;
  // A stage that cannot be made leaves a pipeline that cannot run.
  if (!configure_filter()) return false;
  configure_pipeline();

  // The handlers capture this and read the stage pointers when they run, so they reach the new
  // merge after a change of kind without being registered again.
  register_property(
      "intensity_smooth", 0.0f,
      "The smooth adjustment of the image.The range is from 0.0 up to 1.0, with 0.5 as the "
      "default.",
      [this](float& v) {
        // The high-pass kinds use at most 0.7 of the range, so 1.0 becomes 0.7 and 0.5 becomes
        // 0.35. The face cover is given the same reduced value.
        const float s = _skin_type >= 2 ? v * 0.7f : v;
        set_smooth_adjustment(s);
        _face_cover->set_correction_coefficient(0, s);
      });
  register_property(
      "intensity_white", 0.0f,
      "The whiten adjustment of the image.The range is from 0.0 up to 1.0, with 0.5 as the "
      "default.",
      [this](float& v) {
        set_whiten_adjustment(v);
        _face_cover->set_correction_coefficient(1, v);
      });
  register_property(
      "intensity_sharpness", 0.0f,
      "The sharpness adjustment of the image.The range is from 0.0 up to 1.0, with 0.55 as the "
      "default.",
      [this](float& v) { set_sharpness_adjustment(v); });
  register_property("res_path", "", "lut texture resource path", [this](std::string& v) {
    if (_whiten_type != 0) return;
    _lut_path = v;
    _merge->set_lut_path(v);
  });
  // The pointer itself is remembered and the bytes are read again when the group switches to the
  // high-pass kind, so the buffer has to stay valid that long. Set texture_width and
  // texture_height first, since the upload takes its size from them.
  register_property("texture_byte_array", static_cast<unsigned char*>(nullptr), "lut texture id",
                    [this](unsigned char*& v) {
                      if (_whiten_type != 0) return;
                      _lut_bytes = v;
                      _merge->set_lut_texture(v);
                    });
  register_property("texture_width", 0.0f, "lut texture width", [this](float& v) {
    if (_whiten_type != 0) return;
    _lut_width = v;
    _merge->set_lut_width(v);
  });
  register_property("texture_height", 0.0f, "lut texture height", [this](float& v) {
    if (_whiten_type != 0) return;
    _lut_height = v;
    _merge->set_lut_height(v);
  });
  configure_gauss_property();
  register_property("face_cover/is_enable", 0, "face_cover/is_enable",
                    [this](int& v) { set_cover_enable(v); });
  register_property("face_cover/correction_enable", 1, "face_cover/correction_enable",
                    [this](int& v) { _face_cover->set_correction_coefficient_enabled(v); });
  register_property("face_cover/mask_texture_path", "", "face_cover/mask_texture_path",
                    [this](std::string& v) { _face_cover->set_mask_texture(v); });
  register_property("face_cover/intensity_green", 1.0f, "face_cover/intensity_green",
                    [this](float& v) { _face_cover->set_intensity_green(v); });
  register_property("face_cover/intensity_red", 1.0f, "face_cover/intensity_red",
                    [this](float& v) { _face_cover->set_intensity_red(v); });
  register_property("face_cover/intensity_blue", 1.0f, "face_cover/intensity_blue",
                    [this](float& v) { _face_cover->set_intensity_blue(v); });
  register_property("face_cover/texel_scale", 0.5f,
                    "the scale coefficient for face cover blur texture scale",
                    [this](float& v) { set_cover_texel_scale(v); });
  // Only the width is used; the height has no effect on the downscale factor.
  register_property("framebuffer_size", Vector2(720, 1280), "current framebuffer size",
                    [this](Vector2& v) { handle_filter_scale(static_cast<int>(v.x)); });
  return true;
}

// Does nothing for the guided kinds, and the flag keeps a later call after a change of kind from
// registering the same names twice.
void SkinFilter::configure_gauss_property() {
  if (_skin_type < 2 || _mask_properties_registered) return;
  // No copy of this path is kept, because the mask stage survives a change of kind together with
  // its picture. The gray curve and skin table belong to the merge, which is replaced, so their
  // paths are saved.
  register_property("face_mask_path", "", "face_mask_path", [this](std::string& v) {
    if (_face_mask != nullptr) _face_mask->upload_face_mask_texture(v);
  });
  register_property("default_smooth_mask_value", 0.5f, "default_smooth_mask_value",
                    [this](float& v) {
                      // The clamped value is stored as well as passed on, so 1.4 becomes 1.0 both
                      // now and when reconfigure_filter fills a new merge.
                      _default_smooth_mask_value = std::clamp(v, 0.0f, 1.0f);
                      _merge->set_default_smooth_mask_value(_default_smooth_mask_value);
                    });
  register_property("default_whiten_mask_value", 0.5f, "default_whiten_mask_value",
                    [this](float& v) {
                      _default_whiten_mask_value = std::clamp(v, 0.0f, 1.0f);
                      _merge->set_default_whiten_mask_value(_default_whiten_mask_value);
                    });
  register_property("use_face_mask_to_smooth", 1, "use_face_mask_to_smooth", [this](int& v) {
    _use_face_mask_to_smooth = v;
    _merge->set_use_face_mask_to_smooth(v);
  });
  register_property("use_face_mask_to_whiten", 1, "use_face_mask_to_whiten", [this](int& v) {
    _use_face_mask_to_whiten = v;
    _merge->set_use_face_mask_to_whiten(v);
  });
  // A guided merge has no gray curve or skin table: the paths wait for a
  // switch to the high-pass kind.
  register_property("whiten_gray_path", "", "whiten_gray_path", [this](std::string& v) {
    _whiten_gray_path = v;
    if (_merge->kind() == MergeFilter::HIGHPASS_MERGE) _merge->set_gray_curve_path(v);
  });
  register_property("whiten_skin_path", "", "whiten_skin_path", [this](std::string& v) {
    _whiten_skin_path = v;
    if (_merge->kind() == MergeFilter::HIGHPASS_MERGE) _merge->set_skin_table_path(v);
  });
  _mask_properties_registered = true;
}

// Makes the stages for the current kind without linking them. After a failure the stages already
// made stay in their members, and the destructor releases them.
bool SkinFilter::configure_filter() {
  const int d = _skin_type;
  _downscale = Tex2DFilter::create();
  if (_downscale == nullptr) return false;
  if (d == SKIN_TYPE_GUIDED || d == SKIN_TYPE_GUIDED_FINE) {
    GuidedFilter* guided = GuidedFilter::create(2);
    _main_blur = guided;
    if (guided == nullptr) return false;
    guided->set_property("winsize", d == SKIN_TYPE_GUIDED ? 2 : 3);
    const float f = _factors[d == SKIN_TYPE_GUIDED ? 0 : 1];
    // The texture scale is the inverse of the factor, so a factor of 4 would give a copy a quarter
    // as wide and as high.
    _downscale->set_texture_scale(1.0f / f, 1.0f / f);
    _cover_guided = GuidedFilter::create(2);
    if (_cover_guided == nullptr) return false;
  } else {
    if (d == SKIN_TYPE_HIGHPASS) {
      _main_blur = GaussianBlurFilter::create(4, 2.0f);
    } else {
      _main_blur = MeanBlurFilter::create(4);
    }
    _downscale->set_texture_scale(1.0f / _factors[0], 1.0f / _factors[0]);
    _highpass = HighpassFilter::create();
    _detail_blur = MeanBlurFilter::create(4);
    _face_mask = FaceMaskFilter::create();
    if (!_main_blur || !_highpass || !_detail_blur || !_face_mask) return false;
  }
  // Kinds above 1 merge with the high-pass shader, the others with the guided one. The lookup
  // table is asked for only when the whiten type is 0.
  _merge = MergeFilter::create(d > 1 ? MergeFilter::HIGHPASS_MERGE : MergeFilter::GUIDED_MERGE);
  if (_merge == nullptr) return false;
  _merge->set_use_lut(_whiten_type == 0 ? 1 : 0);
  _cover_blur_copy = Tex2DFilter::create();
  _cover_copy = Tex2DFilter::create();
  _face_cover = FaceCoverFilter::create();
  if (!_cover_blur_copy || !_cover_copy || !_face_cover) return false;
  _cover_blur_copy->set_texture_scale(0.5f, 0.5f);
  return true;
}

// Links the stages for the current kind. The number given to add_target is the receiver's input
// and has to match its sampler, so color_map3 of the merge is input 3. The guided kinds put the
// face cover after the merge, while the high-pass kinds put it before, which also changes the
// terminal stage.
void SkinFilter::configure_pipeline() {
  add_filter(_downscale);
  _downscale->add_target(_main_blur, 0);
  if (_skin_type < 2) {
    add_filter(_merge);
    _main_blur->add_target(_merge, 1);
    _face_cover->set_background_blur_texture_type(FaceCoverFilter::GUIDED);
    _cover_guided->set_property("winsize", _skin_type == SKIN_TYPE_GUIDED ? 2 : 3);
    _merge->add_target(_cover_blur_copy, 0);
    _cover_blur_copy->add_target(_cover_guided, 0);
    _merge->add_target(_face_cover, 0);
    _merge->add_target(_cover_copy, 0);
    _cover_copy->add_target(_face_cover, 1);
    _cover_guided->add_target(_face_cover, 2);
    _cover_guided->set_property("smooth", 1.0f);
    // The cover stages start switched off, so the merge's picture is the result until
    // set_cover_enable turns them on.
    for (Filter* f : {static_cast<Filter*>(_cover_blur_copy), static_cast<Filter*>(_cover_copy),
                      static_cast<Filter*>(_face_cover), static_cast<Filter*>(_cover_guided)}) {
      f->set_property("is_enable", 0);
    }
    set_terminal_filter(_face_cover);
  } else {
    _face_cover->set_background_blur_texture_type(FaceCoverFilter::BLURRED);
    add_filter(_face_cover);
    add_filter(_cover_copy);
    // The merge receives its frame through the face cover here. The cover and its plain copy are
    // therefore enabled below even while covering is off, and only the blurred copy starts
    // disabled.
    _face_cover->add_target(_merge, 0);
    _cover_copy->add_target(_face_cover, 1);
    _main_blur->add_target(_cover_blur_copy, 0);
    _cover_blur_copy->add_target(_face_cover, 2);
    _main_blur->add_target(_merge, 1);
    _cover_blur_copy->set_property("is_enable", 0);
    _cover_copy->set_property("is_enable", 1);
    _face_cover->set_property("is_enable", 1);
    add_filter(_face_mask);
    _downscale->add_target(_highpass, 0);
    _main_blur->add_target(_highpass, 1);
    _highpass->add_target(_detail_blur, 0);
    _detail_blur->add_target(_merge, 3);
    _face_mask->add_target(_merge, 4);
    set_terminal_filter(_merge);
  }
  // A strength set under a guided kind can be above the high-pass limit: 0.9 is cut to 0.7 on a
  // switch. In the other direction the value carries over unchanged.
  if (_skin_type > 1 && _smooth > 0.7f) _smooth = 0.7f;
  // The merge and main blur may be new at this point, so the stored strengths are sent again.
  set_smooth_adjustment(_smooth);
  _merge->set_whiten(_whiten);
  _merge->set_sharpness(_sharpness);
}

// The strength goes to a different stage for each kind: the high-pass merge scales its blend with
// it, while the guided kinds pass it to the filter that computes the coefficients.
void SkinFilter::set_smooth_adjustment(float v) {
  _smooth = v;
  if (_skin_type >= 2) {
    _merge->set_smooth_skin(v);
  } else {
    _main_blur->set_property("smooth", v);
  }
}

void SkinFilter::set_whiten_adjustment(float v) {
  _whiten = v;
  _merge->set_whiten(v);
}

void SkinFilter::set_sharpness_adjustment(float v) {
  _sharpness = v;
  _merge->set_sharpness(v);
}

// In the high-pass kinds the cover and its plain copy stay enabled whatever v is, because the
// merge gets its frame through them. There v switches the blurred copy, and the guided stage if
// one exists. In the guided kinds v switches all of them.
void SkinFilter::set_cover_enable(int v) {
  _face_cover->set_enable(_skin_type >= 2 ? 1 : v);
  _cover_blur_copy->set_property("is_enable", v);
  _cover_copy->set_property("is_enable", _skin_type < 2 ? v : 1);
  if (_cover_guided != nullptr) _cover_guided->set_property("is_enable", v);
}

void SkinFilter::set_is_enable(int enable) {
  FilterGroup::set_is_enable(enable);
  // Enabling the group enables its terminal stage; in the guided kind that is
  // the face cover, which would then draw in place over the merge's output
  // with its own copy stages still passing that same texture through.
  int cover = 0;
  // This runs after the base call, which would otherwise overwrite the cover's state. The null
  // check covers a call made before the stages exist.
  if (enable != 0 && _skin_type < 2 && _face_cover != nullptr &&
      property_helper()->get_property("face_cover/is_enable", cover)) {
    _face_cover->set_enable(cover);
  }
}

// Values at or near zero, and negative ones, fall back to the default of 0.5, and values near or
// above one become exactly 1. Anything between passes through, so 0.25 stays 0.25.
void SkinFilter::set_cover_texel_scale(float v) {
  float s = v;
  if (v <= 0.0005f) {
    s = 0.5f;
  } else if (v >= 0.9995f) {
    s = 1.0f;
  }
  _cover_blur_copy->set_texture_scale(s, s);
}

// Estimates the full frame width from the small copy: a copy 180 wide at a factor of 4 stands for
// 720. Before the copy has a texture there is nothing to measure, and the factor stays as it is.
void SkinFilter::on_updated() {
  TextureObject* copy = _downscale != nullptr ? _downscale->get_texture_object() : nullptr;
  if (copy != nullptr) {
    handle_filter_scale(static_cast<int>(static_cast<float>(copy->width) * downscale_factor()));
  }
  FilterGroup::on_updated();
}

// Scales the factor with the frame width so that the small copy keeps about the same size. If the
// factor is 4 at a width of 720, a width of 1440 makes it 8, and the copy is 180 wide both times.
// A width of zero would make the factor zero and its inverse infinite, hence the early return.
void SkinFilter::handle_filter_scale(int width) {
  // No width to adapt to: the factor stays.
  if (width == _reference_width || width <= 0) return;
  float& factor = _factors[_skin_type == 0 ? 1 : 0];
  factor = factor * static_cast<float>(width) / static_cast<float>(_reference_width);
  _downscale->set_texture_scale(1.0f / factor, 1.0f / factor);
  // The next ratio is taken against this width, so it must be updated together with the factor.
  // Otherwise the same change would be applied again.
  _reference_width = width;
}

// Switches between the high-pass and guided kinds while the group is in use. A group that started
// as guided ignores the call, and so does a request for any other type or for the side already
// active. The group's own targets are taken off for the rebuild and attached again with their
// input numbers once the new pipeline is wired.
void SkinFilter::change_beauty_type(FilterSkinType type) {
  if (_initial_skin_type < 2) return;
  const bool to_highpass = type == SKIN_TYPE_HIGHPASS && _skin_type <= 1;
  const bool to_guided = type == SKIN_TYPE_GUIDED && _skin_type > 1;
  if (!to_highpass && !to_guided) return;
  // The group's targets are held here while no stage holds them.
  const std::map<Target*, int> targets = get_targets();
  // Removing the targets below could drop their last reference, so one is held here and given back
  // at the end, whether or not the rebuild succeeds.
  for (const auto& [t, index] : targets) t->retain();
  // This must run before _skin_type changes, because it chooses the stages to unlink by the old
  // kind.
  break_current_pipeline();
  remove_all_filters();
  remove_all_targets();
  _skin_type = type;
  if (reconfigure_filter()) {
    configure_gauss_property();
    configure_pipeline();
    for (const auto& [t, index] : targets) add_target(t, index);
  }
  for (const auto& [t, index] : targets) t->release();
}

// Unlinks stages that live on into the next pipeline; links left in place would still feed the old
// layout. The merge and the main blur are not listed because release_stage unlinks them when
// reconfigure_filter replaces them.
void SkinFilter::break_current_pipeline() {
  for (Filter* f : {static_cast<Filter*>(_downscale), static_cast<Filter*>(_cover_blur_copy),
                    static_cast<Filter*>(_cover_copy), static_cast<Filter*>(_face_cover)}) {
    f->remove_all_targets();
  }
  if (_skin_type == SKIN_TYPE_HIGHPASS) {
    for (Filter* f : {static_cast<Filter*>(_highpass), static_cast<Filter*>(_detail_blur),
                      static_cast<Filter*>(_face_mask)}) {
      if (f != nullptr) f->remove_all_targets();
    }
  } else if (_skin_type == SKIN_TYPE_GUIDED && _cover_guided != nullptr) {
    _cover_guided->remove_all_targets();
  }
}

// Replaces the merge and the main blur, whose types depend on the kind, and keeps the remaining
// stages. The new merge starts with its own defaults, so the stored settings are applied to it
// here, and the strengths follow in configure_pipeline.
bool SkinFilter::reconfigure_filter() {
  release_stage(_merge);
  _merge =
      MergeFilter::create(_skin_type > 1 ? MergeFilter::HIGHPASS_MERGE : MergeFilter::GUIDED_MERGE);
  if (_merge == nullptr) return false;
  _merge->set_use_lut(_whiten_type == 0 ? 1 : 0);
  // The sizes go in before any table, because a table given as bytes takes its dimensions from
  // them.
  _merge->set_lut_width(_lut_width);
  _merge->set_lut_height(_lut_height);
  if (!_lut_path.empty()) _merge->set_lut_path(_lut_path);
  if (_skin_type == SKIN_TYPE_HIGHPASS) {
    _merge->set_default_smooth_mask_value(_default_smooth_mask_value);
    _merge->set_default_whiten_mask_value(_default_whiten_mask_value);
    _merge->set_use_face_mask_to_smooth(_use_face_mask_to_smooth);
    _merge->set_use_face_mask_to_whiten(_use_face_mask_to_whiten);
    if (!_whiten_gray_path.empty()) _merge->set_gray_curve_path(_whiten_gray_path);
    if (!_whiten_skin_path.empty()) _merge->set_skin_table_path(_whiten_skin_path);
    if (_lut_bytes != nullptr) _merge->set_lut_texture(_lut_bytes);
  }
  release_stage(_main_blur);
  if (_skin_type == SKIN_TYPE_HIGHPASS) {
    _main_blur = GaussianBlurFilter::create(4, 2.0f);
    // These stages are made on the first switch that needs them and then kept, so going back and
    // forth does not build them again.
    if (_highpass == nullptr) _highpass = HighpassFilter::create();
    if (_detail_blur == nullptr) _detail_blur = MeanBlurFilter::create(4);
    if (_face_mask == nullptr) _face_mask = FaceMaskFilter::create();
    return _main_blur && _highpass && _detail_blur && _face_mask;
  }
  GuidedFilter* guided = GuidedFilter::create(2);
  _main_blur = guided;
  if (guided == nullptr) return false;
  // change_beauty_type lets through a single guided type, so the window is fixed here at the value
  // configure_filter uses for that type.
  guided->set_property("winsize", 2);
  // A group that started as high-pass has no guided cover stage until its first switch. Later
  // switches reuse it.
  if (_cover_guided == nullptr) _cover_guided = GuidedFilter::create(2);
  return _cover_guided != nullptr;
}

}  // namespace ae
