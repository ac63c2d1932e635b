#include "platform/npapi/display_layer.h"

#include <algorithm>
#include <cstring>

namespace ca {

Layer::~Layer() {
  // Sublayers that outlive their parent no longer point at it.
  for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = this;
  sublayers_.push_back(std::move(layer));
}

void Layer::removeFromSuperlayer() {
  Layer* parent = superlayer_;
  if (!parent) return;
  superlayer_ = nullptr;
  const auto keep = weak_from_this().lock();  // the parent's may be the last reference
  auto& list = parent->sublayers_;
  list.erase(
      std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
      list.end());
}

void Layer::setFrame(const Rect& rect) {
  const double dw = rect.width - frame.width, dh = rect.height - frame.height;
  frame = rect;
  for (auto& sub : sublayers_) {
    Rect r = sub->frame;
    if (sub->autoresizingMask & kLayerWidthSizable) r.width = std::max(0.0, r.width + dw);
    if (sub->autoresizingMask & kLayerHeightSizable) r.height = std::max(0.0, r.height + dh);
    sub->setFrame(r);
  }
}

const Picture* Layer::displayedPicture() const {
  // Later sublayers are drawn over earlier ones; one with a background colour
  // hides everything beneath it, even before it has a picture of its own.
  for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it) {
    const Layer& sub = **it;
    if (const Picture* p = sub.displayedPicture()) return p;
    if (!sub.backgroundColor.empty() && sub.frame.width > 0 && sub.frame.height > 0) return nullptr;
  }
  return nullptr;
}

}  // namespace ca

namespace av {

int pixelBufferCreateWithBytes(int width, int height, uint32_t format, const uint8_t* base,
                               size_t bytesPerRow, PixelBuffer& out) {
  if (!base || width <= 0 || height <= 0 || format != kPixelFormat32BGRA ||
      bytesPerRow < size_t(width) * 4)
    return -6661;
  out = {base, width, height, bytesPerRow, format};
  return 0;
}

int videoFormatDescriptionCreateForImageBuffer(const PixelBuffer& image,
                                               VideoFormatDescription& out) {
  if (!image.base) return -6661;
  out = {image.width, image.height, image.format};
  return 0;
}

int sampleBufferCreateForImageBuffer(const PixelBuffer& image, bool dataReady,
                                     const VideoFormatDescription& format, SampleBuffer& out) {
  if (!image.base || !dataReady || format.width != image.width || format.height != image.height)
    return -6661;
  out = {image, format, false, false};
  return 0;
}

void SampleBufferDisplayLayer::enqueue(const SampleBuffer& buffer) {
  const PixelBuffer& image = buffer.image;
  if (!image.base) return;
  picture_.width = image.width;
  picture_.height = image.height;
  const size_t row = size_t(image.width) * 4;
  picture_.bgra.resize(row * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    std::memcpy(picture_.bgra.data() + size_t(y) * row, image.base + size_t(y) * image.bytesPerRow,
                row);
  picture_.serial = ++enqueued_;
}

const ca::Picture* SampleBufferDisplayLayer::displayedPicture() const {
  return enqueued_ ? &picture_ : nullptr;
}

}  // namespace av
