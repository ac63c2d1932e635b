// What the viewer costs on a full board of 10,000 elements (pen strokes, shapes, text boxes):
// - a frame with every cache dropped, against drawing the same figures straight through Cairo
//   (the counter "ratio" is the viewer's time over Cairo's, measured in the same run);
// - a frame while the wheel zooms, which renders the page's kept drawing again under the new
//   view (compare it with the frame with every cache dropped);
// - an unchanged frame from the caches, against copying the frame's bytes;
// - the idle step applying 1,000 received substitutions, against only parsing their XML;
// - sending the whole content, against copying the XML it serializes to;
// - exporting the page as a PNG file, against libpng writing the same pixels to a file.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/xml/sk_dom.h"
#include "platform/metal/metal.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/svg_serializer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_event.h"

namespace {

// The window, the surface, Cairo's image and the copied buffer all take their size from here,
// which keeps the compared pixel counts equal.
constexpr int kWidth = 1280, kHeight = 720;
// Has to stay a multiple of 10: substitutions() wraps its numbers at this value and relies on the
// last digit to hit rectangles.
constexpr int kElements = 10000;

constexpr char kResources[] = R"(<svg id="/rc"><defs id="/rc/defs"/></svg>)";

// The viewer needs a receiver for its events; empty handlers keep their work out of the timings.
class Sink : public ViewerEvent {
 public:
  void onSlideChanged(const std::string&) override {}
  void onSlideState(const std::string&, const std::string&) override {}
  void onMasterCanvasCoordsChanged(int, int, int, int) override {}
  void onEditState(bool) override {}
  void onGraphReconized(const std::string&) override {}
};

// One figure of the board, as the page holds it and as Cairo draws it.
struct Figure {
  // For a circle x and y are the centre, and for a rectangle or text the top left corner. That is
  // why board() adds the radius of 10 to a circle's position.
  enum Kind { kPath, kRect, kCircle, kText } kind;
  float x, y, a, b;  // path: start and end; rect: size; circle: radius; text: font size
};

// Out of every ten elements six are paths, two rectangles, one a circle and one text. Positions
// follow from the index alone, so each call gives the same board: element 40 is a path from 260,
// 80 to 300, 105. The margins keep end points inside the window, as a path starting at 1219, 679
// ends at 1259, 704.
std::vector<Figure> board() {
  std::vector<Figure> out;
  for (int i = 0; i < kElements; ++i) {
    const float x = float((i * 37) % (kWidth - 60)), y = float((i * 53) % (kHeight - 40));
    if (i % 10 < 6)
      out.push_back({Figure::kPath, x, y, x + 40, y + 25});
    else if (i % 10 < 8)
      out.push_back({Figure::kRect, x, y, 30, 20});
    else if (i % 10 < 9)
      out.push_back({Figure::kCircle, x + 10, y + 10, 10, 0});
    else
      out.push_back({Figure::kText, x, y, 14, 0});
  }
  return out;
}

// An element's id holds its index in figures. substitutions() builds the same ids by itself, so
// the two formats must change together.
std::string pageText(const std::vector<Figure>& figures) {
  std::string s = R"(<svg id="/1" zorder="1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)";
  int n = 0;
  for (const auto& f : figures) {
    const std::string id = "/1/1_" + std::to_string(n++) + "@u9@Al";
    switch (f.kind) {
      case Figure::kPath:
        s += "<path id=\"" + id + "\" d=\"M" + std::to_string(f.x) + " " + std::to_string(f.y) + "Q" +
             std::to_string(f.x + 20) + " " + std::to_string(f.y - 10) + " " + std::to_string(f.a) + " " +
             std::to_string(f.b) + "\" stroke=\"#D93025\" stroke-width=\"3\" fill=\"none\"/>";
        break;
      case Figure::kRect:
        s += "<rect id=\"" + id + "\" x=\"" + std::to_string(f.x) + "\" y=\"" + std::to_string(f.y) +
             "\" width=\"30\" height=\"20\" fill=\"#FBBC04\" stroke=\"#1A73E8\" stroke-width=\"2\"/>";
        break;
      case Figure::kCircle:
        s += "<circle id=\"" + id + "\" cx=\"" + std::to_string(f.x) + "\" cy=\"" + std::to_string(f.y) +
             "\" r=\"10\" fill=\"#34A853\"/>";
        break;
      case Figure::kText:
        s += "<paragraph id=\"" + id + "\" x=\"" + std::to_string(f.x) + "\" y=\"" + std::to_string(f.y) +
             "\" width=\"80\" font-size=\"14\" content=\"Hi there\"/>";
        break;
    }
  }
  return s + "</svg>";
}

