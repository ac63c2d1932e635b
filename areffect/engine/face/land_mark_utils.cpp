/*
 * Builds the mesh of one face in a single pass: get_face_vertex calls get_new_point_pos, which
 * checks the face, normalises its landmarks into a local array, reads the head angles and derives
 * the further points. The steps depend on their order, since later ones read points that earlier
 * ones made or moved. The finished mesh goes into the member face_vertex_array_, which holds one
 * face at a time until the next successful build overwrites it.
 */
#include "areffect/engine/face/land_mark_utils.h"

#include <algorithm>
#include <cmath>

namespace ae {

namespace {

struct P {
  float x = 0, y = 0;
};

P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, float w) { return {a.x * w, a.y * w}; }
P operator/(P a, float d) { return {a.x / d, a.y / d}; }

// R + (P - R)·w, as P·w - R·(w - 1) in double precision.
P scale_about(P p, P r, float w) {
  // A w of 1 keeps p, 0 gives r and more than 1 pushes p away from r: p.x 0.6, r.x 0.5 and w 1.2
  // give 0.72 - 0.1 = 0.62.
  const double wd = w;
  return {static_cast<float>(p.x * wd - r.x * (wd - 1.0)),
          static_cast<float>(p.y * wd - r.y * (wd - 1.0))};
}

}  // namespace

bool LandMarkUtils::is_valid(int face, const std::vector<FaceLandmarks>& marks) {
  // The limit applies to the whole list: with 11 entries even face 0 is invalid.
  const int n = static_cast<int>(marks.size());
  return n >= 1 && n <= k_max_faces && face >= 0 && face < n;
}

bool LandMarkUtils::get_head_angle(std::vector<float>& out, int face,
                                   const std::vector<FaceHeadPose>& poses) {
  out.clear();
  if (face < 0 || face >= static_cast<int>(poses.size()) || !poses[face].valid) {
    // Failure still yields three zeros, because get_new_point_pos ignores the result and reads the
    // angles regardless.
    out.insert(out.end(), {0.0f, 0.0f, 0.0f});
    return false;
  }
  const glm::mat4& m = poses[face].matrix;
  // Single precision throughout, with the float pi.
  const float pi = 3.1415927f;
  const float s = m[0][2];
  const float eps = 1.1920929e-7f;
  float a, b, g;
  // Near s = -1 or 1 the cosine used as a divisor below approaches zero, so a comes from other
  // entries and g is fixed at 0.
  if (std::fabs(s + 1.0f) < eps) {
    a = std::atan2(m[1][0], m[2][0]);
    b = pi / 2;
    g = 0;
  } else if (std::fabs(s - 1.0f) < eps) {
    a = std::atan2(-m[1][0], -m[2][0]);
    b = -pi / 2;
    g = 0;
  } else {
    const float bp = std::asin(s);
    const float k = std::cos(bp);
    a = std::atan2(m[1][2] / k, m[3][3] / k);
    g = std::atan2(m[0][1] / k, m[0][0] / k);
    // The sign agrees with the branches above: s near -1 makes bp about -90 degrees and b about
    // 90.
    b = -bp;
  }
  out.insert(out.end(), {a / pi * 180, b / pi * 180, g / pi * 180});
  return true;
}

void LandMarkUtils::normalize_points(float& out_x, float& out_y, float in_x, float in_y) const {
  if (mock_data_) {
    out_x = in_x;
    out_y = in_y;
    return;
  }
  out_x = in_x / norm_width_;
  out_y = in_y / norm_height_;
}

bool LandMarkUtils::get_face_vertex(std::vector<float>& out, int face,
                                    const std::vector<FaceLandmarks>& marks,
                                    const std::vector<FaceHeadPose>& poses) {
  // On failure out keeps its old contents, and so does face_vertex_array_.
  if (!get_new_point_pos(face, marks, poses)) return false;
  out.assign(face_vertex_array_, face_vertex_array_ + k_mesh_points * 2);
  return true;
}

