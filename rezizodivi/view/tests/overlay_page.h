#pragma once
// A page holding the elements the overlays work on; drawing it gives them their outlines.
#include <string>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/model/svg_model.h"

namespace overlaytest {

class Page : public SVGModel {
 public:
  Page() {
    static const char kText[] = "<svg id=\"/0\"/>";
    makeDOM(kText, sizeof(kText) - 1, nullptr, nullptr);
    fDom->setContainerSize(SkSize::Make(300, 200));
  }
  // Page elements draw with non-scaling strokes, which is when they keep their outlines.
  sk_sp<SkSVGNode> add(const std::string& tag, Json attrs) {
    attrs["vector-effect"] = "non-scaling-stroke";
    sk_sp<SkSVGNode> e = createElement(tag, attrs);
    fRoot->appendChild(e);
    return e;
  }
  void draw() {
    auto surface = SkSurface::MakeRasterN32Premul(300, 200);
    fDom->render(surface->getCanvas());
  }
};

}  // namespace overlaytest
