// The whole board as a content package file, and one page as a PNG picture. Both are made in
// memory first and written to a temporary file beside the target, which takes the target's
// name only once every byte is on disk: a failure leaves an earlier file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/sync/svg_serializer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/viewer.h"

namespace {

constexpr int kPictureWidth = 1280, kPictureHeight = 720;

enum class WriteResult { kWritten, kCannotOpen, kFailed };

WriteResult writeWhole(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return WriteResult::kCannotOpen;
  const auto* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= size_t(n);
    }
  }
  // A picture is readable by whoever could read the file it replaces.
  ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return WriteResult::kWritten;
  unlink(temp.c_str());
  return WriteResult::kFailed;
}

}  // namespace

int Viewer::exportContent(const std::string& path) {
  // The file holds its images, so that it opens without the server.
  SVGSerializer serializer;
  serializer.embedImageData = true;
  const std::string text = serializer.serializePackage2XML(fPackage, allDocuments());
  switch (writeWhole(path, text.data(), text.size())) {
    case WriteResult::kWritten:
      return 0;
    case WriteResult::kCannotOpen:
      logger::logE("<Viewer>: export content failed! cannot open this file.");
      return -1;
    case WriteResult::kFailed:
      logger::logE("<Viewer>: export content failed! cannot write %s.", path);
      return -1;
  }
  return -1;
}

int Viewer::exportSlideImage(const std::string& name, const std::string& path, bool windowView, bool withGesture) {
  Slide* page = fSlideLayer ? fSlideLayer->getSlide(name.c_str()) : nullptr;
  if (!page) {
    logger::logE("<Viewer>: export image failed! page %s is empty.", name);
    return -1;
  }
  if (!fAttachedWindow) {
    logger::logE("<Viewer>: export image failed! waiting window context.");
    return -1;
  }
  int w = kPictureWidth, h = kPictureHeight;
  SkMatrix m;
  if (windowView) {
    m = computeMatrix(withGesture);
    const float s = fAttachedWindow->scaleFactor();
    w = int(float(fWindowWidth) * s);
    h = int(float(fWindowHeight) * s);
    m.postScale(s, s);
    logger::logI("<Viewer>: export page %s to file, with dimension WH(%d,%d), scale XY(%g,%g), translate XY(%g,%g)",
                 name, w, h, m.getScaleX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY());
  } else {
    SkRect box = page->getCommonBBOX();
    if (!(box.fRight > box.fLeft && box.fBottom > box.fTop)) {
      logger::logW("<Viewer>: empty slide bbox, need a draw event once.");
      // Drawing lays the elements out, which gives them their boxes.
      if (auto tiny = SkSurface::MakeRaster(SkImageInfo::Make(1, 1, kRGBA_8888_SkColorType, kPremul_SkAlphaType)))
        page->draw(tiny->getCanvas());
      box = page->getCommonBBOX();
    }
    logger::logI(
        "<Viewer>: export page %s to file. drawing common BBOX LTWH(%g,%g-%gx%g) center zoom to dimension:%dx%d", name,
        box.fLeft, box.fTop, box.width(), box.height(), kPictureWidth, kPictureHeight);
    if (!zoomToRect(box, {kPictureWidth, kPictureHeight}, 1, m)) {
      // At scale 1 the box is centred in the picture.
      m = box.fRight > box.fLeft && box.fBottom > box.fTop
              ? SkMatrix::Translate((float(kPictureWidth) - box.width()) / 2 - box.fLeft,
                                    (float(kPictureHeight) - box.height()) / 2 - box.fTop)
              : SkMatrix();
    }
  }

  // N32, the raster's own order: an RGBA surface is converted whole after every draw call.
  auto surface = w > 0 && h > 0 ? SkSurface::MakeRasterN32Premul(w, h) : nullptr;
  if (!surface) {
    logger::logE("<Viewer>: export image failed! cannot create offscreen surface.");
    return -1;
  }
  SkCanvas* canvas = surface->getCanvas();
  canvas->clipRect(SkRect::MakeWH(float(w), float(h)), false);
  canvas->concat(m);
  fBackgroundLayer->directDraw(canvas);
  page->draw(canvas);
  sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
  sk_sp<SkData> png = snapshot ? snapshot->encodeToData(SkEncodedImageFormat::kPNG, 100) : nullptr;
  if (!png) {
    logger::logE("<Viewer>: export image failed! encode png failed.");
    return -1;
  }
  switch (writeWhole(path, png->data(), png->size())) {
    case WriteResult::kWritten:
      return 0;
    case WriteResult::kCannotOpen:
      logger::logE("<Viewer>: export image failed! cannot open file %s.", path);
      return -1;
    case WriteResult::kFailed:
      logger::logE("<Viewer>: export image failed! cannot write %s.", path);
      return -1;
  }
  return -1;
}
