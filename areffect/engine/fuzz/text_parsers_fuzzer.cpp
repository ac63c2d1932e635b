// Property and path texts through the engine's text parsers: the number
// parsers, the path splits, sequence paths and the separator splits.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "areffect/engine/base/io/asset.h"
#include "areffect/engine/base/utils/ar_utils.h"

volatile double g_sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* c = text.c_str();  // stops at the first 0, as callers' C strings do
  using namespace ae::utils;
  float sink = parse_float_from_str(c) + static_cast<float>(parse_int_from_str(c));
  sink += parse_vec2_from_str(c).x + parse_vec3_from_str(c).y + parse_vec4_from_str(c).w;
  sink += parse_quat_from_str(c).w;
  float array[8] = {};
  parse_float_array_from_str(c, array, static_cast<int>(size % 9));  // at most 8
  sink += array[0];

  const PathParts parts = split_file_info(text);
  if (parts.folder.size() + parts.base.size() + parts.extension.size() > text.size()) {
    __builtin_trap();
  }
  const std::vector<std::string> pieces = split_string(text, size > 0 ? text[0] : ',');
  size_t joined = pieces.size() - 1;
  for (const std::string& p : pieces) joined += p.size();
  if (joined != text.size()) __builtin_trap();

  ae::Asset asset(text, ae::FILE_MODE_READ);
  if (asset.is_seq()) {
    const auto [path, frame] = asset.seq_pre_process();
    if (path.size() > text.size()) __builtin_trap();
    sink += static_cast<float>(frame);
  }
  std::vector<char> writable(text.begin(), text.end());
  writable.push_back(0);
  std::vector<std::string> tokens;
  split(writable.data(), " ,;", tokens);
  std::string t = text;
  trim_r_n(t, size % 7);
  trim(t);
  sink += static_cast<float>(bkdr_hash(c)) + static_cast<float>(tokens.size());
  g_sink = static_cast<double>(sink);  // keeps the reads
  return 0;
}
