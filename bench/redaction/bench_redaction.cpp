// Masking a JSON body for a log line: the time grows with the body's size,
// whatever its shape (an object of many members, an array of small records).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/redaction/log_redaction.h"

namespace {

std::string objectOf(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    text += "\"key" + std::to_string(i) + "\":\"value\",";
  }
  return text + "\"access_token\":\"t\"}";
}

std::string arrayOf(int records) {
  std::string text = "[";
  for (int i = 0; i < records; ++i) {
    text += "{\"id\":" + std::to_string(i) + ",\"password\":\"p\",\"url\":\"https://a.test/x?sig=1\"},";
  }
  return text + "null]";
}

void BM_RedactObjectOfManyMembers(benchmark::State& state) {
  const std::string text = objectOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(redactedJson(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RedactObjectOfManyMembers)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Complexity();

void BM_RedactArrayOfRecords(benchmark::State& state) {
  const std::string text = arrayOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(redactedBody(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RedactArrayOfRecords)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Complexity();

}  // namespace
