#pragma once
// What the board's window module calls of Metal, QuartzCore, Core Video and AppKit, for a
// machine that has none of them: textures are plain BGRA memory, a command buffer only counts
// what is presented and committed, a pixel buffer is reference-counted memory the host can read
// on its own thread. Tests set what the real system would decide (supported sample counts, a
// failing drawable or texture cache, the screens' scale factors) and read the counters.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace metal {

struct CGSize {
  double width = 0, height = 0;
};
struct CGRect {
  double x = 0, y = 0, width = 0, height = 0;
};

enum class MTLPixelFormat { BGRA8Unorm = 80 };

// A 2-D BGRA texture over memory it owns or borrows (a pixel buffer's).
class MTLTexture {
 public:
  MTLTexture(int width, int height);
  MTLTexture(int width, int height, void* pixels, size_t rowBytes, std::shared_ptr<void> keepAlive);
  int width() const { return width_; }
  int height() const { return height_; }
  MTLPixelFormat pixelFormat() const { return MTLPixelFormat::BGRA8Unorm; }
  void* pixels() const { return pixels_; }
  size_t rowBytes() const { return rowBytes_; }

 private:
  int width_, height_;
  std::vector<uint32_t> own_;
  void* pixels_;
  size_t rowBytes_;
  std::shared_ptr<void> keepAlive_;
};

class MTLCommandQueue;

class MTLDevice {
 public:
  // The device MTLCreateSystemDefaultDevice hands out.
  static std::shared_ptr<MTLDevice> systemDefault();
  // Null makes MTLCreateSystemDefaultDevice give none; the default device is remade.
  static void setSystemDefault(std::shared_ptr<MTLDevice> device);

  bool supportsTextureSampleCount(int count) const { return sampleCounts_.count(count) != 0; }
  void setSupportedSampleCounts(std::set<int> counts) { sampleCounts_ = std::move(counts); }
  std::shared_ptr<MTLCommandQueue> newCommandQueue();
  int queuesMade() const { return queuesMade_; }

 private:
  std::set<int> sampleCounts_{1, 2, 4, 8};
  int queuesMade_ = 0;
};

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();

class CAMetalDrawable;

// One frame's commands: here only which drawables it presents.
class MTLCommandBuffer {
 public:
  explicit MTLCommandBuffer(MTLCommandQueue* queue) : queue_(queue) {}
  void setLabel(std::string label) { label_ = std::move(label); }
  const std::string& label() const { return label_; }
  void presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable);
  void commit();

 private:
  MTLCommandQueue* queue_;
  std::string label_;
  std::vector<std::shared_ptr<CAMetalDrawable>> presents_;
};

class MTLCommandQueue {
 public:
  std::shared_ptr<MTLCommandBuffer> commandBuffer();
  int buffersMade() const { return buffersMade_; }
  int commits() const { return commits_; }
  int presents() const { return presents_; }
  // Labels of the committed buffers, in order.
  const std::vector<std::string>& committedLabels() const { return labels_; }

 private:
  friend class MTLCommandBuffer;
  int buffersMade_ = 0, commits_ = 0, presents_ = 0;
  std::vector<std::string> labels_;
};

class CAMetalDrawable {
 public:
  explicit CAMetalDrawable(std::shared_ptr<MTLTexture> texture) : texture_(std::move(texture)) {}
  const std::shared_ptr<MTLTexture>& texture() const { return texture_; }
  int presented() const { return presented_; }

 private:
  friend class MTLCommandBuffer;
  std::shared_ptr<MTLTexture> texture_;
  int presented_ = 0;
};

// The Core Animation layer of a Metal-backed view.
class CAMetalLayer {
 public:
  std::shared_ptr<MTLDevice> device;
  CGSize drawableSize;
  double contentsScale = 1.0;
  bool framebufferOnly = false;
  // A drawable of the drawable size; none when made to fail or when the size is empty.
  std::shared_ptr<CAMetalDrawable> nextDrawable();
  void setFailsDrawables(bool fail) { failing_ = fail; }
  // The drawables handed out, newest last (what the host would composite).
  const std::vector<std::shared_ptr<CAMetalDrawable>>& drawables() const { return drawables_; }

 private:
  bool failing_ = false;
  std::vector<std::shared_ptr<CAMetalDrawable>> drawables_;
};

// ---- AppKit

class NSScreen {
 public:
  explicit NSScreen(double backingScaleFactor) : backingScaleFactor(backingScaleFactor) {}
  static std::shared_ptr<NSScreen> mainScreen();
  static void setMainScreen(std::shared_ptr<NSScreen> screen);
  double backingScaleFactor;
};

class NSWindow {
 public:
  std::shared_ptr<NSScreen> screen;  // none while off every screen
};

