// The face shaping filter's vertex shaders: each moves the texture coordinate
// of one vertex of the 51 x 51 mesh by the faces' points and intensities.
#include "areffect/filters/face_shaping_filter.h"

namespace ae {

// Declarations, constants and helpers every variant shares. P(k) reads point
// k of the face whose first point sits at `base`.
#define AE_SHAPING_COMMON                                                          \
  "attribute vec4 position;\n"                                                     \
  "attribute vec4 tex_coord;\n"                                                    \
  "uniform mat4 mvp_matrix;\n"                                                     \
  "varying vec2 v_tex_coord;\n"                                                    \
  "uniform lowp vec2 locations[156];\n"                                            \
  "uniform int face_count;\n"                                                      \
  "uniform int enable_detail_beauty;\n"                                            \
  "uniform float global_scale_value;\n"                                            \
  "const int landmark_counts = 39;\n"                                              \
  "const int face_max_threshold = 4;\n"                                            \
  "const float EPSILON = 0.5;\n"                                                   \
  "const float ZERO_EPSILON = 0.001;\n"                                            \
  "#define P(k) locations[base + (k)]\n"                                           \
  "vec2 rotate_by_point(vec2 p, vec2 centre, float angle) {\n"                     \
  "  float r = radians(angle);\n"                                                  \
  "  vec2 d = p - centre;\n"                                                       \
  "  return centre + vec2(d.x * cos(r) - d.y * sin(r), d.x * sin(r) + d.y * cos(r));\n" \
  "}\n"                                                                            \
  "float smooth01(float x) { return smoothstep(0.0, 1.0, x); }\n"                  \
  "void calculate_eclipse(vec2 l, vec2 r, out vec2 f1, out vec2 f2, out float w) {\n" \
  "  w = length(r - l);\n"                                                         \
  "  float h = w / 2.0;\n"                                                         \
  "  float rho = sqrt(w * w - h * h);\n"                                           \
  "  float rate = w > 0.0 ? (w - rho) / w * 0.5 : 0.0;\n"                          \
  "  f1 = l + (r - l) * rate;\n"                                                   \
  "  f2 = r - (r - l) * rate;\n"                                                   \
  "}\n"

// Returns the shift for sample s when the picture at o is to move to g: the step from o to g,
// capped at r, fading from full at o to nothing at distance r, with e sharpening the fade. Callers
// subtract it, because sampling from the opposite side makes the picture move towards g. With o
// (0.5, 0.5), g (0.5, 0.4), r 0.2 and s 0.1 from o, the fade is 0.5 and the shift (0, -0.05); e =
// 2 makes it (0, -0.025). The len test returns before the division when o and g coincide, as a
// ratio of 1.0 makes them.
#define AE_STRETCH_CHECKED                                                         \
  "vec2 face_stretch(vec2 s, vec2 o, vec2 g, float r, float e) {\n"                \
  "  vec2 d = g - o;\n"                                                            \
  "  float len = length(d);\n"                                                     \
  "  if (len == 0.0) return vec2(0.0);\n"                                          \
  "  d = d * min(len, r) / len;\n"                                                 \
  "  float k = pow(clamp(1.0 - length(s - o) / r, 0.0, 1.0), e);\n"                \
  "  return d * k;\n"                                                              \
  "}\n"

// The intensities as the packed layout carries them.
#define AE_PACKED_NAMES                                                            \
  "uniform lowp vec2 intensities[18];\n"                                           \
  "#define eyeScale intensities[0].x\n"                                            \
  "#define faceThin intensities[0].y\n"                                            \
  "#define chinHeight intensities[1].x\n"                                          \
  "#define chinWidth intensities[1].y\n"                                           \
  "#define faceWidth intensities[2].x\n"                                           \
  "#define jawEdgeWidth intensities[2].y\n"                                        \
  "#define eyeDistance intensities[3].x\n"                                         \
  "#define eyeAngle intensities[3].y\n"                                            \
  "#define eyebrowDistance intensities[4].x\n"                                     \
  "#define mouthWidth intensities[4].y\n"                                          \
  "#define faceLength intensities[5].x\n"                                          \
  "#define upperCountHeight intensities[5].y\n"                                    \
  "#define middleCountHeight intensities[6].x\n"                                   \
  "#define lowerCountHeight intensities[6].y\n"                                    \
  "#define noseWingWidth intensities[7].x\n"                                       \
  "#define noseBridgeWidth intensities[7].y\n"                                     \
  "#define faceThinLR intensities[9].x\n"                                          \
  "#define faceThinC intensities[9].y\n"                                           \
  "#define faceThinLRC intensities[10].x\n"                                        \
  "#define faceThinLRCU intensities[10].y\n"                                       \
  "#define faceThinCRadius intensities[11].x\n"                                    \
  "#define faceThinCCloseRadius intensities[11].y\n"                               \
  "#define faceThinCUpRadius intensities[12].x\n"                                  \
  "#define faceWidthRatio intensities[12].y\n"                                     \
  "#define faceWidth1Ratio intensities[13].x\n"                                    \
  "#define faceWidth2Ratio intensities[13].y\n"                                    \
  "#define faceWidthCURatio intensities[14].x\n"                                   \
  "#define faceWidthCRatio intensities[14].y\n"                                    \
  "#define faceWidthRadius intensities[15].x\n"                                    \
  "#define faceWidth1Radius intensities[15].y\n"                                   \
  "#define faceWidth2Radius intensities[16].x\n"                                   \
  "#define faceWidthCURadius intensities[16].y\n"                                  \
  "#define faceWidthCRadius intensities[17].x\n"                                   \
  "#define faceThinLRRadius intensities[17].y\n"

// Both eyes pulled towards their centres inside their ellipses; the eye-angle
// operation turns them the same way. Shared by the packed variants.
#define AE_EYE_OPERATIONS                                                          \
  "vec2 eye_scale(vec2 t, int base, vec2 a, vec2 fr1, vec2 fr2, float er,\n"       \
  "               vec2 fl1, vec2 fl2, float el) {\n"                               \
  "  vec2 c = t;\n"                                                                \
  "  vec2 s = c * a;\n"                                                            \
  "  float d = length(s - fr1) + length(s - fr2);\n"                               \
  "  if (d < 1.8 * er) {\n"                                                        \
  "    vec2 o = (P(22) + P(23)) / 2.0;\n"                                          \
  "    c = o + (c - o) * smooth01(d / (1.8 * er));\n"                              \
  "  }\n"                                                                          \
  "  d = length(s - fl1) + length(s - fl2);\n"                                     \
  "  if (d < 1.8 * el) {\n"                                                        \
  "    vec2 o = (P(24) + P(25)) / 2.0;\n"                                          \
  "    c = o + (c - o) * smooth01(d / (1.8 * el));\n"                              \
  "  }\n"                                                                          \
  "  return t + (c - t) * 0.45 * eyeScale * global_scale_value;\n"                 \
  "}\n"                                                                            \
  "vec2 eye_angle(vec2 t, int base, vec2 a, vec2 fr1, vec2 fr2, float er,\n"       \
  "               vec2 fl1, vec2 fl2, float el) {\n"                               \
  "  vec2 c = t;\n"                                                                \
  "  vec2 s = c * a;\n"                                                            \
  "  float d = length(s - fr1) + length(s - fr2);\n"                               \
  "  if (d < 1.5 * er) {\n"                                                        \
  "    vec2 r = rotate_by_point(c, (P(22) + P(23)) / 2.0, 20.0);\n"                \
  "    c = r + (c - r) * smooth01(d / (1.5 * er));\n"                              \
  "  }\n"                                                                          \
  "  d = length(s - fl1) + length(s - fl2);\n"                                     \
  "  if (d < 1.5 * el) {\n"                                                        \
  "    vec2 r = rotate_by_point(c, (P(24) + P(25)) / 2.0, -20.0);\n"               \
  "    c = r + (c - r) * smooth01(d / (1.5 * el));\n"                              \
  "  }\n"                                                                          \
  "  return t + (c - t) * (2.0 * eyeAngle - 1.0) * 0.3 * global_scale_value;\n"    \
  "}\n"                                                                            \
  "vec2 mouth_width(vec2 t, int base, vec2 a) {\n"                                 \
  "  vec2 f1; vec2 f2; float w;\n"                                                 \
  "  calculate_eclipse(P(6) * a, P(7) * a, f1, f2, w);\n"                          \
  "  vec2 c = t;\n"                                                                \
  "  vec2 s = c * a;\n"                                                            \
  "  float d = length(s - f1) + length(s - f2);\n"                                 \
  "  if (d >= 1.5 * w) return t;\n"                                                \
  "  vec2 o = (P(6) + P(7)) / 2.0;\n"                                              \
  "  c = o + (c - o) * smooth01(d / (1.5 * w));\n"                                 \
  "  return t + (c - t) * (2.0 * mouthWidth - 1.0) * 0.15 * global_scale_value;\n" \
  "}\n"                                                                            \
  "vec2 nosewing_width(vec2 t, int base) {\n"                                      \
  "  vec2 c = t;\n"                                                                \
  "  vec2 o = (P(19) + P(15)) / 2.0;\n"                                            \
  "  c -= face_stretch(c, P(19), o + (P(19) - o) * 0.4, length(P(19) - o), 2.0) * 0.4;\n" \
  "  c -= face_stretch(c, P(15), o + (P(15) - o) * 0.4, length(P(15) - o), 2.0) * 0.4;\n" \
  "  return t + (c - t) * noseWingWidth * global_scale_value;\n"                   \
  "}\n"

// The per-face loop of the packed variants: the eye foci, then `shape_face`.
#define AE_PACKED_MAIN(skip)                                                       \
  "void main() {\n"                                                                \
  "  gl_Position = mvp_matrix * position;\n"                                       \
  "  vec2 t = tex_coord.xy;\n"                                                     \
  "  vec2 a = vec2(intensities[8].x / intensities[8].y, 1.0);\n"                   \
  "  for (int i = 0; i < face_max_threshold; ++i) {\n"                             \
  "    if (i >= face_count) break;\n"                                              \
  "    int base = landmark_counts * i;\n"                                          \
  "    vec2 n = P(3);\n"                                                           \
  "    if (" skip ") continue;\n"                                                  \
  "    vec2 fr1 = vec2(0.0); vec2 fr2 = vec2(0.0); float er = 0.0;\n"              \
  "    vec2 fl1 = vec2(0.0); vec2 fl2 = vec2(0.0); float el = 0.0;\n"              \
  "    if (eyeScale > ZERO_EPSILON || eyeAngle != EPSILON) {\n"                    \
  "      calculate_eclipse(P(22) * a, P(23) * a, fr1, fr2, er);\n"                 \
  "      calculate_eclipse(P(25) * a, P(24) * a, fl1, fl2, el);\n"                 \
  "    }\n"                                                                        \
  "    if (eyeScale > ZERO_EPSILON) t = eye_scale(t, base, a, fr1, fr2, er, fl1, fl2, el);\n" \
  "    if (faceThin > ZERO_EPSILON) t = face_thin(t, base, a);\n"                  \
  "    if (enable_detail_beauty != 1) continue;\n"                                 \
  "    if (eyeAngle != EPSILON) t = eye_angle(t, base, a, fr1, fr2, er, fl1, fl2, el);\n" \
  "    t = shape_details(t, base, a);\n"                                           \
  "  }\n"                                                                          \
  "  v_tex_coord = t;\n"                                                           \
  "}\n"

// Each operation bends a copy c of t, then blends back by its strength, so the next operation
// starts from the moved coordinate and their order affects the result. Controls tested against
// ZERO_EPSILON act from 0 upwards; those tested against EPSILON are neutral at 0.5 and reverse
// direction across it: eyebrowDistance 0.75 gives 2 * 0.75 - 1 = 0.5, and 0.25 gives -0.5. TOWARDS
// needs a local named c. Where s is taken once, the stretches of a step add up independently;
// face_thin passes the running c, so there each stretch sees the one before. AE_PACKED_MAIN comes
// last because it calls face_thin and shape_details.
const std::string FaceShapingFilter::k_default_vertex_shader_string =
    AE_SHAPING_COMMON AE_STRETCH_CHECKED AE_PACKED_NAMES AE_EYE_OPERATIONS
    "vec2 face_thin(vec2 t, int base, vec2 a) {\n"
    "  float r = length(P(4) * a - P(5) * a);\n"
    "  vec2 m = P(3) + (P(1) - P(3)) * 0.7;\n"
    "  vec2 c = t;\n"
    "  c -= face_stretch(c, P(0), P(3) + (P(0) - P(3)) * faceThinLR, r * faceThinLRRadius, 1.0);\n"
    "  c -= face_stretch(c, P(2), P(3) + (P(2) - P(3)) * faceThinLR, r * faceThinLRRadius, 1.0);\n"
    "  c -= face_stretch(c, P(1), P(3) + (P(1) - P(3)) * faceThinC, r * faceThinCRadius, 1.0);\n"
    "  c -= face_stretch(c, P(8), m + (P(8) - m) * faceThinLRC, r * faceThinCCloseRadius, 1.0);\n"
    "  c -= face_stretch(c, P(9), m + (P(9) - m) * faceThinLRC, r * faceThinCCloseRadius, 1.0);\n"
    "  c -= face_stretch(c, P(10), m + (P(10) - m) * faceThinLRCU, r * faceThinCUpRadius, 1.0);\n"
    "  c -= face_stretch(c, P(11), m + (P(11) - m) * faceThinLRCU, r * faceThinCUpRadius, 1.0);\n"
    "  return t + (c - t) * 0.6 * faceThin * global_scale_value;\n"
    "}\n"
    // A stretch of the sample s from A towards T with the given radius.
    "#define TOWARDS(s, A, T, R) c -= face_stretch(s, A, T, R, 1.0)\n"
    "vec2 width_pair(vec2 c, vec2 s, vec2 a, vec2 b, float q, float f, float w) {\n"
    "  vec2 o = (a + b) / 2.0;\n"
    "  c -= face_stretch(s, a, o + (a - o) * q, length(a - o) * f, 1.0) * w;\n"
    "  c -= face_stretch(s, b, o + (b - o) * q, length(b - o) * f, 1.0) * w;\n"
    "  return c;\n"
    "}\n"
    "vec2 down_count(vec2 t, int base, vec2 a, float i, float ratio) {\n"
    "  vec2 c = t; vec2 s = c * a;\n"
    "  vec2 s1 = P(1) * a; vec2 s32 = P(32) * a;\n"
    "  TOWARDS(s, s1, s32 + (s1 - s32) * 0.8, length(s1 - s32) * 1.2);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.32 * ratio * global_scale_value;\n"
    "}\n"
    "vec2 middle_count(vec2 t, int base, vec2 a, float i, float ratio) {\n"
    "  vec2 c = t; vec2 s = c * a;\n"
    "  vec2 cc = (P(20) * a + P(21) * a) / 2.0; vec2 s32 = P(32) * a;\n"
    "  vec2 o = (cc + s32) / 2.0; float r = length(cc - s32) * 1.5;\n"
    "  TOWARDS(s, cc, cc + (o - cc) * 0.4, r);\n"
    "  TOWARDS(s, s32, o + (s32 - o) * 0.6, r);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.16 * ratio * global_scale_value;\n"
    "}\n"
    "vec2 up_count(vec2 t, int base, vec2 a, float i, float ratio) {\n"
    "  vec2 c = t;\n"
    "  vec2 cc = (P(20) * a + P(21) * a) / 2.0; vec2 s32 = P(32) * a;\n"
    "  vec2 o = cc - (s32 - cc) * 0.7; float r = length(o - cc);\n"
    "  TOWARDS(c * a, o, o + (cc - o) * 0.2, r);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.55 * ratio * global_scale_value;\n"
    "}\n"
    "vec2 shape_details(vec2 t, int base, vec2 a) {\n"
    "  vec2 c; vec2 s;\n"
    "  vec2 cc = (P(20) * a + P(21) * a) / 2.0;\n"
    "  if (eyeDistance != EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    vec2 s4 = P(4) * a; vec2 s5 = P(5) * a; vec2 s22 = P(22) * a; vec2 s24 = P(24) * a;\n"
    "    vec2 o = (s4 + s5) / 2.0; vec2 m = (s24 + s22) / 2.0;\n"
    "    float r1 = length(s22 - P(23) * a) * 1.15; float r2 = length(s24 - P(25) * a) * 1.15;\n"
    "    TOWARDS(s, s4, o + (s4 - o) * 0.4, r1);\n"
    "    TOWARDS(s, s24, m + (s24 - m) * 0.6, r1);\n"
    "    TOWARDS(s, s5, o + (s5 - o) * 0.4, r2);\n"
    "    TOWARDS(s, s22, m + (s22 - m) * 0.6, r2);\n"
    "    t = t + (c - t) * (1.0 - 2.0 * eyeDistance) * 0.25 * global_scale_value;\n"
    "  }\n"
    "  if (chinHeight != EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    vec2 s1 = P(1) * a; vec2 s32 = P(32) * a; vec2 s37 = P(37) * a; vec2 s38 = P(38) * a;\n"
    "    float r = length(s1 - s32) * 0.6;\n"
    "    TOWARDS(s, s1, s32 + (s1 - s32) * 0.95, r);\n"
    "    TOWARDS(s, s37, s32 + (s37 - s32) * 0.9, r);\n"
    "    TOWARDS(s, s38, s32 + (s38 - s32) * 0.9, r);\n"
    "    t = t + (c - t) * (1.0 - 2.0 * chinHeight) * 0.3 * global_scale_value;\n"
    "  }\n"
    "  if (chinWidth > ZERO_EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    vec2 s8 = P(8) * a; vec2 s9 = P(9) * a; vec2 s31 = P(31) * a;\n"
    "    float r = length(s8 - s31) * 0.85;\n"
    "    TOWARDS(s, s8, s31 + (s8 - s31) * 0.8, r);\n"
    "    TOWARDS(s, s9, s31 + (s9 - s31) * 0.8, r);\n"
    "    t = t + (c - t) * 0.6 * chinWidth * global_scale_value;\n"
    "  }\n"
    "  if (jawEdgeWidth > ZERO_EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    vec2 s10 = P(10) * a; vec2 s11 = P(11) * a; vec2 s32 = P(32) * a;\n"
    "    float r = length(s10 - s32) * 0.7;\n"
    "    TOWARDS(s, s10, s32 + (s10 - s32) * 0.75, r);\n"
    "    TOWARDS(s, s11, s32 + (s11 - s32) * 0.75, r);\n"
    "    t = t + (c - t) * 0.24 * jawEdgeWidth * global_scale_value;\n"
    "  }\n"
    "  if (faceWidth > ZERO_EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    c = width_pair(c, s, P(0) * a, P(2) * a, faceWidthRatio, faceWidthRadius, 0.8);\n"
    "    c = width_pair(c, s, P(33) * a, P(34) * a, faceWidth1Ratio, faceWidth1Radius, 0.8);\n"
    "    c = width_pair(c, s, P(35) * a, P(36) * a, faceWidth2Ratio, faceWidth2Radius, 1.0);\n"
    "    c = width_pair(c, s, P(10) * a, P(11) * a, faceWidthCURatio, faceWidthCURadius, 1.0);\n"
    "    c = width_pair(c, s, P(8) * a, P(9) * a, faceWidthCRatio, faceWidthCRadius, 1.0);\n"
    "    t = t + (c - t) * 0.56 * faceWidth * global_scale_value;\n"
    "  }\n"
    "  if (noseWingWidth > ZERO_EPSILON) t = nosewing_width(t, base);\n"
    "  if (noseBridgeWidth > ZERO_EPSILON) {\n"
    "    c = t;\n"
    "    vec2 o = (P(16) + P(12)) / 2.0;\n"
    "    c -= face_stretch(c, P(16), o + (P(16) - o) * 0.95, length(P(16) - o) * 0.3, 2.0);\n"
    "    c -= face_stretch(c, P(12), o + (P(12) - o) * 0.95, length(P(12) - o) * 0.3, 2.0);\n"
    "    o = (P(17) + P(13)) / 2.0;\n"
    "    c -= face_stretch(c, P(17), o + (P(17) - o) * 0.9, length(P(17) - o) * 0.4, 2.0);\n"
    "    c -= face_stretch(c, P(13), o + (P(13) - o) * 0.9, length(P(13) - o) * 0.4, 2.0);\n"
    "    o = (P(18) + P(14)) / 2.0;\n"
    "    c -= face_stretch(c, P(18), o + (P(18) - o) * 0.7, length(P(18) - o), 2.0);\n"
    "    c -= face_stretch(c, P(14), o + (P(14) - o) * 0.7, length(P(14) - o), 2.0);\n"
    "    t = t + (c - t) * 0.7 * noseBridgeWidth * global_scale_value;\n"
    "  }\n"
    "  if (eyebrowDistance != EPSILON) {\n"
    "    c = t; s = c * a;\n"
    "    vec2 s20 = P(20) * a; vec2 s21 = P(21) * a;\n"
    "    float r = length(s20 - s21) * 0.35;\n"
    "    TOWARDS(s, s20, cc + (s20 - cc) * 1.3, r);\n"
    "    TOWARDS(s, s21, cc + (s21 - cc) * 1.3, r);\n"
    "    t = t + (c - t) * (2.0 * eyebrowDistance - 1.0) * global_scale_value;\n"
    "  }\n"
    "  if (mouthWidth != EPSILON) t = mouth_width(t, base, a);\n"
    "  if (faceLength != EPSILON) {\n"
    "    t = down_count(t, base, a, faceLength, 0.3);\n"
    "    t = middle_count(t, base, a, faceLength, 0.3);\n"
    "    t = up_count(t, base, a, faceLength, 0.3);\n"
    "  }\n"
    "  if (lowerCountHeight != EPSILON) t = down_count(t, base, a, lowerCountHeight, 1.0);\n"
    "  if (middleCountHeight != EPSILON) t = middle_count(t, base, a, middleCountHeight, 1.0);\n"
    "  if (upperCountHeight != EPSILON) t = up_count(t, base, a, upperCountHeight, 1.0);\n"
    "  return t;\n"
    "}\n" AE_PACKED_MAIN("n.x < 0.03 || n.x > 0.97 || n.y < 0.03 || n.y > 0.97");

// The precision line must precede the declarations, since it sets the default only for floats
// after it. This variant defines its own face_stretch, so adding AE_STRETCH_CHECKED would define
// that function twice. It saves work by stretching two pairs of points for faceWidth instead of
// five, with fixed ratios, and reads no packed value after faceThinCUpRadius, so changes to the
// later ones don't show here. Paired stretches sample the running c, so the second sees the first
// one's shift. Strengths are tuned separately from the default shader's: face_thin blends by 0.7,
// not 0.6. A face with n.x exactly 0.03 is skipped here but kept there.
const std::string FaceShapingFilter::k_adreno_vertex_shader_string =
    "precision lowp float;\n" AE_SHAPING_COMMON
    "vec2 face_stretch(vec2 s, vec2 o, vec2 g, float r, float e) {\n"
    "  vec2 d = g - o;\n"
    "  float len = length(d);\n"
    "  d = d * min(len, r) / len;\n"
    "  float k = pow(clamp(1.0 - length(s - o) / r, 0.0, 1.0), e);\n"
    "  return d * k;\n"
    "}\n" AE_PACKED_NAMES AE_EYE_OPERATIONS
    "vec2 face_thin(vec2 t, int base, vec2 a) {\n"
    "  float r = length(P(2) - P(0)) * 0.35;\n"
    "  vec2 m = P(3) + (P(1) - P(3)) * 0.7;\n"
    "  vec2 c = t;\n"
    "  c -= face_stretch(c, P(0), P(3) + (P(0) - P(3)) * faceThinLR, r, 1.0);\n"
    "  c -= face_stretch(c, P(2), P(3) + (P(2) - P(3)) * faceThinLR, r, 1.0);\n"
    "  c -= face_stretch(c, P(1), P(3) + (P(1) - P(3)) * faceThinC, r * faceThinCRadius, 1.0);\n"
    "  c -= face_stretch(c, P(8), m + (P(8) - m) * faceThinLRC, r * faceThinCCloseRadius, 1.0);\n"
    "  c -= face_stretch(c, P(9), m + (P(9) - m) * faceThinLRC, r * faceThinCCloseRadius, 1.0);\n"
    "  c -= face_stretch(c, P(10), m + (P(10) - m) * faceThinLRCU, r * faceThinCUpRadius, 1.0);\n"
    "  c -= face_stretch(c, P(11), m + (P(11) - m) * faceThinLRCU, r * faceThinCUpRadius, 1.0);\n"
    "  return t + (c - t) * 0.7 * faceThin * global_scale_value;\n"
    "}\n"
    "#define TOWARDS(s, A, T, R) c -= face_stretch(s, A, T, R, 1.0)\n"
    "vec2 down_count(vec2 t, int base, vec2 a, float i) {\n"
    "  vec2 c = t;\n"
    "  vec2 s1 = P(1) * a; vec2 s32 = P(32) * a;\n"
    "  TOWARDS(c * a, s1, s32 + (s1 - s32) * 0.8, length(s1 - s32) * 1.2);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.4 * global_scale_value;\n"
    "}\n"
    "vec2 middle_count(vec2 t, int base, float i) {\n"
    "  vec2 c = t;\n"
    "  vec2 cc = (P(20) + P(21)) / 2.0;\n"
    "  vec2 o = (cc + P(32)) / 2.0; float r = length(cc - P(32)) * 1.5;\n"
    "  TOWARDS(c, cc, cc + (o - cc) * 0.4, r);\n"
    "  TOWARDS(c, P(32), o + (P(32) - o) * 0.6, r);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.2 * global_scale_value;\n"
    "}\n"
    "vec2 up_count(vec2 t, int base, vec2 a, float i) {\n"
    "  vec2 c = t;\n"
    "  vec2 cc = (P(20) + P(21)) / 2.0 * a; vec2 s32 = P(32) * a;\n"
    "  vec2 o = cc - (s32 - cc) * 0.7; float r = length(o - cc);\n"
    "  TOWARDS(c * a, o, o + (cc - o) * 0.2, r);\n"
    "  return t + (c - t) * (2.0 * i - 1.0) * 0.55 * global_scale_value;\n"
    "}\n"
    "vec2 shape_details(vec2 t, int base, vec2 a) {\n"
    "  vec2 c;\n"
    "  if (eyeDistance != EPSILON) {\n"
    "    c = t;\n"
    "    vec2 s4 = P(4) * a; vec2 s5 = P(5) * a;\n"
    "    vec2 o = (s4 + s5) / 2.0; float r = length(s4 - s5) * 0.45;\n"
    "    c -= face_stretch(c * a, s4, o + (s4 - o) * 0.4, r, 1.0) * 0.5;\n"
    "    c -= face_stretch(c * a, s5, o + (s5 - o) * 0.4, r, 1.0) * 0.5;\n"
    "    t = t + (c - t) * (2.0 * eyeDistance - 1.0) * 0.25 * global_scale_value;\n"
    "  }\n"
    "  if (chinHeight != EPSILON) {\n"
    "    c = t;\n"
    "    vec2 s1 = P(1) * a; vec2 s31 = P(31) * a;\n"
    "    TOWARDS(c * a, s1, s31 + (s1 - s31) * 0.9, length(s1 - s31) * 1.4);\n"
    "    t = t + (c - t) * (1.0 - 2.0 * chinHeight) * 0.7 * global_scale_value;\n"
    "  }\n"
    "  if (chinWidth > ZERO_EPSILON) {\n"
    "    c = t;\n"
    "    vec2 s8 = P(8) * a; vec2 s9 = P(9) * a; vec2 s31 = P(31) * a;\n"
    "    float r = length(s8 - s9) * 0.5;\n"
    "    TOWARDS(c * a, s8, s31 + (s8 - s31) * 0.85, r);\n"
    "    TOWARDS(c * a, s9, s31 + (s9 - s31) * 0.85, r);\n"
    "    t = t + (c - t) * 0.7 * chinWidth * global_scale_value;\n"
    "  }\n"
    "  if (jawEdgeWidth > ZERO_EPSILON) {\n"
    "    c = t;\n"
    "    vec2 s10 = P(10) * a; vec2 s11 = P(11) * a; vec2 s32 = P(32) * a;\n"
    "    float r = length(s10 - s11) * 0.5;\n"
    "    TOWARDS(c * a, s10, s32 + (s10 - s32) * 0.75, r);\n"
    "    TOWARDS(c * a, s11, s32 + (s11 - s32) * 0.75, r);\n"
    "    t = t + (c - t) * 0.25 * jawEdgeWidth * global_scale_value;\n"
    "  }\n"
    "  if (faceWidth > ZERO_EPSILON) {\n"
    "    c = t;\n"
    "    vec2 p33 = P(33) * a; vec2 p34 = P(34) * a; vec2 o = (p33 + p34) / 2.0;\n"
    "    c -= face_stretch(c * a, p33, o + (p33 - o) * 0.9, length(p33 - o), 1.0) * 0.8;\n"
    "    c -= face_stretch(c * a, p34, o + (p34 - o) * 0.9, length(p34 - o), 1.0) * 0.8;\n"
    "    vec2 p10 = P(10) * a; vec2 p11 = P(11) * a; o = (p10 + p11) / 2.0;\n"
    "    c -= face_stretch(c * a, p10, o + (p10 - o) * 0.85, length(p10 - o), 1.0);\n"
    "    c -= face_stretch(c * a, p11, o + (p11 - o) * 0.85, length(p11 - o), 1.0);\n"
    "    t = t + (c - t) * faceWidth * global_scale_value;\n"
    "  }\n"
    "  if (noseWingWidth > ZERO_EPSILON) t = nosewing_width(t, base);\n"
    "  if (noseBridgeWidth > ZERO_EPSILON) {\n"
    "    c = t;\n"
    "    vec2 o = (P(16) + P(12)) / 2.0;\n"
    "    c -= face_stretch(c, P(16), o + (P(16) - o) * 0.95, length(P(16) - o), 2.0) * 0.7;\n"
    "    c -= face_stretch(c, P(12), o + (P(12) - o) * 0.95, length(P(12) - o), 2.0) * 0.7;\n"
    "    o = (P(17) + P(13)) / 2.0;\n"
    "    c -= face_stretch(c, P(17), o + (P(17) - o) * 0.9, length(P(17) - o), 2.0) * 0.7;\n"
    "    c -= face_stretch(c, P(13), o + (P(13) - o) * 0.9, length(P(13) - o), 2.0) * 0.7;\n"
    "    o = (P(18) + P(14)) / 2.0;\n"
    "    c -= face_stretch(c, P(18), o + (P(18) - o) * 0.7, length(P(18) - o), 2.0) * 0.7;\n"
    "    c -= face_stretch(c, P(14), o + (P(14) - o) * 0.7, length(P(14) - o), 2.0) * 0.7;\n"
    "    t = t + (c - t) * noseBridgeWidth * global_scale_value;\n"
    "  }\n"
    "  if (eyebrowDistance != EPSILON) {\n"
    "    c = t;\n"
    "    vec2 cc = (P(20) + P(21)) / 2.0 * a;\n"
    "    vec2 s20 = P(20) * a; vec2 s21 = P(21) * a;\n"
    "    float r = length(s20 - s21) * 0.35;\n"
    "    TOWARDS(c * a, s20, cc + (s20 - cc) * 1.3, r);\n"
    "    TOWARDS(c * a, s21, cc + (s21 - cc) * 1.3, r);\n"
    "    t = t + (c - t) * (2.0 * eyebrowDistance - 1.0) * global_scale_value;\n"
    "  }\n"
    "  if (mouthWidth != EPSILON) t = mouth_width(t, base, a);\n"
    "  if (faceLength != EPSILON) {\n"
    "    t = down_count(t, base, a, faceLength * 0.6);\n"
    "    t = middle_count(t, base, faceLength * 0.6);\n"
    "    t = up_count(t, base, a, faceLength * 0.6);\n"
    "  }\n"
    "  if (lowerCountHeight != EPSILON) t = down_count(t, base, a, lowerCountHeight);\n"
    "  if (middleCountHeight != EPSILON) t = middle_count(t, base, middleCountHeight);\n"
    "  if (upperCountHeight != EPSILON) t = up_count(t, base, a, upperCountHeight);\n"
    "  return t;\n"
    "}\n" AE_PACKED_MAIN("!(n.x > 0.03 && n.x < 0.97 && n.y > 0.03 && n.y < 0.97)");

// Table rows replace the named operations: nine run for each face kept, 32 more when detail is
// enabled, each starting from the t the last one left. A row's type picks the formula and the
// meaning of its numbers: for ellipses rr is the reach in eye or mouth widths, and for type 2 q is
// an angle in degrees. In faceWarping q = 1 leaves the origin in place and q = 0.9 aims a tenth of
// the way to g. Intensity 0 makes a row do nothing. Middle points must arrive already scaled, as
// only o and g are scaled inside. Row indices must stay within 0 to 38, or P reads another face's
// points.
const std::string FaceShapingFilter::k_mali450_vertex_shader_string =
    AE_SHAPING_COMMON AE_STRETCH_CHECKED
    "uniform float intensities_warping[32];\n"
    "uniform int origin_warping[32];\n"
    "uniform int target_warping[32];\n"
    "uniform float radius_radio_warping[32];\n"
    "uniform float target_radio_warping[32];\n"
    "uniform float effect_radio_warping[32];\n"
    "uniform int effect_type[32];\n"
    "uniform float intensities_eye_thin[9];\n"
    "uniform int origin_eye_thin[9];\n"
    "uniform int target_eye_thin[9];\n"
    "uniform float radius_radio_eye_thin[9];\n"
    "uniform float target_radio_eye_thin[9];\n"
    "uniform float effect_radio_eye_thin[9];\n"
    "uniform int effect_eye_thin[9];\n"
    "uniform float screen_width;\n"
    "uniform float screen_height;\n"
    // o and g arrive scaled when `scale` is set; middle points replace them.
    "vec2 faceWarping(vec2 t, vec2 a, vec2 o, vec2 g, float rr, float q, float w, float i,\n"
    "                 float radius, bool compute_radius, bool scale, bool has_mo, vec2 mo,\n"
    "                 bool has_mt, vec2 mt) {\n"
    "  vec2 c = t;\n"
    "  vec2 s = c;\n"
    "  if (scale) { s = c * a; o = o * a; g = g * a; }\n"
    "  if (compute_radius) radius = length(o - g) * rr;\n"
    "  if (has_mt) g = mt;\n"
    "  if (has_mo) o = mo;\n"
    "  vec2 target = g + (o - g) * q;\n"
    "  c = c - face_stretch(s, o, target, radius, 1.0);\n"
    "  return t + (c - t) * i * w * global_scale_value;\n"
    "}\n"
    "vec2 eclipseCalc(vec2 t, vec2 a, vec2 l, vec2 r, float m, float i, float w, float angle,\n"
    "                 bool rotate) {\n"
    "  vec2 f1; vec2 f2; float width;\n"
    "  calculate_eclipse(l * a, r * a, f1, f2, width);\n"
    "  vec2 c = t;\n"
    "  vec2 s = c * a;\n"
    "  vec2 o = (l + r) / 2.0;\n"
    "  float d = length(s - f1) + length(s - f2);\n"
    "  if (d < m * width) {\n"
    "    if (rotate) {\n"
    "      vec2 rt = rotate_by_point(c, o, angle);\n"
    "      c = rt + (c - rt) * smooth01(d / (m * width));\n"
    "    } else {\n"
    "      c = o + (c - o) * smooth01(d / (m * width));\n"
    "    }\n"
    "  }\n"
    "  return t + (c - t) * i * w * global_scale_value;\n"
    "}\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  vec2 t = tex_coord.xy;\n"
    "  vec2 a = vec2(screen_width / screen_height, 1.0);\n"
    "  for (int i = 0; i < face_max_threshold; ++i) {\n"
    "    if (i >= face_count) break;\n"
    "    int base = landmark_counts * i;\n"
    "    vec2 n = P(3);\n"
    "    if (n.x < 0.03 || n.x > 0.97 || n.y < 0.03 || n.y > 0.97) continue;\n"
    "    float fw = length(P(0) - P(2)) * 0.35;\n"
    "    vec2 cc = (P(20) + P(21)) / 2.0;\n"
    "    for (int j = 0; j < 9; ++j) {\n"
    "      vec2 o = P(origin_eye_thin[j]); vec2 g = P(target_eye_thin[j]);\n"
    "      float rr = radius_radio_eye_thin[j]; float q = target_radio_eye_thin[j];\n"
    "      float w = effect_radio_eye_thin[j]; float in_j = intensities_eye_thin[j];\n"
    "      int type = effect_eye_thin[j];\n"
    "      if (type == 0) {\n"
    "        t = faceWarping(t, a, o, g, rr, q, w, in_j, fw, false, false, false, o, false, g);\n"
    "      } else if (type == 1) {\n"
    "        vec2 mt = P(3) + (P(1) - P(3)) * 0.7;\n"
    "        t = faceWarping(t, a, o, g, rr, q, w, in_j, fw * rr, false, false, false, o, true, mt);\n"
    "      } else if (type == 3) {\n"
    "        t = eclipseCalc(t, a, o, g, rr, in_j, w, 0.0, false);\n"
    "      }\n"
    "    }\n"
    "    if (enable_detail_beauty == 0) continue;\n"
    "    for (int j = 0; j < 32; ++j) {\n"
    "      vec2 o = P(origin_warping[j]); vec2 g = P(target_warping[j]);\n"
    "      float rr = radius_radio_warping[j]; float q = target_radio_warping[j];\n"
    "      float w = effect_radio_warping[j]; float in_j = intensities_warping[j];\n"
    "      int type = effect_type[j];\n"
    "      if (type == 0) {\n"
    "        t = faceWarping(t, a, o, g, rr, q, w, in_j, 0.0, true, true, false, o, false, g);\n"
    "      } else if (type == 1) {\n"
    "        vec2 mo = (cc - (P(32) - cc) * 0.7) * a; vec2 mt = cc * a;\n"
    "        t = faceWarping(t, a, o, g, rr, q, w, in_j, length(mt - mo), false, true, true, mo,\n"
    "                        true, mt);\n"
    "      } else if (type == 4 || type == 5) {\n"
    "        vec2 mo = type == 4 ? cc * a : P(32) * a; vec2 mt = ((cc + P(32)) / 2.0) * a;\n"
    "        t = faceWarping(t, a, o, g, rr, q, w, in_j, length(cc - P(32)) * 1.5, false, true,\n"
    "                        true, mo, true, mt);\n"
    "      } else if (type == 2) {\n"
    "        t = eclipseCalc(t, a, o, g, rr, in_j, w, q, true);\n"
    "      } else if (type == 3) {\n"
    "        t = eclipseCalc(t, a, o, g, rr, in_j, w, 0.0, false);\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "  v_tex_coord = t;\n"
    "}\n";

// Does the visible part of the warp: the vertex shaders only move v_tex_coord at the mesh points,
// and the rasteriser interpolates it between them, so a shift finer than one of the 50 cells per
// side is smoothed away. The name must match the varying that the three vertex shaders write, or
// the program won't link. The explicit highp is needed because GLSL ES fragment shaders have no
// default float precision, and it keeps small shifts from being rounded off. Alpha is written as
// 1.0 whatever the input holds, so transparency in color_map does not reach the output.
const std::string FaceShapingFilter::k_fragment_shader_string =
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(color_map, v_tex_coord).rgb, 1.0);\n"
    "}\n";

}  // namespace ae
