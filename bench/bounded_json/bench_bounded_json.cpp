// Reading a JSON answer whose members keep their order: the time grows with the
// number of members, as it does for an array of as many elements.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/bounded_json/bounded_json.h"

namespace {

std::string objectOf(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    if (i) text += ',';
    text += "\"member" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

std::string arrayOf(int elements) {
  std::string text = "[";
  for (int i = 0; i < elements; ++i) {
    if (i) text += ',';
    text += "\"member" + std::to_string(i) + "\"";
  }
  return text + "]";
}

void BM_ParseOrderedObjectOfManyMembers(benchmark::State& state) {
  const std::string text = objectOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bounded_json::parse<nlohmann::ordered_json>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseOrderedObjectOfManyMembers)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(160000)
    ->Complexity();

void BM_ParseOrderedArrayOfManyElements(benchmark::State& state) {
  const std::string text = arrayOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bounded_json::parse<nlohmann::ordered_json>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseOrderedArrayOfManyElements)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(160000)
    ->Complexity();

}  // namespace
