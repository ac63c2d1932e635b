#pragma once
// The window a rezizodivi view paints into, as far as the document model needs it: which back
// end the window draws with.
namespace sk_app {
class Window {
 public:
  enum BackendType {
    kMetal_BackendType = 0,
    kRaster_BackendType = 1,
  };
  virtual ~Window() = default;
};
}  // namespace sk_app
