// What the board's sync costs per message: writing a large page, encoding and parsing the
// canvas that leaves every 66 ms during a pen stroke, and one log line, each against a plain
// copy (or snprintf) of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/core/sk_stream.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/svg_serializer.h"

namespace {

// A page of n elements: rectangles, circles, lines and pen strokes by turns.
sk_sp<SkSVGDOM> page(int n) {
  // The ids of the elements below begin with this root's id, /1.
  std::string text = "<svg id=\"/1\" background-color=\"#EDEFF2\">";
  char buf[256];
  for (int i = 0; i < n; ++i) {
    // Elements stand in rows of 100, and i / 100 is an integer division. Element 250 is in column
    // 50 of row 2, at x = 625 and y = 14.5.
    const float x = float(i % 100) * 12.5f, y = float(i / 100) * 7.25f;
    switch (i % 4) {
      case 0:
        // snprintf cuts the text off at 255 characters, which would leave broken XML, so a longer
        // element here needs a larger buf.
        std::snprintf(buf, sizeof buf,
                      "<rect id=\"/1/%d@u1@Me\" version=\"3\" modifier=\"u1@Me\" x=\"%g\" y=\"%g\" width=\"40\" "
                      "height=\"30\" stroke=\"#3377FF\" stroke-width=\"2\" fill=\"none\"/>",
                      i, x, y);
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "<circle id=\"/1/%d@u1@Me\" cx=\"%g\" cy=\"%g\" r=\"9.5\" stroke=\"red\"/>", i, x, y);
        break;
      case 2:
        std::snprintf(buf, sizeof buf,
                      "<line id=\"/1/%d@u1@Me\" x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"#000\" "
                      "stroke-width=\"3\" marker-end=\"url(#arrow)\"/>",
                      i, x, y, x + 30, y + 20);
        break;
      default:
        // %g writes no trailing zeros, so coordinates stay as short as 625 or 14.5 and the page's
        // size depends on the values.
        std::snprintf(buf, sizeof buf,
                      "<path id=\"/1/%d@u1@Me\" d=\"M%g %gL%g %gQ%g %g %g %gL%g %g\" stroke=\"#123456\" "
                      "stroke-width=\"4\" fill=\"none\"/>",
                      i, x, y, x + 3.5, y + 1.25, x + 7, y + 4, x + 9.75, y + 2, x + 12, y + 6);
        break;
    }
    text += buf;
  }
  text += "</svg>";
  // The document is built here, while text is still alive to be read from.
  SkMemoryStream stream(text.data(), text.size());
  return SkSVGDOM::Builder().make(stream);
}

// The page is built once and does not change, so every round yields the same text and the size
// from the last round holds for all. The string is new each time, so its allocation is timed.
void BM_SerializePage10000(benchmark::State& state) {
  auto dom = page(10000);
  SVGSerializer s;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = s.serialize2XML(dom->getRoot().get());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SerializePage10000)->Unit(benchmark::kMillisecond);

// Serializes the same page the same way to get an equal number of bytes. The target is allocated
// beforehand, so the loop times the copy alone.
void BM_CopyPage10000Bytes(benchmark::State& state) {
  auto dom = page(10000);
  SVGSerializer s;
  const std::string text = s.serialize2XML(dom->getRoot().get());
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyPage10000Bytes)->Unit(benchmark::kMillisecond);

// What a pen stroke sends in one throttle period: the stroke's growing path, redrawn.
canvas_comm::Canvas strokeCanvas() {
  canvas_comm::Canvas c;
  c.set_canvas_id("board-1");
  c.set_type(canvas_comm::CANVAS_TYPE_SVG);
  std::string d = "M10 20";
  // Adds 60 points, each 3 further right, with y running through 20 to 59: i = 5 gives L25 55, and
  // i = 6 wraps round to L28 22.
  for (int i = 0; i < 60; ++i) d += "L" + std::to_string(10 + i * 3) + " " + std::to_string(20 + (i * 7) % 40);
  for (int i = 0; i < 4; ++i) {
    auto* s = c.add_svg();
    // The first entry draws in full and the other three are substitutions. They have ids 40 to 43,
    // timestamps one apart, and all carry the full path.
    s->set_op(i == 0 ? canvas_comm::SVG_OP_DRAW_FULL : canvas_comm::SVG_OP_DRAW_SUBSTITUTION);
    s->set_id("/1/" + std::to_string(40 + i) + "@u1@Me");
    s->set_ts(1700000000000 + i);
    s->set_data("<path id=\"/1/" + std::to_string(40 + i) + "@u1@Me\" d=\"" + d + "\" stroke=\"#3377FF\"/>");
  }
  return c;
}

void BM_EncodeAndParseStrokeCanvas(benchmark::State& state) {
  const canvas_comm::Canvas c = strokeCanvas();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string wire = c.SerializeAsString();
    // A fresh message each round, so parsing starts from an empty one and its allocations are
    // timed.
    canvas_comm::Canvas back;
    // The partial parse does not fail on missing required fields, so IsInitialized checks for them
    // separately, and only if the parse succeeded.
    benchmark::DoNotOptimize(back.ParsePartialFromArray(wire.data(), int(wire.size())) && back.IsInitialized());
    bytes = wire.size();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodeAndParseStrokeCanvas);

void BM_CopyStrokeCanvasBytes(benchmark::State& state) {
  const std::string wire = strokeCanvas().SerializeAsString();
  std::string a(wire.size(), '\0'), b(wire.size(), '\0');
  for (auto _ : state) {
    // Twice: out and back in.
    std::memcpy(a.data(), wire.data(), wire.size());
    benchmark::DoNotOptimize(a.data());
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  // Each round copies the bytes twice but counts them once, as BM_EncodeAndParseStrokeCanvas
  // counts its encoding and parsing, so the two rates can be compared directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wire.size()));
}
BENCHMARK(BM_CopyStrokeCanvasBytes);

// Drops the line, so that writing it out is no part of the cost.
void quietSink(const char*) {}

void BM_LogLine(benchmark::State& state) {
  // All four sinks are replaced, and they stay so after this benchmark returns.
  rodezi::set_rezizodivi_logger(quietSink, quietSink, quietSink, quietSink);
  for (auto _ : state) {
    logger::logI("<Signal>: ThrottleSend svg: op=%s, ts=%llu, data=%s", "SVG_OP_DRAW_FULL",
                 uint64_t(1700000000000), "<rect id=\"/1/3@u1@Me\" x=\"2\"/>");
  }
  // Comes after the loop, so its time is not counted.
  logger::flush();
}
BENCHMARK(BM_LogLine);

// Formats the same text with the same arguments as BM_LogLine, so the difference is what the
// logger adds. The result and the buffer are both marked as used, or the compiler could drop the
// call.
void BM_SnprintfLine(benchmark::State& state) {
  char buf[500];
  for (auto _ : state) {
    int n = std::snprintf(buf, sizeof buf, "<Signal>: ThrottleSend svg: op=%s, ts=%llu, data=%s", "SVG_OP_DRAW_FULL",
                          static_cast<unsigned long long>(1700000000000), "<rect id=\"/1/3@u1@Me\" x=\"2\"/>");
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SnprintfLine);

}  // namespace
