#include "rezizodivi/shape/tools/figure_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace shapegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: the same numbers on every machine and library, unlike the standard
// distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }
  double uniform(double a, double b) { return a + (b - a) * uniform(); }
  double logUniform(double a, double b) { return a * std::exp(std::log(b / a) * uniform()); }
  int below(int n) { return std::min(n - 1, int(uniform() * n)); }
  bool chance(double p) { return uniform() < p; }
  double sign() { return chance(0.5) ? 1.0 : -1.0; }
  double normal() {
    const double u = std::max(uniform(), 1e-300), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
  }

 private:
  uint64_t state_;
};

uint64_t mix(uint64_t seed, uint64_t index) {
  Rng r(seed ^ (index * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull));
  return r.next();
}

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double length(Point a) { return std::hypot(a.x, a.y); }
Point unit(Point a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : Point{1, 0};
}
Point turned(Point a, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }

// One stroke as meant: a polyline (dense where it is a curve), with the vertices where the
// pen turns a corner marked.
struct Pen {
  std::vector<Point> points;
  std::vector<bool> corner;
  void add(Point p, bool is_corner = false) {
    points.push_back(p);
    corner.push_back(is_corner);
  }
};

struct Drawing {
  std::vector<Pen> pens;
  std::vector<Point> corners;
};

// How the hand moves, by family.
struct Hand {
  Habits habits;
  double spacing;     // device pixels between samples at full speed
  double jitter;      // device pixels
  double wobble;      // fraction of the figure's size
  bool multi_stroke;  // the figure is drawn in several strokes where it can be
};

// ---- the figure as meant, in a frame about one unit across ----
Pen reversedPen(Pen p) {
  std::reverse(p.points.begin(), p.points.end());
  std::reverse(p.corner.begin(), p.corner.end());
  return p;
}

// The order the hand draws a figure's pieces in, each piece from either end. The training hand
// goes along the figure; the held-out hand draws every other piece first, so that the pen jumps
// across the figure between pieces (a figure of four pieces or more has such an order).
void orderPieces(std::vector<Pen>& pieces, const Hand& hand, Rng& rng) {
  for (Pen& p : pieces)
    if (rng.chance(0.5)) p = reversedPen(std::move(p));
  if (hand.habits != Habits::kHeldOut || pieces.size() < 4) return;
  std::vector<Pen> out;
  for (size_t i = 0; i < pieces.size(); i += 2) out.push_back(std::move(pieces[i]));
  for (size_t i = 1; i < pieces.size(); i += 2) out.push_back(std::move(pieces[i]));
  pieces = std::move(out);
}

// A corner the pen turns: sharp, rounded, or overshot with a hook back onto the next edge.
void addCorner(Pen& pen, Point before, Point at, Point after, Rng& rng) {
  const Point in = unit(at - before), out = unit(after - at);
  const double reach = std::min(length(at - before), length(after - at));
  const double roll = rng.uniform();
  if (roll < 0.35) {
    const double r = reach * rng.uniform(0.03, 0.14);
    const Point a = at - in * r, b = at + out * r;
    for (int i = 0; i <= 6; ++i) {
      const double t = i / 6.0;
      pen.add(lerp(lerp(a, at, t), lerp(at, b, t), t), i == 3);
    }
  } else if (roll < 0.55) {
    const double o = reach * rng.uniform(0.02, 0.09);
    pen.add(at + in * o, true);
    pen.add(at + out * (o * rng.uniform(0.2, 0.7)));
  } else {
    pen.add(at, true);
  }
}

// An open polyline through the vertices, with its inner corners drawn by hand.
Pen polylinePen(const std::vector<Point>& v, Rng& rng) {
  Pen pen;
  if (v.empty()) return pen;
  pen.add(v.front(), true);
  for (size_t i = 1; i + 1 < v.size(); ++i) addCorner(pen, v[i - 1], v[i], v[i + 1], rng);
  if (v.size() > 1) pen.add(v.back(), true);
  return pen;
}

