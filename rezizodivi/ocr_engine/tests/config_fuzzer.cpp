// Configuration text from the input, split at its first line into a section name and a text,
// read through every value type, and list text through the list reader.
#include <cstdint>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ocr_engine::ocr_log_set_level(0);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string section = input.substr(0, cut == std::string::npos ? 0 : cut);
  const std::string text = cut == std::string::npos ? input : input.substr(cut + 1);
  // An exact copy, so that a read past its end is seen.
  std::vector<char> block(text.begin(), text.end());
  ocr_engine::ConfigParser p;
  if (p.init(block.data(), long(block.size()), section.c_str()) == 0) {
    for (const char* key : {"beam", "lp_alpha", "enable", "graph_override", "model_version"}) {
      int i = 0;
      float f = 0;
      bool b = false;
      std::string s;
      p.get_value(key, i);
      p.get_value(key, f);
      p.get_value(key, b);
      if (p.get_value(key, &s) == 0) {
        std::vector<std::string> parts;
        ocr_engine::parse_string(s, ":", parts);
        for (const auto& part : parts) {
          std::vector<int> ints;
          ocr_engine::parse_string(part, ",", ints);
        }
      }
    }
  }
  std::vector<int> ints;
  ocr_engine::parse_string(text, section, ints);
  std::vector<std::string> words;
  ocr_engine::parse_string(text, section, words);
  return 0;
}
