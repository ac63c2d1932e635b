// Compressing the 1080p clip with a task against the ffmpeg command line with
// the same encoder, rate, GOP and B-frames and the audio copied, one run each.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "mediautil/transcoder/tiny_transcoder.h"

namespace {

// Makes the fixtures on the first call only, through the static's initializer, and returns the
// same path afterwards. The script runs under flock on a lock file beside the fixture directory,
// so processes sharing that directory take turns.
const std::string& clip() {
  static const std::string path = [] {
    const std::string dir = MTX_FIXTURE_DIR;
    if (std::system(("flock " + dir + ".lock sh " MTX_MAKE_FIXTURES " " + dir).c_str()) != 0)
      std::fprintf(stderr, "fixtures could not be made\n");
    return dir + "/hd1080.mp4";
  }();
  return path;
}

// Lets the benchmark thread sleep until a task reports its end. The object is handed over as the
// `self` pointer of set_notify, and `done` is read and written under `m`.
struct Ending {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  static void callback(int32_t, compress_notify_info* info, void* self) {
    // Progress values between the start and the end are ignored; 100 and -1 both end the wait.
    if (info->progress != 100 && info->progress != -1) return;
    auto* e = static_cast<Ending*>(self);
    std::lock_guard<std::mutex> lock(e->m);
    e->done = true;
    // Notifying with the mutex still held keeps the waiter from returning and destroying this
    // stack object while notify_all is still using it.
    e->cv.notify_all();
  }
};

void BM_CompressTask(benchmark::State& state) {
  const std::string out = "/tmp/mtx_bench_task.mp4";
  for (auto _ : state) {
    mtx::TinyTranscoder task(0, clip(), out);
    if (task.init() != 0) {
      state.SkipWithError("the clip does not need compressing");
      return;
    }
    Ending e;
    task.set_notify(&Ending::callback, &e);
    task.start_compress();
    std::unique_lock<std::mutex> lock(e.m);
    // The predicate covers a task that ends before the wait begins, as well as spurious wakeups.
    e.cv.wait(lock, [&] { return e.done; });
  }
  std::remove(out.c_str());
}
// Real time is used because this thread sleeps while the task works, so its own CPU time would say
// little.
BENCHMARK(BM_CompressTask)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CompressFfmpegCommandLine(benchmark::State& state) {
  // Takes the rate from the transcoder's own estimate for 1080p at 30 frames, so both sides aim
  // alike. The buffer is twice the rate: 4000000 would give a bufsize of 8000000.
  const int target = mtx::guess_best_bitrate(1920, 1080, 30);
  const std::string rate = std::to_string(target);
  const std::string command = "ffmpeg -nostdin -v error -y -i '" + clip() + "' -c:v " +
                              mtx::video_encoder_name() + " -b:v " + rate + " -maxrate " + rate +
                              " -bufsize " + std::to_string(2 * target) +
                              " -g 100 -bf 4 -pix_fmt yuv420p -c:a copy /tmp/mtx_bench_cli.mp4";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  std::remove("/tmp/mtx_bench_cli.mp4");
}
BENCHMARK(BM_CompressFfmpegCommandLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
