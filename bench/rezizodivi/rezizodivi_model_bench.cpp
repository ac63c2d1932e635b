// How long the document model takes for what happens on every pointer event or frame: pen
// geometry as a stroke grows, a shape drag, received element updates, and a page copy merge.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/freehand_session.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/tests/null_overlays.h"

namespace {

using Json = nlohmann::ordered_json;

// Points advance 2 in x while y swings between 60 and 140, one full wave taking about 63 points.
std::vector<SkPoint> wave(int n) {
  std::vector<SkPoint> pts;
  for (int i = 0; i < n; ++i) pts.push_back({float(i) * 2, 100 + 40 * std::sin(float(i) / 10)});
  return pts;
}

// The range must be at least 1, since the first point starts the session. Each round builds a new
// session, feeds it every point and asks for the SVG once at the end, so setup is timed too.
// Counting points as items lets the rates at 100 and 1000 be compared: a falling rate means the
// cost per point grows with the stroke.
void FreehandPathData(benchmark::State& state, const char* mode) {
  const auto pts = wave(int(state.range(0)));
  for (auto _ : state) {
    FreehandSession s(mode, Json{{"stroke-width", 4}});
    s.start(pts[0], 0.5f);
    for (size_t i = 1; i < pts.size(); ++i) s.moving(pts[i], 0.5f);
    benchmark::DoNotOptimize(s.generateSVG());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_PenPathData(benchmark::State& state) { FreehandPathData(state, "freehand"); }
void BM_StylusPathData(benchmark::State& state) { FreehandPathData(state, "freehand-stylus"); }
BENCHMARK(BM_PenPathData)->Arg(100)->Arg(1000);
BENCHMARK(BM_StylusPathData)->Arg(100)->Arg(1000);

// A page with n own rectangles.
std::unique_ptr<Slide> page(nulloverlays::Events* events, int n) {
  // Matches the u1 in the ids below, which is what makes the rectangles the user's own. The
  // singleton keeps this value after the function returns.
  Singleton<RezizodiviRoom>::instance()->userId = "u1";
  std::string text = "<svg id=\"/0\" width=\"1000\" height=\"1000\">";
  // Rows of 100 at a pitch of 10, with sides of 8, so none overlap: rectangle 250 lies at x 500, y
  // 20.
  for (int i = 0; i < n; ++i)
    text += "<rect id=\"/0/1_" + std::to_string(i) + "@u1@A\" x=\"" + std::to_string(i % 100 * 10) + "\" y=\"" +
            std::to_string(i / 100 * 10) + "\" width=\"8\" height=\"8\" zorder=\"" + std::to_string(i + 1) + "\"/>";
  text += "</svg>";
  auto slide = nulloverlays::makeSlide(events, std::make_shared<nulloverlays::Selectors>());
  slide->setSVG("/0", text.data(), text.size());
  return slide;
}

void BM_RectangleGesture(benchmark::State& state) {
  // Declared before the slide, so it's destroyed after the slide that was given its address.
  nulloverlays::Events events;
  auto slide = page(&events, int(state.range(0)));
  slide->setSlideMode("rectangle", Json{{"stroke", "#000"}});
  for (auto _ : state) {
    GraphEvent e;
    e.fDownPos = e.fLastPos = e.fPos = {10, 10};
    slide->onMouseDown(&e);
    for (int i = 1; i <= 20; ++i) {
      // The last position must be taken before fPos is overwritten. Twenty moves lead from (10,
      // 10) to (110, 70).
      e.fLastPos = e.fPos;
      e.fPos = {10.0f + i * 5, 10.0f + i * 3};
      slide->onMouseMove(&e);
    }
    slide->onMouseUp(&e);
    // Inside the timed round, so its cost counts as well; it keeps drawn rectangles from piling up
    // beyond the page size under test.
    slide->undo();
  }
}
BENCHMARK(BM_RectangleGesture)->Arg(10)->Arg(1000);

void BM_ReceivedSubstitution(benchmark::State& state) {
  nulloverlays::Events events;
  auto slide = page(&events, int(state.range(0)));
  // Element 5 exists even on the smallest page, which has ten.
  const std::string xml = "<rect id=\"/0/1_5@u1@A\" x=\"42\" version=\"3\" modifier=\"u2@B\"/>";
  SkDOM dom;
  // Parsed once, outside the timing. The node belongs to dom, which must stay alive through the
  // loop.
  const SkDOMNode* node = dom.build(xml.data(), xml.size());
  for (auto _ : state) slide->remoteUpdateElement(dom, node, UpdateMode::Substitution);
}
BENCHMARK(BM_ReceivedSubstitution)->Arg(10)->Arg(1000);

void BM_MergePageCopy(benchmark::State& state) {
  nulloverlays::Events events;
  auto slide = page(&events, int(state.range(0)));
  std::string text = "<svg id=\"/0\">";
  // The ids repeat the page's own, so each rectangle has a counterpart, and x 3 differs from the
  // page's multiples of 10.
  for (int i = 0; i < state.range(0); ++i) text += "<rect id=\"/0/1_" + std::to_string(i) + "@u1@A\" x=\"3\"/>";
  text += "</svg>";
  SkDOM dom;
  const SkDOMNode* root = dom.build(text.data(), text.size());
  for (auto _ : state) benchmark::DoNotOptimize(slide->mergeAndMakePatch(dom, root));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergePageCopy)->Arg(100)->Arg(1000);

}  // namespace

// Supplies main, which runs the benchmarks that static initialisers have registered by then.
BENCHMARK_MAIN();
