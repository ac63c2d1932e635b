/*
 * Reshapes a face by drawing the image through a triangle mesh whose positions are moved while its
 * texture coordinates stay at the undeformed points. For each frame prepare_vertices loads the
 * face points into _model and copies them to _undeformed, then draw runs the moves on _model,
 * uploads and draws. The moves work in place one after another, each starting from what the
 * earlier ones left, so their order is part of the result. A template picks a fixed set of moves
 * and amounts; with none on, the host's own values drive the full chain. Most values count from a
 * neutral 0.5.
 */
#include "areffect/filters/face_thin_filter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

using face_model::kContour;
using face_model::kFloats;

const bool g_registered = [] {
  Filter::_register_filter_class("faceThinFilter",
                                 [] { return static_cast<Filter*>(faceThinFilter::create()); });
  return true;
}();

// Byte size of one block of points. The vertex buffer holds three of them, and both
// upload_vertices and draw compute their offsets from this.
constexpr GLsizeiptr kBlock = face_model::kBytes;

// Positions are in 0 to 1 like the texture coordinates, so wherever the two are equal the image is
// reproduced unmoved.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "attribute vec2 inputTextureCoordinate;\n"
    "attribute vec2 bgInputTextureCoordinate;\n"
    "varying highp vec2 textureCoordinate;\n"
    "varying highp vec2 bgTextureCoordinate;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.5, 1.0);\n"
    "  textureCoordinate = inputTextureCoordinate;\n"
    "  bgTextureCoordinate = bgInputTextureCoordinate;\n"
    "}\n";

// The background picture counts by its own alpha times blendCoeff: alpha 0.5 with a coefficient of
// 0.4 mixes in 20 percent. With drawBg at 0 the image passes through unchanged.
const char* const kFragmentShader =
    "precision highp float;\n"
    "varying highp vec2 textureCoordinate;\n"
    "varying highp vec2 bgTextureCoordinate;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D bgTexture;\n"
    "uniform float blendCoeff;\n"
    "uniform vec2 texturedim;\n"
    "uniform float drawBg;\n"
    "float skin_likelihood(vec3 rgb) {\n"
    "  mat3 to_yuv = mat3(0.257, -0.148, 0.439, 0.564, -0.291, -0.368, 0.098, 0.439, -0.071);\n"
    "  vec3 yuv = to_yuv * rgb;\n"
    "  return exp(-dot(yuv.yz, yuv.yz) * 8.0);\n"
    "}\n"
    "void main() {\n"
    "  vec3 image = texture2D(inputImageTexture, textureCoordinate).rgb;\n"
    "  if (drawBg > 0.5) {\n"
    "    vec4 bg = texture2D(bgTexture, bgTextureCoordinate);\n"
    "    gl_FragColor = vec4(mix(image, bg.rgb, bg.a * blendCoeff), 1.0);\n"
    "  } else {\n"
    "    gl_FragColor = vec4(image, 1.0);\n"
    "  }\n"
    "}\n";

// One weight per contour point, the same from both ends and largest at the middle entry, 12.
// Entries must stay in contour order, as pull_contour receives the table without point numbers.
constexpr std::array<float, kContour> kSmallFace = {
    0.005f, 0.01f, 0.03f, 0.04f, 0.05f, 0.05f, 0.06f, 0.07f, 0.08f, 0.1f,  0.1f,  0.11f, 0.12f,
    0.11f,  0.1f,  0.1f,  0.08f, 0.07f, 0.06f, 0.05f, 0.05f, 0.04f, 0.03f, 0.01f, 0.005f};
// The woman preset's contour, also used to slim the background picture.
constexpr std::array<float, kContour> kWomanContour = {
    0.025f, 0.045f, 0.068f,    0.0806667f, 0.110207f, 0.13f,  0.15f, 0.17f, 0.19f,
    0.21f,  0.225f, 0.24f,     0.252927f,  0.24f,     0.225f, 0.21f, 0.19f, 0.17f,
    0.15f,  0.13f,  0.110207f, 0.0806667f, 0.068f,    0.045f, 0.025f};
// Width moves leave the chin (contour 9 to 15) where it is.
constexpr std::array<float, kContour> kFaceWidth = {
    0.005f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0,     0,     0,     0,
    0,      0,     0,     0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f, 0.005f};

// The run from 3 to 9 includes the chin point 6; the width table below leaves out 6 and its
// neighbours 77 and 78, so narrowing does not move the tip.
constexpr int kChinLen[13] = {3, 75, 4, 76, 5, 77, 6, 78, 7, 79, 8, 80, 9};
constexpr int kChinWidth[10] = {3, 75, 4, 76, 5, 7, 79, 8, 80, 9};
// Matched to kChinWidth by position: points 5 and 7, the nearest to the tip, get the largest
// share. Changing one table means changing the other.
constexpr float kChinWidthWeight[10] = {0.03f, 0.035f, 0.04f, 0.045f, 0.05f,
                                        0.05f, 0.045f, 0.04f, 0.035f, 0.03f};
// Six points of one side, then six of the other, paired by position with the weights below.
constexpr int kJaw[12] = {2, 74, 3, 75, 4, 76, 79, 8, 80, 9, 81, 10};
constexpr float kJawWeight[12] = {0.03f, 0.035f, 0.04f,  0.045f, 0.05f,  0.05f,
                                  0.05f, 0.05f,  0.045f, 0.04f,  0.035f, 0.03f};

// Each eye row: its centre, the two inner points, then the ring from the
// corner nearest the nose round the eye.
constexpr int kEyeRow = 19;
// Entry positions matter to the moves: 0 is the pivot, 1 and 2 get half the scaling, 3 is the
// corner nearest the nose (17 and 30) and 11 the opposite corner (13 and 34). Reordering a row
// would change which points the partial rotations turn.
constexpr int bigEyeIndx[2][kEyeRow] = {
    {21, 96, 97, 17, 91, 16, 90, 15, 89, 14, 88, 13, 95, 20, 94, 19, 93, 18, 92},
    {38, 107, 106, 30, 98, 31, 99, 32, 100, 33, 101, 34, 102, 35, 103, 36, 104, 37, 105}};
// Upper and lower lid points facing each other.
constexpr int shrinkEyeIndx[14][2] = {{91, 92}, {16, 18},   {90, 93},  {15, 19},  {89, 94},
                                      {14, 20}, {88, 95},   {98, 105}, {31, 37},  {99, 104},
                                      {32, 36}, {100, 103}, {33, 35},  {101, 102}};

// Left eyebrow (upper row, lower row, the two tips), then the right one.
constexpr int moveEyeBrowIndx[2][10] = {{22, 23, 24, 25, 29, 28, 27, 26, 84, 85},
                                        {43, 42, 41, 40, 44, 45, 46, 39, 87, 86}};
