// Writes the synthetic networks of the algorithm-side tests into a folder:
//   detect_320x180.model  detector for a 320 x 180 tracking image, face 110
//   detect_102x180.model  detector for a 102 x 180 tracking image, face 60
//   align.model, eye.model, iris.model   landmark, eye and iris networks
//   segment.model         a segmentation network that hands its input back
// A tool of its own: the tests load the real face library, which carries
// the engine, so they cannot link the engine's writer beside it.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "vision/model_cipher.h"
#include "vision/tests/face_road_models.h"

namespace {

using qzface::testing::detector_container;
using qzface::testing::landmark_container;

// Sixteen points of an open eye on its crop, whatever the picture; the iris
// network runs only behind an eye network.
std::string eye_container() {
  std::vector<float> ring;
  for (int i = 0; i < 16; ++i) {
    const float t = static_cast<float>(i) * 6.2831853f / 16;
    ring.push_back(10 + 8 * std::cos(t));
    ring.push_back(10 + 4 * std::sin(t));
  }
  qzface::testing::ContainerSpec spec;
  spec.model_height = 20;
  spec.model_width = 20;
  return qzface::testing::write_face_container(
      qzface::testing::write_engine_model({{{1, 32}, ring}}), spec);
}

// Twenty iris points on a ring in its crop, whatever the picture.
std::string iris_container() {
  std::vector<float> ring;
  for (int i = 0; i < 20; ++i) {
    ring.push_back(12 + 5 * std::cos(i * 0.314f));
    ring.push_back(12 + 5 * std::sin(i * 0.314f));
  }
  qzface::testing::ContainerSpec spec;
  spec.model_height = 24;
  spec.model_width = 24;
  return qzface::testing::write_face_container(
      qzface::testing::write_engine_model({{{1, 40}, ring}}), spec);
}

std::string enciphered(const std::string& model) {
  std::string out(model.size(), '\0');
  auto cipher = qzface::ModelCipher::create(qzface::ModelCipher::kEncipher, qzface::model_key());
  if (!cipher || cipher->run(static_cast<int64_t>(model.size()),
                             reinterpret_cast<const unsigned char*>(model.data()),
                             reinterpret_cast<unsigned char*>(out.data())) != 0)
    return {};
  return out;
}

bool write(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = std::string(argv[1]) + "/";
  const bool ok = write(folder + "detect_320x180.model", detector_container(90, 160, 110)) &&
                  write(folder + "detect_102x180.model", detector_container(90, 52, 60)) &&
                  write(folder + "align.model", landmark_container()) &&
                  write(folder + "eye.model", eye_container()) &&
                  write(folder + "iris.model", iris_container()) &&
                  write(folder + "segment.model",
                        enciphered(qzface::testing::write_engine_model({})));
  return ok ? 0 : 1;
}
