#pragma once
// Recorded drawing: a recorder's canvas keeps every call, a picture plays them back onto any
// canvas (under that canvas's matrix), and a picture shader repeats a tile of one.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_shader.h"

class SkPicture : public SkRefCnt {
 public:
  using Op = std::function<void(SkCanvas*, const SkMatrix& base)>;
  const SkRect& cullRect() const { return cull_; }
  int approximateOpCount() const { return int(ops_.size()); }
  // Draws onto canvas, under its current matrix, and leaves its state as it was. Drawings
  // that certainly leave every pixel of the canvas's clip as it is are not played at all, so
  // that playing a picture of thousands of shapes into a small part of it costs that part.
  // Playbacks on several threads at once (onto canvases of their own) only read the picture.
  void playback(SkCanvas* canvas) const;
  // The picture repeated in tiles of tile (the cull rectangle when null), drawn once at the
  // device's scale for each draw; null for an empty tile.
  sk_sp<SkShader> makeShader(SkTileMode tmx, SkTileMode tmy, SkFilterMode mode, const SkMatrix* localMatrix,
                             const SkRect* tile) const;

 private:
  friend class SkPictureRecorder;
  // Paths, the bulk of most pictures, are kept apart from the other calls, with their paint.
  struct PathDraw {
    SkPath path;
    SkPaint paint;
  };
  // A recorded call: a path drawing or another call. A drawing carries the recording-space
  // bounds of every pixel it can change; state changes and drawings that can reach anywhere
  // carry none.
  struct Entry {
    Op op;          // empty for a path drawing
    int path = -1;  // the path drawing's index
    bool bounded = false;
    SkRect bounds;
  };
  struct Storage {
    std::vector<Entry> ops;
    std::vector<PathDraw> paths;  // may hold more than the entries use, kept for reuse
    size_t pathsUsed = 0;
  };
  SkPicture(SkRect cull, Storage storage)
      : cull_(cull), ops_(std::move(storage.ops)), paths_(std::move(storage.paths)) {}
  SkRect cull_;
  std::vector<Entry> ops_;
  std::vector<PathDraw> paths_;
};

class SkPictureRecorder {
 public:
  SkPictureRecorder();
  ~SkPictureRecorder();
  // The canvas to record on, valid until the picture is finished.
  SkCanvas* beginRecording(const SkRect& bounds);
  // The same, recording into the memory of `spare` when nothing else holds it: a picture
  // recorded again and again (a page drawn again at every change) then makes and frees next
  // to no memory for its paths.
  SkCanvas* beginRecording(const SkRect& bounds, sk_sp<SkPicture> spare);
  SkCanvas* getRecordingCanvas();
  // Null when nothing was begun.
  sk_sp<SkPicture> finishRecordingAsPicture();

 private:
  class Canvas;
  std::unique_ptr<Canvas> canvas_;
  SkRect bounds_;
};

// What a picture shader is, for inspection and drawing.
class SkPictureShader final : public SkShaderBase {
 public:
  SkPictureShader(sk_sp<const SkPicture> picture, SkTileMode tmx, SkTileMode tmy, SkFilterMode filter,
                  const SkMatrix& local, const SkRect& tile)
      : picture_(std::move(picture)), tmx_(tmx), tmy_(tmy), filter_(filter), local_(local), tile_(tile) {}
  const SkPicture* picture() const { return picture_.get(); }
  const SkRect& tile() const { return tile_; }
  const SkMatrix& localMatrix() const { return local_; }
  SkTileMode tileModeX() const { return tmx_; }
  cairo_pattern_t* makeCairoPattern(const gfx::ShaderContext& ctx) const override;

 private:
  sk_sp<const SkPicture> picture_;
  SkTileMode tmx_, tmy_;
  SkFilterMode filter_;
  SkMatrix local_;
  SkRect tile_;
};
