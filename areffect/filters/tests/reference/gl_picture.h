#pragma once
// Pictures into and out of the GL side of a filter test: a cached texture
// holding a picture, and what a capture at the end of a chain received.
#include "areffect/filters/tests/reference/sampling.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/tests/gl_capture.h"

namespace ae_reference {

// A texture from the rendering context's cache with `p`'s pixels uploaded;
// the caller releases it.
inline ae::TextureObject* texture_of(const Picture& p) {
  auto attrs = ae::TextureObject::_s_default_texture_attributes;
  ae::TextureObject* t =
      ae::Context::get_instance()->texture_cache()->fetch_object(p.width, p.height, &attrs);
  t->upload_pixels(p.rgba.data());
  t->get_texture();
  return t;
}

// The last frame `capture` received.
inline Picture captured(const ae_test::Capture& capture) {
  Picture out;
  out.width = capture.width;
  out.height = capture.height;
  out.rgba = capture.pixels;
  return out;
}

}  // namespace ae_reference
