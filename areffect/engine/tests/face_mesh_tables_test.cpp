/*
 * Checks the fixed triangle tables of the face mesh, their texture coordinates, and the index,
 * line, flag and vertex lists that LandMarkUtils derives from them. The table tests walk the raw
 * rows for coverage, shape and shared edges, while the later ones call the getters and compare
 * sizes with the row counts. The sizes follow from a few rules: a triangle gives three indices or
 * six line indices, and a coordinate list has two floats for each of 496 points. Mouth and face
 * swap tests share a synthetic face whose coordinates can be worked out by hand.
 */
#include "areffect/engine/face/face_mesh_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "areffect/engine/face/land_mark_utils.h"

namespace {

using ae::FaceLandmarks;
using ae::LandMarkUtils;
namespace fm = ae::face_mesh;

// Expected contents of one triangle table. The ranges in covered must name exactly the points the
// rows use, and first_rows pins the leading rows, which also fixes their order and winding.
struct TableCase {
  const char* name;
  LandMarkUtils::Table table;
  std::vector<std::pair<int, int>> covered;  // inclusive ranges of mesh points
  std::vector<std::vector<int>> first_rows;
};

// N is deduced from the array type, so the row count follows the data by itself; a plain pointer
// would not match this parameter.
template <size_t N>
LandMarkUtils::Table of(const int32_t (&rows)[N][3]) {
  return {rows, static_cast<int>(N)};
}

std::vector<TableCase> tables() {
  return {
      {"faceTriangleMore",
       of(fm::faceTriangleMore),
       {{13, 50}, {53, 71}, {84, 109}, {111, 149}, {158, 191}, {216, 224}, {301, 334}, {455, 479}},
       {{95, 456, 13}, {456, 95, 457}}},
      {"face_thin_Triangle",
       of(fm::face_thin_Triangle),
       {{0, 50}, {53, 149}, {158, 182}, {236, 245}, {335, 374}},
       {{95, 72, 13}, {72, 95, 1}}},
      {"face_thin_full_Triangle",
       of(fm::face_thin_full_Triangle),
       {{0, 50}, {53, 149}, {158, 182}, {236, 245}, {335, 374}, {480, 495}},
       {{95, 72, 13}, {72, 95, 1}}},
      {"facethintri_rm_insidecircle",
       of(fm::facethintri_rm_insidecircle),
       {{0, 1}, {11, 50}, {53, 72}, {83, 149}, {158, 182}, {236, 245}, {335, 374}},
       {{95, 72, 13}, {72, 95, 1}}},
      {"face_smooth_tri",
       of(fm::face_smooth_tri),
       {{13, 50}, {53, 71}, {84, 149}, {158, 191}, {216, 278}, {308, 318}, {326, 334}, {455, 479}},
       {{456, 158, 455}, {158, 456, 159}}},
      {"eye_and_eyebrow_triangle",
       of(fm::eye_and_eyebrow_triangle),
       {{13, 50},
        {53, 57},
        {84, 110},
        {112, 113},
        {183, 191},
        {225, 230},
        {235, 278},
        {455, 458},
        {476, 479}},
       {{97, 90, 16}, {90, 97, 21}}},
      {"eyebrow_only_tri",
       of(fm::eyebrow_only_tri),
       {{13, 50}, {53, 57}, {84, 110}, {112, 113}, {183, 191}, {235, 246}, {455, 458}, {476, 479}},
       {{50, 458, 457}, {54, 110, 55}}},
      {"eye_triangle",
       of(fm::eye_triangle),
       {{13, 21}, {30, 38}, {88, 107}},
       {{97, 90, 16}, {90, 97, 21}, {21, 97, 93}}},
      {"extended_eye_tri",
       of(fm::extended_eye_tri),
       {{13, 21}, {30, 38}, {88, 107}, {247, 278}},
       {{97, 90, 16}}},
      {"mouth_triangle",
       of(fm::mouth_triangle),
       {{50, 50}, {53, 53}, {57, 71}, {111, 149}, {231, 234}, {458, 476}},
       {{458, 50, 459}, {467, 64, 129}}},
      {"mouth_lip_triangle",
       of(fm::mouth_lip_triangle),
       {{58, 61}, {63, 65}, {118, 133}},
       {{58, 118, 133}, {118, 133, 132}}},
      {"eye_pupil_triangle",
       of(fm::eye_pupil_triangle),
       {{375, 452}},
       {{375, 376, 377}, {375, 377, 378}}},
  };
}

// Cross product of two edges in texture space, which is twice the triangle's area. The sign
// depends on the winding, so the caller takes the absolute value and only tests for flat
// triangles. The three entries of t must be valid rows of face_mask_uv.
double signed_area(const int32_t* t) {
  const float* a = fm::face_mask_uv[t[0]];
  const float* b = fm::face_mask_uv[t[1]];
  const float* c = fm::face_mask_uv[t[2]];
  return (b[0] - a[0]) * double(c[1] - a[1]) - (b[1] - a[1]) * double(c[0] - a[0]);
}

TEST(FaceMeshTablesTest, EveryTableCoversItsPointsAndNoEdgeIsSharedByThree) {
  // Row counts are looked up by table name with at(), which throws for a missing key, so a table
  // added to tables() needs an entry here too.
  const std::map<std::string, int> counts = {
      {"faceTriangleMore", 412},        {"face_thin_Triangle", 414},
      {"face_thin_full_Triangle", 460}, {"facethintri_rm_insidecircle", 376},
      {"face_smooth_tri", 488},         {"eye_and_eyebrow_triangle", 252},
      {"eyebrow_only_tri", 176},        {"eye_triangle", 40},
      {"extended_eye_tri", 104},        {"mouth_triangle", 128},
      {"mouth_lip_triangle", 21},       {"eye_pupil_triangle", 114}};
  for (const TableCase& c : tables()) {
    EXPECT_EQ(c.table.count, counts.at(c.name)) << c.name;
    // Comparing the two sets catches both a point that no triangle uses and a point outside the
    // listed ranges.
    std::set<int> want, have;
    for (auto [a, b] : c.covered)
      for (int i = a; i <= b; ++i) want.insert(i);
    std::map<std::pair<int, int>, int> edge_uses;
    for (int t = 0; t < c.table.count; ++t) {
      const int32_t* row = c.table.rows[t];
      for (int k = 0; k < 3; ++k) have.insert(row[k]);
      // A drawn mesh is flat: no sliver of zero area, no edge in three triangles.
      EXPECT_GT(std::abs(signed_area(row)), 1e-9) << c.name << " row " << t;
      for (int k = 0; k < 3; ++k) {
        const int a = row[k], b = row[(k + 1) % 3];
        // The smaller index goes first so that both directions of an edge share one key: the rows
        // {95, 456, 13} and {456, 95, 457} each add one to {95, 456}, which then counts 2. An edge
        // on the mesh border stays at 1.
        ++edge_uses[{std::min(a, b), std::max(a, b)}];
      }
    }
    EXPECT_EQ(have, want) << c.name;
    for (const auto& [edge, uses] : edge_uses)
      EXPECT_LE(uses, 2) << c.name << " edge " << edge.first << "-" << edge.second;
    for (size_t r = 0; r < c.first_rows.size(); ++r) {
      const int32_t* row = c.table.rows[r];
      EXPECT_EQ((std::vector<int>{row[0], row[1], row[2]}), c.first_rows[r])
          << c.name << " row " << r;
    }
  }
}

TEST(FaceMeshTablesTest, TextureKeepsItsTellingRows) {
  const std::map<int, std::pair<float, float>> rows = {
      {0, {0.1581f, 0.6144f}},   {6, {0.5025f, 0.2861f}},   {12, {0.8430f, 0.6157f}},
      {108, {0.5014f, 0.5839f}}, {375, {0.3494f, 0.6012f}}, {395, {0.6544f, 0.6015f}},
      {453, {0.3369f, 0.5965f}}, {454, {0.6653f, 0.5965f}}, {480, {0.4583f, 5.4867f}},
      {495, {5.5926f, 4.6024f}}};
  for (const auto& [i, uv] : rows) {
    EXPECT_FLOAT_EQ(fm::face_mask_uv[i][0], uv.first) << i;
    EXPECT_FLOAT_EQ(fm::face_mask_uv[i][1], uv.second) << i;
  }
  // These last 16 points have coordinates that can lie far outside 0 to 1, so they are held to
  // wide bounds instead of the unit square.
  for (int i = 480; i < 496; ++i) {
    EXPECT_GE(fm::face_mask_uv[i][0], -4.67f);
    EXPECT_LE(fm::face_mask_uv[i][0], 5.6f);
    EXPECT_GE(fm::face_mask_uv[i][1], -2.59f);
    EXPECT_LE(fm::face_mask_uv[i][1], 5.5f);
  }
}

TEST(FaceMeshTablesTest, IndicesWithTextureCoordinates) {
  LandMarkUtils u;
  // The outputs start with one stray element to show that the getter replaces old contents:
  // appending would give 1237 and 993 instead of 412 * 3 = 1236 and 496 * 2 = 992.
  std::vector<int> idx = {7};
  std::vector<float> uv = {7};
  u.get_face_indices_texcood(idx, uv);
  ASSERT_EQ(idx.size(), 1236u);
  ASSERT_EQ(uv.size(), 992u);
  EXPECT_EQ(std::vector<int>(idx.begin(), idx.begin() + 6),
            (std::vector<int>{95, 456, 13, 456, 95, 457}));
  EXPECT_FLOAT_EQ(uv[0], 0.1581f);
  EXPECT_FLOAT_EQ(uv[1], 0.6144f);

  // The bands: eyes 0.5 to 0.7, eyes and brows 0.4 to 0.8, mouth 0.2 to 0.6.
  u.get_eye_only_indices_texcood(idx, uv);
  EXPECT_EQ(idx.size(), 120u);
  // A band stretches v so that its low end maps to 0 and its high end to 1, that is (v - low) /
  // (high - low). For 0.5 to 0.7 this is v / 0.2 - 2.5, so 0.6144 becomes 3.072 - 2.5 = 0.572. The
  // u value is left alone.
  EXPECT_FLOAT_EQ(uv[1], static_cast<float>(double(0.6144f) / 0.2 - 2.5));
  EXPECT_NEAR(uv[1], 0.572f, 1e-4);
  EXPECT_FLOAT_EQ(uv[0], 0.1581f);
  u.get_eye_eyebrow_indices_texcood(idx, uv);
  EXPECT_EQ(idx.size(), 252u * 3);
  EXPECT_FLOAT_EQ(uv[1], static_cast<float>(double(0.6144f) / 0.4 - 1));
  u.get_mouth_lip_indices_texcood(idx, uv);
  EXPECT_EQ(idx.size(), 63u);
  // Element 13 is the v of point 6, since each point takes two floats: 0.2861 / 0.4 - 0.5 is about
  // 0.215.
  EXPECT_FLOAT_EQ(uv[13], static_cast<float>(double(0.2861f) / 0.4 - 0.5));

  std::vector<int16_t> shorts;
  u.get_face_thin_fullscreen_indices(shorts);
  EXPECT_EQ(shorts.size(), 1380u);
  EXPECT_EQ(shorts[0], 95);
  u.get_face_thin_rm_circle_indices(shorts);
  EXPECT_EQ(shorts.size(), 1128u);
}

TEST(FaceMeshTablesTest, LinesAndKinds) {
  LandMarkUtils u;
  std::vector<int> lines;
  u.get_indices_for_lines(0, lines);
  // Each triangle becomes three separate lines of two indices, so 412 rows give 412 * 6 = 2472.
  // Corners a, b, c are written as a-b, b-c, a-c, and an edge shared by two triangles appears
  // twice.
  ASSERT_EQ(lines.size(), 2472u);
  EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 6),
            (std::vector<int>{95, 456, 456, 13, 95, 13}));

  const std::vector<std::pair<int, size_t>> line_kinds = {
      {1, 252 * 6}, {2, 128 * 6}, {3, 460 * 6}, {4, 488 * 6}, {5, 114 * 6},
      {6, 40 * 6},  {7, 176 * 6}, {8, 376 * 6}, {9, 460 * 6}, {10, 104 * 6}};
  for (auto [kind, size] : line_kinds) {
    u.get_indices_for_lines(kind, lines);
    EXPECT_EQ(lines.size(), size) << "kind " << kind;
  }
  // The kind numbers here are not those of the line getter: kind 3 is the 176 row table here but a
  // 460 row table there.
  const std::vector<std::pair<int, size_t>> uv_kinds = {{0, 412 * 3}, {1, 252 * 3}, {2, 128 * 3},
                                                        {3, 176 * 3}, {4, 114 * 3}, {5, 21 * 3},
                                                        {6, 40 * 3}};
  std::vector<int> idx;
  std::vector<float> uv;
  for (auto [kind, size] : uv_kinds) {
    u.get_indices_uv(kind, idx, uv);
    EXPECT_EQ(idx.size(), size) << "kind " << kind;
    EXPECT_EQ(uv.size(), 992u) << "kind " << kind;
  }
  // A kind without a table leaves the outputs as they were.
  idx = {1, 2};
  uv = {3};
  lines = {4};
  // Kinds 7 and 8 are valid for lines but have no entry for coordinates, so they belong with the
  // unknown kinds in this loop.
  for (int kind : {7, 8, 11, -1}) u.get_indices_uv(kind, idx, uv);
  u.get_indices_for_lines(11, lines);
  EXPECT_EQ(idx, (std::vector<int>{1, 2}));
  EXPECT_EQ(uv, std::vector<float>{3});
  EXPECT_EQ(lines, std::vector<int>{4});
}

