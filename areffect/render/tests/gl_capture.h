#pragma once
// Reading what a pass drew: a texture's pixels, and the end of a chain that
// keeps the last frame it was given.
#include <cstdint>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/node/node.h"

namespace ae_test {

using ae::TextureObject;

// The pixels a texture holds, as RGBA bytes.
inline std::vector<unsigned char> read_texture(TextureObject* t) {
  auto a = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* fb = ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &a);
  fb->bind_texture(t);
  fb->active();
  std::vector<unsigned char> px(static_cast<size_t>(t->width * t->height * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  fb->inactive();
  fb->release(true);
  return px;
}

// The end of a chain: keeps what the last frame gave it.
struct Capture : ae::Target {
  Capture() : Target(1) {}
  void update(int64_t time) override {
    const auto& in = inputs_.begin()->second;
    texture = in.texture;
    rotation = in.rotation;
    width = texture->width;
    height = texture->height;
    stamp = texture->get_timestamp();
    refs = texture->get_reference_count();
    pixels = read_texture(texture);
    ++frames;
    Target::update(time);
  }
  TextureObject* texture = nullptr;
  ae::RotationMode rotation = ae::NO_ROTATION;
  int width = 0, height = 0, refs = 0, frames = 0;
  int64_t stamp = 0;
  std::vector<unsigned char> pixels;
};

}  // namespace ae_test