// A closed polygon (corners in order) in one stroke or several, started anywhere, drawn either
// way round, its ends meeting with a gap or an overlap.
void closedPolygon(Drawing& d, std::vector<Point> v, const Hand& hand, Rng& rng) {
  const size_t n = v.size();
  if (rng.chance(0.5)) std::reverse(v.begin(), v.end());
  std::rotate(v.begin(), v.begin() + rng.below(int(n)), v.end());
  d.corners = v;
  if (hand.multi_stroke && rng.chance(0.3)) {
    // Cut at two or more corners; each piece a stroke of its own.
    std::vector<size_t> cuts = {0};
    for (size_t i = 1; i < n; ++i)
      if (rng.chance(0.6)) cuts.push_back(i);
    if (cuts.size() < 2) cuts.push_back(n / 2);
    std::vector<Pen> pieces;
    for (size_t c = 0; c < cuts.size(); ++c) {
      const size_t from = cuts[c], to = c + 1 < cuts.size() ? cuts[c + 1] : n;
      std::vector<Point> piece;
      for (size_t i = from; i <= to; ++i) piece.push_back(v[i % n]);
      // The pen starts and stops a little off the corner.
      const Point dir0 = unit(piece[1] - piece[0]),
                  dir1 = unit(piece.back() - piece[piece.size() - 2]);
      const double edge = length(piece[1] - piece[0]);
      piece.front() = piece.front() + dir0 * (edge * rng.uniform(-0.08, 0.05));
      piece.back() = piece.back() + dir1 * (edge * rng.uniform(-0.05, 0.08));
      pieces.push_back(polylinePen(piece, rng));
    }
    orderPieces(pieces, hand, rng);
    for (Pen& p : pieces) d.pens.push_back(std::move(p));
    return;
  }
  // One stroke, started at a corner or along an edge.
  std::vector<Point> path;
  const bool mid_edge = rng.chance(0.4);
  const Point start = mid_edge ? lerp(v[0], v[1], rng.uniform(0.2, 0.8)) : v[0];
  path.push_back(start);
  for (size_t i = 1; i <= n; ++i) path.push_back(v[i % n]);
  if (mid_edge) path.push_back(start);
  Pen pen;
  pen.add(path[0], !mid_edge);
  for (size_t i = 1; i + 1 < path.size(); ++i)
    addCorner(pen, path[i - 1], path[i], path[i + 1], rng);
  // The end: short of the start, past it along the first edge, or on it.
  const Point first = unit(path[1] - path[0]);
  const double edge = length(path[1] - path[0]);
  const double roll = rng.uniform();
  if (roll < 0.35) {
    const Point last = unit(path.back() - path[path.size() - 2]);
    pen.add(path.back() - last * (edge * rng.uniform(0.0, 0.12)));
  } else if (roll < 0.7) {
    if (!mid_edge)
      addCorner(pen, path[path.size() - 2], path.back(), path[1], rng);
    else
      pen.add(path.back());
    pen.add(path.back() + first * (edge * rng.uniform(0.03, 0.2)));
  } else {
    pen.add(path.back(), !mid_edge);
  }
  d.pens.push_back(std::move(pen));
}

// An ellipse's outline from its centre and radii; r(theta) carries a low wave so that no
// drawn ellipse is exact. Two arcs when drawn in two strokes.
void closedCurve(Drawing& d, double rx, double ry, const Hand& hand, Rng& rng) {
  const double dir = rng.sign();
  const double start = rng.uniform(0, 2 * kPi);
  const double wave = rng.uniform(0, 0.04), waves = double(2 + rng.below(3)),
               phase = rng.uniform(0, 2 * kPi);
  auto at = [&](double a) {
    const double k = 1 + wave * std::sin(waves * a + phase);
    return Point{rx * k * std::cos(a), ry * k * std::sin(a)};
  };
  auto arc = [&](double from, double sweep) {
    Pen pen;
    const int steps = std::max(8, int(std::abs(sweep) * 40));
    for (int i = 0; i <= steps; ++i) pen.add(at(from + dir * sweep * i / steps));
    return pen;
  };
  d.corners = {{0, 0}, {rx, 0}, {0, ry}};
  if (hand.multi_stroke && rng.chance(0.2)) {
    const double half = kPi + rng.uniform(-0.3, 0.3);
    std::vector<Pen> arcs = {arc(start, half + rng.uniform(-0.1, 0.15)),
                             arc(start + dir * half, 2 * kPi - half + rng.uniform(-0.1, 0.15))};
    orderPieces(arcs, hand, rng);
    for (Pen& p : arcs) d.pens.push_back(std::move(p));
    return;
  }
  // Nearly closed: up to a sixteenth short of the start, or past it.
  d.pens.push_back(arc(start, 2 * kPi + rng.uniform(-0.4, 0.6)));
}

std::vector<Point> regular(int n, double radius, double turn) {
  std::vector<Point> v;
  for (int k = 0; k < n; ++k) v.push_back(turned({0, -radius}, turn + 2 * kPi * k / n));
  return v;
}

double cornerAngle(Point before, Point at, Point after) {
  const Point a = unit(before - at), b = unit(after - at);
  return std::acos(std::clamp(a.x * b.x + a.y * b.y, -1.0, 1.0)) * 180 / kPi;
}

