// Ordering the AI-minutes items: sortAigcData over lists with absent times
// against a plain stable sort on the time key, the floor it cannot beat.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/meeting/service/conf_aigc_data_convert.h"

namespace {

// Makes a repeatable, unordered list. Every third item, from the first on, has no time; the others
// get scattered ones, 919 for i = 1 and 838 for i = 2. The pattern repeats after 1000 items, so
// the 5000-item list also holds equal times.
AigcContentList items(int64_t n) {
  AigcContentList list;
  for (int64_t i = 0; i < n; ++i) {
    auto item = std::make_shared<QeBMConfAIGCContent>();
    item->type = "qa";
    item->segId = std::to_string(i);
    if (i % 3) item->sortTime = (i * 7919) % 1000;
    item->sortWeight = i % 4;
    list.push_back(std::move(item));
  }
  return list;
}

void BM_SortAigcData(benchmark::State& state) {
  const auto list = items(state.range(0));
  for (auto _ : state) {
    // Rebuilt on each pass because the call takes it by move; this small cost is part of the time.
    AigcSortInputs inputs;
    inputs.recordList = AigcContentList{};
    benchmark::DoNotOptimize(ConfAigcDataConvert::sortAigcData(list, std::move(inputs)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortAigcData)->Arg(500)->Arg(5000);

void BM_StableSortOnTime(benchmark::State& state) {
  const auto list = items(state.range(0));
  for (auto _ : state) {
    // Sorting in place would hand the next pass a sorted list, so each pass sorts a new copy. Just
    // the pointers are copied, not the items.
    auto copy = list;
    std::stable_sort(copy.begin(), copy.end(), [](const AigcContentPtr& a, const AigcContentPtr& b) {
      // An absent time counts as 0 and sorts to the front, where the stable sort keeps such items
      // in list order.
      return a->sortTime.value_or(0) < b->sortTime.value_or(0);
    });
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortOnTime)->Arg(500)->Arg(5000);

}  // namespace