// A master's viewer on a 1280 × 720 window with the board loaded.
class Board {
 public:
  Board() {
    // The user and the master are given the same id, which makes this viewer the master's.
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->masterId = "u1";
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    view_.frame = {0, 0, double(kWidth), double(kHeight)};
    // sizeof counts the closing zero of the literal, which is not part of the XML.
    viewer.initialize(kResources, sizeof kResources - 1);
    const std::string text = pageText(figures);
    // The id is the one pageText() gives the root, and selectSlide names it again.
    viewer.attachSlide("/1", text.data(), text.size());
    viewer.selectSlide("/1");
    viewer.attachWindow(&view_);
    // A first frame is drawn here, so its one-time work does not fall into a benchmark.
    paint();
  }
  // view_ is declared after viewer and so is destroyed before it. Detaching here, while both still
  // exist, keeps the viewer from holding a pointer to a dead view.
  ~Board() { viewer.detachWindow(); }
  void paint() {
    viewer.onAnimate();
    viewer.onPaint(surface.get());
  }
  // Without this the next paint could be served from what the two layers have kept, and the
  // uncached frame would measure the cached one.
  void dropCaches() {
    viewer.slideLayer()->forceRedraw();
    viewer.backgroundLayer()->forceRedraw();
  }

  // The members are initialised in this order before the constructor's body runs, so viewer
  // receives a sink and a signal that already exist. The figures are kept so that Cairo can draw
  // the same ones.
  const std::vector<Figure> figures = board();
  Sink sink;
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  Viewer viewer{&sink, signal, [] {}};
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(kWidth, kHeight);

 private:
  metal::NSView view_;
};

// Created on first use and never deleted, so loading is paid once and no destructor runs at exit.
// What one benchmark changes, such as the view or the rectangles' positions, is what the next one
// finds.
Board& sharedBoard() {
  static Board* b = new Board();
  return *b;
}

// Draws the figures in the page's order on an opaque background. The colours are the page's as
// fractions: #D93025 has red 217 / 255, about 0.85.
void drawWithCairo(cairo_t* cr, const std::vector<Figure>& figures) {
  cairo_set_source_rgb(cr, 0xED / 255.0, 0xEF / 255.0, 0xF2 / 255.0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (const auto& f : figures) {
    switch (f.kind) {
      case Figure::kPath:
        cairo_move_to(cr, f.x, f.y);
        // Cairo offers only cubic curves, so two control points take the place of the single one
        // in the page's Q segment. The end points are the same.
        cairo_curve_to(cr, f.x + 13, f.y - 7, f.x + 26, f.y - 7, f.a, f.b);
        cairo_set_source_rgb(cr, 0.85, 0.19, 0.15);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        break;
      case Figure::kRect:
        cairo_rectangle(cr, f.x, f.y, f.a, f.b);
        cairo_set_source_rgb(cr, 0.98, 0.74, 0.02);
        // Keeps the path, so the outline below uses the same rectangle; cairo_fill would have
        // cleared it.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.1, 0.45, 0.91);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        break;
      case Figure::kCircle:
        // An arc is joined by a line to the current point if there is one. In board() a circle
        // follows a rectangle, whose stroke has just cleared the path.
        cairo_arc(cr, f.x, f.y, f.a, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.2, 0.66, 0.33);
        cairo_fill(cr);
        break;
      case Figure::kText:
        cairo_set_font_size(cr, f.a);
        // Cairo places text by its baseline, not its top, so the font size is added: text at y =
        // 80 with size 14 is drawn at 94.
        cairo_move_to(cr, f.x, f.y + f.a);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_text(cr, "Hi there");
        break;
    }
  }
}

// Gives the mean of three frames. Creating the surface is left out of the time, while the flush is
// inside it, so drawing still pending is counted.
double cairoFrameSeconds(const std::vector<Figure>& figures) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRounds = 3;
  for (int i = 0; i < kRounds; ++i) drawWithCairo(cr, figures);
  cairo_surface_flush(surface);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return seconds;
}