bool LandMarkUtils::get_new_point_pos(int face, const std::vector<FaceLandmarks>& marks,
                                      const std::vector<FaceHeadPose>& poses) {
  if (!is_valid(face, marks)) return false;
  const std::vector<float>& lm = marks[face].points;
  const int count = static_cast<int>(lm.size() / 2);
  P M[k_mesh_points];
  auto landmark = [&](int i) {
    // A landmark beyond the supplied count stays at (0, 0).
    P p;
    if (i < count) normalize_points(p.x, p.y, lm[2 * i], lm[2 * i + 1]);
    return p;
  };
  for (int i = 0; i < k_mesh_points; ++i) M[i] = landmark(i);
  if (!mock_data_) {
    // Landmarks 150 to 189 land on mesh points 375 to 414; the points from 415 up are overwritten
    // below. Mock data is read by mesh number, without this shift.
    for (int i = 375; i < k_mesh_points; ++i) M[i] = landmark(i - 225);
  }

  std::vector<float> angles;
  get_head_angle(angles, face, poses);
  const float yaw = std::clamp(angles[1], -30.0f, 30.0f);
  const float pitch = std::clamp(angles[0], -20.0f, 20.0f);
  // F runs from -1 to 1; yaw 15 gives F 0.5 and G 0.075. Without a valid pose both are 0 and
  // nothing turns.
  const float F = yaw / 30.0f;
  const float G = 0.15f * F;
  // Must be taken before the contour moves below, which can shift points 2 and 10.
  const P C = (M[2] + M[10]) * 0.5f;
  const float T = pitch > 0 ? 5.0f : 3.0f;

  // Contour c0..c24 alternates landmarks 0..12 and 72..83.
  int contour[25];
  for (int k = 0; k < 25; ++k) contour[k] = k % 2 == 0 ? k / 2 : 72 + k / 2;
  // Enlarges the factors on one side only. G is negative or zero in the else branch, so
  // subtracting it also enlarges: yaw 15 and yaw -15 both add 0.075.
  auto turn = [&](float* s) {
    if (yaw > 0) {
      for (int k = 14; k <= 24; ++k) s[k] += G;
    } else {
      for (int k = 0; k <= 10; ++k) s[k] -= G;
    }
  };

  float S1[25] = {1.06f, 1.06f, 1.06f, 1.06f, 1.06f, 1.07f, 1.07f, 1.08f, 1.08f,
                  1.08f, 1.07f, 1.06f, 1.06f, 1.06f, 1.07f, 1.08f, 1.08f, 1.08f,
                  1.07f, 1.07f, 1.06f, 1.06f, 1.06f, 1.06f, 1.06f};
  const float S2[25] = {0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f,
                        0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.03f,
                        0.04f, 0.05f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f};
  turn(S1);
  // Points 455 to 479 keep the contour as tracked, so this copy has to come before the contour is
  // moved in place.
  for (int k = 0; k < 25; ++k) {
    M[158 + k] = scale_about(M[contour[k]], C, S1[k]);
    M[455 + k] = M[contour[k]];
  }
  // Past the threshold one half of the contour moves outwards but stays just inside its ring: at
  // yaw 15, k = 24 uses 1.135 - 0.02 = 1.115. The rings built after this start from the moved
  // contour.
  if (yaw > T) {
    for (int k = 12; k <= 24; ++k) M[contour[k]] = scale_about(M[contour[k]], C, S1[k] - S2[k]);
  } else if (yaw < -T) {
    for (int k = 0; k <= 12; ++k) M[contour[k]] = scale_about(M[contour[k]], C, S1[k] - S2[k]);
  }

  const float W2[25] = {1.39f, 1.39f, 1.39f, 1.39f, 1.39f, 1.4f,  1.4f,  1.41f, 1.41f,
                        1.41f, 1.4f,  1.39f, 1.39f, 1.39f, 1.4f,  1.41f, 1.41f, 1.41f,
                        1.4f,  1.4f,  1.39f, 1.39f, 1.39f, 1.39f, 1.39f};
  for (int k = 0; k < 25; ++k) {
    const bool outer = k <= 2 || k >= 22;
    M[301 + k] = scale_about(M[contour[k]], outer ? M[109] : M[110], W2[k]);
  }

  float S3[25] = {1.59f, 1.59f, 1.59f, 1.59f, 1.59f, 1.6f,  1.6f,  1.61f, 1.61f,
                  1.61f, 1.6f,  1.59f, 1.59f, 1.59f, 1.6f,  1.61f, 1.61f, 1.61f,
                  1.6f,  1.6f,  1.59f, 1.59f, 1.59f, 1.59f, 1.59f};
  turn(S3);
  if (pitch < 0) {
    // Pitch is negative here, so the subtraction widens the ring: pitch -10 adds 0.175 to each
    // factor.
    for (float& s : S3) s -= (pitch / 20.0f) * 0.35f;
  }
  for (int k = 0; k < 25; ++k) M[335 + k] = scale_about(M[contour[k]], C, S3[k]);

  const P E0 = (M[89] + M[15] + M[90] + M[94] + M[19] + M[93]) / 6.0f;
  const P E1 = (M[99] + M[32] + M[100] + M[104] + M[36] + M[103]) / 6.0f;
  M[453] = E0;
  M[454] = E1;

  const P D = M[108] - M[115];
  const float A[9] = {0.7f, 1.0f, 1.2f, 1.4f, 1.6f, 1.4f, 1.2f, 1.0f, 0.7f};
  const float W[9] = {2.0f, 1.7f, 1.4f, 0.8f, 0.0f, 0.8f, 1.4f, 1.7f, 2.0f};
  for (int k = 0; k < 9; ++k) {
    // The middle point has weight 0, so it lies straight along D; the others lean towards E1 or
    // E0, more strongly at the ends.
    const P B = k < 4 ? E1 : (k == 4 ? M[108] : E0);
    M[183 + k] = M[108] + D * A[k] + (B - M[108]) * W[k];
  }
  for (int k = 0; k < 9; ++k) {
    M[216 + k] = scale_about(M[183 + k], M[108], 1.1f);
    M[326 + k] = scale_about(M[183 + k], M[108], 1.35f);
  }

  const P V = M[109] - M[115];
  const P U = M[54] - M[49];
  float Q1[5] = {2.6f, 1.3f, 0.0f, -1.3f, -2.6f};
  float Q2[5] = {1.55f, 1.8f, 1.95f, 1.8f, 1.55f};
  for (float& q : Q2) q += (pitch / 20.0f) * (pitch < 0 ? 0.25f : 0.3f);
  const float Y = 0.2f * F;
  // Both branches draw the two points on one side inwards and lower them. At yaw 30, Q1[0] goes
  // from 2.6 to 2.3; at yaw -30, Q1[4] goes from -2.6 to -2.3.
  if (yaw > 0) {
    Q2[0] -= 1.2f * Y, Q1[0] -= 1.5f * Y, Q2[1] -= 1.0f * Y, Q1[1] -= 1.3f * Y;
  } else {
    Q2[3] += 1.0f * Y, Q2[4] += 1.2f * Y, Q1[3] -= 1.3f * Y, Q1[4] -= 1.5f * Y;
  }
  for (int i = 0; i < 5; ++i) M[360 + i] = M[108] + V * (1.45f * Q2[i]) + U * Q1[i];
  for (int i = 0; i < 5; ++i) {
    M[365 + i] = scale_about(M[360 + i], M[108], 1.1f);
    M[370 + i] = scale_about(M[360 + i], M[108], 1.6f);
  }

  // A factor of 2 mirrors the centre through the brow point, and 1 lands on the brow point itself.
  // At full yaw the end factor on one side falls from 2 to 1.
  float R[12] = {2, 3.5f, 2, 2, 2, 2, 2, 2, 2, 2, 3.5f, 2};
  if (yaw > 0) {
    R[11] = 2 - F;
  } else {
    R[0] = 2 + F;
  }
  // Each row holds the output point, the centre to scale about and the point that is scaled.
  const int brow[12][3] = {{235, 29, 22}, {236, 22, 84}, {237, 29, 23}, {238, 28, 24},
                           {239, 27, 25}, {240, 26, 85}, {241, 39, 86}, {242, 46, 40},
                           {243, 45, 41}, {244, 44, 42}, {245, 43, 87}, {246, 44, 43}};
  for (int j = 0; j < 12; ++j) M[brow[j][0]] = scale_about(M[brow[j][2]], M[brow[j][1]], R[j]);

  float W32[32];
  const float ring[16] = {1.4f, 1.6f, 1.7f, 1.9f, 1.9f, 1.7f, 1.6f, 1.6f,
                          1.5f, 1.6f, 1.7f, 1.9f, 1.9f, 1.7f, 1.7f, 1.6f};
  for (int j = 0; j < 32; ++j) W32[j] = ring[j % 16];
  // Turning narrows one band by up to a quarter: at yaw 30 a factor of 1.6 in the second half
  // becomes 1.2.
  for (int j = 0; j < 16; ++j) {
    if (yaw > 0) {
      W32[16 + j] *= 1 - 0.25f * F;
    } else {
      W32[j] *= 1 + 0.25f * F;
    }
  }
  const float O[8] = {0, 0.3f, 0.6f, 0.75f, 0.8f, 0.75f, 0.6f, 0.3f};
  const P N = (M[108] - M[110]) * 0.2f;
  const int through[32] = {17, 91, 16, 90, 15, 89, 14, 88, 13, 95, 20, 94, 19, 93, 18, 92,
                           30, 98, 31, 99, 32, 100, 33, 101, 34, 102, 35, 103, 36, 104, 37, 105};
  for (int j = 0; j < 32; ++j) {
    P p = scale_about(M[through[j]], j < 16 ? E0 : E1, W32[j]);
    const int r = j % 16;
    // The two halves of each loop shift in opposite directions along N, most at their middle; r =
    // 0 and r = 8 stay put.
    if (r >= 1 && r <= 7) p = p + N * O[j % 8];
    if (r >= 9 && r <= 15) p = p - N * O[j % 8];
    M[247 + j] = p;
  }

  const struct {
    int out, a, b;
    float w;
  } cheeks[10] = {{225, 258, 50, 0.75f}, {226, 258, 50, 0.5f},  {227, 258, 50, 0.25f},
                  {228, 274, 53, 0.75f}, {229, 274, 53, 0.5f},  {230, 274, 53, 0.25f},
                  {231, 50, 58, 0.67f},  {232, 50, 58, 0.34f},  {233, 53, 62, 0.67f},
                  {234, 53, 62, 0.34f}};
  // Blends between two mesh points, so it must follow the bands that produce 258 and 274. Point
  // 225 is three quarters of 258 and one quarter of 50.
  for (const auto& c : cheeks) M[c.out] = M[c.a] * c.w + M[c.b] * (1 - c.w);

  for (int j = 0; j < 19; ++j) {
    M[415 + j] = scale_about(M[376 + j], M[375], 1.2f);
    M[434 + j] = scale_about(M[396 + j], M[395], 1.2f);
  }

  // Weights far above 1 extrapolate well outside the picture: a step of 0.01 with weight 180 ends
  // 1.8 away. The rings and arcs it reads must already be built.
  auto anchor = [&](int out, int from, int towards, float w) {
    M[out] = M[from] + (M[towards] - M[from]) * w;
  };
  anchor(480, 362, 372, 180);
  anchor(481, 364, 374, 180);
  for (int k = 0; k <= 12; ++k) anchor(482 + k, k, 335 + 2 * k, 200);
  anchor(495, 360, 370, 180);

  for (int i = 0; i < k_mesh_points; ++i) {
    face_vertex_array_[2 * i] = M[i].x;
    face_vertex_array_[2 * i + 1] = M[i].y;
  }
  return true;
}

}  // namespace ae
