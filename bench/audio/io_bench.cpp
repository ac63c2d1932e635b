// WriteMix and ReadInput of 512 frames through the driver table, for the
// loopback driver (ring of 16384 frames, audible-state tracking on write)
// and the second plug-in (mirrored ring of 5120 frames).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/coreaudio/harness/audio_server_harness.h"

namespace {

constexpr UInt32 kFrames = 512;

// A harness with a running device, and the object IDs that run() passes to the driver table.
struct Loaded {
  std::unique_ptr<ca::AudioServerHarness> server;
  AudioObjectID device;
  AudioObjectID input;
  AudioObjectID output;
};

// The static is built on the first call and then shared, so both relay benchmarks use one server
// with IO already started, and the set-up stays out of the timed loop.
Loaded& relay() {
  static Loaded l = [] {
    Loaded x{std::make_unique<ca::AudioServerHarness>(RELAY_BUNDLE_DIR), 2, 3, 4};
    // The client is added before IO starts; velacord() starts IO without this step.
    x.server->addClient(2, 1, 100, "org.example.bench");
    x.server->startIO(2, 1);
    return x;
  }();
  return l;
}

Loaded& velacord() {
  static Loaded l = [] {
    Loaded x{std::make_unique<ca::AudioServerHarness>(VELACORD_AUDIO_BUNDLE_DIR), 2, 3, 4};
    x.server->startIO(2, 1);
    return x;
  }();
  return l;
}

void run(benchmark::State& state, Loaded& l, UInt32 operation) {
  std::vector<Float32> buffer(kFrames * 2);
  // A ramp from 0 to 96/97 that repeats every 97 samples, so the written signal is not silence.
  // Each frame takes two samples, 1024 in all.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = Float32(i % 97) / 97.0f;
  const auto& t = l.server->table();
  AudioObjectID stream = operation == kAudioServerPlugInIOOperationReadInput ? l.input : l.output;
  Float64 sampleTime = 0;
  // The other direction once, so a read has something written before it.
  auto first = ca::makeCycleInfo(kFrames, 0, 0);
  t.DoIOOperation(l.server->driver(), l.device, l.output, 1, kAudioServerPlugInIOOperationWriteMix,
                  kFrames, &first, buffer.data(), nullptr);
  for (auto _ : state) {
    // Time moves on by one buffer per iteration, so successive calls walk through the ring instead
    // of hitting one spot: 16384 / 512 = 32 iterations go once round the loopback ring, 5120 / 512
    // = 10 round the other.
    auto info = ca::makeCycleInfo(kFrames, sampleTime, sampleTime + kFrames);
    OSStatus s = t.DoIOOperation(l.server->driver(), l.device, stream, 1, operation, kFrames, &info,
                                 buffer.data(), nullptr);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(buffer.data());
    sampleTime += kFrames;
  }
  // Items are frames, not samples.
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_RelayWriteMix512(benchmark::State& s) {
  run(s, relay(), kAudioServerPlugInIOOperationWriteMix);
}
void BM_RelayReadInput512(benchmark::State& s) {
  run(s, relay(), kAudioServerPlugInIOOperationReadInput);
}
void BM_VelacordAudioWriteMix512(benchmark::State& s) {
  run(s, velacord(), kAudioServerPlugInIOOperationWriteMix);
}
void BM_VelacordAudioReadInput512(benchmark::State& s) {
  run(s, velacord(), kAudioServerPlugInIOOperationReadInput);
}

BENCHMARK(BM_RelayWriteMix512);
BENCHMARK(BM_RelayReadInput512);
BENCHMARK(BM_VelacordAudioWriteMix512);
BENCHMARK(BM_VelacordAudioReadInput512);

}  // namespace