bool convex(const std::vector<Point>& v) {
  double sign = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i], b = v[(i + 1) % v.size()], c = v[(i + 2) % v.size()];
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (std::abs(cross) < 1e-9) return false;
    if (sign == 0) sign = cross;
    if (sign * cross < 0) return false;
  }
  return true;
}

void perturb(std::vector<Point>& v, double amount, Rng& rng) {
  for (Point& p : v) p = p + Point{rng.normal() * amount, rng.normal() * amount};
}

void triangle(Drawing& d, const Hand& hand, Rng& rng) {
  // Angles of at least 25 degrees, so that a triangle never looks like a line.
  double a, b, c;
  do {
    a = rng.uniform(25, 130);
    b = rng.uniform(25, 130);
    c = 180 - a - b;
  } while (c < 25);
  const double ra = a * kPi / 180, rb = b * kPi / 180;
  // Base from (0, 0) to (1, 0); the apex where the two angles meet.
  const double t = std::sin(rb) / std::sin(ra + rb);
  const Point apex = turned({t, 0}, -ra);
  closedPolygon(d, {{0, 0}, {1, 0}, apex}, hand, rng);
}

void quad(Drawing& d, const Hand& hand, Rng& rng) {
  // Trapezoids, parallelograms, kites and free convex quadrangles, none close to a rectangle.
  for (;;) {
    std::vector<Point> v;
    switch (rng.below(4)) {
      case 0: {
        const double top = rng.uniform(0.25, 0.8), shift = rng.uniform(-0.3, 0.3),
                     h = rng.uniform(0.4, 1.1);
        const double l = (1 - top) / 2 + shift;
        v = {{0, h}, {1, h}, {l + top, 0}, {l, 0}};
        break;
      }
      case 1: {
        const double shear = rng.uniform(0.3, 0.8) * rng.sign(), h = rng.uniform(0.35, 1.0);
        v = {{0, h}, {1, h}, {1 + shear, 0}, {shear, 0}};
        break;
      }
      case 2: {
        const double w = rng.uniform(0.35, 0.9), top = rng.uniform(0.2, 0.45);
        v = {{0, 0}, {w / 2, top}, {0, 1}, {-w / 2, top}};
        break;
      }
      default: {
        double a = rng.uniform(0, 2 * kPi);
        for (int k = 0; k < 4; ++k) {
          a += rng.uniform(0.9, 2.3);
          v.push_back(Point{std::cos(a), std::sin(a)} * rng.uniform(0.6, 1.0));
        }
        break;
      }
    }
    if (!convex(v)) continue;
    double off = 0;
    for (size_t i = 0; i < 4; ++i)
      off = std::max(off, std::abs(cornerAngle(v[(i + 3) % 4], v[i], v[(i + 1) % 4]) - 90));
    double shortest = 1e9, longest = 0;
    for (size_t i = 0; i < 4; ++i) {
      const double e = length(v[(i + 1) % 4] - v[i]);
      shortest = std::min(shortest, e);
      longest = std::max(longest, e);
    }
    // Every corner a corner one sees: no quadrangle that is a triangle with a bend in a side.
    double widest = 0, sharpest = 180;
    for (size_t i = 0; i < 4; ++i) {
      const double a = cornerAngle(v[(i + 3) % 4], v[i], v[(i + 1) % 4]);
      widest = std::max(widest, a);
      sharpest = std::min(sharpest, a);
    }
    if (off < 20 || shortest < 0.15 * longest || widest > 150 || sharpest < 30) continue;
    closedPolygon(d, v, hand, rng);
    return;
  }
}

void rectangle(Drawing& d, double aspect, const Hand& hand, Rng& rng) {
  const bool tall = rng.chance(0.4);
  const double w = tall ? 1 / aspect : 1, h = tall ? 1 : 1 / aspect;
  std::vector<Point> v = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  perturb(v, 0.008, rng);
  closedPolygon(d, v, hand, rng);
}

void pentagram(Drawing& d, const Hand& hand, Rng& rng) {
  std::vector<Point> star = regular(5, 1, 0);
  perturb(star, 0.03, rng);
  std::vector<Point> order;
  for (int k = 0; k < 5; ++k) order.push_back(star[size_t((2 * k) % 5)]);
  if (hand.multi_stroke && rng.chance(0.25)) {
    const int at = rng.below(5);
    std::rotate(order.begin(), order.begin() + at, order.end());
    d.corners = order;
    std::vector<Point> a(order.begin(), order.begin() + 3), b(order.begin() + 2, order.end());
    b.push_back(order.front());
    std::vector<Pen> pieces = {polylinePen(a, rng), polylinePen(b, rng)};
    orderPieces(pieces, hand, rng);
    for (Pen& p : pieces) d.pens.push_back(std::move(p));
    return;
  }
  closedPolygon(d, order, hand, rng);
}

