// What a frame of the view's layers costs: unchanged layers copy their cached pictures, which
// should cost about as much as copying the frame's bytes; after a selection change the
// decoration layer renders its overlays again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/decoration_layer.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/selector_manager.h"

namespace {

using Json = SVGModel::Json;
constexpr int kWidth = 1280, kHeight = 720;

const char kBackground[] = "<svg id=\"/bg\" background-color=\"#EDEFF2\"/>";
const char kCursors[] = "<svg id=\"/cursor\" zorder=\"1000\"/>";

class Page : public SVGModel {
 public:
  Page() {
    static const char kText[] = "<svg id=\"/0\"/>";
    makeDOM(kText, sizeof kText - 1, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) {
      auto e = createElement("rect", Json{{"id", "/0/1_" + std::to_string(i) + "@u1@Alice"},
                                          {"x", 40 + 140 * i},
                                          {"y", 200},
                                          {"width", 100},
                                          {"height", 80},
                                          {"fill", "#3377FF"},
                                          {"vector-effect", "non-scaling-stroke"}});
      fRoot->appendChild(e);
      elements.push_back(e);
    }
    auto surface = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
    fDom->render(surface->getCanvas());  // gives the elements their outlines
  }
  std::vector<sk_sp<SkSVGNode>> elements;
};

// The layers of one viewer, their caches filled.
struct Layers {
  Layers() {
    Singleton<RezizodiviRoom>::instance()->userId = "u1";
    background.setSVG("/bg", kBackground, sizeof kBackground - 1);
    background.gridManager()->show();
    cursors.setSVG("/cursor", kCursors, sizeof kCursors - 1);
    cursors.show("none");
    decoration.selectorManager()->requestSelector(page.elements[0]);
    frame();
    frame();
  }
  void frame() {
    background.animate();
    decoration.animate();
    cursors.animate();
    SkCanvas* canvas = target->getCanvas();
    const SkRect clip = SkRect::MakeWH(kWidth, kHeight);
    background.draw(canvas, SkMatrix::I(), clip);
    decoration.draw(canvas, SkMatrix::I(), clip);
    cursors.draw(canvas, SkMatrix::I(), 1.0f);
  }
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  BackgroundLayer background{sk_app::Window::kRaster_BackendType, signal, nullptr};
  CursorLayer cursors{sk_app::Window::kRaster_BackendType, signal, nullptr};
  DecorationLayer decoration{sk_app::Window::kRaster_BackendType};
  Page page;
  sk_sp<SkSurface> target = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
};

void BM_FrameOfCachedLayers(benchmark::State& state) {
  Layers layers;
  for (auto _ : state) layers.frame();
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_FrameOfCachedLayers);

// The floor: one copy of a frame's bytes for each of the three layers.
void BM_MemcpyOfTheFramesBytes(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFFEDEFF2), to(from.size());
  for (auto _ : state) {
    for (int layer = 0; layer < 3; ++layer) std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_MemcpyOfTheFramesBytes);

// Each frame selects the next element: the decoration layer renders its overlays again.
void BM_FrameAfterASelectionChange(benchmark::State& state) {
  Layers layers;
  auto& selectors = *layers.decoration.selectorManager();
  size_t i = 0;
  for (auto _ : state) {
    selectors.releaseSelector(layers.page.elements[i % 8]);
    selectors.requestSelector(layers.page.elements[++i % 8]);
    layers.frame();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_FrameAfterASelectionChange);

}  // namespace