TEST(FaceMeshTablesTest, ReplaceableTables) {
  LandMarkUtils u;
  std::vector<int> idx;
  std::vector<float> uv;
  // A table of zero rows may come with a null pointer. The index list then ends up empty, but the
  // coordinates of all 496 points are still delivered.
  u.set_eye_eyebrow_triangle(0, nullptr);
  u.get_eye_eyebrow_indices_texcood(idx, uv);
  EXPECT_TRUE(idx.empty());
  EXPECT_EQ(uv.size(), 992u);

  const int32_t rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
  u.set_face_triangle_facethin(2, rows);
  std::vector<int16_t> shorts;
  u.get_face_thin_indices(shorts);
  EXPECT_EQ(shorts, (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
  std::vector<int> lines;
  u.get_face_thin_indices_for_lines(lines);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 2, 3, 1, 3, 4, 5, 5, 6, 4, 6}));

  // More than 500 rows are refused; the table stays.
  std::vector<int32_t> big(501 * 3, 9);
  // The cast views the flat vector as rows of three, so the vector must hold at least three times
  // as many values as the rows passed. The limit itself is accepted: 501 rows leave the two row
  // table in place, 500 rows replace it and give 1500 indices.
  u.set_face_triangle_facethin(501, reinterpret_cast<const int32_t(*)[3]>(big.data()));
  u.get_face_thin_indices(shorts);
  EXPECT_EQ(shorts.size(), 6u);
  u.set_face_triangle_facethin(500, reinterpret_cast<const int32_t(*)[3]>(big.data()));
  u.get_face_thin_indices_texcood(idx, uv);
  EXPECT_EQ(idx.size(), 1500u);
  // A negative count is not refused like a count above the limit; it empties the table.
  u.set_face_triangle_facethin(-3, rows);
  u.get_face_thin_indices(shorts);
  EXPECT_TRUE(shorts.empty());

  // Another owner starts from the initial tables.
  LandMarkUtils fresh;
  fresh.get_face_thin_indices_texcood(idx, uv);
  EXPECT_EQ(idx.size(), 414u * 3);
}

