#include "platform/metal/metal.h"

namespace metal {

namespace {

std::mutex& globalsLock() {
  static std::mutex lock;
  return lock;
}
std::shared_ptr<MTLDevice>& defaultDevice() {
  static auto* device = new std::shared_ptr<MTLDevice>(std::make_shared<MTLDevice>());
  return *device;
}
std::shared_ptr<NSScreen>& mainScreenSlot() {
  static auto* screen = new std::shared_ptr<NSScreen>(std::make_shared<NSScreen>(1.0));
  return *screen;
}
std::atomic<int> liveBuffers{0};
std::atomic<bool> cacheCreationFails{false};
std::shared_ptr<CVMetalTextureCache>& lastCache() {
  static auto* cache = new std::shared_ptr<CVMetalTextureCache>();
  return *cache;
}

}  // namespace

// ---- Metal

MTLTexture::MTLTexture(int width, int height)
    : width_(width),
      height_(height),
      own_(size_t(width) * size_t(height)),
      pixels_(own_.data()),
      rowBytes_(size_t(width) * 4) {}

MTLTexture::MTLTexture(int width, int height, void* pixels, size_t rowBytes, std::shared_ptr<void> keepAlive)
    : width_(width), height_(height), pixels_(pixels), rowBytes_(rowBytes), keepAlive_(std::move(keepAlive)) {}

std::shared_ptr<MTLDevice> MTLDevice::systemDefault() {
  std::lock_guard g(globalsLock());
  return defaultDevice();
}

void MTLDevice::setSystemDefault(std::shared_ptr<MTLDevice> device) {
  std::lock_guard g(globalsLock());
  defaultDevice() = std::move(device);
}

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice() { return MTLDevice::systemDefault(); }

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue() {
  ++queuesMade_;
  return std::make_shared<MTLCommandQueue>();
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer() {
  ++buffersMade_;
  return std::make_shared<MTLCommandBuffer>(this);
}

void MTLCommandBuffer::presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable) {
  if (drawable) presents_.push_back(drawable);
}

void MTLCommandBuffer::commit() {
  if (!queue_) return;
  for (auto& drawable : presents_) {
    ++drawable->presented_;
    ++queue_->presents_;
  }
  presents_.clear();
  ++queue_->commits_;
  queue_->labels_.push_back(label_);
  queue_ = nullptr;  // a buffer commits once
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable() {
  const int w = int(drawableSize.width), h = int(drawableSize.height);
  if (failing_ || w < 1 || h < 1) return nullptr;
  auto drawable = std::make_shared<CAMetalDrawable>(std::make_shared<MTLTexture>(w, h));
  drawables_.push_back(drawable);
  return drawable;
}

// ---- AppKit

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
  std::lock_guard g(globalsLock());
  return mainScreenSlot();
}

void NSScreen::setMainScreen(std::shared_ptr<NSScreen> screen) {
  std::lock_guard g(globalsLock());
  mainScreenSlot() = std::move(screen);
}

double NSView::backingScaleFactor() const {
  if (window && window->screen) return window->screen->backingScaleFactor;
  auto main = NSScreen::mainScreen();
  return main ? main->backingScaleFactor : 1.0;
}

// ---- Core Video

CVPixelBuffer::CVPixelBuffer(int w, int h, uint32_t format, bool ioSurface)
    : width_(w), height_(h), format_(format), ioSurface_(ioSurface), pixels_(size_t(w) * size_t(h)) {
  ++liveBuffers;
}

CVPixelBuffer::~CVPixelBuffer() { --liveBuffers; }

int CVPixelBuffer::live() { return liveBuffers.load(); }

CVReturn CVPixelBufferCreate(void*, size_t width, size_t height, uint32_t format, const CVPixelBufferAttributes* attributes,
                             CVPixelBufferRef* out) {
  if (!out) return kCVReturnError;
  *out = nullptr;
  // Only the board's format; a size the memory could not hold is refused as the system would.
  if (format != kCVPixelFormatType_32BGRA || width < 1 || height < 1 || width > 16384 || height > 16384)
    return kCVReturnError;
  *out = new CVPixelBuffer(int(width), int(height), format, attributes && attributes->ioSurfaceProperties);
  return kCVReturnSuccess;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer) {
  if (buffer) buffer->refs_.fetch_add(1);
  return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer) {
  if (buffer && buffer->refs_.fetch_sub(1) == 1) delete buffer;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t) {
  if (!buffer) return kCVReturnError;
  buffer->locks_.fetch_add(1);
  return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t) {
  if (!buffer || buffer->locks_.load() == 0) return kCVReturnError;
  buffer->locks_.fetch_sub(1);
  return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer) { return buffer ? buffer->pixels_.data() : nullptr; }
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) { return buffer ? size_t(buffer->width()) : 0; }
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) { return buffer ? size_t(buffer->height()) : 0; }

CVMetalTexture::CVMetalTexture(CVPixelBufferRef buffer, std::shared_ptr<MTLTexture> texture)
    : buffer_(CVPixelBufferRetain(buffer)), texture_(std::move(texture)) {}

CVMetalTexture::~CVMetalTexture() {
  texture_.reset();
  CVPixelBufferRelease(buffer_);
}

void CVMetalTextureCache::setCreationFails(bool fail) { cacheCreationFails = fail; }

std::shared_ptr<CVMetalTextureCache> CVMetalTextureCache::lastMade() {
  std::lock_guard g(globalsLock());
  return lastCache();
}

CVReturn CVMetalTextureCacheCreate(void*, const void*, const std::shared_ptr<MTLDevice>& device, const void*,
                                   std::shared_ptr<CVMetalTextureCache>* out) {
  if (!out) return kCVReturnError;
  out->reset();
  if (cacheCreationFails || !device) return kCVReturnError;
  *out = std::make_shared<CVMetalTextureCache>(device);
  std::lock_guard g(globalsLock());
  lastCache() = *out;
  return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(void*, const std::shared_ptr<CVMetalTextureCache>& cache,
                                                   CVPixelBufferRef buffer, const void*, MTLPixelFormat format,
                                                   size_t width, size_t height, size_t plane,
                                                   std::shared_ptr<CVMetalTexture>* out) {
  if (!out) return kCVReturnError;
  out->reset();
  if (!cache || cache->texturesFail_ || !buffer || plane != 0 || format != MTLPixelFormat::BGRA8Unorm ||
      buffer->pixelFormat() != kCVPixelFormatType_32BGRA || width > size_t(buffer->width()) ||
      height > size_t(buffer->height()))
    return kCVReturnError;
  // The texture reads and writes the buffer's own memory, as an IOSurface-backed one would.
  auto texture = std::make_shared<MTLTexture>(int(width), int(height), CVPixelBufferGetBaseAddress(buffer),
                                              buffer->bytesPerRow(), nullptr);
  *out = std::make_shared<CVMetalTexture>(buffer, std::move(texture));
  return kCVReturnSuccess;
}

std::shared_ptr<MTLTexture> CVMetalTextureGetTexture(const std::shared_ptr<CVMetalTexture>& texture) {
  return texture ? texture->texture() : nullptr;
}

void CVMetalTextureCacheFlush(const std::shared_ptr<CVMetalTextureCache>& cache, uint64_t) {
  if (cache) ++cache->flushes_;
}

}  // namespace metal