void arrow(Drawing& d, const Hand& hand, Rng& rng) {
  const Point tail{0, 0}, tip{1, 0};
  const double barb = rng.uniform(0.15, 0.4), spread = rng.uniform(20, 50) * kPi / 180;
  const Point back{-1, 0};
  const Point b1 =
      tip + turned(back, spread + rng.uniform(-0.1, 0.1)) * (barb * rng.uniform(0.85, 1.15));
  const Point b2 =
      tip + turned(back, -spread + rng.uniform(-0.1, 0.1)) * (barb * rng.uniform(0.85, 1.15));
  d.corners = {tail, tip, b1, b2};
  // A shaft that bows a little.
  Pen shaft;
  const double bow = rng.uniform(-0.04, 0.04);
  for (int i = 0; i <= 10; ++i) {
    const double t = i / 10.0;
    shaft.add({t, bow * std::sin(kPi * t)}, i == 10);
  }
  // The barb drawn first.
  const bool b1_first = rng.chance(0.5);
  const Point first_barb = b1_first ? b1 : b2, second_barb = b1_first ? b2 : b1;
  const double roll = rng.uniform();
  if (!hand.multi_stroke || roll < 0.3) {
    // One stroke: shaft, one barb, back to the tip, the other barb.
    Pen pen = shaft;
    pen.corner.back() = true;
    Pen head = polylinePen({tip, first_barb, tip, second_barb}, rng);
    pen.points.insert(pen.points.end(), head.points.begin() + 1, head.points.end());
    pen.corner.insert(pen.corner.end(), head.corner.begin() + 1, head.corner.end());
    d.pens.push_back(std::move(pen));
  } else if (roll < 0.8) {
    // Shaft and head, each from either end: the training hand draws the shaft first, the
    // held-out hand the head.
    std::vector<Pen> pens = {shaft, polylinePen({first_barb, tip, second_barb}, rng)};
    orderPieces(pens, hand, rng);
    if (hand.habits == Habits::kHeldOut) std::swap(pens[0], pens[1]);
    for (Pen& p : pens) d.pens.push_back(std::move(p));
  } else {
    // The shaft and each barb, out from the tip or in towards it; held out, the barbs first.
    std::vector<Pen> pens = {shaft, polylinePen({tip, first_barb}, rng),
                             polylinePen({tip, second_barb}, rng)};
    orderPieces(pens, hand, rng);
    if (hand.habits == Habits::kHeldOut) std::rotate(pens.begin(), pens.begin() + 1, pens.end());
    for (Pen& p : pens) d.pens.push_back(std::move(p));
  }
}

// Figures that are no shape.
const char* const kNoShapeSorts[] = {"line",     "polyline", "arc",   "spiral", "wave",
                                     "scribble", "loops",    "cross", "check",  "open",
                                     "polygon",  "letter",   "double"};

