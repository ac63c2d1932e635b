// Segmentation model files from outside. The first byte selects the form: 0
// the file's bytes as they are; 1 an engine model, enciphered as the model
// tools do. The file is loaded through segment_init and, when it loads, one
// NV21 frame and one BGR frame are segmented.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vision/figuresegment/lean_mobile_fst.h"
#include "vision/model_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    ::setenv("QZFACE_MODEL_KEY",
             "1032547698badcfe1032547698badcfe1032547698badcfe1032547698badcfe", 1);
    return "/tmp/segment_model_fuzzer_" + std::to_string(::getpid());
  }();
  if (size == 0) return 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 1) {
    auto cipher = qzface::ModelCipher::create(qzface::ModelCipher::kEncipher, qzface::model_key());
    if (cipher)
      cipher->run(static_cast<int64_t>(file.size()),
                  reinterpret_cast<const unsigned char*>(file.data()),
                  reinterpret_cast<unsigned char*>(file.data()));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  const char* paths[] = {path.c_str()};
  if (segment_init(paths, 1) == 0) {
    static const std::vector<unsigned char> nv21(64 * 48 * 3 / 2, 100);
    static const std::vector<unsigned char> bgr(320 * 160 * 3, 200);
    unsigned char* mask = nullptr;
    int w = 0, h = 0;
    segment_process(nv21.data(), 64, 48, 1, 1, &mask, &w, &h);
    segment_process(bgr.data(), 320, 160, 5, 0, &mask, &w, &h);
  }
  segment_uninit();
  std::remove(path.c_str());
  return 0;
}
