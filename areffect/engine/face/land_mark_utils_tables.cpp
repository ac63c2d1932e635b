// The mesh tables' side of LandMarkUtils: indices, texture coordinates,
// debug lines, iris flags, the open-mouth test and the face-swap mesh.
#include <cmath>
#include <cstring>

#include "areffect/engine/face/face_mesh_tables.h"
#include "areffect/engine/face/land_mark_utils.h"

namespace ae {

namespace fm = face_mesh;

namespace {

// Takes the row count from the array type, so it follows the table's declared size. The result
// only points at the rows and owns nothing.
template <size_t N>
constexpr LandMarkUtils::Table constant(const int32_t (&rows)[N][3]) {
  return {rows, static_cast<int>(N)};
}

// v' = v / scale - offset, in double precision: the band of the standard
// texture that holds a region stretched onto the region's own texture.
struct VBand {
  double scale;
  double offset;
};
// Each band maps a range of v to 0..1: kEyesAndBrows takes 0.4 to 0.8, kEyes 0.5 to 0.7 and kMouth
// 0.2 to 0.6. For kEyes, v 0.6 gives 0.6 / 0.2 - 2.5 = 0.5. Points outside the range get a v below
// 0 or above 1.
constexpr VBand kWholeFace{1.0, 0.0};
constexpr VBand kEyesAndBrows{0.4, 1.0};
constexpr VBand kEyes{0.2, 2.5};
constexpr VBand kMouth{0.4, 0.5};

// A count of 0, as an emptied replaceable table has, leaves out empty.
void put_triangles(std::vector<int>& out, const int32_t (*rows)[3], int count) {
  out.clear();
  out.reserve(static_cast<size_t>(count) * 3);
  for (int t = 0; t < count; ++t) out.insert(out.end(), {rows[t][0], rows[t][1], rows[t][2]});
}

// Writes a pair for each mesh point, whether or not the chosen triangles use it, so that mesh
// index i finds its coordinates at 2i and 2i + 1.
void put_texcoords(std::vector<float>& out, VBand band) {
  out.clear();
  out.reserve(LandMarkUtils::k_mesh_points * 2);
  for (int i = 0; i < LandMarkUtils::k_mesh_points; ++i) {
    out.push_back(fm::face_mask_uv[i][0]);
    const double v = fm::face_mask_uv[i][1];
    // A scale of exactly 1 copies v and ignores the offset, so a band that only shifts v would
    // have no effect here.
    out.push_back(band.scale == 1.0 ? static_cast<float>(v)
                                    : static_cast<float>(v / band.scale - band.offset));
  }
}

// Row (5, 6, 7) becomes 5, 6, 6, 7, 5, 7. An edge shared by two triangles is written twice.
void put_lines(std::vector<int>& out, const int32_t (*rows)[3], int count) {
  out.clear();
  out.reserve(static_cast<size_t>(count) * 6);
  for (int t = 0; t < count; ++t) {
    const int a = rows[t][0], b = rows[t][1], c = rows[t][2];
    out.insert(out.end(), {a, b, b, c, a, c});
  }
}

// Narrowing to 16 bits keeps the value as long as the indices stay within the 496 mesh points.
void put_short(std::vector<int16_t>& out, const int32_t (*rows)[3], int count) {
  out.clear();
  out.reserve(static_cast<size_t>(count) * 3);
  for (int t = 0; t < count; ++t)
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<int16_t>(rows[t][k]));
}

// The size limit is tested first, so 501 rows with a null pointer are refused and the old table
// stays, while 500 or fewer with a null pointer empty it. Returns false only for a refusal.
bool replace_table(int32_t (*rows)[3], int& count, int n, const int32_t (*from)[3]) {
  if (n > LandMarkUtils::k_max_replaceable) return false;
  if (n <= 0 || from == nullptr) {
    count = 0;
    return true;
  }
  // The caller must supply at least n rows, and they must not overlap the destination, as memcpy
  // requires. The caller's array is not needed afterwards.
  std::memcpy(rows, from, sizeof(int32_t) * 3 * static_cast<size_t>(n));
  count = n;
  return true;
}

// The inner lip pairs that meet when the mouth is closed.
constexpr int kLipPairs[11][2] = {{134, 149}, {135, 148}, {66, 71},   {136, 147},
                                  {137, 146}, {67, 70},   {138, 145}, {139, 144},
                                  {68, 69},   {140, 143}, {141, 142}};
// Fifty vertices come from landmarks through faceswap_morph_idx, and the one at kSwapMidpoint is
// computed. The table's entry at that position is never read.
constexpr int kSwapVertices = 51;
constexpr int kSwapMidpoint = 30;  // between landmarks 26 and 39
// The computed vertex has no single landmark to look up in Mask_uv, so its texture position is
// given here.
constexpr float kSwapMidpointUv[2] = {0.515f, 0.86f};

}  // namespace