void noShape(Drawing& d, const std::string& sort, const Hand& hand, Rng& rng) {
  auto curve = [](const std::vector<Point>& through, int per) {
    // Catmull-Rom through the points.
    Pen pen;
    for (size_t i = 0; i + 1 < through.size(); ++i) {
      const Point p0 = through[i ? i - 1 : 0], p1 = through[i], p2 = through[i + 1];
      const Point p3 = through[std::min(i + 2, through.size() - 1)];
      for (int k = 0; k < per; ++k) {
        const double t = double(k) / per, t2 = t * t, t3 = t2 * t;
        pen.add(p1 * (2 * t3 - 3 * t2 + 1) + (p2 - p0) * (0.5 * (t3 - 2 * t2 + t)) +
                p2 * (-2 * t3 + 3 * t2) + (p3 - p1) * (0.5 * (t3 - t2)));
      }
    }
    pen.add(through.back());
    return pen;
  };
  if (sort == "line") {
    const Point end = turned({1, 0}, rng.uniform(0, 2 * kPi));
    d.corners = {{0, 0}, end};
    Pen pen;
    for (int i = 0; i <= 8; ++i) pen.add(end * (i / 8.0), i == 0 || i == 8);
    d.pens.push_back(std::move(pen));
  } else if (sort == "polyline") {
    std::vector<Point> v = {{0, 0}};
    double a = rng.uniform(0, 2 * kPi);
    const int n = 2 + rng.below(5);
    const bool zigzag = rng.chance(0.5);
    for (int i = 0; i < n; ++i) {
      a += zigzag ? (i % 2 ? 1 : -1) * rng.uniform(2.0, 2.8) : rng.uniform(-2.4, 2.4);
      v.push_back(v.back() + turned({1, 0}, a) * rng.uniform(0.4, 1.0));
    }
    d.pens.push_back(polylinePen(v, rng));
  } else if (sort == "arc") {
    const double sweep = rng.uniform(0.6, 4.4), from = rng.uniform(0, 2 * kPi),
                 ratio = rng.uniform(0.5, 1.0);
    Pen pen;
    for (int i = 0; i <= 40; ++i) {
      const double t = from + sweep * i / 40;
      pen.add({std::cos(t), ratio * std::sin(t)});
    }
    d.pens.push_back(std::move(pen));
  } else if (sort == "spiral") {
    const double turns = rng.uniform(1.3, 3.2), inner = rng.uniform(0.0, 0.3), dir = rng.sign();
    Pen pen;
    const int steps = int(turns * 48);
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps, r = inner + (1 - inner) * t;
      pen.add(Point{std::cos(dir * 2 * kPi * turns * t), std::sin(dir * 2 * kPi * turns * t)} * r);
    }
    d.pens.push_back(std::move(pen));
  } else if (sort == "wave") {
    const double periods = rng.uniform(1, 4), amp = rng.uniform(0.08, 0.35);
    Pen pen;
    for (int i = 0; i <= 80; ++i) {
      const double t = i / 80.0;
      pen.add({t, amp * std::sin(2 * kPi * periods * t)});
    }
    d.pens.push_back(std::move(pen));
  } else if (sort == "scribble") {
    std::vector<Point> v;
    const int n = 5 + rng.below(8);
    for (int i = 0; i < n; ++i) v.push_back({rng.uniform(0, 1), rng.uniform(0, 1)});
    d.pens.push_back(curve(v, 12));
  } else if (sort == "loops") {
    const int n = 2 + rng.below(4);
    const double r = rng.uniform(0.3, 0.6);
    Pen pen;
    for (int i = 0; i <= n * 40; ++i) {
      const double t = 2 * kPi * i / 40.0;
      pen.add({0.5 * t / (2 * kPi) - r * std::sin(t) * 0.5, -r * (1 - std::cos(t))});
    }
    d.pens.push_back(std::move(pen));
  } else if (sort == "cross") {
    const bool plus = rng.chance(0.5);
    const double a = plus ? 0 : kPi / 4;
    d.pens.push_back(polylinePen({turned({-0.5, 0}, a), turned({0.5, 0}, a)}, rng));
    d.pens.push_back(polylinePen({turned({0, -0.5}, a), turned({0, 0.5}, a)}, rng));
    if (!hand.multi_stroke) {
      // One stroke can only draw it with the move between the bars.
      Pen& a0 = d.pens[0];
      const Pen b = d.pens[1];
      a0.points.insert(a0.points.end(), b.points.begin(), b.points.end());
      a0.corner.insert(a0.corner.end(), b.corner.begin(), b.corner.end());
      d.pens.pop_back();
    }
  } else if (sort == "check") {
    const double down = rng.uniform(0.25, 0.45);
    d.pens.push_back(polylinePen({{0, 0.6}, {down, 1}, {1, rng.uniform(-0.2, 0.2)}}, rng));
  } else if (sort == "open") {
    // A polygon with one side left out.
    std::vector<Point> v = rng.chance(0.5) ? std::vector<Point>{{0, 0}, {1, 0}, {1, 0.7}, {0, 0.7}}
                                           : std::vector<Point>{{0, 0}, {1, 0}, {0.5, -0.8}};
    std::rotate(v.begin(), v.begin() + rng.below(int(v.size())), v.end());
    d.pens.push_back(polylinePen(v, rng));
  } else if (sort == "polygon") {
    std::vector<Point> v = regular(rng.chance(0.5) ? 5 : 6, 1, rng.uniform(0, kPi));
    perturb(v, 0.02, rng);
    closedPolygon(d, v, hand, rng);
    d.corners.clear();
  } else if (sort == "letter") {
    // An S or a figure of eight.
    Pen pen;
    const bool eight = rng.chance(0.5);
    for (int i = 0; i <= 80; ++i) {
      const double t = 2 * kPi * i / 80.0;
      if (eight) {
        pen.add({std::sin(t), std::sin(t) * std::cos(t)});
      } else {
        const double u = kPi * 1.5 * (i / 40.0 - 1);
        pen.add({0.5 * std::cos(u) * (i < 40 ? 1 : -1), i / 80.0});
      }
    }
    d.pens.push_back(std::move(pen));
  } else {  // "double": two strokes side by side
    const double gap = rng.uniform(0.15, 0.5);
    d.pens.push_back(polylinePen({{0, 0}, {1, rng.uniform(-0.1, 0.1)}}, rng));
    d.pens.push_back(polylinePen({{0, gap}, {1, gap + rng.uniform(-0.1, 0.1)}}, rng));
    if (!hand.multi_stroke) d.pens.pop_back();
  }
}

