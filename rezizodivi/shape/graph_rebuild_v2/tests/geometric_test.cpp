// The shape rebuilder's point geometry: conversions from the recogniser's value lists, centres,
// perimeters, farthest pairs and the position fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"

namespace {

namespace g = ocr_engine::geometric;
using g::Point2D;
using g::Points;
using ocrtest::OcrLogCapture;
using U16 = std::vector<unsigned short>;

// Exact equality, with no tolerance: it suits the small whole numbers compared here, and a NaN
// would make two lists differ. Two empty lists are the same.
bool same(const Points& a, const Points& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// The farthest pair is defined by the all-pairs scan: i, then j > i, in order, a pair winning only
// when strictly farther in float. The fast search must give the scan's pair, ties included.
std::pair<int, int> scannedFarthestPair(const Points& points) {
  std::pair<int, int> best{-1, -1};
  // Starting below zero lets a pair at distance 0 win, so identical points give (0, 1) and not
  // (-1, -1). A NaN distance fails the comparison and is never chosen.
  float far = -1;
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j) {
      const float d = g::distance(points[i], points[j]);
      if (d > far) {
        far = d;
        best = {int(i), int(j)};
      }
    }
  return best;
}

TEST(GeometricTest, FarthestPairIsTheScansPairTiesIncluded) {
  // One engine with a fixed seed feeds all the random cases as they are made, so adding or moving
  // a random case changes the points of those after it.
  std::mt19937 random(122);
  const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  const auto integer = [&](int low, int high) { return float(std::uniform_int_distribution<int>(low, high)(random)); };
  // n points round (600, 500). Without jitter nothing is drawn from the engine; rounding to whole
  // numbers brings repeated points and many equal distances, which is where tie handling shows.
  const auto circle = [&](int n, float r, float jitter, bool round) {
    Points p;
    for (int i = 0; i < n; ++i) {
      const double t = 6.283185307179586 * i / n;
      float x = float(600 + r * std::cos(t)) + (jitter > 0 ? uniform(-jitter, jitter) : 0.0f);
      float y = float(500 + r * std::sin(t)) + (jitter > 0 ? uniform(-jitter, jitter) : 0.0f);
      if (round) x = std::round(x), y = std::round(y);
      p.push_back({x, y});
    }
    return p;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    std::function<Points()> make;
  };
  // The cases lean on ties, repeats and extreme values. In the tiny span a squared difference is
  // at most about 1e-40, below the smallest normal float; in the huge span it can reach about
  // 3.6e39, above the largest. In the infinite case (0, 1) is the first infinite distance and no
  // later one is strictly farther; in the NaN case the pair (0, 2) at distance 5 remains.
  const std::vector<Case> cases = {
      {"one point", [] { return Points{{3, 4}}; }},
      {"two points", [] { return Points{{3, 4}, {0, 0}}; }},
      {"two points held by turns", [] { Points p; for (int i = 0; i < 1500; ++i) p.push_back(i % 2 ? Point2D{900, 40} : Point2D{12, 700}); return p; }},
      {"ends held still", [] {
         // A pen resting at both ends: 400 copies of (5, 5), a line to (304, 5), 400 copies there
         // and 400 back at the start. The scan gives (0, 699), the first copy of each end.
         Points p(400, {5, 5});
         for (int i = 0; i < 300; ++i) p.push_back({float(5 + i), 5});
         p.insert(p.end(), 400, {304, 5});
         p.insert(p.end(), 400, {5, 5});
         return p;
       }},
      {"circle drawn three times over", [&] {
         // Each point comes back 500 and 1000 places later, so the farthest distance occurs many
         // times over and both indices of the right answer lie in the first lap.
         const Points once = circle(500, 300, 0, true);
         Points p;
         for (int k = 0; k < 3; ++k) p.insert(p.end(), once.begin(), once.end());
         return p;
       }},
      {"all the same", [] { return Points(50, {7, 7}); }},
      {"the same but one", [] { Points p(50, {7, 7}); p[31] = {7, 8}; return p; }},
      {"square, both diagonals", [] { return Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}; }},
      {"square, later diagonal first", [] { return Points{{10, 0}, {0, 0}, {0, 10}, {10, 10}}; }},
      {"repeated ends", [] { return Points{{5, 5}, {0, 0}, {9, 0}, {0, 0}, {9, 0}, {4, 1}}; }},
      {"collinear", [] { return Points{{0, 0}, {1, 0}, {5, 0}, {2, 0}, {5, 0}, {-3, 0}}; }},
      {"vertical line", [] { Points p; for (int i = 0; i < 300; ++i) p.push_back({4, float((i * 37) % 300)}); return p; }},
      {"regular polygon", [&] { return circle(12, 100, 0, false); }},
      {"pen circle", [&] { return circle(2000, 300, 1.5f, true); }},
      {"exact circle", [&] { return circle(600, 250, 0, false); }},
      {"rounded circle", [&] { return circle(3000, 2500, 0, true); }},
      {"wide rounded circle", [&] { return circle(3000, 20000, 0, true); }},
      {"integer cloud", [&] { Points p; for (int i = 0; i < 3000; ++i) p.push_back({integer(0, 60), integer(0, 40)}); return p; }},
      {"float cloud", [&] { Points p; for (int i = 0; i < 3000; ++i) p.push_back({uniform(-1, 1), uniform(-1, 1)}); return p; }},
      {"triangle stroke", [&] {
         Points p;
         // The first corner is repeated at the end so that c[e + 1] also exists for the third
         // edge.
         const Point2D c[] = {{100, 100}, {900, 120}, {480, 800}, {100, 100}};
         for (int e = 0; e < 3; ++e)
           for (int i = 0; i < 700; ++i) {
             const float t = float(i) / 700;
             p.push_back({std::round(c[e].x + t * (c[e + 1].x - c[e].x) + uniform(-1, 1)),
                          std::round(c[e].y + t * (c[e + 1].y - c[e].y) + uniform(-1, 1))});
           }
         return p;
       }},
      {"tiny span", [&] { Points p; for (int i = 0; i < 200; ++i) p.push_back({uniform(0, 1e-20f), uniform(0, 1e-20f)}); return p; }},
      {"huge span", [&] { Points p; for (int i = 0; i < 200; ++i) p.push_back({uniform(-3e19f, 3e19f), uniform(-1, 1)}); return p; }},
      {"infinite", [=] { return Points{{0, 0}, {inf, 0}, {3, 4}, {-inf, 1}}; }},
      {"not a number", [=] { return Points{{0, 0}, {nan, 0}, {3, 4}, {1, 1}}; }},
  };
  for (const Case& c : cases) {
    const Points points = c.make();
    EXPECT_EQ(g::get_farthest_point_pair(points), scannedFarthestPair(points)) << c.name;
  }
  // Shuffled strokes of every kind above, many times over.
  for (int run = 0; run < 200; ++run) {
    // make() runs again here, so the random kinds bring new points; 200 runs over 24 cases use
    // each kind eight or nine times.
    Points points = cases[size_t(run) % cases.size()].make();
    std::shuffle(points.begin(), points.end(), random);
    // Subsets small enough for the scan to check them quickly.
    const size_t keep = std::max<size_t>(2, std::min<size_t>(400, points.size() * size_t(1 + run % 4) / 4));
    // The list was shuffled first, so the part kept is a random subset: a quarter, half, three
    // quarters or all of it, from 2 up to 400 points. The bound by points.size() matters for the
    // one-point case, where keep is 2 and resize would otherwise add a point.
    points.resize(std::min(points.size(), keep));
    EXPECT_EQ(g::get_farthest_point_pair(points), scannedFarthestPair(points)) << cases[size_t(run) % cases.size()].name << " run " << run;
  }
}

