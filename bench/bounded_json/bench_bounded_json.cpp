// Reading a JSON answer whose members keep their order: the time grows with the
// number of members, as it does for an array of as many elements.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/bounded_json/bounded_json.h"
#include "platform/bounded_json/testing/crafted_keys.h"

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

// Keys that the standard library's unkeyed string hash gives one value, against random keys of the
// same length: under the index's keyed hash both cost the same, at 16,384 and 65,536 members.
void BM_ParseKeysOfOneStandardHash(benchmark::State& state) {
  const std::string text =
      bounded_json::testing::objectOf(bounded_json::testing::hashSharingKeys(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(bounded_json::parse<nlohmann::ordered_json>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["members"] = double(int64_t{1} << state.range(0));
}
BENCHMARK(BM_ParseKeysOfOneStandardHash)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ParseRandomKeysOfTheSameLength(benchmark::State& state) {
  const size_t members = size_t{1} << state.range(0);
  const std::string text = bounded_json::testing::objectOf(
      bounded_json::testing::randomKeys(members, 16 * size_t(state.range(0)), 7));
  for (auto _ : state) benchmark::DoNotOptimize(bounded_json::parse<nlohmann::ordered_json>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["members"] = double(members);
}
BENCHMARK(BM_ParseRandomKeysOfTheSameLength)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
