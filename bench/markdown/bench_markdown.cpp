// Card markdown: reading 100 KB that holds 200 inline tags, against the bare
// cmark-gfm read of the same text; one print tick of a 20 KB answer,
// against copying those 20 KB.
#include <benchmark/benchmark.h>
#include <cmark-gfm.h>

#include <cstring>
#include <string>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/im/richtext/markdown_widget.h"
#include "app/im/richtext/tests/offscreen_app.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// Builds the text both parsing benchmarks read, by repeating one prose sentence until at least
// `bytes` long, so the result can run past `bytes` by part of a round. The same arguments give the
// same text, which keeps the two timings comparable.
std::string taggedText(size_t bytes, int tags) {
  const std::string prose =
      "The quarter closed with **most targets met**; see the notes at www.velacord.example "
      "and the minutes^[3]^ for the details of each team's work. ";
  std::string out;
  int placed = 0;
  while (out.size() < bytes) {
    out += prose;
    // Spreads the tags evenly, adding the next one once the text has outgrown its share. With
    // 102400 bytes and 200 tags, tag number `placed` waits until the text is longer than placed *
    // 512 bytes. A round adds at most one tag, and is far shorter than 512 bytes, so the tags keep
    // pace.
    if (placed < tags && out.size() * tags > bytes * placed) {
      out += placed % 2 ? "<font color=\"red\">risk " + std::to_string(placed) + "</font> "
                        : "<at imid=\"" + std::to_string(1000 + placed) + "\">@name</at> ";
      ++placed;
    }
    // Breaks the paragraph just after the length passes a multiple of 1500: at 1600 bytes the
    // remainder 100 is shorter than the sentence, at 1700 the remainder 200 is not. Every round
    // adds at least a sentence, so two rounds running cannot both break.
    if (out.size() % 1500 < prose.size()) out += "\n\n";
  }
  return out;
}

void BM_ParseCardMarkdown(benchmark::State& state) {
  const std::string text = taggedText(100 * 1024, 200);
  // Made once outside the loop, so its cost stays out of the parse time.
  const CardExtensionSet set = CardExtensionSet::create();
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdown(text, set));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCardMarkdown)->Unit(benchmark::kMillisecond);

void BM_ParseBareCmarkGfm(benchmark::State& state) {
  const std::string text = taggedText(100 * 1024, 200);
  for (auto _ : state) {
    cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    benchmark::DoNotOptimize(doc);
    // The tree belongs to the caller and must be freed on each pass, so the time covers freeing as
    // well as parsing.
    cmark_node_free(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseBareCmarkGfm)->Unit(benchmark::kMillisecond);

void BM_PrintTick(benchmark::State& state) {
  offscreenApp();
  engine::testing::VirtualScheduler clock;
  // The virtual clock has to be in place before make() builds a view, and the view is declared
  // after the clock and `logic`, so it is destroyed before what it points to.
  engine::ScopedScheduler use(clock);
  DynamicCardLogic logic;
  // A 40 KB answer printed up to 20 KB: each tick builds the 20 KB shown.
  auto make = [&logic] {
    // The saved position is stored under the same key as `printKey` and before create(), so the
    // view starts with 20480 characters already shown instead of at the beginning.
    DynamicEngineLogic::getInstance().saveKeyValue(
        "dc_1_2_bench",
        nlohmann::ordered_json{{"nodeIndex", 0}, {"textIndex", 20 * 1024}, {"everyPrintLength", 1}});
    MarkdownWidgetSettings s;
    s.data = std::string(40 * 1024, 'a');
    s.streaming = true;
    s.printKey = "dc_1_2_bench";
    s.addedKey = "dc_added_1_2";
    s.elementKey = "bench";
    s.printTime = 1e6;  // never done within the run
    s.logic = &logic;
    return MarkdownWidgetState::create(std::move(s), nullptr);
  };
  DCViewPtr view = make();
  int64_t period = MarkdownWidgetState::of(view)->period();
  for (auto _ : state) {
    clock.advance(period);
    // Keeps the tick cost steady: once more than 21504 characters are shown, 1024 past the start,
    // a new view starts again from 20480. The rebuild is kept out of the time.
    if (MarkdownWidgetState::of(view)->textIndex() > 21 * 1024) {
      state.PauseTiming();
      view = make();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PrintTick)->Unit(benchmark::kMicrosecond);

void BM_Copy20KB(benchmark::State& state) {
  const std::string text(20 * 1024, 'a');
  // Kept across passes, so after the first one the string already has room and the loop measures
  // the copy without an allocation.
  std::string copy;
  for (auto _ : state) {
    copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_Copy20KB)->Unit(benchmark::kMicrosecond);

}  // namespace