// ---- from the figure as meant to the device's points ----

// The pen's path with the wobble of a hand that does not draw straight.
std::vector<Point> wobbled(const Pen& pen, double amplitude, Rng& rng,
                           std::vector<double>& to_corner) {
  std::vector<Point> dense;
  std::vector<size_t> corners;
  for (size_t i = 0; i < pen.points.size(); ++i) {
    if (i > 0) {
      const Point a = pen.points[i - 1], b = pen.points[i];
      const int n = std::max(1, int(length(b - a) / 0.004));
      for (int k = 1; k <= n; ++k) dense.push_back(lerp(a, b, double(k) / n));
    } else {
      dense.push_back(pen.points[0]);
    }
    if (pen.corner[i]) corners.push_back(dense.size() - 1);
  }
  std::vector<double> s(dense.size(), 0);
  for (size_t i = 1; i < dense.size(); ++i) s[i] = s[i - 1] + length(dense[i] - dense[i - 1]);
  const double total = std::max(s.back(), 1e-9);
  const double f1 = rng.uniform(0.5, 2.5), f2 = rng.uniform(3, 7), p1 = rng.uniform(0, 2 * kPi),
               p2 = rng.uniform(0, 2 * kPi);
  const double a2 = amplitude * rng.uniform(0, 0.4);
  std::vector<Point> out(dense.size());
  to_corner.assign(dense.size(), 1e9);
  for (size_t i = 0; i < dense.size(); ++i) {
    const Point along = unit(dense[std::min(i + 1, dense.size() - 1)] - dense[i ? i - 1 : 0]);
    const Point normal{-along.y, along.x};
    const double u = s[i] / total;
    out[i] = dense[i] + normal * (amplitude * std::sin(2 * kPi * f1 * u + p1) +
                                  a2 * std::sin(2 * kPi * f2 * u + p2));
    for (size_t c : corners) to_corner[i] = std::min(to_corner[i], std::abs(s[i] - s[c]));
  }
  return out;
}

// Samples along the path at the pen's speed, with the device's noise, in whole pixels.
std::vector<Point> sampled(const std::vector<Point>& path, const std::vector<double>& to_corner,
                           double scale, const Hand& hand, Rng& rng) {
  std::vector<double> s(path.size(), 0);
  for (size_t i = 1; i < path.size(); ++i) s[i] = s[i - 1] + length(path[i] - path[i - 1]) * scale;
  const double total = s.back();
  std::vector<Point> out;
  auto emit = [&](Point p) {
    Point q = p * scale;
    if (hand.habits == Habits::kTraining) {
      q = q + Point{rng.normal() * hand.jitter, rng.normal() * hand.jitter};
    } else {
      q = q + Point{rng.uniform(-hand.jitter, hand.jitter), rng.uniform(-hand.jitter, hand.jitter)};
    }
    out.push_back({std::round(q.x), std::round(q.y)});
    // The pointer resting a moment repeats its position.
    if (hand.habits == Habits::kHeldOut && rng.chance(0.04))
      for (int k = rng.below(3); k >= 0; --k) out.push_back(out.back());
  };
  double at = 0, noise = 1;
  size_t i = 0;
  const double pulse = rng.uniform(40, 160), pulse_phase = rng.uniform(0, 2 * kPi);
  // Where the training hand hesitates, anywhere along the stroke: position, width and depth.
  struct Pause {
    double at, width, depth;
  };
  std::vector<Pause> pauses(size_t(rng.below(4)));
  for (Pause& p : pauses) p = {rng.uniform(0, 1), rng.uniform(0.01, 0.06), rng.uniform(0.1, 0.6)};
  while (true) {
    while (i + 1 < path.size() && s[i + 1] < at) ++i;
    if (i + 1 >= path.size()) break;
    const double t = (at - s[i]) / std::max(s[i + 1] - s[i], 1e-12);
    emit(lerp(path[i], path[i + 1], t));
    double speed;
    if (hand.habits == Habits::kTraining) {
      // Slow to start and to stop, and never quite even.
      const double u = total > 0 ? at / total : 0;
      noise = std::clamp(0.8 * noise + 0.2 * (1 + 0.5 * rng.normal()), 0.5, 1.6);
      speed = (0.25 + 0.75 * std::pow(std::sin(kPi * std::clamp(u, 0.0, 1.0)), 0.6)) * noise;
      for (const Pause& p : pauses)
        speed *= 1 - (1 - p.depth) * std::exp(-std::pow((u - p.at) / p.width, 2));
    } else {
      // Slowing into every corner, pulsing on the straights.
      const double near = to_corner[i] * scale;
      speed = std::min(1.0, 0.15 + near / std::max(0.08 * total, 1.0)) *
              (1 + 0.3 * std::sin(at / pulse * 2 * kPi + pulse_phase));
    }
    at += std::max(0.3, hand.spacing * speed);
  }
  emit(path.back());
  return out;
}

