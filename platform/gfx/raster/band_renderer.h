#pragma once
// Drawing one picture into a raster surface on several threads: the surface is cut into
// horizontal bands, and each band is drawn by a canvas of its own whose clip is that band, so
// that Cairo rasterises each band's share of the shapes apart from the others (a canvas skips
// what lies outside its clip). Bands touch disjoint rows of the one pixel block, so the threads
// share no pixels, and a pixel's coverage does not depend on where the band around it starts.
// The threads are started at the first draw and joined when the renderer goes.
#include <functional>
#include <memory>

#include "platform/gfx/geom/sk_rect.h"

class SkCanvas;
class SkSurface;

namespace gfx {

class BandRenderer {
 public:
  // The band's canvas, with the band as its clip and no other state; the rows it covers.
  using Draw = std::function<void(SkCanvas* canvas, const SkIRect& band)>;

  // `threads` draw at once, the caller's among them; 0 takes one a core, up to eight.
  explicit BandRenderer(int threads = 0);
  ~BandRenderer();
  BandRenderer(const BandRenderer&) = delete;
  BandRenderer& operator=(const BandRenderer&) = delete;

  int threads() const { return threads_; }

  // Calls `draw` once for every band of `area` (within the surface), from several threads at
  // once, and returns when all are drawn; the first failure of a band is thrown here once all
  // are done. `draw` must only read what the calls share. False, with nothing drawn, for a
  // surface whose pixels Cairo does not draw in place (RGBA ones): draw on its canvas then.
  bool draw(SkSurface* surface, const SkIRect& area, const Draw& draw);

 private:
  struct Pool;
  int threads_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace gfx
