// Long strokes through the shape rebuilder's circle and ellipse builders, which rest on the
// stroke's farthest pair of points, against the all-pairs scan that defines that pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rezizodivi/ocr_engine/tests/stroke_generator.h"
#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/circle.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/ellipse.h"

namespace {

namespace g = ocr_engine::geometric;

// A slow, shaky pen going five times round an ellipse: `points` points in the board's 16-bit
// coordinates, with the repeats a slow pen gives.
ocrtest::Stroke longStroke(int points) {
  const double rx = 600, ry = 450, loops = 5;
  const double perimeter = M_PI * (3 * (rx + ry) - std::sqrt((3 * rx + ry) * (rx + 3 * ry)));
  ocrtest::Stroke s = ocrtest::ellipse(800, 700, rx, ry, 0.3, true, perimeter * loops / (points - 1),
                                       2 * M_PI * loops);
  s.resize(size_t(points), s.back());
  return ocrtest::jitter(s, 1.5, 122);
}

// The stroke as the rebuilder takes it: x, y pairs, then the pen-up pair.
std::vector<unsigned short> u16(const ocrtest::Stroke& s) {
  std::vector<unsigned short> out;
  for (const auto& p : s) out.insert(out.end(), {p.x, p.y});
  out.insert(out.end(), {65535, 0});
  return out;
}

// A pen held still at two places by turns, as a 100 KB stroke (25,600 points) of two repeated
// points is: every point coincides with an end of the widest span.
ocrtest::Stroke twoPlacesByTurns(int points) {
  ocrtest::Stroke s;
  for (int i = 0; i < points; ++i) s.push_back(i % 2 ? ocrtest::rawPoint(900, 40) : ocrtest::rawPoint(12, 700));
  return s;
}

template <typename Shape>
void rebuild(benchmark::State& state, const ocrtest::Stroke& stroke) {
  const g::shape::Strokes strokes = {u16(stroke)};
  Shape shape;
  shape.init(nullptr);
  std::vector<float> outline;
  for (auto _ : state) {
    outline.clear();
    if (shape.build(strokes, 0, 0, outline) < 0) {
      state.SkipWithError("the stroke was not rebuilt");
      return;
    }
    benchmark::DoNotOptimize(outline.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CircleFromLongStroke(benchmark::State& state) {
  rebuild<g::shape::Circle>(state, longStroke(int(state.range(0))));
}
BENCHMARK(BM_CircleFromLongStroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EllipseFromLongStroke(benchmark::State& state) {
  rebuild<g::shape::Ellipse>(state, longStroke(int(state.range(0))));
}
BENCHMARK(BM_EllipseFromLongStroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FarthestPair(benchmark::State& state) {
  g::Points points;
  for (const auto& p : longStroke(int(state.range(0)))) points.push_back({float(p.x), float(p.y)});
  for (auto _ : state) benchmark::DoNotOptimize(g::get_farthest_point_pair(points));
}
BENCHMARK(BM_FarthestPair)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every point on one float circle: every point is an end of a pair within a few float steps of
// the diameter, and the scan's ties among them must be settled. Goal: within 5 ms at 10,000.
void BM_FarthestPairOnAnExactCircle(benchmark::State& state) {
  g::Points points;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    points.push_back({float(800 + 600 * std::cos(t)), float(700 + 600 * std::sin(t))});
  }
  for (auto _ : state) benchmark::DoNotOptimize(g::get_farthest_point_pair(points));
}
BENCHMARK(BM_FarthestPairOnAnExactCircle)->Arg(10000)->Unit(benchmark::kMillisecond);

// The stroke of two repeated points. Goal: within 5 ms at 10,000.
void BM_FarthestPairOfTwoRepeatedPoints(benchmark::State& state) {
  g::Points points;
  for (const auto& p : twoPlacesByTurns(int(state.range(0)))) points.push_back({float(p.x), float(p.y)});
  for (auto _ : state) benchmark::DoNotOptimize(g::get_farthest_point_pair(points));
}
BENCHMARK(BM_FarthestPairOfTwoRepeatedPoints)->Arg(10000)->Arg(25600)->Unit(benchmark::kMillisecond);

void BM_CircleFromTwoRepeatedPoints(benchmark::State& state) {
  rebuild<g::shape::Circle>(state, twoPlacesByTurns(int(state.range(0))));
}
BENCHMARK(BM_CircleFromTwoRepeatedPoints)->Arg(25600)->Unit(benchmark::kMillisecond);

// The definition itself: every pair in order, the first strictly farthest one kept.
void BM_AllPairsScan(benchmark::State& state) {
  g::Points points;
  for (const auto& p : longStroke(int(state.range(0)))) points.push_back({float(p.x), float(p.y)});
  for (auto _ : state) {
    std::pair<int, int> best{-1, -1};
    float far = -1;
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t j = i + 1; j < points.size(); ++j) {
        const float d = g::distance(points[i], points[j]);
        if (d > far) far = d, best = {int(i), int(j)};
      }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_AllPairsScan)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
