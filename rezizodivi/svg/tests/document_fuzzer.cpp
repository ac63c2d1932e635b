// Page text comes from peers: building, drawing and picking a document must never crash.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/svg/sk_svg_dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkMemoryStream stream(data, size);
  sk_sp<SkSVGDOM> dom = SkSVGDOM::Builder().make(stream);
  if (!dom) return 0;
  dom->setContainerSize(SkSize::Make(64, 64));
  auto surface = SkSurface::MakeRasterN32Premul(64, 64);
  dom->render(surface->getCanvas());
  SkSVGLengthContext lctx = dom->getLengthContext();
  dom->getRoot()->walkTree([&](sk_sp<SkSVGNode>& n) {
    n->isMouseTarget(lctx, {10, 10});
    n->canvasCoordsBBox();
    n->promptPosition(lctx);
    return false;
  });
  return 0;
}