void BM_UncachedFrameOfTenThousandElements(benchmark::State& state) {
  Board& b = sharedBoard();
  double total = 0;
  for (auto _ : state) {
    b.dropCaches();
    // The clock starts after the caches are dropped, so the ratio covers painting only; the
    // library's own time for the round includes the dropping. A 30 ms viewer frame against 20 ms
    // for Cairo gives a ratio of 1.5.
    const auto start = std::chrono::steady_clock::now();
    b.paint();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double viewer = total / double(state.iterations());
  const double cairo = cairoFrameSeconds(b.figures);
  state.counters["cairo_ms"] = cairo * 1000;
  state.counters["ratio"] = viewer / cairo;
}
BENCHMARK(BM_UncachedFrameOfTenThousandElements)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FrameDuringAZoomOfTenThousandElements(benchmark::State& state) {
  Board& b = sharedBoard();
  b.viewer.setToolKind(Viewer::kPanning);
  // Dividing by 4 turns the wheel four times one way and then four times back: steps 0 to 3 give
  // 1, steps 4 to 7 give -1, and so on.
  int step = 0;
  for (auto _ : state) {
    // In and out by turns, so the page stays in view.
    b.viewer.onMouseWheel({kWidth / 2, kHeight / 2, 0, (step++ / 4) % 2 ? -1 : 1}, rodezi::kNone);
    b.paint();
  }
  // The board is shared, so the tool is put back for the benchmarks that follow.
  b.viewer.setToolKind(Viewer::kInactive);
}
BENCHMARK(BM_FrameDuringAZoomOfTenThousandElements)->Unit(benchmark::kMillisecond);

// Needs no viewer, only the figures. The surface is reused, and since drawWithCairo paints the
// whole background first, each round covers the one before.
void BM_SameFiguresStraightThroughCairo(benchmark::State& state) {
  const auto figures = board();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    drawWithCairo(cr, figures);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_SameFiguresStraightThroughCairo)->Unit(benchmark::kMillisecond);

void BM_CachedFrameOfTenThousandElements(benchmark::State& state) {
  Board& b = sharedBoard();
  // Fills the caches before timing starts, since an earlier benchmark may have dropped them or
  // moved the view.
  b.paint();
  for (auto _ : state) b.paint();
}
BENCHMARK(BM_CachedFrameOfTenThousandElements)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheFramesBytes(benchmark::State& state) {
  // 1280 * 720 pixels of 4 bytes, so 3,686,400 bytes per copy.
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFF102030), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    // Makes the compiler treat the copied bytes as read, so it cannot leave the copy out.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheFramesBytes)->Unit(benchmark::kMicrosecond);

// The round shifts every position by one, so two sets name the same rectangles but place them
// differently: i = 3 is at 3, 9 in round 0 and at 4, 10 in round 1.
std::vector<std::string> substitutions(int round) {
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    // The last digit is always 6, which board() makes a rectangle. i = 3 gives 36, and the numbers
    // up to 9996 are all different.
    const int n = (i * 10 + 6) % kElements;  // rectangles
    out.push_back("<rect id=\"/1/1_" + std::to_string(n) + "@u9@Al\" x=\"" + std::to_string((i + round) % 1200) +
                  "\" y=\"" + std::to_string((i * 3 + round) % 680) + "\" width=\"30\" height=\"20\"/>");
  }
  return out;
}

