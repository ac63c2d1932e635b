// Message and template XML from the host: the whole card build.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/dynamic_card_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first NUL byte, when there is one, splits message from template.
  const auto split = input.find('\0');
  const std::string msg = input.substr(0, split);
  const std::string tpl = split == std::string::npos ? input : input.substr(split + 1);
  try {
    auto engine = DynamicCardEngine::buildEngine(std::nullopt, msg, tpl, {});
    for (const auto& [k, v] : engine->wholeContent) (void)v->getValue();
  } catch (const std::exception&) {
  }
  try {
    (void)DynamicCardEngine::findEngineFromTemplate(tpl, "e", "1");
  } catch (const std::exception&) {
  }
  return 0;
}