TEST(FaceMeshTablesTest, IrisFlags) {
  LandMarkUtils u;
  std::vector<float> flags;
  u.get_eye_pupil_flag(flags);
  // One flag per mesh point: 0 outside 375 to 452, and 1 or 2 at the points checked inside. The
  // two values do not split the range at a single index, as 395 and 414 have 2 while 415 and 433
  // have 1 again.
  ASSERT_EQ(flags.size(), 496u);
  EXPECT_EQ(flags[375], 1.0f);
  EXPECT_EQ(flags[433], 1.0f);
  EXPECT_EQ(flags[395], 2.0f);
  EXPECT_EQ(flags[452], 2.0f);
  EXPECT_EQ(flags[374], 0.0f);
  EXPECT_EQ(flags[453], 0.0f);
  EXPECT_EQ(flags[414], 2.0f);
  EXPECT_EQ(flags[415], 1.0f);
}

// Builds a face of 150 points where point i lies at (100 + i, 200 + 2i), then gives both points of
// each listed pair the same position, so every gap between the lips is exactly zero.
FaceLandmarks closed_mouth() {
  FaceLandmarks f;
  for (int i = 0; i < 150; ++i) f.points.insert(f.points.end(), {100.0f + i, 200.0f + 2 * i});
  const int pairs[11][2] = {{134, 149}, {135, 148}, {66, 71}, {136, 147}, {137, 146}, {67, 70},
                            {138, 145}, {139, 144}, {68, 69}, {140, 143}, {141, 142}};
  // The second point of a pair takes the position of the first, so point 70 moves to that of 67,
  // (167, 334). No index occurs twice in the list, so the order of the pairs does not matter.
  for (const auto& p : pairs) {
    f.points[2 * p[1]] = f.points[2 * p[0]];
    f.points[2 * p[1] + 1] = f.points[2 * p[0] + 1];
  }
  return f;
}

