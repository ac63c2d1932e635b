#pragma once
// Writes board content as compact XML for the peers' element model and for exports: one
// element with its subtree, a content package with its pages, or one element made from a tag
// and an attribute object. Attribute names, their order and the number forms are part of what
// the peers read.
//
// Every text value is escaped exactly once for XML ("&", "<", ">", quotes, and tab, line feed
// and carriage return, which an XML reader would otherwise fold into blanks), so the peers read
// back exactly the text the element holds; values without these characters are written as they
// are. An instance collects text until it is fetched, so it serves one thread at a time.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/gfx/core/sk_types.h"
#include "platform/gfx/core/sk_ref_cnt.h"

class SkDynamicMemoryWStream;
class SkSVGDOM;
class SkSVGNode;
class SkXMLStreamWriter;
struct SkPackage;

// The colour as the peers read it: "#00000000" when transparent, otherwise without its alpha:
// one of sixteen names, "#RGB" when each channel's two digits are equal, or "#RRGGBB".
std::string svg_color(SkColor color);

class SVGSerializer {
 public:
  SVGSerializer();
  ~SVGSerializer();
  SVGSerializer(const SVGSerializer&) = delete;
  SVGSerializer& operator=(const SVGSerializer&) = delete;

  // One element: "id" first, then the other members in their order. Texts are written as they
  // are (escaped), integers as 32-bit integers, other numbers as scalars; booleans, nulls,
  // arrays and objects are left out.
  std::string serialize2XML(const std::string& tag, const nlohmann::ordered_json& attributes);
  // The element and its subtree.
  std::string serialize2XML(SkSVGNode* element);
  std::string serialize2XML(const sk_sp<SkSVGNode>& element) { return serialize2XML(element.get()); }
  // The "pkg" element with its header and the root of each page, in the given order.
  std::string serializePackage2XML(const SkPackage& package, const std::vector<sk_sp<SkSVGDOM>>& pages);

  // Writes one element and its subtree into the text being collected.
  void makeXML(SkSVGNode* element);
  // Everything written since the last fetch; the instance starts afresh.
  std::string fetchXML();

  // Images whose data the image transceiver holds are written with that data (exports).
  bool embedImageData = false;

 private:
  void addAttribute(const char* name, const char* value);
  void addAttribute(const char* name, const std::string& value) { addAttribute(name, value.c_str()); }
  void addScalar(const char* name, float value);
  void addPaintAttributes(const SkSVGNode& element);
  void addTextAttributes(const SkSVGNode& element);
  void addKindAttributes(SkSVGNode& element);

  std::unique_ptr<SkDynamicMemoryWStream> stream_;
  std::unique_ptr<SkXMLStreamWriter> writer_;
  std::string escaped_;  // reused for the escaped value
};
