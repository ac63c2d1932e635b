// The transceiver's side that knows image elements: uploading an element's own data.
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/sync/image_transceiver.h"

void ImageTransceiver::saveToServer(sk_sp<SkSVGNode>& element) {
  auto* image = element && element->tag() == SkSVGTag::kImage ? static_cast<SkSVGImage*>(element.get()) : nullptr;
  if (!image) return;
  std::string id = image->getId().c_str();
  save(id, image->getHref().iri(), [&] { image->setHref(SkSVGIRI(SkSVGIRI::Type::kNonlocal, SkString(id.c_str()))); });
}