TEST(FaceMeshTablesTest, OpenMouth) {
  LandMarkUtils u;
  FaceLandmarks f = closed_mouth();
  EXPECT_EQ(u.get_open_mouth_value(0, {f}), 0.0f);
  // Near 167 neighbouring floats are about 0.000015 apart, so a step of 0.001 is not lost in
  // rounding.
  f.points[2 * 70] += 0.001f;  // one lower point moves a thousandth of a pixel
  EXPECT_EQ(u.get_open_mouth_value(0, {f}), 1.0f);
  EXPECT_EQ(u.get_open_mouth_value(1, {f}), 0.0f);
  EXPECT_EQ(u.get_open_mouth_value(-1, {f}), 0.0f);
  FaceLandmarks short_face;
  // One point too few: the pairs reach index 149, so 150 points are needed.
  short_face.points.assign(149 * 2, 1.0f);
  EXPECT_EQ(u.get_open_mouth_value(0, {short_face}), 0.0f);
  // Eleven faces give 0 even though face 0 alone would count as open.
  EXPECT_EQ(u.get_open_mouth_value(0, std::vector<FaceLandmarks>(11, f)), 0.0f);
}

TEST(FaceMeshTablesTest, FaceSwapMesh) {
  LandMarkUtils u;
  std::vector<float> uv;
  u.get_swap_face_mask_uv(uv);
  // 102 floats are 51 vertices, and 213 indices are 71 triangles; the last index, 50, is the last
  // vertex.
  ASSERT_EQ(uv.size(), 102u);
  EXPECT_FLOAT_EQ(uv[0], 0.08f);
  EXPECT_FLOAT_EQ(uv[1], 0.81f);
  EXPECT_FLOAT_EQ(uv[60], 0.515f);
  EXPECT_FLOAT_EQ(uv[61], 0.86f);
  EXPECT_FLOAT_EQ(uv[100], 0.53f);
  EXPECT_FLOAT_EQ(uv[101], 0.51f);
  std::vector<int> tris;
  u.get_swap_face_triangle_indices(tris);
  ASSERT_EQ(tris.size(), 213u);
  EXPECT_EQ(tris[0], 36);
  EXPECT_EQ(tris[212], 50);

  FaceLandmarks f = closed_mouth();
  // The size has to be set before vertices are read, since landmark pixels are divided by it:
  // landmark 72 at (172, 344) becomes 172 / 200 = 0.86 and 344 / 400 = 0.86.
  u.set_landmark_normalization_size(200, 400);
  std::vector<float> v = {5};
  u.get_swap_face_vertex(v, 0, {f});
  ASSERT_EQ(v.size(), 102u);
  EXPECT_FLOAT_EQ(v[2], (100.0f + 72) / 200);  // vertex 1 is landmark 72
  EXPECT_FLOAT_EQ(v[3], (200.0f + 144) / 400);
  // Element 60 is the x of vertex 30, which has no landmark of its own: (126 + 139) / 2 / 200 =
  // 0.6625.
  EXPECT_FLOAT_EQ(v[60], ((100.0f + 26) + (100.0f + 39)) / 2 / 200);  // 26 and 39 halfway
  // Only face 0 exists, so asking for face 3 clears the output instead of leaving the old vertices
  // in it.
  u.get_swap_face_vertex(v, 3, {f});
  EXPECT_TRUE(v.empty());

  // Pixel pairs: y turned over for camera fix type 1.
  std::vector<float> pixels(116 * 2, 0.0f);
  // Only landmark 72 gets a nonzero x, and with a width of 100 it shows up at vertex 1 as 50 / 100
  // = 0.5.
  pixels[2 * 72] = 50;
  u.get_swap_face_vertex(v, pixels.data(), 100, 80);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], 0.5f);
  u.set_camera_fix_type(1);
  u.get_swap_face_vertex(v, pixels.data(), 100, 80);
  // With y turned over, vertex 0 at pixel row 0 goes from 0 to 1.
  EXPECT_FLOAT_EQ(v[1], 1.0f);
}

}  // namespace
