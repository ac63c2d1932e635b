#pragma once
// What a window paints through: a GPU context and the back buffer of its target.
#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/gpu/gr_direct_context.h"
#include "rezizodivi/window/display_params.h"

class SkSurface;

namespace sk_app {

class WindowContext {
 public:
  explicit WindowContext(const DisplayParams& params) : fDisplayParams(params) {}
  virtual ~WindowContext() = default;
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  virtual sk_sp<SkSurface> getBackbufferSurface() = 0;
  virtual void swapBuffers() = 0;
  virtual bool isValid() = 0;
  virtual void resize(int width, int height) = 0;
  virtual void activate(bool) {}
  virtual void setDisplayParams(const DisplayParams& params) = 0;
  virtual float scaleFactor() { return 1.0f; }
  virtual bool isGpuContext() { return true; }

  int width() const { return fWidth; }
  int height() const { return fHeight; }
  int sampleCount() const { return fSampleCount; }
  int stencilBits() const { return fStencilBits; }
  GrDirectContext* directContext() const { return fContext.get(); }
  const DisplayParams& displayParams() const { return fDisplayParams; }

 protected:
  sk_sp<GrDirectContext> fContext;
  int fWidth = 0, fHeight = 0;  // window units
  DisplayParams fDisplayParams;
  int fSampleCount = 1;
  int fStencilBits = 0;
};

// A context over the system's Metal device: valid when the device takes the sample count and
// the target is set up; the GPU context is made with halving sample counts until one is taken.
class MetalWindowContext : public WindowContext {
 public:
  ~MetalWindowContext() override;
  bool isValid() override { return fValid; }
  void setDisplayParams(const DisplayParams& params) override;

 protected:
  explicit MetalWindowContext(const DisplayParams& params);
  virtual bool onInitializeContext() = 0;
  virtual void onDestroyContext() = 0;
  // Subclasses' constructors run this once their own members exist.
  void initializeContext();
  void destroyContext();
  // A surface over the texture, of (width, height) pixels, or none.
  sk_sp<SkSurface> surfaceOver(const std::shared_ptr<metal::MTLTexture>& texture, int width, int height, int samples);

  bool fValid = false;
  std::shared_ptr<metal::MTLDevice> fDevice;
  std::shared_ptr<metal::MTLCommandQueue> fQueue;
  metal::CAMetalLayer* fMetalLayer = nullptr;  // not owned
  std::shared_ptr<metal::CAMetalDrawable> fDrawableHandle;
};

}  // namespace sk_app
