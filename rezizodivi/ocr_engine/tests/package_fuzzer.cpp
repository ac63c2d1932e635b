// Package bytes from the input through every way of opening a package, then every tag its
// slots name and the version: nothing may read outside the package.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace {

void readEveryEntry(ocr_engine::ResourceParser& p, const std::vector<std::string>& tags) {
  volatile unsigned sum = 0;
  for (const auto& tag : tags) {
    long length = -1;
    const char* at = p.get_buff_by_tag(tag.c_str(), length);
    if (at == nullptr) continue;
    for (long i = 0; i < length; ++i) sum = sum + static_cast<unsigned char>(at[i]);
    (void)p.is_exist_tag(tag.c_str());
  }
  char version[100];
  p.get_verify_var(version);
  (void)p.get_total_length();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ocr_engine::ocr_log_set_level(0);
  std::vector<std::string> tags = {"verify-resource", "config", "ocr_model", "graph_model", "formula_model"};
  for (size_t slot = 0; slot < 50 && slot * 100 < size; ++slot) {
    const char* line = reinterpret_cast<const char*>(data) + slot * 100;
    size_t n = 0;
    while (n < 100 && slot * 100 + n < size && line[n] != ' ' && line[n] != 0) ++n;
    tags.emplace_back(line, n);
  }
  {
    // An exact copy, so that a read past its end is seen.
    std::vector<unsigned char> block(data, data + size);
    ocr_engine::PkgResourceParser p;
    if (p.init(block.empty() ? nullptr : block.data(), block.size()) == 0) readEveryEntry(p, tags);
  }
  if (size < 5000) return 0;
  const std::string path = "/tmp/ocr_package_fuzz_" + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ocr_engine::PkgResourceParser whole;
    if (whole.init(path.c_str()) == 0) readEveryEntry(whole, tags);
    ocr_engine::PkgResourceParser apart;
    int model = 0;
    if (apart.init(path.c_str(), model) == 0) readEveryEntry(apart, tags);
    std::remove(path.c_str());
  }
  return 0;
}
