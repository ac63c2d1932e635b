/*
 * Turns one-colour PNGs and SVG text into base64 data URIs and parses documents with a provider
 * that resolves such URIs. For downloads, TransceiverScope swaps in a new process-wide transceiver
 * whose transport only numbers the requests and notes the last name asked for. The test then hands
 * the bytes to answer(), which delivers them under the latest number.
 */
#pragma once
// Pictures as data URIs for documents, and a transceiver whose downloads the test answers.
#include <memory>
#include <string>

#include "platform/gfx/core/sk_base64.h"
#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/raster/sk_font_mgr.h"
#include "platform/gfx/raster/sk_image.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/sync/tests/null_transport.h"
#include "rezizodivi/svg/sk_svg_dom.h"

namespace svgtest {

inline std::string base64(const void* data, size_t size) {
  std::string out(SkBase64::EncodedSize(size), '\0');
  SkBase64::Encode(data, size, out.data());
  return out;
}

// A PNG data URI of a width x height picture in one colour.
inline std::string pngDataUri(int width, int height, SkColor color) {
  std::vector<uint32_t> px(size_t(width) * size_t(height), 0);
  SkColor4f c = SkColor4f::FromColor(color);
  uint8_t a = uint8_t(c.fA * 255 + 0.5f);
  // Channels are premultiplied and packed with alpha in the top byte. Half-transparent red,
  // 0x80FF0000, gives a = 128 and a red of 128, so the pixel is 0x80800000.
  uint32_t bgra = uint32_t(a) << 24 | uint32_t(uint8_t(c.fR * a + 0.5f)) << 16 | uint32_t(uint8_t(c.fG * a + 0.5f)) << 8 |
                  uint8_t(c.fB * a + 0.5f);
  for (auto& p : px) p = bgra;
  SkImageInfo info = SkImageInfo::MakeN32Premul(width, height);
  // The pixels are copied because px dies with this function; rows are packed without padding, so
  // the size is simply four bytes a pixel.
  auto image = SkImage::MakeRasterData(info, SkData::MakeWithCopy(px.data(), px.size() * 4), info.minRowBytes());
  auto png = image->encodeToData();
  return "data:image/png;base64," + base64(png->data(), png->size());
}

inline std::string svgDataUri(const std::string& text) {
  return "data:image/svg+xml;base64," + base64(text.data(), text.size());
}

inline sk_sp<SkSVGDOM> parseWithResources(const std::string& text) {
  SkMemoryStream stream(text.data(), text.size());
  return SkSVGDOM::Builder()
      .setFontManager(SkFontMgr::RefDefault())
      .setResourceProvider(skresources::DataURIResourceProviderProxy::Make(nullptr))
      .make(stream);
}

// Answers downloads when the test says so.
class ScriptedTransport final : public synctest::NullTransport {
 public:
  int saveResourceToServer(const char*, int) override { return ++token; }
  int loadResourceFromServer(const char* name, int length) override {
    // Copied by length, so the name needs no terminator and outlives the call.
    requested.assign(name, size_t(length));
    return ++token;
  }
  // Uploads and downloads share this counter, starting at 1, and answer() uses its current value:
  // a request made in between takes over the answer.
  int token = 0;
  std::string requested;
};

// A fresh process-wide transceiver over a scripted transport for the test's duration.
struct TransceiverScope {
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  TransceiverScope() {
    // The replacement comes first, or the transport would be attached to the previous instance.
    Singleton<ImageTransceiver>::replace(std::make_unique<ImageTransceiver>());
    Singleton<ImageTransceiver>::instance()->attachTransport(transport);
  }
  ~TransceiverScope() { Singleton<ImageTransceiver>::replace(nullptr); }
  void answer(const std::string& data) {
    Singleton<ImageTransceiver>::instance()->onReceive(transport->token, data.data(), data.size());
  }
};

}  // namespace svgtest