Hand handFor(Habits habits, Rng& rng) {
  Hand h;
  h.habits = habits;
  h.spacing = rng.logUniform(1.5, 10);
  h.jitter = (habits == Habits::kTraining) ? rng.uniform(0.1, 0.5) : rng.uniform(0.2, 0.8);
  h.wobble = rng.uniform(0, 0.015);
  h.multi_stroke = rng.chance(0.3);
  return h;
}

Figure render(int kind, Drawing d, const Hand& hand, Rng& rng, bool turn, double size) {
  // Turn, then size on the device (its longest side) and place.
  const double angle = turn ? rng.uniform(0, 2 * kPi) : 0;
  double min_x = 1e18, min_y = 1e18, max_x = -1e18, max_y = -1e18;
  for (Pen& pen : d.pens)
    for (Point& p : pen.points) {
      p = turned(p, angle);
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
  for (Point& p : d.corners) p = turned(p, angle);
  const double extent = std::max({max_x - min_x, max_y - min_y, 1e-6});
  const double drawn = size > 0 ? size : rng.logUniform(40, 600);
  const double scale = drawn / extent;
  const Point origin{min_x, min_y};

  // Many callers pass the device's points as they are; the board scales a drawing into its
  // window first, which enlarges small drawings and shrinks none below their size.
  double grow = 1;
  if (rng.chance(0.5) && size <= 0) grow = rng.logUniform(24, 3000) / drawn;
  const Point place{rng.uniform(8, 2000), rng.uniform(8, 2000)};

  Figure f;
  f.kind = kind;
  auto device = [&](Point p) { return place + p * grow; };
  for (const Pen& pen : d.pens) {
    Pen shifted = pen;
    for (Point& p : shifted.points) p = p - origin;
    std::vector<double> to_corner;
    const std::vector<Point> path = wobbled(shifted, hand.wobble, rng, to_corner);
    std::vector<uint16_t> stroke;
    for (const Point& p : sampled(path, to_corner, scale, hand, rng)) {
      const Point q = device(p);
      stroke.push_back(uint16_t(std::clamp(std::lround(q.x), 0L, 65534L)));
      stroke.push_back(uint16_t(std::clamp(std::lround(q.y), 0L, 65534L)));
    }
    f.strokes.push_back(std::move(stroke));
  }
  for (const Point& p : d.corners) f.corners.push_back(device((p - origin) * scale));
  return f;
}

void turn(Drawing& d, double radians) {
  for (Pen& pen : d.pens)
    for (Point& p : pen.points) p = turned(p, radians);
  for (Point& p : d.corners) p = turned(p, radians);
}

Figure drawKind(int kind, const std::string& sort, Rng& rng, Habits habits, bool one_stroke = false,
                double size = 0) {
  Hand hand = handFor(habits, rng);
  if (one_stroke) hand.multi_stroke = false;
  Drawing d;
  bool turned_freely = true;
  switch (kind) {
    case kTriangle:
      triangle(d, hand, rng);
      break;
    case kEllipse: {
      const double aspect = rng.uniform(1.4, 3.5);
      closedCurve(d, 1, 1 / aspect, hand, rng);
      break;
    }
    case kQuad:
      quad(d, hand, rng);
      break;
    case kPentagram:
      pentagram(d, hand, rng);
      break;
    case kSquare:
    case kRectangle: {
      rectangle(d, kind == kSquare ? rng.uniform(1.0, 1.06) : rng.uniform(1.35, 4.0), hand, rng);
      turned_freely = false;
      // Mostly upright; some turned well away from it.
      const double degrees = rng.chance(0.6) ? rng.uniform(-4, 4) : rng.uniform(-20, 20);
      turn(d, degrees * kPi / 180);
      break;
    }
    case kArrow:
      arrow(d, hand, rng);
      break;
    case kCircle: {
      const double aspect = rng.uniform(1.0, 1.07);
      closedCurve(d, 1, 1 / aspect, hand, rng);
      break;
    }
    default: {
      const size_t sorts = sizeof(kNoShapeSorts) / sizeof(kNoShapeSorts[0]);
      noShape(d, sort.empty() ? kNoShapeSorts[rng.below(int(sorts))] : sort, hand, rng);
      break;
    }
  }
  // The training hand sometimes lifts the pen on the way and goes on where it stopped.
  if (habits == Habits::kTraining && hand.multi_stroke && rng.chance(0.3)) {
    const size_t k = size_t(rng.below(int(d.pens.size())));
    Pen& pen = d.pens[k];
    if (pen.points.size() >= 6) {
      const size_t at = 2 + size_t(rng.below(int(pen.points.size()) - 4));
      Pen rest;
      for (size_t i = at; i < pen.points.size(); ++i) rest.add(pen.points[i], pen.corner[i]);
      pen.points.resize(at + 1);
      pen.corner.resize(at + 1);
      d.pens.insert(d.pens.begin() + long(k) + 1, std::move(rest));
    }
  }
  if (kind == kPentagram) {
    // Stars are drawn standing, give or take.
    turned_freely = false;
    turn(d, rng.uniform(-0.5, 0.5));
  }
  return render(kind, std::move(d), hand, rng, turned_freely, size);
}

}  // namespace