// Four pairs for each brow, upper point first, matched by position with the weights below; the
// pairs 24, 27 and 41, 46 close the most.
constexpr int shrinkEyeBrowIndx[8][2] = {{22, 29}, {23, 28}, {24, 27}, {25, 26},
                                         {43, 44}, {42, 45}, {41, 46}, {40, 39}};
constexpr float kEyeBrowShrinkWeight[8] = {0.6f, 0.8f, 1.0f, 0.8f, 0.6f, 0.8f, 1.0f, 0.8f};

// The first three pairs are what moveNoseBody moves and the last four what moveNoseEnd moves, so
// the order has to be kept.
constexpr int moveNoseIndx[7][2] = {{47, 56},   {48, 55}, {49, 54},  {50, 53},
                                    {112, 113}, {51, 52}, {111, 114}};

// The lips: outer upper, outer lower, inner upper, inner lower (the inner
// line has no corners of its own), then the points round each corner with
// the corner in the middle.
constexpr int kOuterUpper[12] = {58, 118, 119, 59, 120, 121, 60, 122, 123, 61, 124, 125};
// Together the four lip tables hold 46 points, and no point occurs twice.
constexpr int kOuterLower[12] = {62, 126, 127, 63, 128, 129, 64, 130, 131, 65, 132, 133};
constexpr int kInnerUpper[11] = {134, 135, 66, 136, 137, 67, 138, 139, 68, 140, 141};
constexpr int kInnerLower[11] = {142, 143, 69, 144, 145, 70, 146, 147, 71, 148, 149};
constexpr int kMouthCorner[2][7] = {{59, 119, 118, 58, 133, 132, 65},
                                    {61, 124, 125, 62, 126, 127, 63}};
// Full effect on the middle entry, fading to a quarter at both ends. It fits runs of seven with
// the corner in the middle: entries 8 to 14 of an eye row, or one row of kMouthCorner.
constexpr float kEndFactors[7] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f};

// The length is taken from the array type, so a table cannot be passed with a wrong count.
template <size_t N>
void add_all(std::vector<int>& to, const int (&points)[N]) {
  to.insert(to.end(), points, points + N);
}

std::vector<int> mouth_points() {
  std::vector<int> m;
  add_all(m, kOuterUpper);
  add_all(m, kOuterLower);
  add_all(m, kInnerUpper);
  add_all(m, kInnerLower);
  return m;
}
// Built on first use. bottomPartIndx calls this during static initialisation, and the
// function-local static makes sure the list exists by then.
const std::vector<int>& all_mouth() {
  static const std::vector<int> m = mouth_points();
  return m;
}

// Entries of the part tables where each block ends.
constexpr int kUpperForehead = 9;
// 9 forehead points, 2 x 10 eyebrow points and 2 x 19 eye points. Entries before this limit move
// at full weight.
constexpr int kUpperFull = 67;         // forehead, eyebrows, eyes
// Adds the six entries 108, 47, 48, 109, 115 and 54.
constexpr int kUpperNoseEyeBrow = 73;  // the upper nose points both length moves weigh
// Covers 51 through 117 in the bottom table, ahead of the wing point 49.
constexpr int kBottomNose = 10;        // the lower nose, which the nose-eyebrow move weighs
constexpr int kBottomWeighted = 14;    // what the whole-face move weighs; mouth and chin follow

// A dead band round the neutral value: 0.52 does nothing, 0.54 moves the points. A NaN fails the
// comparison too, so it leaves the mesh alone.
bool outside_gate(float i) { return std::fabs(i - 0.5f) > 0.03f; }

// The signed distance-like value of `p` from the line through `a` and `b`.
float line_value(const float* a, const float* b, const float* p) {
  // This is the cross product, the distance from the line times the length of a to b. The length
  // cancels when two values for the same line are divided, which is how weight uses it. For a =
  // (0, 0), b = (1, 0) and p = (0.3, 0.2) it gives -0.2.
  return (a[0] - b[0]) * p[1] + (b[1] - a[1]) * p[0] + (a[1] * b[0] - a[0] * b[1]);
}
// |n / d|; 0 when the reference point lies on the line (the weight would be
// infinite and the points thrown off the picture).
float weight(float n, float d) { return std::fabs(d) < 1e-12f ? 0.0f : std::fabs(n / d); }

}  // namespace

// The order is fixed by the block limits above: entries 0 to 8 forehead, 9 to 28 eyebrows, 29 to
// 66 eyes, 67 to 76 upper nose. adjustHairLine also picks its points by entry number, so new
// points cannot be inserted freely.
const std::vector<int> faceThinFilter::upperPartIndx = [] {
  std::vector<int> u;
  for (int k = 183; k <= 191; ++k) u.push_back(k);
  add_all(u, moveEyeBrowIndx[0]);
  add_all(u, moveEyeBrowIndx[1]);
  add_all(u, bigEyeIndx[0]);
  add_all(u, bigEyeIndx[1]);
  for (int k : {108, 47, 48, 109, 115, 54, 50, 53, 55, 56}) u.push_back(k);
  return u;
}();
// move_lengths draws its dividing line through the first two, 49 and 110.
const std::array<int, 3> faceThinFilter::middlePartIndx = {49, 110, 54};
// 79 points: the lower nose, then the nose's wing point on the middle line,
// the mouth's corners and the top of its upper lip, weighed by their
// distance from that line; then the rest of the mouth and the chin, both
// contour rings, which move whole.
const std::vector<int> faceThinFilter::bottomPartIndx = [] {
  // The first 14 entries are the weighed ones; kBottomNose and kBottomWeighted count into this
  // list.
  std::vector<int> b = {51, 52, 110, 57, 112, 113, 111, 114, 116, 117, 49, 58, 62, 60};
  // 58, 62 and 60 are already among the weighed entries; adding them again would shift them twice
  // in one move.
  for (int k : all_mouth())
    if (k != 58 && k != 62 && k != 60) b.push_back(k);
  // Eleven of the 25 contour positions, centred on the middle one, 12.
  for (int j = 7; j <= 17; ++j) b.push_back(face_model::smallFaceIndx[static_cast<size_t>(j)]);
  for (int j = 7; j <= 17; ++j) b.push_back(face_model::smallFaceOutIndx[static_cast<size_t>(j)]);
  return b;
}();

faceThinFilter* faceThinFilter::create() {
  return init_or_release(new (std::nothrow) faceThinFilter(),
                         [&](faceThinFilter& made) { return made.init(); });
}

faceThinFilter::~faceThinFilter() {
  // Both names are 0 if init failed before the mesh was built.
  for (uint32_t b : {_vertex_buffer, _index_buffer}) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_background != nullptr) _background->release(true);
}

