#include "platform/gfx/raster/band_renderer.h"

#include <cairo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/raster/cairo_canvas.h"
#include "platform/gfx/raster/sk_surface.h"

namespace gfx {

namespace {

// Beyond this many threads the bands get too thin for the shapes crossing their edges, and a
// busy machine's other work is kept waiting.
constexpr int kMostThreads = 8;
// Several bands a thread even out bands of unequal cost; none thinner than this many rows.
constexpr int kBandsPerThread = 3;
constexpr int kThinnestBand = 16;

// One draw's bands, claimed one at a time by whichever thread is free. A thread that wakes
// after the last band was claimed finds none left and only drops its reference.
struct Job {
  std::function<void(int)> band;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> left{0};
  std::mutex failureLock;
  std::exception_ptr failure;

  // Draws bands until none is left; true when this thread finished the last one.
  bool work() {
    bool last = false;
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        band(i);
      } catch (...) {
        std::lock_guard guard(failureLock);
        if (!failure) failure = std::current_exception();
      }
      last = left.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    return last;
  }
};

}  // namespace

struct BandRenderer::Pool {
  std::mutex lock;
  std::condition_variable wake, done;
  std::shared_ptr<Job> job;  // the draw in progress, null between draws
  uint64_t generation = 0;
  bool stopping = false;
  std::vector<std::thread> workers;

  void serve() {
    pthread_setname_np(pthread_self(), "gfx-band");
    uint64_t seen = 0;
    for (;;) {
      std::shared_ptr<Job> mine;
      {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return stopping || (job && generation != seen); });
        if (stopping) return;
        seen = generation;
        mine = job;
      }
      if (mine->work()) {
        std::lock_guard guard(lock);
        done.notify_all();
      }
    }
  }

  void run(int count, std::function<void(int)> band, int threads) {
    auto next = std::make_shared<Job>();
    next->band = std::move(band);
    next->count = count;
    next->left = count;
    {
      std::lock_guard guard(lock);
      while (int(workers.size()) < threads - 1) workers.emplace_back([this] { serve(); });
      job = next;
      ++generation;
    }
    wake.notify_all();
    next->work();
    {
      std::unique_lock guard(lock);
      done.wait(guard, [&] { return next->left.load(std::memory_order_acquire) == 0; });
      job.reset();
    }
    if (next->failure) std::rethrow_exception(next->failure);
  }

  ~Pool() {
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
  }
};

BandRenderer::BandRenderer(int threads) : pool_(std::make_unique<Pool>()) {
  if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads);
  threads_ = threads;
}

BandRenderer::~BandRenderer() = default;

bool BandRenderer::draw(SkSurface* surface, const SkIRect& area, const Draw& draw) {
  SkPixmap pixels;
  // Drawing in place: the surface's own canvas has put its held-back draws into the pixels.
  if (!surface || !surface->peekPixels(&pixels) ||
      pixels.info().colorType() != kBGRA_8888_SkColorType)
    return false;
  SkIRect rows = area;
  if (!rows.intersect(SkIRect::MakeWH(pixels.width(), pixels.height()))) return true;
  const int count = std::clamp(rows.height() / kThinnestBand, 1, threads_ * kBandsPerThread);
  auto* data = static_cast<unsigned char*>(const_cast<void*>(pixels.addr()));
  auto band = [&](int i) {
    const SkIRect b =
        SkIRect::MakeLTRB(rows.fLeft, rows.fTop + int(int64_t(rows.height()) * i / count),
                          rows.fRight, rows.fTop + int(int64_t(rows.height()) * (i + 1) / count));
    // A Cairo surface of its own over the same pixels: Cairo surfaces and contexts are
    // independent per thread.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> target(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pixels.width(),
                                            pixels.height(), int(pixels.rowBytes())),
        &cairo_surface_destroy);
    CairoCanvas canvas(target.get(), pixels.width(), pixels.height(), nullptr, true);
    canvas.limitTo(b);
    draw(&canvas, b);
  };
  if (count == 1 || threads_ == 1) {
    for (int i = 0; i < count; ++i) band(i);
  } else {
    pool_->run(count, band, threads_);
  }
  surface->notifyPixelsChanged();
  return true;
}

}  // namespace gfx
