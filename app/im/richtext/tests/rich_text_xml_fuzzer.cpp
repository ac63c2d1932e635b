// A rich-text message as a peer sends it: message XML turned into the card
// message and block list, the markdown of it read back.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/card_xml.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/im/richtext/rich_text_xml_to_ast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  RichTextXmlToAST converter;
  std::optional<MdNodeList> blocks;
  try {
    const std::string message = converter.transform(xml, &blocks);
    // The card message must itself be well-formed XML.
    parseCardXml(message);
  } catch (const CardXmlError&) {
    return 0;
  }
  parseMarkdown(converter.output(), CardExtensionSet::create());
  if (blocks) mdNodesFromJson(mdNodesToJson(*blocks));
  return 0;
}
