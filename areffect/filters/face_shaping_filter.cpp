/*
 * Draws the input picture on a fine grid mesh and hands the shader the landmarks and strengths
 * that shape the face. Sliders, presets and landmarks arrive through registered properties or the
 * matching setters and are only stored; draw sends them to the GPU. init picks the shader for the
 * GPU and with it one of two ways to pass the strengths, a packed array or separate tables. For a
 * frame, prepare_textures and prepare_vertices bind picture, matrix and mesh, then draw uploads
 * the stored values and draws the strip. The landmark lock guards the face count and the points,
 * which setters and draw share.
 */
#include "areffect/filters/face_shaping_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"
#include "platform/gl/gpu_strings.h"

namespace ae {

namespace {

float clamp01(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

const bool g_registered = [] {
  Filter::_register_filter_class("FaceShapingFilter",
                                 [] { return static_cast<Filter*>(FaceShapingFilter::create()); });
  return true;
}();

// Rest values in slider order, as listed in register_properties. Sliders that work in one
// direction rest at 0; those that work both ways rest at 0.5, which get_warping_intensities turns
// into 0, as in 1 - 2 × 0.5.
constexpr std::array<float, 16> kNeutral = {0,    0,    0.5f, 0,    0,    0,    0.5f, 0.5f,
                                            0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0,    0};
// The first seven face-thin values for stream type 1.
constexpr std::array<float, 7> kStreamFaceThin = {0.99f, 0.9f, 0.95f, 0.85f, 1.5f, 1.2f, 1.2f};
// Which shader point each custom landmark index redirects.
constexpr std::array<int, 11> kCustomTargets = {33, 34, 35, 36, 0, 2, 10, 11, 8, 9, 1};

// The mesh array holds all positions first and the texture coordinates after them. With 51 points
// a side that is 51 × 51 × 2 = 5202 floats, and at 4 bytes each the second half starts at byte
// 20808.
constexpr size_t kPositionFloats = FaceShapingFilter::kMeshSide * FaceShapingFilter::kMeshSide * 2;
constexpr size_t kTexCoordOffset = kPositionFloats * sizeof(float);  // 20808 bytes

// upload_tables fixes this order: 0 and 7 are the strengths of the two tables, and the six names
// after each are that table's columns. With first = 7, its at(4) is entry 11,
// target_radio_eye_thin.
const char* const kTableNames[14] = {
    "intensities_warping",   "origin_warping",        "target_warping",
    "radius_radio_warping",  "target_radio_warping",  "effect_radio_warping",
    "effect_type",           "intensities_eye_thin",  "origin_eye_thin",
    "target_eye_thin",       "radius_radio_eye_thin", "target_radio_eye_thin",
    "effect_radio_eye_thin", "effect_eye_thin"};

// Column-major; one per rotation mode, in mode order.
const float kRotationMatrices[8][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // -90 degrees about z
    {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // +90 degrees about z
    {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1},    // half turn about (1, 1, 0)
    {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1},  // half turn about (-1, 1, 0)
    {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
};

}  // namespace

// Entry k is the landmark that feeds shader point k, so shader point 3 comes from landmark 57. The
// points listed in kCustomTargets can be redirected by the caller.
const std::array<int, FaceShapingFilter::kShaderPoints> FaceShapingFilter::face_index = {
    75, 6,  80, 57, 21, 38, 58, 62, 5,  7,  4,  8,  47,  48, 49, 50, 56, 55, 54, 53,
    25, 40, 30, 34, 17, 13, 39, 43, 26, 22, 60, 64, 115, 72, 83, 73, 82, 77, 78};

FaceShapingFilter* FaceShapingFilter::create() {
  return init_or_release(new (std::nothrow) FaceShapingFilter(),
                         [&](FaceShapingFilter& made) { return made.init(); });
}

FaceShapingFilter::FaceShapingFilter() {
  std::copy(kNeutral.begin(), kNeutral.end(), _intensities.begin());
  // Row j goes with entry j of get_warping_intensities, so a row cannot be moved or inserted
  // without changing the ranges there. Rows 3 and 4, for instance, are the mirrored pair 4, 5 and
  // 5, 4 that takes the eye distance.
  _warping_rows = {{{1, 31, 1.4f, 0.9f, 0.7f, 0},    {8, 31, 0.9f, 0.85f, 0.7f, 0},
                    {9, 31, 0.9f, 0.85f, 0.7f, 0},   {4, 5, 0.45f, 0.4f, 0.125f, 0},
                    {5, 4, 0.45f, 0.4f, 0.125f, 0},  {10, 32, 0.5f, 0.75f, 0.25f, 0},
                    {11, 32, 0.5f, 0.75f, 0.25f, 0}, {33, 34, 0.5f, 0.95f, 0.8f, 0},
                    {34, 33, 0.5f, 0.95f, 0.8f, 0},  {10, 11, 0.5f, 0.9f, 1.0f, 0},
                    {11, 10, 0.5f, 0.9f, 1.0f, 0},   {19, 15, 0.5f, 0.4f, 0.4f, 0},
                    {15, 19, 0.5f, 0.4f, 0.4f, 0},   {16, 12, 0.5f, 0.95f, 0.5f, 0},
                    {12, 16, 0.5f, 0.95f, 0.5f, 0},  {17, 13, 0.5f, 0.9f, 0.5f, 0},
                    {13, 17, 0.5f, 0.9f, 0.5f, 0},   {18, 14, 0.5f, 0.7f, 0.5f, 0},
                    {14, 18, 0.5f, 0.7f, 0.5f, 0},   {20, 21, 0.35f, 1.3f, 0.7f, 0},
                    {21, 20, 0.35f, 1.3f, 0.7f, 0},  {1, 32, 1.2f, 0.8f, 0.3f, 0},
                    {6, 7, 1.5f, 0.0f, 0.15f, 3},    {22, 23, 1.5f, 20.0f, 0.3f, 2},
                    {24, 25, 1.5f, -20.0f, 0.3f, 2}, {25, 25, 1.0f, 0.2f, 0.08f, 1},
                    {25, 25, 1.0f, 0.4f, 0.1f, 4},   {25, 25, 1.0f, 0.4f, 0.1f, 5},
                    {1, 32, 1.2f, 0.8f, 0.3f, 0},    {25, 25, 1.0f, 0.4f, 0.1f, 4},
                    {25, 25, 1.0f, 0.4f, 0.1f, 5},   {25, 25, 1.0f, 0.2f, 0.04f, 1}}};
  // The eye-thin rows take the face-thin values as they are now; later
  // changes of those values do not reach this table.
  const auto& f = _face_thin_custom;
  _eye_thin_rows = {{{22, 23, 1.8f, 0.0f, 0.45f, 3},
                     {24, 25, 1.8f, 0.0f, 0.45f, 3},
                     {0, 3, f[7], f[0], 0.7f, 0},
                     {2, 3, f[7], f[0], 0.7f, 0},
                     {1, 3, f[4], f[1], 0.7f, 0},
                     {8, 8, f[5], f[2], 0.7f, 1},
                     {9, 9, f[5], f[2], 0.7f, 1},
                     {10, 10, f[6], f[3], 0.7f, 1},
                     {11, 11, f[6], f[3], 0.7f, 1}}};
  _table_locations.fill(-1);
}

// Deleting the buffers needs their GL context current on this thread. A zero number means there is
// no buffer and the mesh was drawn from the filter's own arrays.
FaceShapingFilter::~FaceShapingFilter() {
  if (_vertex_buffer != 0) {
    const GLuint b = _vertex_buffer;
    glDeleteBuffers(1, &b);
  }
  if (_index_buffer != 0) {
    const GLuint b = _index_buffer;
    glDeleteBuffers(1, &b);
  }
}

// Needs a current GL context. The GPU is matched on the exact vendor and renderer text, so an
// Adreno 530, or a GPU that gives no strings, keeps the default vertex shader. Only the Mali-450
// branch switches to the separate tables. When the program did not link, it returns false before
// any buffer is made.
bool FaceShapingFilter::init() {
  const std::string* vertex = &k_default_vertex_shader_string;
  const auto gpu = velacord::platform::gl::gpu_strings();
  if (gpu.vendor && gpu.renderer) {
    const std::string key = *gpu.vendor + " " + *gpu.renderer;
    if (key == "ARM Mali-450 MP") {
      _variant = Variant::kMali450;
      vertex = &k_mali450_vertex_shader_string;
      _packed_layout = false;
    } else if (key == "Qualcomm Adreno (TM) 306" || key == "Qualcomm Adreno (TM) 330" ||
               key == "Qualcomm Adreno (TM) 405") {
      _variant = Variant::kAdreno;
      vertex = &k_adreno_vertex_shader_string;
    }
  }
  init_with_shader_string(*vertex, k_fragment_shader_string);
  // A program that failed to build is left unlinked; it has no attributes.
  if (!_program || _position_location < 0) return false;
  _tex_coord_location = _program->get_attrib_location("tex_coord");
  _color_map_location = _program->get_uniform_location("color_map");
  _locations_location = _program->get_uniform_location("locations");
  _face_count_location = _program->get_uniform_location("face_count");
  _detail_location = _program->get_uniform_location("enable_detail_beauty");
  _global_scale_location = _program->get_uniform_location("global_scale_value");
  if (_packed_layout) {
    _intensities_location = _program->get_uniform_location("intensities");
  } else {
    for (size_t i = 0; i < _table_locations.size(); ++i) {
      _table_locations[i] = _program->get_uniform_location(kTableNames[i]);
    }
    _screen_width_location = _program->get_uniform_location("screen_width");
    _screen_height_location = _program->get_uniform_location("screen_height");
  }

  fill_coords_and_vertices();
  fill_vertex_indices();
  GLuint b = 0;
  glGenBuffers(1, &b);
  _vertex_buffer = b;
  // A zero number is not treated as a failure: the drawing steps then pass pointers to _mesh and
  // _indices instead of buffer offsets. Both arrays have to be filled before this point, because
  // the buffers are written only here.
  if (_vertex_buffer != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof _mesh, _mesh.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  b = 0;
  glGenBuffers(1, &b);
  _index_buffer = b;
  if (_index_buffer != 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof _indices, _indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  register_properties();
  return true;
}

// Rows run from the top of the clip square down, columns from left to right. The centre vertex,
// row 25 and column 25, has its position (0, 0) at float 2600 and its texture coordinate (0.5,
// 0.5) at float 5202 + 2600 = 7802. The texture's v falls as the row grows, so it is 1 at the top.
void FaceShapingFilter::fill_coords_and_vertices() {
  for (int r = 0; r < kMeshSide; ++r) {
    for (int c = 0; c < kMeshSide; ++c) {
      const size_t v = static_cast<size_t>(r * kMeshSide + c) * 2;
      _mesh[v] = -1.0f + 0.04f * static_cast<float>(c);
      _mesh[v + 1] = 1.0f - 0.04f * static_cast<float>(r);
      _mesh[kPositionFloats + v] = 0.02f * static_cast<float>(c);
      _mesh[kPositionFloats + v + 1] = 1.0f - 0.02f * static_cast<float>(r);
    }
  }
}

void FaceShapingFilter::fill_vertex_indices() {
  // One strip snaking down the bands, left to right then right to left, so
  // every turn adds only degenerate triangles.
  size_t n = 0;
  // Each band emits two indices a column. Band 0 ends in 50, 101 and band 1 begins with 152, 101:
  // all lie on the right edge, so the triangles across the turn have no area. Swapping upper and
  // lower on the way back keeps the real triangles counter-clockwise in the mesh's own
  // coordinates, which the culling in draw counts on. The highest index is 2600 and fits 16 bits.
  for (int r = 0; r + 1 < kMeshSide; ++r) {
    for (int k = 0; k < kMeshSide; ++k) {
      const int c = r % 2 == 0 ? k : kMeshSide - 1 - k;
      const int upper = kMeshSide * r + c;
      const int lower = kMeshSide * (r + 1) + c;
      _indices[n++] = static_cast<uint16_t>(r % 2 == 0 ? upper : lower);
      _indices[n++] = static_cast<uint16_t>(r % 2 == 0 ? lower : upper);
    }
  }
}

void FaceShapingFilter::register_properties() {
  struct Shape {
    const char* name;
    const char* comment;
  };
  // The place in this table is the index into _intensities and kNeutral, so its order has to match
  // both.
  static const Shape kShapes[kIntensityCount] = {{"eyeScale", "eye scale"},
                                                 {"faceThin", "face thin"},
                                                 {"chinHeight", "chin height"},
                                                 {"chinWidth", "chin width"},
                                                 {"faceWidth", "face width"},
                                                 {"jawEdgeWidth", "jaw angle width"},
                                                 {"eyeDistance", "eye distance"},
                                                 {"eyeAngle", "eye angle"},
                                                 {"eyebrowDistance", "eyebrow distance"},
                                                 {"mouthWidth", "mouth width"},
                                                 {"faceLength", "face length"},
                                                 {"upperCountHeight", "up count"},
                                                 {"middleCountHeight", "middle count"},
                                                 {"lowerCountHeight", "down count"},
                                                 {"noseWingWidth", "nose wing"},
                                                 {"noseBridgeWidth", "nose bridge"}};
  for (int k = 0; k < kIntensityCount; ++k) {
    register_property(kShapes[k].name, kNeutral[static_cast<size_t>(k)], kShapes[k].comment,
                      [this, k](float& v) {
                        // The first two sliders leave the detail flag alone; those from the chin
                        // height on turn it on, and no callback here turns it off. Moving a slider
                        // also ends clearAllKnead, after which the stored values of the other
                        // sliders count again.
                        _intensities[static_cast<size_t>(k)] = clamp01(v);
                        if (k >= kChinHeight) _enable_detail_beauty = 1;
                        _clear_all = 0;
                      });
  }
  register_property("babyFace", 0.0f, "baby face",
                    [this](float& v) { set_face_knead_adjustment(0, v); });
  register_property("cyberstarFace", 0.0f, "web celebrity face",
                    [this](float& v) { set_face_knead_adjustment(1, v); });
  register_property("naturalFace", 0.0f, "normal face",
                    [this](float& v) { set_face_knead_adjustment(2, v); });
  // A value of 1 makes the strength getters answer as if there were no face, without touching the
  // stored strengths.
  register_property("clearAllKnead", 0, "clear all knead", [this](int& v) { _clear_all = v; });
  register_property("useStreamType", 0, "use stream type",
                    [this](int& v) { set_use_stream_type(v); });
  register_property("landmarks", static_cast<float*>(nullptr), "The facial landmarks parameter.",
                    [this](float*& v) { set_face_landmarks(v); });
  // Has to be set before a frame's landmarks, because set_face_landmarks copies as many faces as
  // this count says.
  register_property("faceCount", 0, "how many faces has been detected", [this](int& v) {
    // The shader holds four faces: more are left as they are.
    std::lock_guard<std::mutex> lock(_landmark_lock);
    _face_count = std::clamp(v, 0, kMaxFaces);
  });
  register_property("globalScaleValue", 0.0f, "global scale radio",
                    [this](float& v) { _global_scale = v; });
  static const char* const kThin[8] = {"faceThinLR",        "faceThinC",
                                       "faceThinLRC",       "faceThinLRCU",
                                       "faceThinCRadius",   "faceThinCCloseRadius",
                                       "faceThinCUpRadius", "faceThinLRRadius"};
  for (size_t k = 0; k < 8; ++k) {
    register_property(kThin[k], _face_thin_custom[k], "face thin custom",
                      [this, k](float& v) { _face_thin_custom[k] = v; });
  }
  static const char* const kWidth[10] = {
      "faceWidthRatio",    "faceWidth1Ratio", "faceWidth2Ratio",  "faceWidthCURatio",
      "faceWidthCRatio",   "faceWidthRadius", "faceWidth1Radius", "faceWidth2Radius",
      "faceWidthCURadius", "faceWidthCRadius"};
  for (size_t k = 0; k < 10; ++k) {
    register_property(kWidth[k], _face_width_custom[k], "face width custom",
                      [this, k](float& v) { _face_width_custom[k] = v; });
  }
  register_property("customLandmarkIndex", static_cast<float*>(nullptr),
                    "The custom landmarks index parameter.", [this](float*& v) {
                      // Null leaves an earlier list in force. The pointer must lead to as many
                      // floats as _custom_index holds, since the whole array is copied. The list
                      // takes effect at the next set_face_landmarks, not on points already
                      // gathered.
                      if (v == nullptr) return;
                      std::memcpy(_custom_index.data(), v, sizeof _custom_index);
                      _has_custom_index = true;
                    });
}

// A mode outside 0..7 keeps the matrix set before.
void FaceShapingFilter::update_mvp_matrix(int rotation) {
  if (rotation < 0 || rotation > 7) return;
  _mvp_matrix.set(kRotationMatrices[rotation]);
}

// Picks the shader's points out of a flat list of x, y pairs, kLandmarksPerFace to a face, and
// copies them, so the caller's array is not needed afterwards. The list must hold records for
// _face_count faces. Null only marks the face as gone: the old points stay in _points, while the
// strength getters fall back to rest.
void FaceShapingFilter::set_face_landmarks(const float* landmarks) {
  std::lock_guard<std::mutex> lock(_landmark_lock);
  if (landmarks == nullptr) {
    _has_face = false;
    return;
  }
  for (int f = 0; f < _face_count; ++f) {
    for (int k = 0; k < kShaderPoints; ++k) {
      int index = face_index[static_cast<size_t>(k)];
      if (_has_custom_index) {
        for (size_t j = 0; j < kCustomTargets.size(); ++j) {
          if (kCustomTargets[j] != k) continue;
          // The array holds the records of the counted faces: an index that
          // reaches outside them (or is no number, or none an int holds)
          // keeps the usual point.
          const double custom = std::trunc(static_cast<double>(_custom_index[j]));
          // Worked out in double so that a huge index cannot overflow an int before it is
          // compared; a NaN fails both comparisons. An index of 74.9 has been cut to 74. It counts
          // from the start of face f's own record.
          const double at = static_cast<double>(kLandmarksPerFace) * f + custom;
          if (at >= 0 && at < static_cast<double>(kLandmarksPerFace) * _face_count) {
            index = static_cast<int>(custom);
          }
        }
      }
      const size_t from = static_cast<size_t>(kLandmarksPerFace * f + index) * 2;
      const size_t to = static_cast<size_t>(kShaderPoints * f + k) * 2;
      _points[to] = landmarks[from];
      _points[to + 1] = landmarks[from + 1];
    }
  }
  _has_face = true;
}

std::array<float, 2> FaceShapingFilter::shader_point(int face, int k) const {
  const size_t i = static_cast<size_t>(kShaderPoints * face + k) * 2;
  return {_points[i], _points[i + 1]};
}

// Types 0 to 2 are presets that replace every strength. Types 3 to 18 set a single one, at type -
// 3, so type 5 is the chin height. Types 3 and 4, the eye scale and the face thinning, are the
// basic pair and do not need the detail flag.
void FaceShapingFilter::set_face_knead_adjustment(int type, float value) {
  if (type != 3 && type != 4) _enable_detail_beauty = 1;
  _clear_all = 0;
  if (type < 0 || type > 18) return;
  const float v = clamp01(value);
  switch (type) {
    case 0:
      set_baby_face(v);
      break;
    case 1:
      set_web_celebrity_face(v);
      break;
    case 2:
      set_normal_face(v);
      break;
    default:
      _intensities[static_cast<size_t>(type - 3)] = v;
  }
}

void FaceShapingFilter::set_baby_face(float v) {
  // Starting from rest keeps earlier slider values from mixing in and makes v = 0 the neutral
  // face. At v = 1 the chin height is 0.3, which get_warping_intensities turns into 1 - 0.6 = 0.4;
  // the celebrity preset reaches 0.7 and so -0.4, the opposite way.
  reset();
  _intensities[kEyeScale] = 0.45f * v;
  _intensities[kFaceThin] = 0.45f * v;
  _intensities[kChinHeight] = 0.5f - 0.2f * v;
  _intensities[kChinWidth] = 0.4f * v;
  _intensities[kNoseWingWidth] = 0.05f * v;
  _intensities[kNoseBridgeWidth] = 0.1f * v;
}

void FaceShapingFilter::set_web_celebrity_face(float v) {
  reset();
  _intensities[kEyeScale] = 0.35f * v;
  _intensities[kFaceThin] = 0.7f * v;
  _intensities[kChinHeight] = 0.5f + 0.2f * v;
  _intensities[kChinWidth] = 0.55f * v;
  _intensities[kNoseWingWidth] = 0.05f * v;
  _intensities[kNoseBridgeWidth] = 0.1f * v;
}

void FaceShapingFilter::set_normal_face(float v) {
  reset();
  _intensities[kEyeScale] = 0.35f * v;
  _intensities[kFaceThin] = 0.4f * v;
}

void FaceShapingFilter::reset() {
  std::copy(kNeutral.begin(), kNeutral.end(), _intensities.begin());
}

// Only type 1 has an effect, and another type does not bring the earlier values back. The list has
// seven values, so slot 7, the side radius, keeps its own.
void FaceShapingFilter::set_use_stream_type(int type) {
  if (type != 1) return;
  std::copy(kStreamFaceThin.begin(), kStreamFaceThin.end(), _face_thin_custom.begin());
}

// Overwrites the stored strengths, so dropping the flag later does not restore them; they have to
// be set again.
void FaceShapingFilter::disable_basic_beauty() {
  _intensities[kEyeScale] = 0.0f;
  _intensities[kFaceThin] = 0.0f;
}

void FaceShapingFilter::disable_advance_beauty() {
  std::copy(kNeutral.begin() + kChinHeight, kNeutral.end(), _intensities.begin() + kChinHeight);
}

void FaceShapingFilter::set_is_disable_basic_beauty(bool disable) {
  _disable_basic = disable;
  set_property("is_enable", disable ? 0 : 1);
}

// The filter stays on: the basic controls may still be in use, and draw
// neutralises the advanced ones while the flag is set.
void FaceShapingFilter::set_is_disable_advance_beauty(bool disable) { _disable_advance = disable; }

// Packs what the shader's single array takes: 0 to 15 the strengths, 16 and 17 the picture size (0
// without a texture), 18 to 24 the first seven face-thin values, 25 to 34 the face widths and 35
// the last face-thin value. Clearing replaces only the strengths. The result refers to a member
// that the next call overwrites.
const std::array<float, 36>& FaceShapingFilter::get_intensities(bool has_face) {
  const bool neutral = !has_face || _clear_all == 1;
  const auto& values = neutral ? kNeutral : _intensities;
  std::copy(values.begin(), values.end(), _intensity_out.begin());
  const float w = texture_object_ != nullptr ? static_cast<float>(texture_object_->width) : 0.0f;
  const float h = texture_object_ != nullptr ? static_cast<float>(texture_object_->height) : 0.0f;
  _intensity_out[16] = w;
  _intensity_out[17] = h;
  const auto& t = _face_thin_custom;
  const auto& fw = _face_width_custom;
  const float tail[18] = {t[0],  t[1],  t[2],  t[3],  t[4],  t[5],  t[6],  fw[0], fw[1],
                          fw[2], fw[3], fw[4], fw[5], fw[6], fw[7], fw[8], fw[9], t[7]};
  std::copy(std::begin(tail), std::end(tail), _intensity_out.begin() + 18);
  return _intensity_out;
}

const std::array<float, 32>& FaceShapingFilter::get_warping_intensities(bool has_face) {
  _warping_out.fill(0.0f);
  if (!has_face || _clear_all == 1) return _warping_out;
  // Sliders resting at 0.5 are spread over -1..1: 0.75 gives 0.5 for the mouth width but -0.5 for
  // the eye distance, whose sign is turned. Those resting at 0 pass unchanged. Each range includes
  // both ends and names the rows of _warping_rows that the slider drives; together the ranges fill
  // 0 to 31 without a gap.
  const auto& i = _intensities;
  auto set = [this](int from, int to, float v) {
    for (int j = from; j <= to; ++j) _warping_out[static_cast<size_t>(j)] = v;
  };
  set(0, 0, 1.0f - 2.0f * i[kChinHeight]);
  set(1, 2, i[kChinWidth]);
  set(3, 4, 1.0f - 2.0f * i[kEyeDistance]);
  set(5, 6, i[kJawEdgeWidth]);
  set(7, 10, i[kFaceWidth]);
  set(11, 12, i[kNoseWingWidth]);
  set(13, 18, i[kNoseBridgeWidth]);
  set(19, 20, 2.0f * i[kEyebrowDistance] - 1.0f);
  set(21, 21, 2.0f * i[kLowerCountHeight] - 1.0f);
  set(22, 22, 2.0f * i[kMouthWidth] - 1.0f);
  set(23, 24, 2.0f * i[kEyeAngle] - 1.0f);
  set(25, 25, 2.0f * i[kUpperCountHeight] - 1.0f);
  set(26, 27, 2.0f * i[kMiddleCountHeight] - 1.0f);
  set(28, 31, 2.0f * i[kFaceLength] - 1.0f);
  return _warping_out;
}

const std::array<float, 9>& FaceShapingFilter::get_eye_thin_intensities(bool has_face) {
  _eye_thin_out.fill(0.0f);
  if (!has_face || _clear_all == 1) return _eye_thin_out;
  // The split follows _eye_thin_rows: rows 0 and 1 take the eye scale, rows 2 to 8 the face
  // thinning.
  _eye_thin_out[0] = _eye_thin_out[1] = _intensities[kEyeScale];
  for (size_t j = 2; j < 9; ++j) _eye_thin_out[j] = _intensities[kFaceThin];
  return _eye_thin_out;
}

void FaceShapingFilter::upload_tables() {
  // Each field of a row is a uniform array of its own, so rows are turned into columns here. The
  // size fits the longer table; the eye-thin table uses the first 9 places.
  int ints[3][32];
  float floats[3][32];
  // The six fixed columns of a table whose uniforms start at `first`.
  auto upload = [&](const auto& rows, int first) {
    const int n = static_cast<int>(rows.size());
    for (int j = 0; j < n; ++j) {
      const Row& r = rows[static_cast<size_t>(j)];
      ints[0][j] = r.origin, ints[1][j] = r.target, ints[2][j] = r.type;
      floats[0][j] = r.radius_ratio, floats[1][j] = r.target_ratio, floats[2][j] = r.effect_ratio;
    }
    const auto at = [&](int k) { return _table_locations[static_cast<size_t>(first + k)]; };
    _program->set_uniform_value(at(1), n, ints[0], 1);
    _program->set_uniform_value(at(2), n, ints[1], 1);
    _program->set_uniform_value(at(3), n, floats[0], 1);
    _program->set_uniform_value(at(4), n, floats[1], 1);
    _program->set_uniform_value(at(5), n, floats[2], 1);
    _program->set_uniform_value(at(6), n, ints[2], 1);
  };
  _program->set_uniform_value(_table_locations[0], 32, get_warping_intensities(_has_face).data(),
                              1);
  upload(_warping_rows, 0);
  _program->set_uniform_value(_table_locations[7], 9, get_eye_thin_intensities(_has_face).data(),
                              1);
  upload(_eye_thin_rows, 7);
  const float w = texture_object_ != nullptr ? static_cast<float>(texture_object_->width) : 0.0f;
  const float h = texture_object_ != nullptr ? static_cast<float>(texture_object_->height) : 0.0f;
  _program->set_uniform_value(_screen_width_location, w);
  _program->set_uniform_value(_screen_height_location, h);
}

void FaceShapingFilter::prepare_textures() {
  if (inputs_.empty() || inputs_.begin()->second.texture == nullptr) return;
  TextureObject* input = inputs_.begin()->second.texture;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(static_cast<GLenum>(input->attributes().target), input->get_texture());
  _program->set_uniform_value(_color_map_location, 0);
  if (_tex_coord_location < 0) return;
  const auto location = static_cast<GLuint>(_tex_coord_location);
  // Without a buffer the mesh is drawn from the filter's own arrays.
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  const void* offset = _vertex_buffer != 0 ? reinterpret_cast<const void*>(kTexCoordOffset)
                                           : static_cast<const void*>(&_mesh[kPositionFloats]);
  glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 8, offset);
  glEnableVertexAttribArray(location);
  // The attribute remembers the buffer that was bound when its pointer was set, so unbinding here
  // does not disturb it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FaceShapingFilter::prepare_vertices() {
  if (!inputs_.empty()) update_mvp_matrix(inputs_.begin()->second.rotation);
  _program->set_uniform_value(_mvp_matrix_location, _mvp_matrix);
  if (_position_location < 0) return;
  const auto location = static_cast<GLuint>(_position_location);
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  const void* start = _vertex_buffer != 0 ? nullptr : static_cast<const void*>(_mesh.data());
  glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 8, start);
  glEnableVertexAttribArray(location);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FaceShapingFilter::draw() {
  // Comes before the uploads because the getters read the strengths that these two calls reset.
  if (_disable_basic) disable_basic_beauty();
  if (_disable_advance) disable_advance_beauty();
  {
    // Held across all the uploads, so that set_face_landmarks cannot change the points or the face
    // flag between them.
    std::lock_guard<std::mutex> lock(_landmark_lock);
    _program->set_uniform_value(_face_count_location, _face_count);
    _program->set_uniform_value(_detail_location, _enable_detail_beauty);
    _program->set_uniform_value(_global_scale_location, _global_scale);
    if (_packed_layout) {
      _program->set_uniform_value(_intensities_location, 18, get_intensities(_has_face).data(), 2);
    } else {
      upload_tables();
    }
    // Without a face no points are sent; the getters have by then already put the strengths at
    // rest.
    if (_has_face && _face_count > 0) {
      _program->set_uniform_value(_locations_location, _face_count * kShaderPoints, _points.data(),
                                  2);
    }
  }
  // The strip's winding is laid out for these settings. Culling is switched off again after the
  // draw so that it does not carry over into later drawing.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  const void* indices = _index_buffer != 0 ? nullptr : static_cast<const void*>(_indices.data());
  glDrawElements(GL_TRIANGLE_STRIP, kIndexCount, GL_UNSIGNED_SHORT, indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_CULL_FACE);
}

}  // namespace ae