// Copies the initial lists into this object, so a later replacement affects no other instance.
// Both counts are below k_max_replaceable, so neither copy can be refused.
LandMarkUtils::LandMarkUtils() {
  replace_table(face_thin_rows_, face_thin_count_, 414, fm::face_thin_Triangle);
  replace_table(eye_eyebrow_rows_, eye_eyebrow_count_, 252, fm::eye_and_eyebrow_triangle);
}

// The table expression is evaluated on each call, so a getter built on face_thin_table() or
// eye_eyebrow_table() returns the rows in force at that moment. The band has to suit the region
// the table covers, since it alone decides how v is remapped.
#define AE_TEXCOOD_GETTER(name, table, band)                                          \
  void LandMarkUtils::name(std::vector<int>& indices, std::vector<float>& uv) const { \
    const Table t = table;                                                            \
    put_triangles(indices, t.rows, t.count);                                          \
    put_texcoords(uv, band);                                                          \
  }
AE_TEXCOOD_GETTER(get_face_indices_texcood, constant(fm::faceTriangleMore), kWholeFace)
AE_TEXCOOD_GETTER(get_face_thin_indices_texcood, face_thin_table(), kWholeFace)
AE_TEXCOOD_GETTER(get_face_thin_fullscreen_indices_texcood, constant(fm::face_thin_full_Triangle),
                  kWholeFace)
AE_TEXCOOD_GETTER(get_face_thin_rm_circle_indices_texcood,
                  constant(fm::facethintri_rm_insidecircle), kWholeFace)
AE_TEXCOOD_GETTER(get_skin_smooth_indices_texcood, constant(fm::face_smooth_tri), kWholeFace)
AE_TEXCOOD_GETTER(get_eye_eyebrow_indices_texcood, eye_eyebrow_table(), kEyesAndBrows)
AE_TEXCOOD_GETTER(get_eyebrow_only_indices_texcood, constant(fm::eyebrow_only_tri), kEyesAndBrows)
AE_TEXCOOD_GETTER(get_two_circle_eye_indices_texcood, constant(fm::extended_eye_tri), kEyesAndBrows)
AE_TEXCOOD_GETTER(get_eye_only_indices_texcood, constant(fm::eye_triangle), kEyes)
AE_TEXCOOD_GETTER(get_eye_pupil_indices_texcood, constant(fm::eye_pupil_triangle), kEyes)
AE_TEXCOOD_GETTER(get_mouth_indices_texcood, constant(fm::mouth_triangle), kMouth)
AE_TEXCOOD_GETTER(get_mouth_lip_indices_texcood, constant(fm::mouth_lip_triangle), kMouth)
#undef AE_TEXCOOD_GETTER

void LandMarkUtils::get_face_thin_indices(std::vector<int16_t>& out) const {
  // Reads the replaceable rows, so it follows set_face_triangle_facethin; the two 16-bit getters
  // below use constant tables.
  put_short(out, face_thin_rows_, face_thin_count_);
}
void LandMarkUtils::get_face_thin_fullscreen_indices(std::vector<int16_t>& out) const {
  const Table t = constant(fm::face_thin_full_Triangle);
  put_short(out, t.rows, t.count);
}
void LandMarkUtils::get_face_thin_rm_circle_indices(std::vector<int16_t>& out) const {
  const Table t = constant(fm::facethintri_rm_insidecircle);
  put_short(out, t.rows, t.count);
}

// Debug lines come from the same tables as the filled triangles, so replacing a table changes its
// lines as well.
#define AE_LINES_GETTER(name, table)                      \
  void LandMarkUtils::name(std::vector<int>& out) const { \
    const Table t = table;                                \
    put_lines(out, t.rows, t.count);                      \
  }
