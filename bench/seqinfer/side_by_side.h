// Two pieces of work timed in turns inside one benchmark, so that a busy
// machine slows both alike: each iteration runs one and then the other,
// the order turning every time. Their medians are kept, and after the run
// one line per pair gives both times and the ratio of the first to the
// second, last.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace seqinfer_bench {

struct TimedWork {
  std::string name;
  // Untimed, before every timed run (may be empty).
  std::function<bool()> prepare;
  std::function<bool()> run;
};

struct PairResult {
  std::string label, first, second;
  double first_us = 0, second_us = 0;
};

inline std::vector<PairResult>& pair_results() {
  static std::vector<PairResult> results;
  return results;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `a` and `b` in turns, once each per iteration; the counters give both
// medians in microseconds and their ratio, a / b.
inline void time_side_by_side(benchmark::State& state, const std::string& label,
                              const TimedWork& a, const TimedWork& b) {
  std::vector<double> ta, tb;
  const auto once = [](const TimedWork& w, std::vector<double>& times) {
    if (w.prepare && !w.prepare()) return false;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = w.run();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    return ok;
  };
  bool ok = true, a_first = true;
  for (auto _ : state) {
    ok = a_first ? once(a, ta) && once(b, tb) : once(b, tb) && once(a, ta);
    if (!ok) break;
    a_first = !a_first;
  }
  if (!ok) return state.SkipWithError((label + ": a run failed").c_str());
  const double ma = median(ta), mb = median(tb);
  state.counters[a.name + "_us"] = ma;
  state.counters[b.name + "_us"] = mb;
  state.counters["ratio_" + a.name + "_vs_" + b.name] = ma / mb;
  pair_results().push_back({label, a.name, b.name, ma, mb});
}

// The benchmarks, then one line per pair, its ratio last.
inline int run_and_summarise(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const PairResult& r : pair_results())
    std::printf("%s: %s %.1f us, %s %.1f us (medians); %s/%s %.2f\n", r.label.c_str(),
                r.first.c_str(), r.first_us, r.second.c_str(), r.second_us, r.first.c_str(),
                r.second.c_str(), r.first_us / r.second_us);
  return 0;
}

}  // namespace seqinfer_bench
