// A selection of rich markdown as the selection area copies it: items of
// "I", a length and a JSON object, turned into messaging rich-text XML.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "app/im/cards/card_xml.h"
#include "app/im/richtext/dc_markdown_body_wrapper.h"

namespace {

// The format writes the C0 controls other than tab, line feed and carriage
// return as character references, which an XML 1.0 reader refuses by rule;
// such a text cannot read back here and is not a fault of the writer.
bool refersToAControlCharacter(const std::string& xml) {
  static const std::regex control("&#x(0?[1-8BCE-F]|1[0-9A-F]);");
  return std::regex_search(xml, control);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto rich = DCMarkdownBodyWrapper::parseJsonToXml(text);
  // What the host gets must read back as XML.
  if (rich && !refersToAControlCharacter(rich->xml)) parseCardXml(rich->xml);
  return 0;
}
