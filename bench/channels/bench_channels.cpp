// Throughput of the standard codec on bulk data and of the host-API codec on
// the small records that make up most channel traffic.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/standard_codec.h"
#include "platform/bounded_json/testing/crafted_keys.h"
#include "platform/channels/testing/crafted_maps.h"

namespace {

using channels::ByteBuffer;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// About 1 MB: large typed lists, many short strings and a list of small maps.
EncodableValue mixedMessage() {
  std::vector<double> samples(64 * 1024);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i) * 0.5;
  std::vector<int32_t> ids(32 * 1024);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i);
  std::vector<uint8_t> image(100 * 1024, 0x5a);
  std::vector<float> levels(16 * 1024, 0.25f);
  EncodableList names;
  for (int i = 0; i < 2000; ++i) names.emplace_back(std::string(40, 'a' + i % 26));
  EncodableList members;
  for (int i = 0; i < 500; ++i) {
    members.emplace_back(EncodableMap{
        {"id", int64_t{1000000 + i}},
        {"name", "member " + std::to_string(i)},
        {"score", i * 1.5},
        {"muted", i % 2 == 0},
        {"tags", EncodableList{"host", "video", "zh"}},
    });
  }
  return EncodableMap{{"samples", samples}, {"ids", ids},     {"image", image},
                      {"levels", levels},   {"names", names}, {"members", members}};
}

BaseResponse notify(int64_t seq) {
  BaseResponse r;
  r.responseHead = HeadMap{{"ret", "0"}, {"cid", "8817"}, {"uid", "4100023"}};
  r.superCommand = "multimedia";
  r.command = "member_changed";
  r.commandBody = "<conf id=\"8817\"><member uid=\"4100023\" state=\"joined\" audio=\"1\"/></conf>";
  r.type = "N";
  r.version = "9.8";
  r.seq = seq;
  r.contentType = "xml";
  r.code = 200;
  r.contentLength = static_cast<int64_t>(r.commandBody->size());
  r.logId = 5000000000 + seq;
  return r;
}

void BM_EncodeMixed(benchmark::State& state) {
  channels::StandardMessageCodec codec;
  EncodableValue message = mixedMessage();
  size_t bytes = 0;
  for (auto _ : state) {
    ByteBuffer out = codec.encode(message);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EncodeMixed);

void BM_DecodeMixed(benchmark::State& state) {
  channels::StandardMessageCodec codec;
  ByteBuffer encoded = codec.encode(mixedMessage());
  for (auto _ : state) {
    EncodableValue v = codec.decode(encoded);
    benchmark::DoNotOptimize(&v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded.size()));
}
BENCHMARK(BM_DecodeMixed);

constexpr int kRecords = 1000;

void BM_EncodeRecords(benchmark::State& state) {
  // As on the channel: each record alone in an argument list.
  std::vector<EncodableValue> messages;
  for (int i = 0; i < kRecords; ++i)
    messages.emplace_back(EncodableList{host_api::wrap(notify(i))});
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& m : messages) {
      ByteBuffer out = host_api::codec().encode(m);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EncodeRecords);

void BM_DecodeRecords(benchmark::State& state) {
  std::vector<ByteBuffer> messages;
  size_t total = 0;
  for (int i = 0; i < kRecords; ++i) {
    messages.push_back(
        host_api::codec().encode(EncodableValue(EncodableList{host_api::wrap(notify(i))})));
    total += messages.back().size();
  }
  for (auto _ : state) {
    for (const auto& m : messages) {
      EncodableValue v = host_api::codec().decode(m);
      benchmark::DoNotOptimize(&v);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DecodeRecords);

// A long map as a peer may send it, with text keys or with keys of another
// kind; both should decode in about the same time.
constexpr int kMapKeys = 65536;

EncodableValue longMap(bool textKeys) {
  EncodableMap map;
  map.reserve(kMapKeys);
  for (int i = 0; i < kMapKeys; ++i) {
    EncodableValue key = textKeys ? EncodableValue(std::to_string(i)) : EncodableValue(int32_t{i});
    map.append(std::move(key), int32_t{i});
  }
  return map;
}

void BM_DecodeLongMap(benchmark::State& state) {
  channels::StandardMessageCodec codec;
  const ByteBuffer encoded = codec.encode(longMap(state.range(0) == 0));
  for (auto _ : state) {
    EncodableValue v = codec.decode(encoded);
    benchmark::DoNotOptimize(&v);
  }
  state.SetLabel(state.range(0) == 0 ? "text keys" : "int32 keys");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded.size()));
  state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_DecodeLongMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A long map of int64 keys at random, and one whose keys were chosen so that a fixed hash
// puts them all in one bucket: the chosen keys should cost no more than twice the others.
void BM_DecodeChosenIntKeys(benchmark::State& state) {
  const bool chosen = state.range(0) == 1;
  const ByteBuffer encoded =
      channels::testing::encodedIntKeyMap(chosen ? channels::testing::bucketSharingKeys(kMapKeys)
                                                 : channels::testing::randomKeys(kMapKeys, 7));
  channels::StandardMessageCodec codec;
  for (auto _ : state) {
    EncodableValue v = codec.decode(encoded);
    benchmark::DoNotOptimize(&v);
  }
  state.SetLabel(chosen ? "keys sharing a bucket of a fixed hash" : "random keys");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded.size()));
  state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_DecodeChosenIntKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A response whose 65,536 heads have keys at random, and one whose keys the standard library's
// unkeyed string hash gives one value: the heads' index hashes with the process's key, so both
// cost about the same.
void BM_DecodeHeadsOfOneStandardHash(benchmark::State& state) {
  const bool chosen = state.range(0) == 1;
  const std::vector<std::string> keys = chosen
                                            ? bounded_json::testing::hashSharingKeys(16)
                                            : bounded_json::testing::randomKeys(kMapKeys, 256, 7);
  BaseResponse response = notify(1);
  response.responseHead = HeadMap();
  for (const std::string& key : keys) response.responseHead->append(key, "1");
  const ByteBuffer encoded =
      host_api::codec().encode(EncodableValue(EncodableList{host_api::wrap(response)}));
  for (auto _ : state) {
    EncodableValue v = host_api::codec().decode(encoded);
    benchmark::DoNotOptimize(&v);
  }
  state.SetLabel(chosen ? "keys of one standard hash" : "random keys");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded.size()));
}
BENCHMARK(BM_DecodeHeadsOfOneStandardHash)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
