/*
 * Builds images from copied pixels, shared data or a generator, and reads them back. The factories
 * reject unsupported layouts and sizes that overflow before an image exists. Both readers go
 * through ensurePixels(), which runs a generator at most once.
 */
#include "platform/gfx/raster/sk_image.h"

#include <cstring>

namespace {
bool supported(const SkImageInfo& info) { return !info.isEmpty() && info.bytesPerPixel() > 0; }
}  // namespace

sk_sp<SkImage> SkImage::MakeRasterCopy(const SkPixmap& pm) {
  if (!supported(pm.info()) || !pm.addr() || pm.rowBytes() < pm.info().minRowBytes()) return nullptr;
  // The copy is packed tightly, dropping any row padding of the source.
  size_t row = pm.info().minRowBytes();
  size_t size = pm.info().computeByteSize(row);
  if (size == SIZE_MAX) return nullptr;
  auto data = SkData::MakeUninitialized(size);
  for (int y = 0; y < pm.height(); ++y)
    std::memcpy(static_cast<uint8_t*>(data->writable_data()) + size_t(y) * row, pm.addr8(0, y), row);
  return sk_sp<SkImage>(new SkImage(pm.info(), std::move(data), row));
}

sk_sp<SkImage> SkImage::MakeRasterData(const SkImageInfo& info, sk_sp<SkData> pixels, size_t rowBytes) {
  if (!supported(info) || !pixels || rowBytes < info.minRowBytes()) return nullptr;
  size_t size = info.computeByteSize(rowBytes);
  if (size == SIZE_MAX || pixels->size() < size) return nullptr;
  return sk_sp<SkImage>(new SkImage(info, std::move(pixels), rowBytes));
}

sk_sp<SkImage> SkImage::MakeFromGenerator(std::unique_ptr<SkImageGenerator> generator) {
  if (!generator || !supported(generator->getInfo())) return nullptr;
  if (generator->getInfo().computeMinByteSize() == SIZE_MAX) return nullptr;
  return sk_sp<SkImage>(new SkImage(std::move(generator)));
}

// generator_ is declared after info_ and rowBytes_, so both are read from the generator before the
// pointer is moved away.
SkImage::SkImage(std::unique_ptr<SkImageGenerator> generator)
    : info_(generator->getInfo()), rowBytes_(generator->getInfo().minRowBytes()), generator_(std::move(generator)) {}

bool SkImage::ensurePixels() const {
  if (!generator_) return true;
  std::call_once(decoded_, [this] {
    // A failed decode is final: data_ stays null and later reads return false without a retry.
    // Threads that arrive during the decode wait for it.
    auto data = SkData::MakeUninitialized(info_.computeMinByteSize());
    if (generator_->getPixels(info_, data->writable_data(), rowBytes_)) data_ = std::move(data);
  });
  return data_ != nullptr;
}

bool SkImage::peekPixels(SkPixmap* pixmap) const {
  if (!ensurePixels()) return false;
  // The pixmap gets a bare pointer into data_, so it must not outlive the image.
  if (pixmap) *pixmap = SkPixmap(info_, data_->data(), rowBytes_);
  return true;
}

bool SkImage::readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY) const {
  SkIRect src = SkIRect::MakeXYWH(srcX, srcY, dstInfo.width(), dstInfo.height());
  if (srcX < 0 || srcY < 0 || !info_.bounds().contains(src) || !ensurePixels()) return false;
  SkPixmap pm(info_, data_->data(), rowBytes_);
  // The source starts at (srcX, srcY) but keeps the whole image's row stride, so only the
  // requested block is converted.
  return SkConvertPixels(dstInfo, dstPixels, dstRowBytes, info_.makeWH(dstInfo.width(), dstInfo.height()),
                         pm.addr8(srcX, srcY), rowBytes_);
}
