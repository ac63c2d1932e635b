/*
 * Builds fixture paths under the compile-time root AE_FILTER_FIXTURES and reads the files behind
 * them whole, as raw bytes or decoded pixels.
 */
#include "areffect/filters/tests/reference/fixture_files.h"

#include <stb/stb_image.h>

#include <fstream>
#include <iterator>

namespace ae_reference {

std::string fixture_path(const std::string& name) {
  return std::string(AE_FILTER_FIXTURES) + "/" + name;
}

std::vector<unsigned char> fixture_bytes(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Picture fixture_picture(const std::string& name) {
  Picture p;
  int channels = 0;
  // Asking for 4 channels makes stb expand any source to RGBA, so the copy below can count 4 bytes
  // per pixel.
  stbi_uc* pixels = stbi_load(fixture_path(name).c_str(), &p.width, &p.height, &channels, 4);
  if (pixels == nullptr) return Picture{};
  p.rgba.assign(pixels, pixels + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
  stbi_image_free(pixels);
  return p;
}

}  // namespace ae_reference