// Pairs are read up to the first one holding 65535 in either place, so {5, 6, 7, 65535, 8, 9}
// gives only (5, 6). Dedupe compares a pair with the one before it, so a point may come back later
// in the stroke.
TEST(GeometricTest, ValueListsBecomePoints) {
  const struct {
    const char* name;
    U16 values;
    bool dedupe;
    Points points;
  } cases[] = {
      {"dedupe", {10, 20, 10, 20, 30, 40, 65535, 0}, true, {{10, 20}, {30, 40}}},
      {"no dedupe", {10, 20, 10, 20, 30, 40, 65535, 0}, false, {{10, 20}, {10, 20}, {30, 40}}},
      {"only repeats in a row", {1, 2, 3, 4, 1, 2}, true, {{1, 2}, {3, 4}, {1, 2}}},
      {"65535 as y ends too", {5, 6, 7, 65535, 8, 9}, false, {{5, 6}}},
      {"nothing after the end", {65535, 0, 1, 1}, false, {}},
      {"no end pair", {0, 0, 65534, 65534}, false, {{0, 0}, {65534, 65534}}},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(g::u16vec_to_points(c.values, c.dedupe), c.points)) << c.name;

  // An empty list and an odd number of values are both refused, with a log line and an empty
  // result.
  for (const U16& bad : {U16{}, U16{1, 2, 3}}) {
    OcrLogCapture log;
    EXPECT_TRUE(g::u16vec_to_points(bad, true).empty());
    EXPECT_TRUE(log.has("u16vec_to_points: illegal inputs"));
  }

  // Stroke 2 has an end pair and no points, so the ranges below differ in whether they take it in.
  const std::vector<U16> strokes = {{1, 1, 2, 2, 65535, 0}, {3, 3, 65535, 0}, {65535, 0}, {4, 4, 65535, 0}};
  auto all = g::u16mat_to_points(strokes, 0, 1, false);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(same(all[0], {{1, 1}, {2, 2}}));
  EXPECT_TRUE(same(all[1], {{3, 3}}));
  EXPECT_TRUE(same(g::u16mat_to_points(strokes, 3, 3, false).at(0), {{4, 4}}));
  {
    OcrLogCapture log;
    // One empty stroke empties the whole result, although strokes 1 and 3 have points. In
    // PolygonShape::build that means no corners and a return of -1.
    EXPECT_TRUE(g::u16mat_to_points(strokes, 1, 3, false).empty());  // stroke 2 holds only its end
    EXPECT_TRUE(log.has("empty stroke found"));
  }
  // Just outside each bound: with four strokes the last valid index is 3.
  for (const auto& [first, last] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 4}}) {
    OcrLogCapture log;
    EXPECT_TRUE(g::u16mat_to_points(strokes, first, last, false).empty());
    EXPECT_TRUE(log.has("u16mat_to_points illegal inputs [" + std::to_string(first) + ", " + std::to_string(last) + "]"));
  }
  OcrLogCapture log;
  EXPECT_TRUE(g::u16mat_to_points(strokes, 2, 1, false).empty());
  EXPECT_TRUE(log.lines().empty()) << "a reversed range is quietly empty";
}