AE_LINES_GETTER(get_face_indices_for_lines, constant(fm::faceTriangleMore))
AE_LINES_GETTER(get_face_thin_indices_for_lines, face_thin_table())
AE_LINES_GETTER(get_face_thin_full_indices_for_lines, constant(fm::face_thin_full_Triangle))
AE_LINES_GETTER(get_face_thin_rm_circle_indices_for_lines,
                constant(fm::facethintri_rm_insidecircle))
AE_LINES_GETTER(get_face_smooth_indices_for_lines, constant(fm::face_smooth_tri))
AE_LINES_GETTER(get_eye_indices_for_lines, eye_eyebrow_table())
AE_LINES_GETTER(get_eyebrow_only_indices_for_lines, constant(fm::eyebrow_only_tri))
AE_LINES_GETTER(get_mouth_indices_for_lines, constant(fm::mouth_triangle))
AE_LINES_GETTER(get_eye_pupil_indices_for_lines, constant(fm::eye_pupil_triangle))
AE_LINES_GETTER(get_eye_only_indices_for_lines, constant(fm::eye_triangle))
AE_LINES_GETTER(get_extended_eye_indices_for_lines, constant(fm::extended_eye_tri))
#undef AE_LINES_GETTER

void LandMarkUtils::get_indices_for_lines(int kind, std::vector<int>& out) const {
  // These kind numbers are separate from those of get_indices_uv: the pupil is 5 here and 4 there,
  // and eyebrows alone are 7 here and 3 there. Don't pass one method's kind to the other.
  switch (kind) {
    case 0:
      return get_face_indices_for_lines(out);
    case 1:
      return get_eye_indices_for_lines(out);
    case 2:
      return get_mouth_indices_for_lines(out);
    case 3:
      return get_face_thin_full_indices_for_lines(out);
    case 4:
      return get_face_smooth_indices_for_lines(out);
    case 5:
      return get_eye_pupil_indices_for_lines(out);
    case 6:
      return get_eye_only_indices_for_lines(out);
    case 7:
      return get_eyebrow_only_indices_for_lines(out);
    case 8:
      return get_face_thin_rm_circle_indices_for_lines(out);
    case 9:
      return get_face_thin_full_indices_for_lines(out);
    case 10:
      return get_extended_eye_indices_for_lines(out);
    default:
      return;
  }
}

void LandMarkUtils::get_indices_uv(int kind, std::vector<int>& indices,
                                   std::vector<float>& uv) const {
  // The triangles and coordinates of one kind come from a single getter, which keeps the table and
  // its band matched.
  switch (kind) {
    case 0:
      return get_face_indices_texcood(indices, uv);
    case 1:
      return get_eye_eyebrow_indices_texcood(indices, uv);
    case 2:
      return get_mouth_indices_texcood(indices, uv);
    case 3:
      return get_eyebrow_only_indices_texcood(indices, uv);
    case 4:
      return get_eye_pupil_indices_texcood(indices, uv);
    case 5:
      return get_mouth_lip_indices_texcood(indices, uv);
    case 6:
      return get_eye_only_indices_texcood(indices, uv);
    default:
      return;
  }
}

void LandMarkUtils::set_face_triangle_facethin(int n, const int32_t (*rows)[3]) {
  // The 32-bit triangles, the 16-bit list and the debug lines all read these rows, so they change
  // together. Rows should hold indices below 496, the number of points with texture coordinates.
  replace_table(face_thin_rows_, face_thin_count_, n, rows);
}

void LandMarkUtils::set_eye_eyebrow_triangle(int n, const int32_t (*rows)[3]) {
  // Changes both get_eye_eyebrow_indices_texcood and get_eye_indices_for_lines.
  replace_table(eye_eyebrow_rows_, eye_eyebrow_count_, n, rows);
}

void LandMarkUtils::get_eye_pupil_flag(std::vector<float>& out) const {
  // Marks one iris with 1, the other with 2 and the rest of the mesh with 0. Each iris is 20
  // loaded points plus the 19 ring points that get_new_point_pos scales from them, so these ranges
  // must change along with that method.
  out.assign(k_mesh_points, 0.0f);
  for (int i = 375; i <= 394; ++i) out[i] = 1.0f;
  for (int i = 415; i <= 433; ++i) out[i] = 1.0f;
  for (int i = 395; i <= 414; ++i) out[i] = 2.0f;
  for (int i = 434; i <= 452; ++i) out[i] = 2.0f;
}