const char* className(int kind) {
  static const char* const names[] = {"triangle",  "ellipse", "quad",   "pentagram", "square",
                                      "rectangle", "arrow",   "circle", "none"};
  return kind >= 0 && kind < kClassCount ? names[kind] : "?";
}

int classByName(const std::string& name) {
  for (int k = 0; k < kClassCount; ++k)
    if (name == className(k)) return k;
  return -1;
}

int classOfIndex(uint64_t index) {
  // Ten slots a round: every class once, no shape twice.
  const int slot = int(index % 10);
  return slot < kClassCount ? slot : kNoShape;
}

Figure drawFigure(uint64_t seed, uint64_t index, Habits habits) {
  Rng rng(mix(seed, index));
  return drawKind(classOfIndex(index), "", rng, habits);
}

Figure drawOneStroke(int kind, const std::string& sort, uint64_t seed, Habits habits, double size) {
  Rng rng(mix(seed, uint64_t(kind) + 0x5151));
  return drawKind(kind, sort, rng, habits, true, size);
}

std::string figureText(const Figure& figure) {
  std::ostringstream out;
  out.precision(9);
  out << "kind " << className(figure.kind) << "\ncorners";
  for (const Point& p : figure.corners) out << ' ' << p.x << ' ' << p.y;
  out << '\n';
  for (const auto& s : figure.strokes) {
    out << "stroke";
    for (uint16_t v : s) out << ' ' << v;
    out << '\n';
  }
  return out.str();
}

bool parseFigure(const std::string& text, Figure& figure, std::string& error) {
  figure = Figure{};
  std::istringstream in(text);
  std::string line;
  bool has_kind = false;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string head;
    if (!(words >> head)) continue;
    if (head == "kind") {
      std::string name;
      words >> name;
      figure.kind = classByName(name);
      if (figure.kind < 0) {
        error = "line " + std::to_string(number) + ": no class " + name;
        return false;
      }
      has_kind = true;
    } else if (head == "corners") {
      double x, y;
      while (words >> x >> y) figure.corners.push_back({x, y});
    } else if (head == "stroke") {
      std::vector<uint16_t> stroke;
      long v;
      while (words >> v) {
        if (v < 0 || v > 65534) {
          error = "line " + std::to_string(number) + ": value " + std::to_string(v) +
                  " is no point coordinate";
          return false;
        }
        stroke.push_back(uint16_t(v));
      }
      if (stroke.empty() || stroke.size() % 2 != 0) {
        error = "line " + std::to_string(number) + ": a stroke needs whole points";
        return false;
      }
      figure.strokes.push_back(std::move(stroke));
    } else {
      error = "line " + std::to_string(number) + ": unknown " + head;
      return false;
    }
    if (!words.eof()) {
      error = "line " + std::to_string(number) + ": not a number";
      return false;
    }
  }
  if (!has_kind || figure.strokes.empty()) {
    error = "a figure needs its kind and a stroke";
    return false;
  }
  return true;
}

}  // namespace shapegen
