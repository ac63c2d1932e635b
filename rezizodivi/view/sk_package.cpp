/*
 * Reads a package's header attributes from a parsed XML node into the members, and turns those
 * members back into one line of text for the log. Parsing also writes to the room singleton, so a
 * changed id reaches beyond this object.
 */
#include "rezizodivi/view/sk_package.h"

#include <fmt/format.h>

#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"

void SkPackage::parseAndSetAttribute(const SkDOM& dom, const SkDOMNode* node) {
  // fId starts as the room's package name, so an id equal to it changes nothing and logs nothing.
  if (const char* id = dom.findAttr(node, "id"); id && !fId.equals(id)) {
    fId = SkString(id);
    Singleton<RezizodiviRoom>::instance()->package = id;
    logger::logW("<RezizOdivi>: Caution!!! package name is not \"/\", but %s !!!", id);
  }
  if (const char* window = dom.findAttr(node, "window")) {
    // Parsed into a local first, so a text that fails to parse leaves fWindow as it was.
    SkRect box;
    if (SkSVGAttributeParser(window).parse(&box))
      fWindow = SkRect::MakeLTRB(box.fLeft, box.fTop, box.fLeft + box.width(), box.fTop + box.height());
  }
  if (const char* camera = dom.findAttr(node, "camera")) {
    SkMatrix m;
    if (SkSVGAttributeParser(camera).parse(&m)) fCamera = m;
  }
  if (const char* page = dom.findAttr(node, "select-page")) fSelectPage = SkString(page);
}

std::string SkPackage::toString() const {
  std::string out = std::string("id:") + fId.c_str() + " ";
  if (!fSelectPage.isEmpty()) out += std::string("select-page:") + fSelectPage.c_str() + " ";
  // An empty window, such as the default of four zeros, is left out of the line.
  if (fWindow.fRight > fWindow.fLeft && fWindow.fBottom > fWindow.fTop)
    out += fmt::format("window:x:{} y:{} w:{} h:{} ", fWindow.fLeft, fWindow.fTop, fWindow.width(), fWindow.height());
  if (!fCamera.isIdentity()) out += "camera:" + model::matrixText(fCamera) + " ";
  return out;
}