bool faceThinFilter::init() {
  init_with_shader_string(kVertexShader, kFragmentShader);
  // Checked before anything else is loaded or generated, so failing here leaves no picture or
  // buffers behind.
  if (!_program || _position_location < 0) return false;
  // Input 0 supplies the texture handed to bind_in_place as the target, input 1 the image that is
  // sampled.
  required_inputs_ = 2;
  // A null result does not fail init: prepare_textures then skips the binding and draw turns the
  // background blend off.
  _background = upload_texture_from_res_path(
      nullptr, ResourceManager::get_instance()->fix_path("res/texture/face.png"));
  // Locations are looked up once here; an attribute the linked program lacks yields -1, which draw
  // tests for.
  _tex_coord_location = _program->get_attrib_location("inputTextureCoordinate");
  _bg_coord_location = _program->get_attrib_location("bgInputTextureCoordinate");
  _image_location = _program->get_uniform_location("inputImageTexture");
  _bg_location = _program->get_uniform_location("bgTexture");
  _blend_location = _program->get_uniform_location("blendCoeff");
  _dim_location = _program->get_uniform_location("texturedim");
  _draw_bg_location = _program->get_uniform_location("drawBg");
  makeVerticesAndTextureCoordinates();
  // Any change of this property resets the sliders first, then turns the template on for values
  // above 0.5 and off otherwise.
  register_property("womantem", 1.0f, "set woman template", [this](float& v) {
    clearParState();
    set_template(kWoman, v > 0.5f);
  });
  return true;
}

// The triangles are computed once from the default layout. Later frames change only where the
// points are, not how they are joined, so the index buffer is filled a single time.
void faceThinFilter::makeVerticesAndTextureCoordinates() {
  _vertex_count = kFloats;
  // Equal positions and texture coordinates draw the image without any warp until a face arrives.
  _undeformed = _model;
  std::vector<int> all(face_model::kPoints);
  for (int k = 0; k < face_model::kPoints; ++k) all[static_cast<size_t>(k)] = k;
  _triangles = face_model::triangulate(face_model::default_layout().data(), all);
  _index_count = static_cast<int>(_triangles.size());
  // Has to come before upload_vertices, which sends _bg as the third block.
  smallWomanBgFace();
  GLuint b[2] = {0, 0};
  glGenBuffers(2, b);
  _vertex_buffer = b[0];
  _index_buffer = b[1];
  upload_vertices();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_triangles.size() * 4),
               _triangles.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Builds the texture coordinates for the background picture: the default layout with its contour
// pulled by the woman weights, and the nine forehead points 183 to 191 laid out afresh.
void faceThinFilter::smallWomanBgFace() {
  _bg = face_model::default_layout();
  face_model::pull_contour(_bg.data(), kWomanContour, 0.15f);
  float* b = _bg.data();
  // The vector from 115 to 108, used below as the unit for how far the forehead points reach past
  // 108.
  const float ax = b[2 * 108] - b[2 * 115], ay = b[2 * 108 + 1] - b[2 * 115 + 1];
  static constexpr int kEye[9] = {38, 38, 38, 38, 108, 21, 21, 21, 21};
  static constexpr float kSide[9] = {1.9f, 1.6f, 1.3f, 0.7f, 0.0f, 0.7f, 1.3f, 1.6f, 1.9f};
  static constexpr float kUp[9] = {0.6f, 0.9f, 1.1f, 1.3f, 1.5f, 1.3f, 1.1f, 0.9f, 0.6f};
  // Each point starts at 108, goes kSide times the way to an eye centre and then kUp times the
  // axis. The middle one, j = 4, has no sideways part: with 108 at (0.5, 0.4) and 115 at (0.5,
  // 0.6), point 187 lands at (0.5, 0.1). Points 183 to 186 lie on the side of 38, 188 to 191 on
  // the side of 21.
  for (int j = 0; j < 9; ++j) {
    const int c = kEye[j];
    b[2 * (183 + j)] = b[2 * 108] + (b[2 * c] - b[2 * 108]) * kSide[j] + ax * kUp[j];
    b[2 * (183 + j) + 1] =
        b[2 * 108 + 1] + (b[2 * c + 1] - b[2 * 108 + 1]) * kSide[j] + ay * kUp[j];
  }
}

