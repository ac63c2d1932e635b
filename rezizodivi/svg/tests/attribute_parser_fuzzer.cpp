// Attribute values arrive from peers: every grammar must stop at the text's end without
// crashing, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/svg/sk_svg_attribute_parser.h"

namespace {
template <typename T>
void tryParse(const char* text) {
  T value{};
  SkSVGAttributeParser(text).parse(&value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* t = text.c_str();
  tryParse<SkScalar>(t);
  tryParse<SkColor>(t);
  tryParse<SkSVGColor>(t);
  tryParse<SkSVGLength>(t);
  tryParse<SkSVGIRI>(t);
  tryParse<SkSVGFuncIRI>(t);
  tryParse<SkSVGPaint>(t);
  tryParse<SkString>(t);
  tryParse<SkMatrix>(t);
  tryParse<SkSVGPointsType>(t);
  tryParse<SkSVGDashArray>(t);
  tryParse<SkRect>(t);
  tryParse<SkSVGFontFamily>(t);
  tryParse<SkSVGFontSize>(t);
  tryParse<SkSVGFontWeight>(t);
  tryParse<SkSVGPreserveAspectRatio>(t);
  tryParse<std::vector<SkSVGLength>>(t);
  tryParse<std::vector<SkScalar>>(t);
  int32_t i;
  SkSVGAttributeParser(t).parseInteger(&i);
  SkSVGAttributeParser::parse<SkPath>(t);
  return 0;
}
