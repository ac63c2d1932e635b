/*
 * Copies the GL version string of the context current on the calling thread, with a null answer
 * becoming an empty string.
 */
#include "areffect/engine/base/config/device_info.h"

#include <GL/gl.h>

namespace ae {

std::string DeviceInfo::get_graphics_api_version() {
  const GLubyte* version = glGetString(GL_VERSION);
  return version != nullptr ? std::string(reinterpret_cast<const char*>(version)) : std::string();
}

}  // namespace ae
