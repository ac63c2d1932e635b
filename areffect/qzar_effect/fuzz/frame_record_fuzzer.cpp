// Frame records through qzar_process and create_image_t: format code, size,
// stride and which pointers are null come from the input, the pixels follow.
// The buffer holds exactly the byte count the record's format declares, so
// any read past it is caught; every answer is read whole and checked to be
// in the input's format and size. One controller on the real face library,
// no models loaded, the engine's built-in pipeline on Mesa's GL.
//
// Input: [code] [width] [height] [stride offset] [flags] pixels...
//   code: byte % 14 - 2 (-2 to 11); width, height: one of eight sides from 0
//   to 16, odd and even (the engine keeps about 2 MB for every frame size and
//   pixel family it has drawn, so a run over every size would outgrow the
//   memory limit);
//   stride: one row of the first plane plus the signed offset;
//   flags: bit 0 null pixels, bit 1 negative width, bit 2 negative height,
//   bit 3 null input, bit 4 null out pointer, bit 5 segmentation on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/qzar_effect.h"

namespace {

qzar_handle_t controller() {
  static qzar_handle_t handle = [] {
    // The limiter's and the library's lines would flood the run's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    ::setenv("EGL_PLATFORM", "surfaceless", 1);
    ::setenv("QZAR_FACE_LIBRARY", QZAR_TEST_SOVIK_SDK, 1);
    qzar_handle_t made = nullptr;
    qzar_create(&made, nullptr, 32, 32);
    if (made == nullptr) std::abort();
    return made;
  }();
  return handle;
}

// Reads every byte the image declares, so the address checker sees a short
// buffer.
uint32_t touch(const qzar_image_t* image) {
  const int64_t bytes =
      qzar::image_byte_count(image->format, image->width, image->height, image->stride);
  uint32_t sum = 0;
  for (int64_t i = 0; i < bytes; ++i) sum += image->data[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzar_handle_t handle = controller();
  if (size < 5) return 0;
  const uint8_t flags = data[4];
  qzar_image_t record{};
  record.format = data[0] % 14 - 2;
  static constexpr int32_t kSides[8] = {0, 1, 2, 3, 4, 6, 15, 16};
  record.width = kSides[data[1] % 8];
  record.height = kSides[data[2] % 8];
  if ((flags & 2) != 0) record.width = -record.width;
  if ((flags & 4) != 0) record.height = -record.height;
  const int32_t row = qzar::layout_stride(record.format, record.width > 0 ? record.width : 0);
  record.stride = row + static_cast<int8_t>(data[3]);
  record.timestamp = static_cast<double>(size);

  const int64_t bytes =
      qzar::image_byte_count(record.format, record.width, record.height, record.stride);
  std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = size > 5 ? data[5 + i % (size - 5)] : static_cast<uint8_t>(i);
  }
  // A heap block of its own, exactly the declared length (an empty vector
  // has no storage to point at).
  uint8_t* block = static_cast<uint8_t*>(std::malloc(pixels.empty() ? 1 : pixels.size()));
  if (block == nullptr) return 0;
  if (!pixels.empty()) std::memcpy(block, pixels.data(), pixels.size());
  record.data = (flags & 1) != 0 ? nullptr : block;

  qzar_set_algo_on(handle, (flags & 32) != 0 ? QZAR_ALGO_SEGMENTATION : 0);
  qzar_image_t* out = nullptr;
  const int32_t status = qzar_process(handle, (flags & 8) != 0 ? nullptr : &record,
                                      (flags & 16) != 0 ? nullptr : &out);
  if (out != nullptr) {
    if (status != 0 && status != -18) std::abort();
    if (out->format != record.format || out->width != record.width ||
        out->height != record.height || out->data == nullptr) {
      std::abort();
    }
    touch(out);
    destroy_image_t(out);
  }

  if (record.data != nullptr) {
    if (qzar_image_t* copy = create_image_t(record.format, record.data, 1, record.width,
                                            record.height, record.stride, record.timestamp)) {
      if (std::memcmp(copy->data, record.data, static_cast<size_t>(bytes)) != 0) std::abort();
      destroy_image_t(copy);
    }
  }
  std::free(block);
  return 0;
}
