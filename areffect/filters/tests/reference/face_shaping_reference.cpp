/*
 * Warps a picture by face points: face_shaping_reference moves the texture coordinates of a 51 x
 * 51 vertex grid, then interpolates them per pixel and samples the input there. Each vertex goes
 * through shape_coordinate, which chains one Face per group of 39 points, so a later face receives
 * the coordinate an earlier one has moved. Face::apply then takes one of two routes: the packed
 * sequence for the default and Adreno variants, or the row tables for Mali-450. The operations
 * change where a vertex samples, not where it is drawn, so picture content appears to move the
 * opposite way to the coordinate. Their order matters, because most of them start from the result
 * of the one before.
 */
#include "areffect/filters/tests/reference/face_shaping_reference.h"

#include <algorithm>
#include <cmath>

namespace ae_reference {
namespace {

struct V {
  double x = 0, y = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
// Componentwise, not a dot product: multiplying by a_ stretches x by the aspect so that lengths
// compare equally in both directions.
V operator*(V a, V b) { return {a.x * b.x, a.y * b.y}; }
V operator*(V a, double k) { return {a.x * k, a.y * k}; }
V operator/(V a, double k) { return {a.x / k, a.y / k}; }
double len(V a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// The smoothstep curve, flat at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5. Since it reaches
// exactly 1 at x = 1, an ellipse operation joins the unmoved surroundings without a step.
double smooth01(double x) {
  const double t = std::clamp(x, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

V rotate_about(V p, V centre, double degrees) {
  const double r = degrees * M_PI / 180.0;
  const V d = p - centre;
  return centre + V{d.x * std::cos(r) - d.y * std::sin(r), d.x * std::sin(r) + d.y * std::cos(r)};
}

// Two foci and the distance w between the corners they were made from. A point is tested by the
// sum of its distances to the foci, compared with a multiple of w.
struct Ellipse {
  V f1, f2;
  double w = 0;
  double distance(V s) const { return len(s - f1) + len(s - f2); }
};
// l and r already in aspect units.
Ellipse ellipse(V l, V r) {
  Ellipse e;
  e.w = len(r - l);
  // rho is 0.866 w, so each focus sits about 6.7% of the way in from its corner. The distance sum
  // is therefore at least 0.866 w: with a reach of 1.8 the ratio starts near 0.48, and the scale
  // at the centre is about 0.47 rather than 0.
  const double rho = std::sqrt(e.w * e.w - e.w * e.w / 4);
  // Coinciding corners give w = 0 and would divide by zero here. With w = 0 the later tests of
  // distance against m * w leave the point unmoved.
  const double rate = e.w > 0 ? (e.w - rho) / e.w * 0.5 : 0.0;
  e.f1 = l + (r - l) * rate;
  e.f2 = r - (r - l) * rate;
  return e;
}

// One face's points with the operations on a coordinate. It copies the points but keeps a
// reference to the settings, which must outlive it.
class Face {
 public:
  Face(const std::vector<Point>& points, size_t face, const ShapingSettings& s, double aspect,
       ShapingVariant variant)
      : s_(s), a_{aspect, 1.0}, variant_(variant) {
    // Reads 39 points from face * 39 on without a bounds check; shape_coordinate only passes faces
    // that are completely present.
    for (size_t k = 0; k < 39; ++k) p_[k] = {points[face * 39 + k][0], points[face * 39 + k][1]};
  }

  // A face whose point 3 lies near or beyond the picture's edge is left out altogether. The two
  // forms differ on the limit: at exactly 0.03 Adreno skips the face and the others still shape
  // it. They differ on NaN too, which only the negated form skips.
  bool skipped() const {
    const V n = p_[3];
    if (variant_ == ShapingVariant::kAdreno) {
      return !(n.x > 0.03 && n.x < 0.97 && n.y > 0.03 && n.y < 0.97);
    }
    return n.x < 0.03 || n.x > 0.97 || n.y < 0.03 || n.y > 0.97;
  }

  V apply(V t) const {
    if (skipped()) return t;
    return variant_ == ShapingVariant::kMali450 ? apply_tables(t) : apply_packed(t);
  }

 private:
  double in(int k) const { return s_.intensities[static_cast<size_t>(k)]; }
  V P(int k) const { return p_[static_cast<size_t>(k)]; }
  // The point in aspect units, for round distances; P gives the same point in texture units. Which
  // of the two an operation uses is part of its result, so they can't be swapped.
  V S(int k) const { return P(k) * a_; }
  double g() const { return s_.global_scale; }

  // The offset a caller subtracts from its coordinate, so that what lies at o shows up nearer to
  // target. It is full at o, no longer than r, and fades to zero at distance r. With target 0.04
  // from o and r = 0.1, a point 0.05 away gets 0.02 for e = 1 and 0.01 for e = 2.
  V stretch(V s, V o, V target, double r, double e) const {
    V d = target - o;
    const double l = len(d);
    // Without this return a target equal to o would divide zero by zero below.
    if (l == 0) return {0, 0};
    d = d * (std::min(l, r) / l);
    return d * std::pow(std::clamp(1 - len(s - o) / r, 0.0, 1.0), e);
  }

  // Scales or turns the area round each eye. A positive gain draws the coordinate towards the
  // centre, or towards its turned position, and a negative one pushes it the other way.
  V eyes(V t, double m, bool rotate, double gain) const {
    const Ellipse right = ellipse(S(22), S(23));
    const Ellipse left = ellipse(S(25), S(24));
    V c = t;
    // Taken once, so both eyes are tested against the incoming position even when the first has
    // already moved c.
    const V s = c * a_;
    const struct {
      const Ellipse& e;
      V centre;
      double angle;
    } sides[2] = {{right, (P(22) + P(23)) / 2, 20}, {left, (P(24) + P(25)) / 2, -20}};
    for (const auto& side : sides) {
      const double d = side.e.distance(s);
      if (d >= m * side.e.w) continue;
      // Turning aims at c itself rotated by 20 degrees about the eye centre, so near the centre
      // the sample turns and towards the ellipse's edge it goes back to where it was.
      const V target = rotate ? rotate_about(c, side.centre, side.angle) : side.centre;
      c = target + (c - target) * smooth01(d / (m * side.e.w));
    }
    return t + (c - t) * gain * g();
  }

  // Pulls the two sides, the chin and the jaw points inwards one after another, each stretch
  // measured from the c the last one left. The thin ratios are the share of the distance kept:
  // 0.96 moves a side point 4% of the way to point 3.
  V face_thin(V t) const {
    const bool adreno = variant_ == ShapingVariant::kAdreno;
    // Adreno takes its radius from points 0 and 2 in texture units, the default from points 4 and
    // 5 in aspect units. The stretches themselves work in texture units for both.
    const double r = adreno ? len(P(2) - P(0)) * 0.35 : len(S(4) - S(5));
    const double cheek = adreno ? r : r * s_.thin[7];
    const V m = P(3) + (P(1) - P(3)) * 0.7;
    V c = t;
    c = c - stretch(c, P(0), P(3) + (P(0) - P(3)) * s_.thin[0], cheek, 1);
    c = c - stretch(c, P(2), P(3) + (P(2) - P(3)) * s_.thin[0], cheek, 1);
    c = c - stretch(c, P(1), P(3) + (P(1) - P(3)) * s_.thin[1], r * s_.thin[4], 1);
    for (int k : {8, 9}) c = c - stretch(c, P(k), m + (P(k) - m) * s_.thin[2], r * s_.thin[5], 1);
    for (int k : {10, 11}) c = c - stretch(c, P(k), m + (P(k) - m) * s_.thin[3], r * s_.thin[6], 1);
    return t + (c - t) * ((adreno ? 0.7 : 0.6) * in(1) * g());
  }

  // Draws points 19 and 15 towards their midpoint, with a radius that ends exactly there. At the
  // point itself the pull is 60% of the half width times 0.4, so 24% before the intensity.
  V nose_wing(V t) const {
    V c = t;
    const V o = (P(19) + P(15)) / 2;
    for (int k : {19, 15}) c = c - stretch(c, P(k), o + (P(k) - o) * 0.4, len(P(k) - o), 2) * 0.4;
    return t + (c - t) * (in(14) * g());
  }

  V mouth(V t) const {
    const Ellipse e = ellipse(S(6), S(7));
    V c = t;
    const double d = e.distance(c * a_);
    if (d >= 1.5 * e.w) return t;
    const V o = (P(6) + P(7)) / 2;
    c = o + (c - o) * smooth01(d / (1.5 * e.w));
    // Maps the setting so that 0.5 is neutral: 0.75 gives 0.5 * 0.15 = 0.075 of the full move
    // towards the centre, which widens the mouth, and values below 0.5 narrow it.
    return t + (c - t) * ((2 * in(9) - 1) * 0.15 * g());
  }

  V centre() const { return (S(20) + S(21)) / 2; }

  // Moves point 1 along its line from point 32. The default scales by ratio, 0.3 for the combined
  // face length and 1 for the separate setting; Adreno doesn't use ratio here.
  V down_count(V t, double i, double ratio) const {
    const bool adreno = variant_ == ShapingVariant::kAdreno;
    V c = t;
    const V s = c * a_;
    c = c - stretch(s, S(1), S(32) + (S(1) - S(32)) * 0.8, len(S(1) - S(32)) * 1.2, 1);
    return t + (c - t) * ((2 * i - 1) * (adreno ? 0.4 : 0.32 * ratio) * g());
  }
  // Moves both ends of the stretch from the eyebrow midpoint to point 32 by 40% towards its
  // middle. Adreno works in texture units and chains the two stretches, while the default measures
  // both from the same s.
  V middle_count(V t, double i, double ratio) const {
    V c = t;
    if (variant_ == ShapingVariant::kAdreno) {
      const V cc = (P(20) + P(21)) / 2;
      const V o = (cc + P(32)) / 2;
      const double r = len(cc - P(32)) * 1.5;
      c = c - stretch(c, cc, cc + (o - cc) * 0.4, r, 1);
      c = c - stretch(c, P(32), o + (P(32) - o) * 0.6, r, 1);
      return t + (c - t) * ((2 * i - 1) * 0.2 * g());
    }
    const V s = c * a_;
    const V cc = centre();
    const V o = (cc + S(32)) / 2;
    const double r = len(cc - S(32)) * 1.5;
    c = c - stretch(s, cc, cc + (o - cc) * 0.4, r, 1);
    c = c - stretch(s, S(32), o + (S(32) - o) * 0.6, r, 1);
    return t + (c - t) * ((2 * i - 1) * 0.16 * ratio * g());
  }
  // Anchors at a point beyond the eyebrow midpoint, 0.7 of the distance to point 32 further out,
  // and moves it 20% back. The radius ends at the eyebrow midpoint, so the pull doesn't reach
  // further down the face.
  V up_count(V t, double i, double ratio) const {
    V c = t;
    const V cc = centre();
    const V o = cc - (S(32) - cc) * 0.7;
    c = c - stretch(c * a_, o, o + (cc - o) * 0.2, len(o - cc), 1);
    return t + (c - t) * ((2 * i - 1) * 0.55 * ratio * g());
  }

  // The detail settings, one block each. Most blocks fix s at the start, so their stretches don't
  // affect one another, but each block begins from the t the last one returned. Settings centred
  // on 0.5 work both ways; those starting at 0 apply only above 0.001.
  V details_default(V t) const {
    V c, s;
    if (in(6) != 0.5) {
      c = t, s = c * a_;
      const V o = (S(4) + S(5)) / 2, m = (S(24) + S(22)) / 2;
      const double r1 = len(S(22) - S(23)) * 1.15, r2 = len(S(24) - S(25)) * 1.15;
      c = c - stretch(s, S(4), o + (S(4) - o) * 0.4, r1, 1);
      c = c - stretch(s, S(24), m + (S(24) - m) * 0.6, r1, 1);
      c = c - stretch(s, S(5), o + (S(5) - o) * 0.4, r2, 1);
      c = c - stretch(s, S(22), m + (S(22) - m) * 0.6, r2, 1);
      t = t + (c - t) * ((1 - 2 * in(6)) * 0.25 * g());
    }
    if (in(2) != 0.5) {
      c = t, s = c * a_;
      const double r = len(S(1) - S(32)) * 0.6;
      c = c - stretch(s, S(1), S(32) + (S(1) - S(32)) * 0.95, r, 1);
      for (int k : {37, 38}) c = c - stretch(s, S(k), S(32) + (S(k) - S(32)) * 0.9, r, 1);
      t = t + (c - t) * ((1 - 2 * in(2)) * 0.3 * g());
    }
    if (in(3) > 0.001) {
      c = t, s = c * a_;
      const double r = len(S(8) - S(31)) * 0.85;
      for (int k : {8, 9}) c = c - stretch(s, S(k), S(31) + (S(k) - S(31)) * 0.8, r, 1);
      t = t + (c - t) * (0.6 * in(3) * g());
    }
    if (in(5) > 0.001) {
      c = t, s = c * a_;
      const double r = len(S(10) - S(32)) * 0.7;
      for (int k : {10, 11}) c = c - stretch(s, S(k), S(32) + (S(k) - S(32)) * 0.75, r, 1);
      t = t + (c - t) * (0.24 * in(5) * g());
    }
    if (in(4) > 0.001) {
      c = t, s = c * a_;
      const auto& w = s_.width;
      const struct {
        int a, b;
        double q, f, weight;
      } pairs[5] = {{0, 2, w[0], w[5], 0.8}, {33, 34, w[1], w[6], 0.8}, {35, 36, w[2], w[7], 1},
                    {10, 11, w[3], w[8], 1}, {8, 9, w[4], w[9], 1}};
      for (const auto& pr : pairs) {
        const V o = (S(pr.a) + S(pr.b)) / 2;
        for (int k : {pr.a, pr.b}) {
          // With the default ratios, point 0 at full intensity and scale moves 0.1 * 0.8 * 0.56 =
          // 4.5% of the half width, and its pull ends 70% of the way to the midpoint.
          c = c - stretch(s, S(k), o + (S(k) - o) * pr.q, len(S(k) - o) * pr.f, 1) * pr.weight;
        }
      }
      t = t + (c - t) * (0.56 * in(4) * g());
    }
    if (in(14) > 0.001) t = nose_wing(t);
    if (in(15) > 0.001) {
      c = t;
      const struct {
        int a, b;
        double q, f;
      } pairs[3] = {{16, 12, 0.95, 0.3}, {17, 13, 0.9, 0.4}, {18, 14, 0.7, 1}};
      for (const auto& pr : pairs) {
        const V o = (P(pr.a) + P(pr.b)) / 2;
        for (int k : {pr.a, pr.b}) {
          // Chained in texture units with the squared falloff, unlike the blocks that share a
          // fixed s.
          c = c - stretch(c, P(k), o + (P(k) - o) * pr.q, len(P(k) - o) * pr.f, 2);
        }
      }
      t = t + (c - t) * (0.7 * in(15) * g());
    }
    if (in(8) != 0.5) {
      c = t, s = c * a_;
      const V cc = centre();
      const double r = len(S(20) - S(21)) * 0.35;
      // A ratio above 1 puts the target outside the point, so settings over 0.5 spread points 20
      // and 21 apart and lower ones draw them together.
      for (int k : {20, 21}) c = c - stretch(s, S(k), cc + (S(k) - cc) * 1.3, r, 1);
      t = t + (c - t) * ((2 * in(8) - 1) * g());
    }
    return t;
  }

  // The Adreno counterpart, with radii and weights of its own. It recomputes c * a_ for each
  // stretch in aspect units, so here the order within a block changes the result too.
  V details_adreno(V t) const {
    V c;
    if (in(6) != 0.5) {
      c = t;
      const V o = (S(4) + S(5)) / 2;
      const double r = len(S(4) - S(5)) * 0.45;
      for (int k : {4, 5}) c = c - stretch(c * a_, S(k), o + (S(k) - o) * 0.4, r, 1) * 0.5;
      t = t + (c - t) * ((2 * in(6) - 1) * 0.25 * g());
    }
    if (in(2) != 0.5) {
      c = t;
      c = c - stretch(c * a_, S(1), S(31) + (S(1) - S(31)) * 0.9, len(S(1) - S(31)) * 1.4, 1);
      t = t + (c - t) * ((1 - 2 * in(2)) * 0.7 * g());
    }
    if (in(3) > 0.001) {
      c = t;
      const double r = len(S(8) - S(9)) * 0.5;
      for (int k : {8, 9}) c = c - stretch(c * a_, S(k), S(31) + (S(k) - S(31)) * 0.85, r, 1);
      t = t + (c - t) * (0.7 * in(3) * g());
    }
    if (in(5) > 0.001) {
      c = t;
      const double r = len(S(10) - S(11)) * 0.5;
      for (int k : {10, 11}) c = c - stretch(c * a_, S(k), S(32) + (S(k) - S(32)) * 0.75, r, 1);
      t = t + (c - t) * (0.25 * in(5) * g());
    }
    if (in(4) > 0.001) {
      c = t;
      const struct {
        int a, b;
        double q, weight;
      } pairs[2] = {{33, 34, 0.9, 0.8}, {10, 11, 0.85, 1}};
      for (const auto& pr : pairs) {
        const V o = (S(pr.a) + S(pr.b)) / 2;
        for (int k : {pr.a, pr.b}) {
          c = c - stretch(c * a_, S(k), o + (S(k) - o) * pr.q, len(S(k) - o), 1) * pr.weight;
        }
      }
      t = t + (c - t) * (in(4) * g());
    }
    if (in(14) > 0.001) t = nose_wing(t);
    if (in(15) > 0.001) {
      c = t;
      const struct {
        int a, b;
        double q;
      } pairs[3] = {{16, 12, 0.95}, {17, 13, 0.9}, {18, 14, 0.7}};
      for (const auto& pr : pairs) {
        const V o = (P(pr.a) + P(pr.b)) / 2;
        for (int k : {pr.a, pr.b}) {
          c = c - stretch(c, P(k), o + (P(k) - o) * pr.q, len(P(k) - o), 2) * 0.7;
        }
      }
      t = t + (c - t) * (in(15) * g());
    }
    if (in(8) != 0.5) {
      c = t;
      const V cc = centre();
      const double r = len(S(20) - S(21)) * 0.35;
      for (int k : {20, 21}) c = c - stretch(c * a_, S(k), cc + (S(k) - cc) * 1.3, r, 1);
      t = t + (c - t) * ((2 * in(8) - 1) * g());
    }
    return t;
  }

  V apply_packed(V t) const {
    const bool adreno = variant_ == ShapingVariant::kAdreno;
    if (in(0) > 0.001) t = eyes(t, 1.8, false, 0.45 * in(0));
    if (in(1) > 0.001) t = face_thin(t);
    // Only the eye scale and the face thinning run without the detail flag.
    if (!s_.detail) return t;
    if (in(7) != 0.5) t = eyes(t, 1.5, true, (2 * in(7) - 1) * 0.3);
    t = adreno ? details_adreno(t) : details_default(t);
    if (in(9) != 0.5) t = mouth(t);
    // The face length setting drives all three height moves together, before their own settings
    // add to them below. At 1 the default's chin factor is 0.32 * 0.3 = 0.096.
    if (in(10) != 0.5) {
      const double i = adreno ? in(10) * 0.6 : in(10);
      const double ratio = adreno ? 1.0 : 0.3;
      t = down_count(t, i, ratio);
      t = middle_count(t, i, ratio);
      t = up_count(t, i, ratio);
    }
    if (in(13) != 0.5) t = down_count(t, in(13), 1);
    if (in(12) != 0.5) t = middle_count(t, in(12), 1);
    if (in(11) != 0.5) t = up_count(t, in(11), 1);
    return t;
  }

  // The Mali-450 tables, rows as origin, target, radius ratio, target ratio,
  // effect ratio, type, intensity.
  struct Row {
    int o, g;
    double rr, q, w;
    // Picks the operation, and the same number means different things in the two tables: type 1 is
    // a jaw point in the first and the upper face in the second.
    int type;
    double i;
  };

  // One table stretch. The steps must keep this order: the row's points are scaled and measured
  // first, then mo and mt replace them. Those two are therefore passed in the units already
  // wanted, and the computed radius would still come from the row's points.
  V warp(V t, V o, V target_point, double rr, double q, double w, double i, double radius,
         bool compute, bool scale, const V* mo, const V* mt) const {
    V c = t, s = c;
    if (scale) s = c * a_, o = o * a_, target_point = target_point * a_;
    if (compute) radius = len(o - target_point) * rr;
    if (mt != nullptr) target_point = *mt;
    if (mo != nullptr) o = *mo;
    c = c - stretch(s, o, target_point + (o - target_point) * q, radius, 1);
    return t + (c - t) * (i * w * g());
  }
  // The table form of eyes and mouth. It tests the coordinate as the previous row left it, so the
  // second eye sees the first one's move.
  V ellipse_op(V t, V l, V r, double m, double i, double w, double angle, bool rotate) const {
    const Ellipse e = ellipse(l * a_, r * a_);
    V c = t;
    const double d = e.distance(c * a_);
    const V o = (l + r) / 2;
    if (d < m * e.w) {
      const V target = rotate ? rotate_about(c, o, angle) : o;
      c = target + (c - target) * smooth01(d / (m * e.w));
    }
    return t + (c - t) * (i * w * g());
  }

  V apply_tables(V t) const {
    // The eye-thin rows keep the face-thin values the filter was made with.
    const ShapingSettings initial;
    // These are the default ratios, so changes to the caller's thin values have no effect on this
    // variant; the global scale still applies.
    const auto& f = initial.thin;
    const double eye = in(0), thin = in(1);
    const Row eye_rows[9] = {{22, 23, 1.8, 0, 0.45, 3, eye},      {24, 25, 1.8, 0, 0.45, 3, eye},
                             {0, 3, f[7], f[0], 0.7, 0, thin},    {2, 3, f[7], f[0], 0.7, 0, thin},
                             {1, 3, f[4], f[1], 0.7, 0, thin},    {8, 8, f[5], f[2], 0.7, 1, thin},
                             {9, 9, f[5], f[2], 0.7, 1, thin},    {10, 10, f[6], f[3], 0.7, 1, thin},
                             {11, 11, f[6], f[3], 0.7, 1, thin}};
    const double fw = len(P(0) - P(2)) * 0.35;
    const V cc = (P(20) + P(21)) / 2;
    for (const Row& r : eye_rows) {
      if (r.type == 0) {
        // Passes fw as the radius without computing one, so rr has no effect in type 0 rows here;
        // type 1 rows multiply fw by it.
        t = warp(t, P(r.o), P(r.g), r.rr, r.q, r.w, r.i, fw, false, false, nullptr, nullptr);
      } else if (r.type == 1) {
        const V mt = P(3) + (P(1) - P(3)) * 0.7;
        t = warp(t, P(r.o), P(r.g), r.rr, r.q, r.w, r.i, fw * r.rr, false, false, nullptr, &mt);
      } else {
        t = ellipse_op(t, P(r.o), P(r.g), r.rr, r.i, r.w, 0, false);
      }
    }
    if (!s_.detail) return t;
    const auto two = [](double v) { return 2 * v - 1; };
    const double ch = 1 - 2 * in(2), ed = 1 - 2 * in(6);
    // No thresholds are needed: a neutral setting gives intensity 0 and the row returns t
    // unchanged. Rows naming 25 twice only fill the point columns, as their real origin and target
    // are supplied in the switch.
    const Row rows[32] = {
        {1, 31, 1.4, 0.9, 0.7, 0, ch},          {8, 31, 0.9, 0.85, 0.7, 0, in(3)},
        {9, 31, 0.9, 0.85, 0.7, 0, in(3)},      {4, 5, 0.45, 0.4, 0.125, 0, ed},
        {5, 4, 0.45, 0.4, 0.125, 0, ed},        {10, 32, 0.5, 0.75, 0.25, 0, in(5)},
        {11, 32, 0.5, 0.75, 0.25, 0, in(5)},    {33, 34, 0.5, 0.95, 0.8, 0, in(4)},
        {34, 33, 0.5, 0.95, 0.8, 0, in(4)},     {10, 11, 0.5, 0.9, 1.0, 0, in(4)},
        {11, 10, 0.5, 0.9, 1.0, 0, in(4)},      {19, 15, 0.5, 0.4, 0.4, 0, in(14)},
        {15, 19, 0.5, 0.4, 0.4, 0, in(14)},     {16, 12, 0.5, 0.95, 0.5, 0, in(15)},
        {12, 16, 0.5, 0.95, 0.5, 0, in(15)},    {17, 13, 0.5, 0.9, 0.5, 0, in(15)},
        {13, 17, 0.5, 0.9, 0.5, 0, in(15)},     {18, 14, 0.5, 0.7, 0.5, 0, in(15)},
        {14, 18, 0.5, 0.7, 0.5, 0, in(15)},     {20, 21, 0.35, 1.3, 0.7, 0, two(in(8))},
        {21, 20, 0.35, 1.3, 0.7, 0, two(in(8))}, {1, 32, 1.2, 0.8, 0.3, 0, two(in(13))},
        {6, 7, 1.5, 0.0, 0.15, 3, two(in(9))},  {22, 23, 1.5, 20, 0.3, 2, two(in(7))},
        {24, 25, 1.5, -20, 0.3, 2, two(in(7))}, {25, 25, 1.0, 0.2, 0.08, 1, two(in(11))},
        {25, 25, 1.0, 0.4, 0.1, 4, two(in(12))}, {25, 25, 1.0, 0.4, 0.1, 5, two(in(12))},
        {1, 32, 1.2, 0.8, 0.3, 0, two(in(10))}, {25, 25, 1.0, 0.4, 0.1, 4, two(in(10))},
        {25, 25, 1.0, 0.4, 0.1, 5, two(in(10))}, {25, 25, 1.0, 0.2, 0.04, 1, two(in(10))}};
    for (const Row& r : rows) {
      switch (r.type) {
        case 0:
          t = warp(t, P(r.o), P(r.g), r.rr, r.q, r.w, r.i, 0, true, true, nullptr, nullptr);
          break;
        case 1: {
          // The same anchor as up_count, already in aspect units because warp does not scale the
          // replacements. The row's 0.2 is the share of the distance left, so the anchor moves 80%
          // of the way to cc.
          const V mo = (cc - (P(32) - cc) * 0.7) * a_, mt = cc * a_;
          t = warp(t, P(r.o), P(r.g), r.rr, r.q, r.w, r.i, len(mt - mo), false, true, &mo, &mt);
          break;
        }
        case 4:
        case 5: {
          const V mo = r.type == 4 ? cc * a_ : P(32) * a_, mt = ((cc + P(32)) / 2) * a_;
          t = warp(t, P(r.o), P(r.g), r.rr, r.q, r.w, r.i, len(cc - P(32)) * 1.5, false, true, &mo,
                   &mt);
          break;
        }
        // In this type q holds the angle in degrees instead of a target ratio.
        case 2: t = ellipse_op(t, P(r.o), P(r.g), r.rr, r.i, r.w, r.q, true); break;
        default: t = ellipse_op(t, P(r.o), P(r.g), r.rr, r.i, r.w, 0, false);
      }
    }
    return t;
  }

  V p_[39];
  const ShapingSettings& s_;
  V a_;
  ShapingVariant variant_;
};

}  // namespace

Point shape_coordinate(Point t, const std::vector<Point>& points, const ShapingSettings& settings,
                       double aspect, ShapingVariant variant) {
  V c{t[0], t[1]};
  // Four faces at most, and an incomplete last group is ignored: 80 points make two faces. With
  // fewer than 39 points t comes back unchanged.
  const size_t faces = std::min<size_t>(points.size() / 39, 4);
  for (size_t f = 0; f < faces; ++f) c = Face(points, f, settings, aspect, variant).apply(c);
  return {c.x, c.y};
}

Picture face_shaping_reference(const Picture& input, const std::vector<Point>& points,
                               const ShapingSettings& settings, ShapingVariant variant) {
  constexpr int kSide = 51;
  const double aspect = static_cast<double>(input.width) / input.height;
  std::vector<Point> moved(kSide * kSide);
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      // Row 0 is at texture y = 1 and row 50 at y = 0, which is why the pixel loop below counts
      // rows from the other end.
      moved[static_cast<size_t>(r * kSide + c)] =
          shape_coordinate({0.02 * c, 1 - 0.02 * r}, points, settings, aspect, variant);
    }
  }
  Picture out;
  out.width = input.width;
  out.height = input.height;
  out.rgba.resize(input.rgba.size());
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The pixel centre in mesh cells: columns run right, rows run down.
      const double cf = ((x + 0.5) / out.width * 2) / 0.04;
      const double rf = (2 - (y + 0.5) / out.height * 2) / 0.04;
      // Keeps c0 + 1 and r0 + 1 inside the 51 vertices. The top pixel row of a 720-line picture
      // has rf = 49.97, so it falls in cell row 49 with fy = 0.97.
      const int c0 = std::min(static_cast<int>(cf), kSide - 2);
      const int r0 = std::min(static_cast<int>(rf), kSide - 2);
      const double fx = cf - c0, fy = rf - r0;
      const Point& a = moved[static_cast<size_t>(r0 * kSide + c0)];
      const Point& b = moved[static_cast<size_t>(r0 * kSide + c0 + 1)];
      const Point& cl = moved[static_cast<size_t>((r0 + 1) * kSide + c0)];
      const Point& d = moved[static_cast<size_t>((r0 + 1) * kSide + c0 + 1)];
      Point t;
      for (int k = 0; k < 2; ++k) {
        // The cell is split from b to cl, and each half interpolates from its own corner. On the
        // diagonal both formulas give b * fx + cl * (1 - fx), so no seam appears.
        t[k] = fx + fy < 1 ? a[k] + (b[k] - a[k]) * fx + (cl[k] - a[k]) * fy
                           : d[k] + (cl[k] - d[k]) * (1 - fx) + (b[k] - d[k]) * (1 - fy);
      }
      const auto colour = input.sample(t[0], t[1]);
      unsigned char* o = &out.rgba[static_cast<size_t>((y * out.width + x) * 4)];
      for (int k = 0; k < 3; ++k) o[k] = to_byte(colour[static_cast<size_t>(k)]);
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace ae_reference
