// Attribute values arrive from peers: every grammar must stop at the text's end without
// crashing, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_fe.h"
#include "rezizodivi/svg/sk_svg_filter.h"

namespace {
// The template argument alone picks which parse overload runs. The result and the value are both
// dropped: a refused text is as good an outcome as an accepted one here.
template <typename T>
void tryParse(const char* text) {
  T value{};
  SkSVGAttributeParser(text).parse(&value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzzer's bytes carry no terminator, so they are copied into a string whose c_str() ends in
  // a zero. A zero byte inside the input ends the text early for the grammars: "1\0002" reads as
  // "1".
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
  // The filter grammars: inputs, keyword tables, number lists and pairs, through every
  // primitive and light source as the document builder hands them over.
  SkSVGFeInputType in;
  SkSVGFeInputType::Parse(t, &in);
  std::vector<SkScalar> values;
  SkSVGParseColorMatrixValues(t, &values);
  tryParse<SkSVGColorspace>(t);
  tryParse<SkSVGObjectBoundingBoxUnits>(t);
  // Static, as the names never change, while the nodes below are made anew for each input, so that
  // values set by one input cannot influence the next and a crash can be repeated from its input
  // alone.
  static const char* const kNames[] = {
      "in", "in2", "result", "x", "y", "z", "width", "height", "mode", "type", "values", "operator", "k1", "k2", "k3", "k4",
      "stdDeviation", "dx", "dy", "radius", "baseFrequency", "numOctaves", "seed", "stitchTiles", "scale",
      "xChannelSelector", "yChannelSelector", "surfaceScale", "diffuseConstant", "specularConstant", "specularExponent",
      "kernelUnitLength", "azimuth", "elevation", "pointsAtX", "pointsAtY", "pointsAtZ", "limitingConeAngle",
      "xlink:href", "preserveAspectRatio", "filterUnits", "primitiveUnits", "flood-color", "flood-opacity",
      "lighting-color", "color-interpolation-filters"};
  sk_sp<SkSVGNode> nodes[] = {
      SkSVGFilter::Make(), SkSVGFeBlend::Make(), SkSVGFeColorMatrix::Make(), SkSVGFeComposite::Make(),
      SkSVGFeDisplacementMap::Make(), SkSVGFeFlood::Make(), SkSVGFeGaussianBlur::Make(), SkSVGFeImage::Make(),
      SkSVGFeMorphology::Make(), SkSVGFeOffset::Make(), SkSVGFeTurbulence::Make(), SkSVGFeDistantLight::Make(),
      SkSVGFePointLight::Make(), SkSVGFeSpotLight::Make(), SkSVGFeDiffuseLighting::Make(),
      SkSVGFeSpecularLighting::Make()};
  // Names are tried on nodes they do not belong to as well, always with the same text. A node
  // keeps its state from one name to the next, so later attributes meet a node already changed by
  // earlier ones.
  for (const auto& node : nodes)
    for (const char* name : kNames) node->parseAndSetAttribute(name, t);
  return 0;
}
