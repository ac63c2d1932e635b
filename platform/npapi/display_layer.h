#pragma once
// The layer tree a plug-in window hands the browser (the Core Animation
// drawing model) and the video layer that shows sample buffers in it. A layer
// has a frame, a background colour, an autoresizing mask and sublayers; the
// display layer keeps (a copy of) the last picture enqueued on it, which the
// browser composites. Pixel buffers wrap caller memory without a copy, as the
// platform's do; only 32-bit BGRA exists here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ca {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Autoresizing mask bits.
constexpr uint32_t kLayerWidthSizable = 2;
constexpr uint32_t kLayerHeightSizable = 16;

// The picture a display layer shows: BGRA rows, tightly packed.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  uint64_t serial = 0;  // counts the pictures a layer was given, from 1
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  virtual ~Layer();
  Rect frame;
  Rect bounds() const { return {0, 0, frame.width, frame.height}; }
  std::string backgroundColor;  // a constant colour's name, "" for none
  uint32_t autoresizingMask = 0;

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void removeFromSuperlayer();
  // Follows a new frame of this layer down to the sublayers that size with it.
  void setFrame(const Rect& rect);

  // The picture this layer or its topmost displaying sublayer shows; null for
  // none or where an opaque sublayer without a picture covers the rest.
  virtual const Picture* displayedPicture() const;

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
};

}  // namespace ca

namespace av {

constexpr uint32_t kPixelFormat32BGRA = 0x42475241;  // 'BGRA'

// A pixel buffer over caller memory: valid while that memory is.
struct PixelBuffer {
  const uint8_t* base = nullptr;
  int width = 0, height = 0;
  size_t bytesPerRow = 0;
  uint32_t format = kPixelFormat32BGRA;
};

struct VideoFormatDescription {
  int width = 0, height = 0;
  uint32_t format = 0;
};

struct SampleBuffer {
  PixelBuffer image;
  VideoFormatDescription format;
  bool timingValid = false;
  bool displayImmediately = false;  // the attachment of that name
};

// 0 on success, -6661 for a bad argument (no memory, zero size, short rows, other formats).
int pixelBufferCreateWithBytes(int width, int height, uint32_t format, const uint8_t* base,
                               size_t bytesPerRow, PixelBuffer& out);
int videoFormatDescriptionCreateForImageBuffer(const PixelBuffer& image,
                                               VideoFormatDescription& out);
// Invalid timing: shown as soon as it is enqueued.
int sampleBufferCreateForImageBuffer(const PixelBuffer& image, bool dataReady,
                                     const VideoFormatDescription& format, SampleBuffer& out);

class SampleBufferDisplayLayer : public ca::Layer {
 public:
  // Copies the picture out of the buffer's memory.
  void enqueue(const SampleBuffer& buffer);
  const ca::Picture* displayedPicture() const override;
  size_t enqueued() const { return enqueued_; }

 private:
  ca::Picture picture_;
  size_t enqueued_ = 0;
};

}  // namespace av