float LandMarkUtils::get_open_mouth_value(int face, const std::vector<FaceLandmarks>& marks) const {
  // The highest landmark in kLipPairs is 149, so 150 pairs of floats cover each read below.
  if (!is_valid(face, marks) || marks[face].points.size() < 150 * 2) return 0.0f;
  const std::vector<float>& p = marks[face].points;
  for (const auto& pair : kLipPairs) {
    const float dx = std::fabs(p[2 * pair[0]] - p[2 * pair[1]]);
    const float dy = std::fabs(p[2 * pair[0] + 1] - p[2 * pair[1] + 1]);
    // The first pair that is apart decides the result; 0 needs all the pairs to meet on both axes.
    // Written as a negation, the test also counts a NaN coordinate as open. The points are
    // compared as supplied, without normalisation.
    if (!(dx < 0.0001f && dy < 0.0001f)) return 1.0f;
  }
  return 0.0f;
}

void LandMarkUtils::get_swap_face_mask_uv(std::vector<float>& out) const {
  out.clear();
  out.reserve(kSwapVertices * 2);
  // Vertex j here must be the same vertex as j in both get_swap_face_vertex overloads, so the
  // three loops share the index table and the midpoint position.
  for (int j = 0; j < kSwapVertices; ++j) {
    if (j == kSwapMidpoint) {
      out.insert(out.end(), {kSwapMidpointUv[0], kSwapMidpointUv[1]});
    } else {
      const int l = fm::faceswap_morph_idx[j];
      out.insert(out.end(), {fm::Mask_uv[l][0], fm::Mask_uv[l][1]});
    }
  }
}

void LandMarkUtils::get_swap_face_triangle_indices(std::vector<int>& out) const {
  // Gives 213 indices; the count is written out here, so it has to be kept in step with the table.
  put_triangles(out, fm::face_swap_triangle, 71);
}

void LandMarkUtils::get_swap_face_vertex(std::vector<float>& out, int face,
                                         const std::vector<FaceLandmarks>& marks) const {
  out.clear();
  // The output is already cleared, so an unusable face gives an empty list and not the previous
  // vertices.
  if (!is_valid(face, marks) || marks[face].points.size() < 150 * 2) return;
  const std::vector<float>& p = marks[face].points;
  out.reserve(kSwapVertices * 2);
  for (int j = 0; j < kSwapVertices; ++j) {
    float px, py;
    if (j == kSwapMidpoint) {
      // The average is taken in input units and normalised afterwards like the other vertices: x
      // of 300 and 340 give 320, which is about 0.444 at the default width of 720.
      px = (p[2 * 26] + p[2 * 39]) / 2;
      py = (p[2 * 26 + 1] + p[2 * 39 + 1]) / 2;
    } else {
      const int l = fm::faceswap_morph_idx[j];
      px = p[2 * l];
      py = p[2 * l + 1];
    }
    float x, y;
    // Uses the same conversion as the mesh, including the mock pass-through, so these vertices
    // share the coordinates of get_face_vertex.
    normalize_points(x, y, px, py);
    out.insert(out.end(), {x, y});
  }
}

void LandMarkUtils::get_swap_face_vertex(std::vector<float>& out, const float* points, float width,
                                         float height) const {
  // Clearing before the null test means a null pointer gives an empty result.
  out.clear();
  if (points == nullptr) return;
  out.reserve(kSwapVertices * 2);
  for (int j = 0; j < kSwapVertices; ++j) {
    float px, py;
    if (j == kSwapMidpoint) {
      px = (points[2 * 26] + points[2 * 39]) / 2;
      py = (points[2 * 26 + 1] + points[2 * 39 + 1]) / 2;
    } else {
      const int l = fm::faceswap_morph_idx[j];
      px = points[2 * l];
      py = points[2 * l + 1];
    }
    // Divides by the caller's picture size, which must not be zero; the stored normalisation size
    // and the mock setting play no part here.
    float y = py / height;
    // Type 1 flips the picture vertically: py 320 in a height of 1280 gives 0.25, then 0.75. The
    // overload that takes a face does not flip.
    if (camera_fix_type_ == 1) y = 1.0f - y;
    out.insert(out.end(), {px / width, y});
  }
}

}  // namespace ae
