// Face model containers from outside. The first byte selects the form: 0 raw
// container bytes; 1 an engine model enciphered as the model tools do,
// behind a header whose lengths fit it; 2 a detector network answering with
// the given floats (next byte: the row length). Each is loaded as a
// detector and as an aligner, each run once on a small frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vision/qzface.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

// Loads one container into a fresh instance, as a detector and then as an aligner, and destroys
// the instance before returning, so each input gets its own. The key setting is the one thing kept
// between inputs, written on the first call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyed = [] {
    ::setenv("QZFACE_MODEL_KEY",
             "8899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677", 1);
    return true;
  }();
  (void)keyed;
  // An empty input has no selector byte, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string container = rest;
  qzface::testing::ContainerSpec spec;
  spec.model_height = 8;
  spec.model_width = 8;
  if (data[0] % 3 == 1) {
    container = qzface::testing::write_face_container(rest, spec);
  } else if (data[0] % 3 == 2) {
    // Form 2 needs at least the row-length byte; 4097 is that byte plus 4096 bytes, so at most
    // 1024 floats.
    if (rest.empty() || rest.size() > 4097) return 0;
    const int64_t row = static_cast<unsigned char>(rest[0]) % 9;
    std::vector<float> values((rest.size() - 1) / sizeof(float));
    // Copied rather than cast, since the bytes after the row length need not be aligned for float.
    if (!values.empty()) std::memcpy(values.data(), rest.data() + 1, values.size() * sizeof(float));
    std::vector<int64_t> dims = {static_cast<int64_t>(values.size())};
    // Ten values with a row of 4 give dims {2, 4}, and the resize below drops the last two so that
    // the values match the shape. Fewer values than one row give {0, row} and no values.
    if (row > 0) dims = {static_cast<int64_t>(values.size()) / row, row};
    values.resize(dims.size() == 1 ? dims[0] : dims[0] * dims[1]);
    container =
        qzface::testing::write_face_container(qzface::testing::write_engine_model({{dims, values}}), spec);
  }
  QZFaceHandle instance = nullptr;
  if (qzface_create_instance(&instance) != 0) return 0;
  QZFaceDetectConf conf{};
  qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf);
  conf.max_detect_num = -1;
  if (qzface_load_detect(instance, QZFACE_DETECT_TYPE_RGB, container.size(),
                         reinterpret_cast<const unsigned char*>(container.data()), &conf) == 0) {
    std::vector<unsigned char> pixels(16 * 16 * 3, 90);
    QZFaceImageInstance* image = nullptr;
    if (qzface_create_img_instance(16, 16, QZFACE_IMAGE_TYPE_BGR, pixels.data(), &image) == 0) {
      QZFaceBBoxList* boxes = nullptr;
      if (qzface_detect(instance, image, QZFACE_DETECT_TYPE_RGB, &boxes) == 0) {
        // The volatile sum keeps the compiler from dropping the reads, so every width the list
        // claims to hold is really touched.
        volatile float sink = 0;
        for (int i = 0; i < boxes->num; ++i) sink = sink + boxes->bboxes[i].width;
      }
      qzface_destroy_img_instance(image);
    }
  }
  // Tried whether or not the detector load succeeded, so bytes refused there still reach the
  // aligner.
  if (qzface_load_align(instance, 0, static_cast<long>(container.size()), container.data(),
                        nullptr) == 0) {
    std::vector<unsigned char> pixels(24 * 24 * 3, 60);
    QZFaceImageInstance* image = nullptr;
    if (qzface_create_img_instance(24, 24, QZFACE_IMAGE_TYPE_BGR, pixels.data(), &image) == 0) {
      QZFaceBBox box{1, 12, 12, 10, 10, 15, 1};
      QZFaceBBoxList boxes{1, &box};
      QZFaceLandmarkList* out = nullptr;
      if (qzface_align(instance, 0, image, &boxes, &out) == 0) {
        volatile float sink = 0;
        for (int i = 0; i < out->num; ++i)
          for (int k = 0; k < out->landmarks[i].size; ++k) sink = sink + out->landmarks[i].data[k];
      }
      qzface_destroy_img_instance(image);
    }
  }
  qzface_destroy_instance(instance);
  return 0;
}