// Both messages are encoded before the loop. The rounds alternate between them, so each one really
// moves the rectangles instead of repeating their positions.
void BM_IdleStepApplyingAThousandSubstitutions(benchmark::State& state) {
  Board& b = sharedBoard();
  std::vector<std::string> canvases;
  for (int round = 0; round < 2; ++round) {
    canvas_comm::Canvas canvas;
    canvas.set_canvas_id("board");
    canvas.set_type(canvas_comm::CANVAS_TYPE_SVG);
    for (const auto& xml : substitutions(round)) {
      auto* svg = canvas.add_svg();
      svg->set_op(canvas_comm::SVG_OP_DRAW_SUBSTITUTION);
      // The id begins after the 10 characters of <rect id=" and runs to the next quote, as in
      // /1/1_36@u9@Al. If substitutions() puts anything before the id, the 10 must change as well.
      svg->set_id(xml.substr(10, xml.find('"', 10) - 10));
      svg->set_data(xml);
    }
    canvases.push_back(canvas.SerializeAsString());
  }
  int round = 0;
  for (auto _ : state) {
    const std::string& bytes = canvases[size_t(round++ & 1)];
    // Receiving and the idle step are timed together, and the bytes must be received first for the
    // idle step to have them.
    b.signal->onReceive(bytes.data(), bytes.size());
    b.viewer.onIdle();
  }
}
BENCHMARK(BM_IdleStepApplyingAThousandSubstitutions)->Unit(benchmark::kMillisecond);

// Parses one of the two sets only, each text into a new SkDOM, as separate small documents.
void BM_ParsingTheThousandSubstitutionsAlone(benchmark::State& state) {
  const auto texts = substitutions(0);
  for (auto _ : state) {
    for (const auto& xml : texts) {
      SkDOM dom;
      benchmark::DoNotOptimize(dom.build(xml.data(), xml.size()));
    }
  }
}
BENCHMARK(BM_ParsingTheThousandSubstitutionsAlone)->Unit(benchmark::kMillisecond);

void BM_SynchronizeContentOfTenThousandElements(benchmark::State& state) {
  Board& b = sharedBoard();
  for (auto _ : state) b.viewer.synchronizeContent();
}
BENCHMARK(BM_SynchronizeContentOfTenThousandElements)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheContentsXml(benchmark::State& state) {
  Board& b = sharedBoard();
  SVGSerializer serializer;
  // The text is taken from the viewer's present content, so its size reflects what earlier
  // benchmarks left on the shared board. The bytes counter reports it.
  const std::string from = serializer.serializePackage2XML(b.viewer.package(), b.viewer.allDocuments());
  std::string to(from.size(), '\0');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(from.size());
}
BENCHMARK(BM_MemcpyOfTheContentsXml)->Unit(benchmark::kMicrosecond);

// The process id keeps two runs at the same time from writing to the same file.
std::string exportPath(const char* name) { return "/tmp/rezizodivi_bench_" + std::to_string(getpid()) + name; }

void BM_ExportPageImage(benchmark::State& state) {
  Board& b = sharedBoard();
  // Every round writes to the same path, and the file is removed once, after the loop.
  const std::string path = exportPath(".png");
  for (auto _ : state)
    if (b.viewer.exportSlideImage("/1", path, true, false) != 0) state.SkipWithError("export failed");
  unlink(path.c_str());
}
BENCHMARK(BM_ExportPageImage)->Unit(benchmark::kMillisecond);

void BM_LibpngWritingTheSamePixels(benchmark::State& state) {
  Board& b = sharedBoard();
  // Brings the surface up to date with the shared board before its pixels are taken.
  b.paint();
  SkPixmap pixels;
  if (!b.surface->peekPixels(&pixels)) {
    state.SkipWithError("no pixels");
    return;
  }
  const std::string path = exportPath("_libpng.png");
  for (auto _ : state) {
    // libpng's simplified interface wants the structure zeroed before version and the other fields
    // are set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_BGRA;
    // The pixels go straight from the surface's memory. libpng counts the stride in components,
    // not bytes; at one byte each the two agree, 5120 for a row of 1280 pixels without padding.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.addr(), png_int_32(pixels.rowBytes()), nullptr))
      state.SkipWithError("libpng failed");
  }
  unlink(path.c_str());
}
BENCHMARK(BM_LibpngWritingTheSamePixels)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main for the whole program; the other benchmark files only register theirs, and a
// second main would not link.
BENCHMARK_MAIN();
