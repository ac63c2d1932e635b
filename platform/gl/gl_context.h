#pragma once
// A desktop GL context for the effect library, standing in for the pixel
// format and context objects of the platform's windowing kit. Here it is EGL
// on Mesa (llvmpipe on a machine without a GPU), compatibility profile 4.5,
// with a pbuffer of the asked size as its default framebuffer (framebuffer 0),
// so drawing "to the view" lands somewhere that can be read back.
//
// A context is current on at most one thread at a time; make_current binds
// it to the calling thread.

#include <memory>
#include <stdexcept>
#include <string>

namespace velacord::platform::gl {

// Creating or binding a context failed; the message names the EGL step and
// its error code.
class GLContextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PixelFormat {
  int width = 1;   // of the pbuffer behind framebuffer 0
  int height = 1;
  int depth_bits = 24;
  int stencil_bits = 8;
  int major = 4;  // compatibility profile of at least this version
  int minor = 5;
};

class GLContext {
 public:
  // Throws GLContextError. `share` (may be null) shares its objects.
  static std::unique_ptr<GLContext> create(const PixelFormat& format,
                                           const GLContext* share = nullptr);
  ~GLContext();  // releases it from the calling thread first when current there
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Throws GLContextError when the bind fails.
  void make_current();
  // The context current on the calling thread (one of ours), or null.
  static GLContext* current();
  // Leaves the calling thread without a context.
  static void clear_current();

  int width() const;
  int height() const;

 private:
  struct Impl;
  explicit GLContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velacord::platform::gl
