// Shaping 2,000 characters of running text: the shaper (face runs, HarfBuzz, ICU line breaks,
// the run handler's buffers) against one hb_shape call on the same face.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/gfx/text/sk_shaper.h"

namespace {

// Shapes the same generated text with the shaper and with plain HarfBuzz, creating font objects
// before the timed loops. The word index steps by 7 modulo 10, which visits all ten words before
// repeating, and the text is cut to exactly 2000 bytes, possibly inside a word. The shaper writes
// its results into buffers owned by a counting handler, whose total keeps the work observable.
std::string runningText() {
  static const char* kWords[] = {"board", "meeting", "shape", "glyph", "minutes", "card", "pen", "layer", "text", "box"};
  std::string s;
  for (size_t i = 0; s.size() < 2000; ++i) s += std::string(kWords[(i * 7) % 10]) + " ";
  s.resize(2000);
  return s;
}

class CountingHandler final : public SkShaper::RunHandler {
 public:
  size_t glyphs = 0;
  void beginLine() override {}
  void runInfo(const RunInfo&) override {}
  void commitRunInfo() override {}
  // Called before a run's glyphs are written. The returned pointers refer to the handler's vectors
  // and are valid until the next run resizes them; offsets are not requested, hence the null.
  Buffer runBuffer(const RunInfo& info) override {
    ids_.resize(info.glyphCount);
    points_.resize(info.glyphCount);
    clusters_.resize(info.glyphCount);
    return {ids_.data(), points_.data(), nullptr, clusters_.data(), {0, 0}};
  }
  // Glyphs are counted once the run is committed, and the total adds up over runs and lines.
  void commitRunBuffer(const RunInfo& info) override { glyphs += info.glyphCount; }
  void commitLine() override {}

 private:
  std::vector<SkGlyphID> ids_;
  std::vector<SkPoint> points_;
  std::vector<uint32_t> clusters_;
};

void BM_ShaperOneLine(benchmark::State& state) {
  std::string text = runningText();
  SkFont font(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), 16);
  auto shaper = SkShaper::Make();
  // Argument 0 gives an unlimited width, so the text is not wrapped; argument 1 wraps it at 400.
  float width = state.range(0) ? 400.f : INFINITY;
  for (auto _ : state) {
    // A new handler per iteration starts the count at zero, and makes its buffer allocations part
    // of the time.
    CountingHandler handler;
    shaper->shape(text.data(), text.size(), font, true, width, &handler);
    benchmark::DoNotOptimize(handler.glyphs);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ShaperOneLine)->Arg(0)->ArgName("wrapped")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaperOneLine)->Arg(1)->ArgName("wrapped")->Unit(benchmark::kMicrosecond);

// The baseline: the same font file, one buffer, one hb_shape.
void BM_HarfBuzzShape(benchmark::State& state) {
  std::string text = runningText();
  sk_sp<SkTypeface> tf = SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle());
  hb_blob_t* blob = hb_blob_create_from_file(tf->filePath().c_str());
  hb_face_t* face = hb_face_create(blob, unsigned(tf->faceIndex()));
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  for (auto _ : state) {
    // Shaping replaces the characters in the buffer with glyphs, so it has to be emptied and
    // refilled each time.
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    // Derives script, direction and language from the text; clearing the buffer dropped them, and
    // hb_shape needs a direction.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buf));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzShape)->Unit(benchmark::kMicrosecond);

}  // namespace
