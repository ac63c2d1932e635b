// A model list through set_model: the first byte picks the algorithm (bit 0:
// faces, else segmentation) and the CPU family (bit 1: ARM), the rest is the
// list file. The folder holds model files the list may name.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "areffect/qzar_effect/effect_algo_process.h"
#include "areffect/qzar_effect/ocu_func.h"

namespace {

std::string& folder_name() {
  static std::string name;
  return name;
}

std::string make_folder() {
  char folder[] = "/tmp/qzar_model_list_XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  folder_name() = folder;
  std::atexit([] { std::filesystem::remove_all(folder_name()); });
  const std::string base = std::string(folder) + "/";
  std::ofstream(base + "detect.model", std::ios::binary) << "detector";
  std::ofstream(base + "align.model", std::ios::binary) << "tracker";
  std::ofstream(base + "refuse.model", std::ios::binary) << "refuse";
  std::ofstream(base + "seg.model", std::ios::binary) << "segmentation";
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    // Error lines would flood the run's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return make_folder();
  }();
  static qzar::EffectAlgoProcess process(
      nullptr, std::make_unique<qzar::OcuFunc>(QZAR_TEST_FACE_LIBRARY));
  if (size == 0) return 0;
  ::setenv("VELACORD_HW_CPUTYPE", (data[0] & 2) != 0 ? "12" : "7", 1);
  const std::string list = folder + "list.json";
  std::ofstream(list, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  process.set_model((data[0] & 1) != 0 ? 1 : 16, list);
  return 0;
}