class NSView {
 public:
  CGRect frame;
  std::shared_ptr<CAMetalLayer> layer = std::make_shared<CAMetalLayer>();
  std::shared_ptr<NSWindow> window;
  // The window's screen's factor, else the main screen's, else 1.
  double backingScaleFactor() const;
};

// ---- Core Video

using CVReturn = int32_t;
constexpr CVReturn kCVReturnSuccess = 0;
constexpr CVReturn kCVReturnError = -6660;
constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241;  // 'BGRA'
constexpr uint64_t kCVPixelBufferLock_ReadOnly = 1;

struct CVPixelBufferAttributes {
  bool ioSurfaceProperties = false;  // the IOSurface-properties key, with an empty dictionary
};

// Reference-counted, like its Core Foundation original: the creator holds one reference.
class CVPixelBuffer {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t pixelFormat() const { return format_; }
  bool ioSurfaceBacked() const { return ioSurface_; }
  size_t bytesPerRow() const { return size_t(width_) * 4; }
  int retainCount() const { return refs_.load(); }
  int lockCount() const { return locks_.load(); }
  // Buffers alive in the process.
  static int live();

 private:
  friend CVReturn CVPixelBufferCreate(void*, size_t, size_t, uint32_t, const CVPixelBufferAttributes*, CVPixelBuffer**);
  friend CVPixelBuffer* CVPixelBufferRetain(CVPixelBuffer*);
  friend void CVPixelBufferRelease(CVPixelBuffer*);
  friend CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer*, uint64_t);
  friend CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer*, uint64_t);
  friend void* CVPixelBufferGetBaseAddress(CVPixelBuffer*);
  CVPixelBuffer(int w, int h, uint32_t format, bool ioSurface);
  ~CVPixelBuffer();
  int width_, height_;
  uint32_t format_;
  bool ioSurface_;
  std::vector<uint32_t> pixels_;
  std::atomic<int> refs_{1};
  std::atomic<int> locks_{0};
};

using CVPixelBufferRef = CVPixelBuffer*;

CVReturn CVPixelBufferCreate(void* allocator, size_t width, size_t height, uint32_t format,
                             const CVPixelBufferAttributes* attributes, CVPixelBufferRef* out);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
void CVPixelBufferRelease(CVPixelBufferRef buffer);
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);

// A texture made from a pixel buffer; keeps the buffer alive.
class CVMetalTexture {
 public:
  CVMetalTexture(CVPixelBufferRef buffer, std::shared_ptr<MTLTexture> texture);
  ~CVMetalTexture();
  CVMetalTexture(const CVMetalTexture&) = delete;
  CVMetalTexture& operator=(const CVMetalTexture&) = delete;
  const std::shared_ptr<MTLTexture>& texture() const { return texture_; }

 private:
  CVPixelBufferRef buffer_;
  std::shared_ptr<MTLTexture> texture_;
};

class CVMetalTextureCache {
 public:
  explicit CVMetalTextureCache(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}
  int flushes() const { return flushes_; }
  // What the tests make fail: the creation of every cache, or the textures of this one.
  static void setCreationFails(bool fail);
  void setTexturesFail(bool fail) { texturesFail_ = fail; }
  // The cache CVMetalTextureCacheCreate made last (for tests).
  static std::shared_ptr<CVMetalTextureCache> lastMade();

 private:
  friend CVReturn CVMetalTextureCacheCreateTextureFromImage(void*, const std::shared_ptr<CVMetalTextureCache>&,
                                                            CVPixelBufferRef, const void*, MTLPixelFormat, size_t,
                                                            size_t, size_t, std::shared_ptr<CVMetalTexture>*);
  friend void CVMetalTextureCacheFlush(const std::shared_ptr<CVMetalTextureCache>&, uint64_t);
  std::shared_ptr<MTLDevice> device_;
  int flushes_ = 0;
  bool texturesFail_ = false;
};

CVReturn CVMetalTextureCacheCreate(void* allocator, const void* cacheAttributes, const std::shared_ptr<MTLDevice>& device,
                                   const void* textureAttributes, std::shared_ptr<CVMetalTextureCache>* out);
CVReturn CVMetalTextureCacheCreateTextureFromImage(void* allocator, const std::shared_ptr<CVMetalTextureCache>& cache,
                                                   CVPixelBufferRef buffer, const void* textureAttributes,
                                                   MTLPixelFormat format, size_t width, size_t height, size_t plane,
                                                   std::shared_ptr<CVMetalTexture>* out);
std::shared_ptr<MTLTexture> CVMetalTextureGetTexture(const std::shared_ptr<CVMetalTexture>& texture);
void CVMetalTextureCacheFlush(const std::shared_ptr<CVMetalTextureCache>& cache, uint64_t options);

}  // namespace metal
