// A selection of rich markdown as the selection area copies it: items of
// "I", a length and a JSON object, turned into messaging rich-text XML.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/im/cards/card_xml.h"
#include "app/im/richtext/dc_markdown_body_wrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto rich = DCMarkdownBodyWrapper::parseJsonToXml(text);
  // What the host gets must read back as XML.
  if (rich) parseCardXml(rich->xml);
  return 0;
}