TEST(GeometricTest, MeasuresOfPointLists) {
  // Both ends are included, so 20 points make 19 steps of length 1 along each axis and line[5] is
  // (5, 5).
  const Points line = g::linspace({0, 0}, {19, 19}, 20);
  ASSERT_EQ(line.size(), 20u);
  EXPECT_NEAR(line.back().x, 19.0f, 1e-4f);
  EXPECT_NEAR(line.back().y, 19.0f, 1e-4f);
  EXPECT_FLOAT_EQ(line[5].x, 5.0f);
  // A single point is the start and not the end or the middle.
  EXPECT_TRUE(same(g::linspace({3, 4}, {9, 9}, 1), {{3, 4}}));
  EXPECT_TRUE(g::linspace({3, 4}, {9, 9}, 0).empty());

  // The start is listed again at the end, which is what makes the perimeter 40; without it the
  // curve would measure 30.
  const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_FLOAT_EQ(g::get_curve_perimeter(square), 40.0f);  // not closed back to the start
  EXPECT_FLOAT_EQ(g::get_curve_perimeter({{3, 3}}), -1.0f);
  EXPECT_FLOAT_EQ(g::get_curve_perimeter({{0, 0}, {3, 4}}), 5.0f);

  // The diagonal (0,0)-(10,10) is met before (10,0)-(0,10) of the same length.
  EXPECT_EQ(g::get_farthest_point_pair(square), (std::pair<int, int>{0, 2}));
  EXPECT_EQ(g::get_farthest_point_pair({{1, 1}}), (std::pair<int, int>{-1, -1}));
  EXPECT_EQ(g::get_farthest_point_pair({{0, 0}, {1, 0}, {5, 0}, {2, 0}}), (std::pair<int, int>{0, 2}));

  // The mean of all five entries, 20 / 5 = 4 on each axis; the corner listed twice pulls it away
  // from the middle at 5.
  const Point2D c = g::get_center_point(square);
  EXPECT_FLOAT_EQ(c.x, 4.0f);
  EXPECT_FLOAT_EQ(c.y, 4.0f);
  // Two lists are pooled before averaging: x is (0 + 4 + 8) / 3 = 4, where a mean of the two
  // centres would give 3.
  const Point2D both = g::get_center_point({{0, 0}}, {{4, 2}, {8, 4}});
  EXPECT_FLOAT_EQ(both.x, 4.0f);
  EXPECT_FLOAT_EQ(both.y, 2.0f);
  // (-1, -1) stands for no centre, and one empty list out of two is enough for it.
  for (const Point2D& empty : {g::get_center_point(Points{}), g::get_center_point(Points{}, square),
                               g::get_center_point(square, Points{})}) {
    EXPECT_EQ(empty.x, -1.0f);
    EXPECT_EQ(empty.y, -1.0f);
  }

  const Point2D mid = g::get_midpoint({1, 2}, {4, 8});
  EXPECT_FLOAT_EQ(mid.x, 2.5f);
  EXPECT_FLOAT_EQ(mid.y, 5.0f);
  EXPECT_FLOAT_EQ(g::radians(180.0f), float(M_PI));
  Point2D a{1, 2}, b{3, 4};
  g::swap(a, b);
  EXPECT_EQ(a.x, 3.0f);
  EXPECT_EQ(b.y, 2.0f);
  EXPECT_EQ(g::points_to_f32vec({{1, 2}, {3, 4}}), (std::vector<float>{1, 2, 3, 4}));
}

TEST(GeometricTest, NegativeAxesAreMovedToZero) {
  // Each axis is moved on its own, by the amount its smallest value lies below zero. In the first
  // case x rises by 2 and y by 1, so (-2, 5) becomes (0, 6) and (3, -1) becomes (5, 0). An empty
  // list also returns 0.
  const struct {
    Points in;
    Points out;
  } cases[] = {
      {{{-2, 5}, {3, -1}}, {{0, 6}, {5, 0}}},
      {{{1, -3}, {2, 4}}, {{1, 0}, {2, 7}}},  // only y moves
      {{{1, 3}, {2, 4}}, {{1, 3}, {2, 4}}},   // a positive minimum stays
      {{}, {}},
  };
  for (const auto& c : cases) {
    Points p = c.in;
    EXPECT_EQ(g::fix_position(p), 0);
    EXPECT_TRUE(same(p, c.out));
  }
}

}  // namespace
