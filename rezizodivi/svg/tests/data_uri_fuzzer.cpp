// Image references come from peers' pages: a data URI of any bytes, image or document, must be
// refused or loaded, fitted and drawn safely. Input that does not start with "data:" is sent
// as the base64 payload of an image URI, so the decoders behind the proxy are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gfx/core/sk_base64.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string href;
  if (size >= 5 && std::memcmp(data, "data:", 5) == 0) {
    href.assign(reinterpret_cast<const char*>(data), size);
  } else {
    std::string payload(SkBase64::EncodedSize(size), '\0');
    SkBase64::Encode(data, size, payload.data());
    href = (size && data[0] == '<' ? "data:image/svg+xml;base64," : "data:image/png;base64,") + payload;
  }
  auto rp = skresources::DataURIResourceProviderProxy::Make(nullptr);
  static const SkSVGPreserveAspectRatio kFits[] = {
      {}, {SkSVGPreserveAspectRatio::kNone, SkSVGPreserveAspectRatio::kMeet},
      {SkSVGPreserveAspectRatio::kXMaxYMax, SkSVGPreserveAspectRatio::kSlice}};
  for (const auto& par : kFits) {
    SkSVGImage::ImageInfo info = SkSVGImage::LoadImage(rp, SkSVGIRI(SkSVGIRI::Type::kDataURI, SkString(href.c_str())),
                                                       SkRect::MakeXYWH(4, 4, 56, 40), par);
    if (info.fDOM) {
      auto surface = SkSurface::MakeRasterN32Premul(64, 64);
      info.fDOM->setContainerSize(SkSize::Make(56, 40));
      info.fDOM->render(surface->getCanvas());
    }
  }
  return 0;
}
