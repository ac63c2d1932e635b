// Attribute texts with dot-method expressions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The size is passed explicitly, so zero bytes inside the input stay part of the text and do not
  // end it early.
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const DCContentMap contents = [] {
    DCContentMap map;
    for (const char* key : {"a", "b", "name"}) {
      auto item = std::make_shared<TextItem>(std::string(key));
      // Each item's content names itself, such as "${a.content}" under key "a", so a text that
      // resolves to it yields another expression.
      item->content = std::string("${") + key + ".content}";
      map[key] = item;
    }
    return map;
  }();
  bool flag = false;
  (void)IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(text, contents, &flag);
  (void)IDCAbilityDotMethodParser::findMsgContentListByName(text, contents);
  (void)IDCAbilityDotMethodParser::getDCContentWithDiffKey(text, contents);
  return 0;
}