void faceThinFilter::upload_vertices() {
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  // Passing null gives the buffer new storage, so the driver need not wait for a draw still
  // reading the old one.
  glBufferData(GL_ARRAY_BUFFER, 3 * kBlock, nullptr, GL_DYNAMIC_DRAW);
  // Block order is a contract with draw: moved positions, then the undeformed points as image
  // coordinates, then the background coordinates.
  glBufferSubData(GL_ARRAY_BUFFER, 0, kBlock, _model.data());
  glBufferSubData(GL_ARRAY_BUFFER, kBlock, kBlock, _undeformed.data());
  glBufferSubData(GL_ARRAY_BUFFER, 2 * kBlock, kBlock, _bg.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  _buffer_fresh = true;
}

std::array<bool, 8> faceThinFilter::templates() const { return _templates; }

// Turning one template on turns the others off, so at most one is active. Turning one off touches
// no other: switching kMen off while kWoman is on leaves kWoman on.
void faceThinFilter::set_template(Template which, bool on) {
  _templates[which] = on;
  if (!on) return;
  for (size_t k = 0; k < _templates.size(); ++k) {
    if (k != static_cast<size_t>(which)) _templates[k] = false;
  }
}

// As in the setters below, the sliders are reset even when on is false, so switching off a
// template that was not active still discards the host's values.
void faceThinFilter::setWawaTem(bool on) { clearParState(), set_template(kWawa, on); }
void faceThinFilter::setWanghongTem(bool on) { clearParState(), set_template(kWanghong, on); }
void faceThinFilter::setNaturalTem(bool on) { clearParState(), set_template(kNatural, on); }
void faceThinFilter::setHahaTem1(bool on) { clearParState(), set_template(kHaha1, on); }
void faceThinFilter::setHahaTem2(bool on) { clearParState(), set_template(kHaha2, on); }
void faceThinFilter::setMenTem(bool on) { clearParState(), set_template(kMen, on); }
void faceThinFilter::setWomanTem(bool on) { clearParState(), set_template(kWoman, on); }
void faceThinFilter::setChildTem(bool on) { clearParState(), set_template(kChild, on); }

// 0.5 lies inside the gate, so those moves are skipped. _eye rests at 1 instead because bigEye
// scales by _eye - 1. Values not listed here, such as _eye_end_rotate, _eye_move and _moon_mouth,
// survive a reset.
void faceThinFilter::clearParState() {
  _face = _face_width = _whole_face = _jaw_width = _chin_len = _chin_width = 0.5f;
  _eye_rotate = _mouth = _hair_line = _nose_eyebrow = _eyebrow_shrink = _eye_shrink = 0.5f;
  _mouth_end_rotate = _nose = 0.5f;
  _eye = 1.0f;
}

// The sliders are reset only if a template was on, because apply_moves writes preset amounts into
// the same members. With no template active they hold the host's own values and are kept.
void faceThinFilter::clearTemState() {
  for (bool t : _templates) {
    if (t) {
      clearParState();
      break;
    }
  }
  _templates.fill(false);
}

// A missing input 0 is passed on as a null texture, and bind_in_place's answer is returned as it
// is.
bool faceThinFilter::prepare_framebuffer() {
  const auto out = inputs_.find(0);
  return face_model::bind_in_place(out != inputs_.end() ? out->second.texture : nullptr,
                                   texture_object_, _framebuffer, _program.get());
}

void faceThinFilter::prepare_textures() {
  const auto in = inputs_.find(1);
  // Without the camera image the sampler would read whatever its unit held
  // last: the frame is left as it came.
  _has_image = in != inputs_.end() && in->second.texture != nullptr;
  if (!_has_image) return;
  TextureObject* image = in->second.texture;
  // The image uses unit 2 and the background picture unit 0; unit 0 is left active for whatever
  // runs next.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(static_cast<GLenum>(image->attributes().target), image->get_texture());
  _program->set_uniform_value(_image_location, 2);
  if (_background != nullptr) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(static_cast<GLenum>(_background->attributes().target),
                  _background->get_texture());
    _program->set_uniform_value(_bg_location, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

void faceThinFilter::prepare_vertices() {
  _read.clear();
  // The tests run left to right: an unset reader is not called, and points are taken over only
  // after a successful read. A failure at any step counts as no face.
  if (_read_face && _read_face(_read) && face_model::take_face(_read, _model.data())) {
    // Copied before draw moves _model, since these are the places in the image where the face
    // really is.
    _undeformed = _model;
    _no_face = false;
    return;
  }
  // Entered only on the frame that loses the face; after that the default mesh is already in the
  // buffer.
  if (!_no_face) {
    // The face has gone: drawing on through its moved mesh would leave a
    // warp where there is no face now. Back to the undeformed default.
    _model = _undeformed = face_model::default_layout();
    // Needed here because draw uploads only while there is a face.
    upload_vertices();
  }
  _no_face = true;
}

// Without a face the mesh is still drawn, from the default layout and with the background blend
// off.
void faceThinFilter::draw() {
  if (!_has_image) return;
  // Without the picture its sampler would read an unrelated texture.
  const bool draw_bg = !_no_face && _background != nullptr;
  _program->set_uniform_value(_blend_location, _woman_blend_coeff);
  _program->set_uniform_value(_dim_location, 1, _resolution.data(), 2);
  _program->set_uniform_value(_draw_bg_location, draw_bg ? 1.0f : 0.0f);
  // The moves change _model in place, so they count on prepare_vertices having reloaded it.
  // Drawing twice on the same points would apply each move twice.
  if (!_no_face) {
    apply_moves();
    upload_vertices();
  }
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  const int locations[3] = {_position_location, _tex_coord_location, _bg_coord_location};
  // Attribute k reads block k of the buffer: byte offsets 0, kBlock and 2 x kBlock, with two
  // packed floats per point.
  for (int k = 0; k < 3; ++k) {
    if (locations[k] < 0) continue;
    glVertexAttribPointer(static_cast<GLuint>(locations[k]), 2, GL_FLOAT, GL_FALSE, 8,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(k * kBlock)));
    glEnableVertexAttribArray(static_cast<GLuint>(locations[k]));
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glDrawElements(GL_TRIANGLES, _index_count, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Disabled again so that a later draw with another program does not fetch from this buffer.
  for (int location : locations) {
    if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

// A preset stores an amount in the slider member and then calls the move that reads it, so the
// preset's numbers stay in the members after the frame. The branches exclude each other, so one
// set of moves runs per draw.
void faceThinFilter::apply_moves() {
  const auto& t = _templates;
  if (t[kWawa]) {
    _face = 0.8f, smallFace();
    _chin_len = 0.7f, adjustChinLen();
    _chin_width = 0.9f, adjustChinWidth();
    _eye = 0.167f, bigEye();
    eye_end_preset();
    _mouth = 0.6f, bigMouth();
    _nose = 0.75f, moveNose();
    _hair_line = 0.8f, adjustHairLine();
  } else if (t[kWanghong]) {
    slim_preset();
  } else if (!t[kNatural] && !t[kHaha1] && !t[kHaha2] && !t[kMen] && !t[kWoman] && !t[kChild]) {
    // The full chain. Each move checks its own slider and returns when it is near neutral, so
    // untouched sliders cost almost nothing and change nothing.
    smallFace();
    adjustFaceWidth();
    adjustWholeFaceLen();
    adjustHairLine();
    adjustNoseEyeBrowLen();
    adjustNoseEndtoChin();
    adjustChinLen();
    adjustChinWidth();
    adjustJawWidth();
    bigEye();
    rotateEye();
    moveEye();
    rotateEyeEnd();
    rotateEyeFront();
    moveEyeBrow();
    bigMouth();
    makeMoonMouth();
    moveNose();
    moveNoseEnd();
    moveNoseBody();
  } else if (t[kNatural]) {
    _face = 0.7f, smallFace();
    _jaw_width = 0.8f, adjustJawWidth();
    _eye = 0.5f, bigEye();
    _chin_width = 0.7f, adjustChinWidth();
    _nose = 0.75f, moveNose();
    _mouth = 0.6f, bigMouth();
  } else if (t[kHaha1]) {
    // Values outside 0 to 1 are deliberate extremes: 2.8 makes the factor in bigEye (2.8 - 1) x
    // 0.12 = 0.216, which draws the eye ring 21.6 percent towards its centre.
    _eye = 2.8f, bigEye();
    shrinkNose(1.8f, 0.0f);
    _mouth = 2.0f, bigMouth();
    moveMouth(-0.2f);
    // Hands pull_contour -0.8, the opposite sign to the slimming presets.
    _face = -0.3f, smallFace();
    _jaw_width = -0.3f, adjustJawWidth();
  } else if (t[kHaha2]) {
    _eye = 2.8f, bigEye();
    shrinkNose(-1.5f, 0.28f);
    // Below 0.5 the mouth grows: -2 gives k = 0.4, so the upper lip spreads by 24 percent and the
    // lower by 20.
    _mouth = -2.0f, bigMouth();
    moveMouth(0.31f);
    _face = -0.5f, smallFace();
    _jaw_width = -0.5f, adjustJawWidth();
    _chin_len = 1.0f, adjustChinLen();
  } else if (t[kMen] || t[kChild]) {
    slim_preset();
  } else if (t[kWoman]) {
    _face = 0.85f, smallFaceForWoman();
    _eye = 0.15f, bigEye();
    eye_end_preset();
    _mouth = 0.85f, bigMouth();
    moveMouth(-0.1f);
    _nose = 1.2f, moveNose();
    _eyebrow_shrink = 0.85f, shrinkEyeBrowheight();
    moveEyeBrowY(0.1f);
    // Under 0.5, so it works the other way round and opens the eyes: k is -0.1 and each lid point
    // moves a tenth of the gap outwards.
    _eye_shrink = 0.3f, shrinkEyeheight();
    _mouth_end_rotate = 0.65f, rotateMouthEnd();
    _hair_line = 0.4f, adjustHairLine();
  }
}

// Shared by the kWanghong, kMen and kChild templates, so a change here shows in all three.
void faceThinFilter::slim_preset() {
  _chin_len = 0.4f, adjustChinLen();
  _chin_width = 0.9f, adjustChinWidth();
  _jaw_width = 0.9f, adjustJawWidth();
  _face_width = 0.8f, adjustFaceWidth();
  _eye = 0.167f, bigEye();
  _nose_eyebrow = 0.4f, adjustNoseEyeBrowLen();
  _nose = 0.75f, moveNose();
  _mouth = 0.6f, bigMouth();
}

void faceThinFilter::eye_end_preset() {
  // The preset's eye rotation (0.9) drives the eye-end turn it applies; the
  // eye-end value the host set is kept for the full chain.
  _eye_rotate = 0.9f;
  const float host = _eye_end_rotate;
  _eye_end_rotate = 0.9f;
  rotateEyeEnd();
  _eye_end_rotate = host;
}

// ---- the moves ----

void faceThinFilter::smallFace() {
  // The amount is signed: 0.8 passes 0.3, while 0.2 passes -0.3 and reverses the pull.
  if (outside_gate(_face)) face_model::pull_contour(_model.data(), kSmallFace, _face - 0.5f);
}

void faceThinFilter::smallFaceForWoman() {
  if (outside_gate(_face)) face_model::pull_contour(_model.data(), kWomanContour, _face - 0.5f);
}

void faceThinFilter::adjustFaceWidth() {
  if (outside_gate(_face_width)) {
    face_model::pull_contour(_model.data(), kFaceWidth, _face_width - 0.5f);
  }
}

namespace {

// Moves each point the fraction weight x t of its way to the root, which itself stays put. A chin
// width of 0.9 gives t = 0.4, so a point with weight 0.05 covers 2 percent of the distance; a
// negative t pushes points away.
void pull_to(float* m, const int* points, const float* weights, int n, int root, float t) {
  const float rx = m[2 * root], ry = m[2 * root + 1];
  for (int j = 0; j < n; ++j) {
    float* p = m + 2 * points[j];
    p[0] -= (p[0] - rx) * weights[j] * t;
    p[1] -= (p[1] - ry) * weights[j] * t;
  }
}

void shift(float* m, int point, float dx, float dy) {
  m[2 * point] += dx;
  m[2 * point + 1] += dy;
}

}  // namespace

void faceThinFilter::adjustChinWidth() {
  // Point 110 is the root here and in adjustJawWidth, so both narrow towards the same place.
  if (outside_gate(_chin_width)) {
    pull_to(_model.data(), kChinWidth, kChinWidthWeight, 10, 110, _chin_width - 0.5f);
  }
}

void faceThinFilter::adjustJawWidth() {
  if (outside_gate(_jaw_width))
    pull_to(_model.data(), kJaw, kJawWeight, 12, 110, _jaw_width - 0.5f);
}

// Shifts the chin points as a block along the line from 110 to 108. Above 0.5 the chin goes up and
// gets shorter: 0.7 gives k = 0.04, 4 percent of that distance.
void faceThinFilter::adjustChinLen() {
  if (!outside_gate(_chin_len)) return;
  float* m = _model.data();
  const float k = 0.2f * (_chin_len - 0.5f);
  const float fx = m[2 * 108] - m[2 * 110], fy = m[2 * 108 + 1] - m[2 * 110 + 1];
  for (int p : kChinLen) shift(m, p, fx * k, fy * k);
}

void faceThinFilter::adjustHairLine() {
  if (!outside_gate(_hair_line)) return;
  float* m = _model.data();
  const float k = 0.3f * (_hair_line - 0.5f);
  const float fx = m[2 * 108] - m[2 * 110], fy = m[2 * 108 + 1] - m[2 * 110 + 1];
  // Entries 2 to 6 are the forehead points 185 to 189; the outer two on each side stay. Above 0.5
  // they move down, from 108 towards 110.
  for (size_t e = 2; e <= 6; ++e) shift(m, upperPartIndx[e], -fx * k, -fy * k);
}

// Moves the upper and lower parts against each other along the line from 110 to 108. A positive
// amount brings the upper part down and the lower part up, shortening the face; a negative one
// stretches it. Points on the line through 49 and 110 have weight 0, so the middle holds still.
void faceThinFilter::move_lengths(float amount, int upper_from, int upper_end, int bottom_end) {
  float* m = _model.data();
  const float dx = (m[2 * 108] - m[2 * 110]) * amount;
  const float dy = (m[2 * 108 + 1] - m[2 * 110 + 1]) * amount;
  // The weights come from the points as they were before this move.
  const face_model::Model before = _model;
  const float* a = &before[2 * middlePartIndx[0]];
  const float* b = &before[2 * middlePartIndx[1]];
  // Reference distances: the upper weights are relative to 108 and the lower ones to 115. A point
  // half as far from the line as 108 therefore moves half as much.
  const float top = line_value(a, b, &before[2 * 108]);
  const float low = line_value(a, b, &before[2 * 115]);
  for (int e = upper_from; e < upper_end; ++e) {
    const int p = upperPartIndx[static_cast<size_t>(e)];
    const float w = e < kUpperFull ? 1.0f : weight(line_value(a, b, &before[2 * p]), top);
    shift(m, p, -dx * w, -dy * w);
  }
  for (int e = 0; e < bottom_end; ++e) {
    const int p = bottomPartIndx[static_cast<size_t>(e)];
    // From entry 14 on, mouth and chin move by the full amount, which keeps their shape.
    const float w = e < kBottomWeighted ? weight(line_value(a, b, &before[2 * p]), low) : 1.0f;
    shift(m, p, dx * w, dy * w);
  }
}

void faceThinFilter::adjustWholeFaceLen() {
  if (outside_gate(_whole_face)) {
    // The whole of both tables takes part. A slider of 0.9 gives 0.06, so fully weighted points
    // move 6 percent of the distance between 108 and 110.
    move_lengths(0.15f * (_whole_face - 0.5f), 0, static_cast<int>(upperPartIndx.size()),
                 static_cast<int>(bottomPartIndx.size()));
  }
}

void faceThinFilter::adjustNoseEyeBrowLen() {
  // Between the nose and the eyebrows only: forehead, mouth and chin stay.
  if (outside_gate(_nose_eyebrow)) {
    // Stops after the upper nose entries above and the lower nose entries below. The presets' 0.4
    // gives -0.015 and so spreads the two parts a little.
    move_lengths(0.15f * (_nose_eyebrow - 0.5f), kUpperForehead, kUpperNoseEyeBrow, kBottomNose);
  }
}

// Moves the points from entry 14 on by their distance from the line through 111 and 114, measured
// against chin point 6. Point 6 moves by the full k and nearer points by less; above 0.5 they go
// towards 108.
void faceThinFilter::adjustNoseEndtoChin() {
  if (!outside_gate(_nose_end_chin)) return;
  float* m = _model.data();
  const face_model::Model before = _model;
  // The weights read the copy, so a point that has already moved cannot affect the weight of a
  // later one.
  const float k = 0.3f * (_nose_end_chin - 0.5f);
  const float fx = m[2 * 108] - m[2 * 110], fy = m[2 * 108 + 1] - m[2 * 110 + 1];
  const float* a = &before[2 * 111];
  const float* b = &before[2 * 114];
  const float chin = line_value(a, b, &before[2 * 6]);
  for (size_t e = kBottomWeighted; e < bottomPartIndx.size(); ++e) {
    const int p = bottomPartIndx[e];
    const float w = weight(line_value(a, b, &before[2 * p]), chin);
    shift(m, p, fx * k * w, fy * k * w);
  }
}

// Acts as a switch: above 0.5 the result is the same whatever the value. It makes the parts above
// and below each 0.8 of the distance from the brow midpoint to 115. With those at y = 0.4 and 0.6,
// chin point 6 lands at 0.76 and forehead point 187 at 0.24.
void faceThinFilter::adjustEqualThreeLen() {
  if (_equal_three <= 0.5f) return;
  float* m = _model.data();
  const float ex = (m[2 * 26] + m[2 * 39]) / 2, ey = (m[2 * 26 + 1] + m[2 * 39 + 1]) / 2;
  const float nx = m[2 * 115], ny = m[2 * 115 + 1];
  const float lower_x = (nx - ex) * 0.8f + nx - m[2 * 6];
  const float lower_y = (ny - ey) * 0.8f + ny - m[2 * 6 + 1];
  const float upper_x = ex - (nx - ex) * 0.8f - m[2 * 187];
  const float upper_y = ey - (ny - ey) * 0.8f - m[2 * 187 + 1];
  for (size_t e = kBottomWeighted; e < bottomPartIndx.size(); ++e) {
    shift(m, bottomPartIndx[e], lower_x, lower_y);
  }
  for (int p = 185; p <= 189; ++p) shift(m, p, upper_x, upper_y);
}

void faceThinFilter::bigEye() {
  if (!outside_gate(_eye)) return;
  // Below 1 the factor is negative and the ring moves outwards: 0.167 gives about -0.1, an eye 10
  // percent larger. Above 1 the eye shrinks.
  const float d = (_eye - 1.0f) * 0.12f;
  float* m = _model.data();
  for (const auto& row : bigEyeIndx) {
    const float cx = m[2 * row[0]], cy = m[2 * row[0] + 1];
    for (int e = 1; e < kEyeRow; ++e) {
      // The two inner points take half the factor, so the middle of the eye changes less than its
      // outline. Entry 0 is the centre and is not moved.
      const float k = e < 3 ? d / 2 : d;
      float* p = m + 2 * row[e];
      p[0] -= (p[0] - cx) * k;
      p[1] -= (p[1] - cy) * k;
    }
  }
}

// Turns each point about a fixed centre by angle x factor, and by the whole angle when factors is
// null. factors[e] belongs to points[e], so the table must hold at least count entries. Angles
// under 0.0001 are skipped, which also covers zero factors.
void faceThinFilter::rotate_about(const int* points, int count, const float* center, float angle,
                                  const float* factors) {
  float* m = _model.data();
  const float cx = center[0], cy = center[1];
  for (int e = 0; e < count; ++e) {
    const float a = angle * (factors != nullptr ? factors[e] : 1.0f);
    if (std::fabs(a) < 0.0001f) continue;
    float* p = m + 2 * points[e];
    const float dx = p[0] - cx, dy = p[1] - cy;
    const float c = std::cos(a), s = std::sin(a);
    p[0] = cx + dx * c - dy * s;
    p[1] = cy + dx * s + dy * c;
  }
}

// first is the starting entry within a row, and factors count from there rather than from the
// row's beginning.
void faceThinFilter::rotate_eye_rows(int first, int count, float angle, const float* factors) {
  // The first row (the left eye) turns the other way.
  for (int r = 0; r < 2; ++r) {
    const float center[2] = {_model[2 * bigEyeIndx[r][0]], _model[2 * bigEyeIndx[r][0] + 1]};
    rotate_about(&bigEyeIndx[r][first], count, center, r == 0 ? -angle : angle, factors);
  }
}

namespace {

// The two groups move apart along (P[a] - P[b]) x k: the first against it.
template <size_t N>
void move_apart(float* m, const int (&groups)[2][N], int a, int b, float k) {
  // Computed before any point moves, as a and b belong to the groups themselves. The order of a
  // and b sets the direction: with a from the first group a positive k brings the groups together,
  // with a from the second it parts them.
  const float gx = (m[2 * a] - m[2 * b]) * k, gy = (m[2 * a + 1] - m[2 * b + 1]) * k;
  for (int p : groups[0]) m[2 * p] -= gx, m[2 * p + 1] -= gy;
  for (int p : groups[1]) m[2 * p] += gx, m[2 * p + 1] += gy;
}

}  // namespace

void faceThinFilter::rotateEye() {
  if (!outside_gate(_eye_rotate)) return;
  // The offset makes 0.5 come out as no rotation, with 2.5 degrees either way at 0 and 1. A value
  // of 0.9 gives 0.0349 rad, 2 degrees. Starting at entry 1 leaves out the centre.
  rotate_eye_rows(1, kEyeRow - 1, _eye_rotate * 0.0872665f - 0.0436332f, nullptr);
}

void faceThinFilter::moveEye() {
  if (!outside_gate(_eye_move)) return;
  // 21 is in the first row, so above 0.5 the eyes close in: 0.9 gives k = 0.016, and each eye
  // moves 1.6 percent of the distance between the centres.
  move_apart(_model.data(), bigEyeIndx, 21, 38, 0.04f * (_eye_move - 0.5f));
}

void faceThinFilter::rotateEyeEnd() {
  if (!outside_gate(_eye_end_rotate)) return;
  // Entries 8 to 14 surround the corner at entry 11. At 0.9 that corner turns by 3 degrees and the
  // outermost entries of the run by a quarter of it.
  rotate_eye_rows(8, 7, _eye_end_rotate * 0.1308997f - 0.0654498f, kEndFactors);
}

void faceThinFilter::rotateEyeFront() {
  if (!outside_gate(_eye_front_rotate)) return;
  const float a = _eye_front_rotate * 0.1745329f - 0.0872665f;
  // The peak is at entry 3, the corner nearest the nose. The row is a ring, so the fade on the
  // other side wraps round to entries 18, 17 and 16.
  static constexpr float kFactors[kEyeRow] = {0, 0, 0, 1.0f, 0.75f, 0.5f, 0.25f, 0,    0,    0,
                                              0, 0, 0, 0,    0,     0,    0.25f, 0.5f, 0.75f};
  rotate_eye_rows(0, kEyeRow, a, kFactors);
}

void faceThinFilter::moveEyeBrow() {
  if (!outside_gate(_eyebrow)) return;
  // 24 lies in the first brow, so values above 0.5 move the brows towards each other.
  move_apart(_model.data(), moveEyeBrowIndx, 24, 41, 0.03f * (_eyebrow - 0.5f));
}

void faceThinFilter::bigMouth() {
  if (!outside_gate(_mouth)) return;
  const float i = _mouth;
  // The two lines meet at 0 for 0.5, but the upper one is steeper: 0.4 gives 0.016 and 0.6 gives
  // -0.04. Values above 0.5 shrink the mouth.
  const float k = i < 0.5f ? -0.16f * i + 0.08f : -0.4f * i + 0.2f;
  float* m = _model.data();
  const float cx = (m[2 * 60] + m[2 * 64]) / 2, cy = (m[2 * 60 + 1] + m[2 * 64 + 1]) / 2;
  auto scale = [&](const int* points, int n, float f) {
    for (int e = 0; e < n; ++e) {
      float* p = m + 2 * points[e];
      p[0] += (p[0] - cx) * f;
      p[1] += (p[1] - cy) * f;
    }
  };
  // The upper lip a little more than the lower one.
  scale(kOuterUpper, 12, 0.6f * k);
  scale(kOuterLower, 12, 0.5f * k);
  scale(kInnerUpper, 11, 0.6f * k);
  scale(kInnerLower, 11, 0.5f * k);
}

// Moves the mouth points towards a circle round 115, whose radius is the mean distance of the
// corners 58 and 62. A slider of 0 gives k = 0.06, taking each point 6 percent of the way to the
// circle; above 0.5 k is negative and the points go away from it.
void faceThinFilter::makeMoonMouth() {
  if (!outside_gate(_moon_mouth)) return;
  const float i = _moon_mouth;
  const float k = i < 0.5f ? -0.12f * i + 0.06f : -0.18f * i + 0.09f;
  float* m = _model.data();
  const float ox = m[2 * 115], oy = m[2 * 115 + 1];
  const float radius = (std::hypot(m[2 * 58] - ox, m[2 * 58 + 1] - oy) +
                        std::hypot(m[2 * 62] - ox, m[2 * 62 + 1] - oy)) /
                       2;
  for (int p : all_mouth()) {
    float* q = m + 2 * p;
    const float r = std::hypot(q[0] - ox, q[1] - oy);
    // A point on the centre divides by zero (0 x infinity): it stays.
    if (r == 0) continue;
    const float f = (radius - r) / r * k;
    q[0] += (q[0] - ox) * f;
    q[1] += (q[1] - oy) * f;
  }
}

namespace {

// Both points of a pair step towards each other by k times their gap, so the gap shrinks by 2k. A
// nose value of 0.75 gives k = 0.02 and narrows each pair by 4 percent. The step is computed
// before either point changes.
void move_pairs(float* m, const int (*pairs)[2], int n, float k) {
  for (int e = 0; e < n; ++e) {
    float* l = m + 2 * pairs[e][0];
    float* r = m + 2 * pairs[e][1];
    const float gx = (r[0] - l[0]) * k, gy = (r[1] - l[1]) * k;
    l[0] += gx, l[1] += gy;
    r[0] -= gx, r[1] -= gy;
  }
}

}  // namespace

void faceThinFilter::moveNose() {
  if (outside_gate(_nose)) move_pairs(_model.data(), moveNoseIndx, 7, 0.08f * (_nose - 0.5f));
}

void faceThinFilter::moveNoseEnd() {
  if (outside_gate(_nose_end)) {
    // Skips the first three pairs, which belong to moveNoseBody.
    move_pairs(_model.data(), moveNoseIndx + 3, 4, 0.08f * (_nose_end - 0.5f));
  }
}

void faceThinFilter::moveNoseBody() {
  if (outside_gate(_nose_body)) {
    move_pairs(_model.data(), moveNoseIndx, 3, 0.2f * (_nose_body - 0.5f));
  }
}

void faceThinFilter::shrinkNose(float ratio, float move) {
  if (!outside_gate(ratio)) return;
  float* m = _model.data();
  const float cx = m[2 * 110], cy = m[2 * 110 + 1];
  const float ux = (cx - m[2 * 108]) * move, uy = (cy - m[2 * 108 + 1]) * move;
  for (const auto& pair : moveNoseIndx) {
    for (int p : pair) {
      float* q = m + 2 * p;
      q[0] = q[0] - (q[0] - cx) * 0.2f * (ratio - 0.5f) + ux;
      q[1] = q[1] - (q[1] - cy) * 0.2f * (ratio - 0.5f) + uy;
    }
  }
}

// a is a fraction of the vector from 108 to 110: -0.2 lifts the mouth by a fifth of that distance.
// The gate applies to a as well, so values close to 0.5 do nothing.
void faceThinFilter::moveMouth(float a) {
  if (!outside_gate(a)) return;
  const float dx = (_model[2 * 110] - _model[2 * 108]) * a;
  const float dy = (_model[2 * 110 + 1] - _model[2 * 108 + 1]) * a;
  for (int p : all_mouth()) shift(_model.data(), p, dx, dy);
}

// Positive values lower both brows, since the direction runs from 108 to 110; 0.1 moves them a
// tenth of that length.
void faceThinFilter::moveEyeBrowY(float a) {
  if (!outside_gate(a)) return;
  const float dx = (_model[2 * 110] - _model[2 * 108]) * a;
  const float dy = (_model[2 * 110 + 1] - _model[2 * 108 + 1]) * a;
  for (const auto& brow : moveEyeBrowIndx) {
    for (int p : brow) shift(_model.data(), p, dx, dy);
  }
}

namespace {

// Works like move_pairs with an optional weight per pair; null means full weight. At k = 0.25 and
// weight 1 each point covers a quarter of the gap, which halves it.
void close_pairs(float* m, const int (*pairs)[2], int n, float k, const float* weights) {
  for (int e = 0; e < n; ++e) {
    float* u = m + 2 * pairs[e][0];
    float* l = m + 2 * pairs[e][1];
    const float w = weights != nullptr ? weights[e] : 1.0f;
    const float gx = (l[0] - u[0]) * k * w, gy = (l[1] - u[1]) * k * w;
    u[0] += gx, u[1] += gy;
    l[0] -= gx, l[1] -= gy;
  }
}

}  // namespace

void faceThinFilter::shrinkEyeBrowheight() {
  if (outside_gate(_eyebrow_shrink)) {
    // The preset's 0.85 gives k = 0.175, so a pair with weight 1 loses 35 percent of its height
    // and one with weight 0.6 loses 21.
    close_pairs(_model.data(), shrinkEyeBrowIndx, 8, 0.5f * (_eyebrow_shrink - 0.5f),
                kEyeBrowShrinkWeight);
  }
}

void faceThinFilter::shrinkEyeheight() {
  if (outside_gate(_eye_shrink)) {
    close_pairs(_model.data(), shrinkEyeIndx, 14, 0.5f * (_eye_shrink - 0.5f), nullptr);
  }
}

void faceThinFilter::rotateMouthEnd() {
  if (!outside_gate(_mouth_end_rotate)) return;
  const float a = _mouth_end_rotate * 0.1308997f - 0.0654498f;
  // Midway between 60 and 64, which are in neither corner row, so both turns use the same centre.
  const float center[2] = {(_model[2 * 60] + _model[2 * 64]) / 2,
                           (_model[2 * 60 + 1] + _model[2 * 64 + 1]) / 2};
  // The corners turn in opposite senses, which moves both of them up or both down. At 0.65 the
  // angle is about 1.1 degrees at the corner itself.
  rotate_about(kMouthCorner[0], 7, center, -a, kEndFactors);
  rotate_about(kMouthCorner[1], 7, center, a, kEndFactors);
}

// ---- offered to callers ----

void faceThinFilter::getNewPointPos() { face_model::derive_points(_model.data()); }

// Compares x distances only, so the result has a sign and depends on the tilt of the head. It
// returns 0 when 50 and 53 share the same x.
float faceThinFilter::get_facewid_per() const {
  const float nose = _model[2 * 53] - _model[2 * 50];
  if (std::fabs(nose) < 1e-12f) return 0.0f;
  return (_model[2 * 64] - _model[2 * 62]) / nose;
}

// Scales the mouth evenly so that the distance from 58 to 62 becomes x times that from 50 to 53.
// With a mouth of 0.2, a nose of 0.1 and x = 1.5, s is 0.75 and the new width 0.15.
void faceThinFilter::bigMouthProToNoseEnd(float x) {
  float* m = _model.data();
  const float mouth = std::hypot(m[2 * 62] - m[2 * 58], m[2 * 62 + 1] - m[2 * 58 + 1]);
  if (mouth < 1e-12f) return;  // a closed-up mouth has no scale to take
  const float nose = std::hypot(m[2 * 53] - m[2 * 50], m[2 * 53 + 1] - m[2 * 50 + 1]);
  const float s = nose * x / mouth;
  const float cx = (m[2 * 60] + m[2 * 64]) / 2, cy = (m[2 * 60 + 1] + m[2 * 64 + 1]) / 2;
  for (int p : all_mouth()) {
    m[2 * p] = cx + (m[2 * p] - cx) * s;
    m[2 * p + 1] = cy + (m[2 * p + 1] - cy) * s;
  }
}

// Sets the gap between brow points 26 and 39 to the distance between the inner eye corners 17 and
// 30. For a gap of 0.1 and corners 0.12 apart, f is 0.1, so each brow moves out by 0.01.
// Coinciding brow points are left alone.
void faceThinFilter::moveEyeBrowEyeWidth() {
  float* m = _model.data();
  const float eyes = std::hypot(m[2 * 39] - m[2 * 26], m[2 * 39 + 1] - m[2 * 26 + 1]);
  if (eyes < 1e-12f) return;
  const float f =
      (std::hypot(m[2 * 30] - m[2 * 17], m[2 * 30 + 1] - m[2 * 17 + 1]) / eyes - 1) * 0.5f;
  // Apart along 39 - 26: the first brow against it.
  move_apart(m, moveEyeBrowIndx, 39, 26, f);
}

void faceThinFilter::moveNoseEndEyeWidth() {
  float* m = _model.data();
  const float nose = std::hypot(m[2 * 53] - m[2 * 50], m[2 * 53 + 1] - m[2 * 50 + 1]);
  if (nose < 1e-12f) return;
  const float f =
      (std::hypot(m[2 * 30] - m[2 * 17], m[2 * 30 + 1] - m[2 * 17 + 1]) / nose - 1) * 0.5f;
  move_pairs(m, moveNoseIndx + 3, 4, f);
}

// Puts the 32 boundary points at a quarter turn chosen by type; other values change nothing. The
// table point (0.25, 0) becomes (0.25, 0), (0.75, 1), (1, 0.25) or (0, 0.75) for types 1 to 4.
// Reading from the table means repeated calls do not add up.
void faceThinFilter::updateOri(int type) {
  if (type < 1 || type > 4) return;
  for (int k = 0; k < 32; ++k) {
    const float x = face_model::faceVertexArrayBoundary[static_cast<size_t>(2 * k)];
    const float y = face_model::faceVertexArrayBoundary[static_cast<size_t>(2 * k + 1)];
    // The boundary points occupy two separate ranges of the model: the first eight are 150 to 157,
    // the other 24 are 192 to 215.
    const int p = k < 8 ? 150 + k : 192 + (k - 8);
    const float turned[4][2] = {{x, y}, {1 - x, 1 - y}, {1 - y, x}, {y, 1 - x}};
    _model[2 * p] = turned[type - 1][0];
    _model[2 * p + 1] = turned[type - 1][1];
  }
}

// Rewrites only y, as the mirrored table value, and leaves x as it stands. Calling it again gives
// the same result, because the model's own y is not read.
void faceThinFilter::overlapBoundPointY() {
  for (int k = 0; k < 32; ++k) {
    const int p = k < 8 ? 150 + k : 192 + (k - 8);
    _model[2 * p + 1] = 1 - face_model::faceVertexArrayBoundary[static_cast<size_t>(2 * k + 1)];
  }
}

}  // namespace ae
