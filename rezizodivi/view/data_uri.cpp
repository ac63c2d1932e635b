/*
 * Reads an image file and returns it as a base64 data URI with its name and dimensions. SVG files
 * are parsed only to check and measure them, and no size limit applies. Raster files above
 * kDataUriByteLimit are first re-encoded as JPEG unless they already are, then decoded at a half,
 * a quarter and an eighth of their size until the result fits. Most failures end in an empty
 * result, but a too large image that cannot be decoded for re-encoding is embedded as it is.
 */
#include "rezizodivi/view/data_uri.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/codec/sk_resources.h"
#include "platform/gfx/core/sk_base64.h"
#include "platform/gfx/core/sk_os_path.h"
#include "platform/gfx/core/sk_parse.h"
#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/logger.h"

namespace {

bool endsWith(const char* text, const char* suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test comes first, since the pointer would otherwise land before the start of a
  // shorter text. The comparison is case-sensitive.
  return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// The names go into the media type of the URI, and AsDataUri compares them with "jpg" to decide
// about re-encoding, so that spelling must stay the same in both places.
const char* typeOf(SkEncodedImageFormat format) {
  switch (format) {
    case SkEncodedImageFormat::kBMP:
      return "bmp";
    case SkEncodedImageFormat::kGIF:
      return "gif";
    case SkEncodedImageFormat::kICO:
      return "ico";
    case SkEncodedImageFormat::kJPEG:
      return "jpg";
    case SkEncodedImageFormat::kPNG:
      return "png";
    case SkEncodedImageFormat::kWBMP:
      return "wbmp";
    case SkEncodedImageFormat::kWEBP:
      return "webp";
    case SkEncodedImageFormat::kDNG:
      return "dng";
  }
  return "";
}

// The whole part of a finite number, held within an int.
int wholePart(float v) {
  // Converting a float outside the range of int is undefined, so the limits are tested first: 12.9
  // gives 12 and 3e9 gives INT_MAX. As a float, 2147483647 rounds up to 2147483648, which is why
  // equality is held back too.
  if (v >= 2147483647.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return int(v);
}

// The root's "width" and "height", else its viewBox's size, else nothing.
SkISize svgSize(SkDOM& xml, const SkDOMNode* root) {
  const char* width = xml.findAttr(root, "width");
  const char* height = xml.findAttr(root, "height");
  // Both attributes are needed; one alone falls through to the viewBox. atoi stops at the first
  // character that is not a digit, so "120.5px" counts as 120.
  if (width && height) return {std::atoi(width), std::atoi(height)};
  if (const char* box = xml.findAttr(root, "viewBox")) {
    float v[4] = {0, 0, 0, 0};
    const char* p = box;
    // Numbers may be separated by spaces or commas: "0 0 24,32" gives 24 by 32 from the last two.
    // Fewer than four numbers give 0 by 0.
    for (float& f : v) {
      while (*p == ' ' || *p == ',') ++p;
      // Locale-free, and a width beyond an int's range is no size.
      const char* end = SkParse::FindScalar(p, &f);
      if (!end) return {0, 0};
      p = end;
    }
    return {wholePart(v[2]), wholePart(v[3])};
  }
  return {0, 0};
}

// Missing bytes count as not fitting, and a size equal to the limit still fits. The raw bytes are
// measured, not the longer base64 text.
bool withinLimit(const sk_sp<SkData>& bytes) { return bytes && bytes->size() <= kDataUriByteLimit; }

void discard() {
  logger::logE("<dataURI>: cannot scale down image to a reasonable size, so discard this one!!!");
}

}  // namespace

std::string DataUriInfo::toString() const {
  return fmt::format("dataURI name:{}, size:{}, dimension:{}x{}", fName, fUri.size(), fWidth,
                     fHeight);
}

// Only the listed spellings pass: "a.png" and "a.PNG" do, "a.Png" does not. For svg only lower
// case is listed, which agrees with the test in AsDataUri.
bool isCodecSupported(const char* path) {
  if (!path) return false;
  for (const char* suffix : {"bmp", "gif", "jpg", "jpeg", "png", "webp", "wbmp", "ico", "BMP",
                             "GIF", "JPG", "JPEG", "PNG", "WEBP", "WBMP", "ICO", "svg"})
    if (endsWith(path, suffix)) return true;
  return false;
}

std::tuple<sk_sp<SkData>, int, int> rescaleImage(const sk_sp<SkData>&,
                                                 const std::unique_ptr<SkCodec>& codec,
                                                 float scale) {
  if (!codec) return {nullptr, 0, 0};
  const SkISize full = codec->dimensions();
  // The codec's own reduced size is preferred when it differs from the full one. If a 1001 by 600
  // image has none at 0.5, the size is computed below as 500 by 300, with fractions cut off.
  SkISize target = scale <= 0   ? SkISize::Make(0, 0)
                   : scale >= 1 ? full
                                : codec->getScaledDimensions(scale);
  // A codec without smaller sizes of its own: the decoder scales.
  if (target == full)
    target = SkISize::Make(int(float(full.width()) * scale), int(float(full.height()) * scale));
  logger::logI("<dataURI>: will scale down the image from %dx%d to %dx%d", full.width(),
               full.height(), target.width(), target.height());
  auto [image, result] = codec->getImage(codec->getInfo().makeWH(target.width(), target.height()));
  if (!image) {
    logger::logE("<dataURI>: rescale image failed! errno %d", int(result));
    return {nullptr, 0, 0};
  }
  // Encoding can still fail here with the dimensions already filled in, so callers must test the
  // data rather than the size.
  return {image->encodeToData(SkEncodedImageFormat::kJPEG, 60), target.width(), target.height()};
}

std::optional<DataUriInfo> AsDataUri(const char* path) {
  if (!path) return std::nullopt;
  const SkString dir = SkOSPath::Dirname(path);
  const SkString base = SkOSPath::Basename(path);
  // A bare file name has an empty directory part, which is replaced by "." so that the current
  // directory is searched.
  auto files = skresources::FileResourceProvider::Make(dir.isEmpty() ? SkString(".") : dir);
  sk_sp<SkData> bytes = files ? files->load("", base.c_str()) : nullptr;
  if (!bytes) {
    logger::logE("<dataURI>: load image %s failed!", path);
    return std::nullopt;
  }
  logger::logI("<dataURI>: load image %s success! file size %zu", path, bytes->size());

  std::string type;
  SkISize size{0, 0};
  // The suffix alone selects the SVG path; for other files the codec determines the type from the
  // content.
  if (endsWith(path, "svg")) {
    type = "svg+xml";
    SkDOM xml;
    const SkDOMNode* root = xml.build(static_cast<const char*>(bytes->data()), bytes->size());
    if (!root) {
      logger::logE("pare svg file %s failed!", path);
      return std::nullopt;
    }
    size = svgSize(xml, root);
  } else {
    std::unique_ptr<SkCodec> codec = SkCodec::MakeFromData(bytes);
    if (!codec) {
      logger::logE("<dataURI>: decode image file %s failed!", path);
      return std::nullopt;
    }
    size = codec->dimensions();
    type = typeOf(codec->getEncodedFormat());
    logger::logI("<dataURI>: image codec name %s, dimension %dx%d", type.c_str(), size.width(),
                 size.height());

    bool fits = withinLimit(bytes);
    // An oversized JPEG skips this step and goes straight to scaling.
    if (!fits && type != "jpg") {
      auto [image, result] = codec->getImage(codec->getInfo());
      if (!image) {
        // Used as it is, although too large: better a heavy image than none.
        logger::logE("<dataURI>: decode to image failed! errno %d", int(result));
        fits = true;
      } else {
        sk_sp<SkData> jpeg = image->encodeToData(SkEncodedImageFormat::kJPEG, 100);
        if (!jpeg) {
          logger::logE("<dataURI>: re-encode to jpeg failed!");
          discard();
          return std::nullopt;
        }
        // Set before the limit is tested, because the bytes are JPEG from here on whether they fit
        // or not.
        type = "jpg";
        bytes = std::move(jpeg);
        if (withinLimit(bytes)) {
          logger::logI(
              "<dataURI>: file size %zu bytes now acceptable after re-encoding to jpeg format!",
              bytes->size());
          fits = true;
        } else {
          logger::logI(
              "<dataURI>: file size %zu bytes is still too large after re-encoding to jpeg format!",
              bytes->size());
          // The scaling below decodes through this codec, so it has to be rebuilt for the new
          // bytes. If that fails, rescaleImage returns no data and the image is discarded.
          codec = SkCodec::MakeFromData(bytes);
        }
      }
    }
    if (!fits) {
      logger::logI("<dataURI>: will scale down the image to fit file size requirement!");
      // Each step starts again from the full-size codec, not from the previous result, so losses
      // do not add up: 4000 by 3000 is tried at 2000 by 1500, 1000 by 750 and 500 by 375.
      for (float scale : {0.5f, 0.25f, 0.125f}) {
        auto [scaled, w, h] = rescaleImage(bytes, codec, scale);
        if (!scaled) {
          logger::logE("<dataURI>: cannot scale down image, re-encode failed!");
          discard();
          return std::nullopt;
        }
        const bool small = withinLimit(scaled);
        if (!small)
          logger::logI("<dataURI>: file size %zu bytes is still too large after scale down to %f!",
                       scaled->size(), double(scale));
        // The last step is accepted even above the limit, so the result may exceed it. The exact
        // comparison holds because the same literal is in the list.
        if (small || scale == 0.125f) {
          bytes = std::move(scaled);
          size = {w, h};
          type = "jpg";
          break;
        }
      }
    }
  }

  DataUriInfo info;
  // The buffer gets its full length before encoding because Encode writes straight into it. Base64
  // turns each 3 bytes into 4 characters, so 10 bytes need 16 and the URI is about a third longer
  // than the image.
  std::string encoded(SkBase64::EncodedSize(bytes->size()), '\0');
  SkBase64::Encode(bytes->data(), bytes->size(), encoded.data());
  info.fUri = "data:image/" + type + ";base64," + encoded;
  info.fName = base.c_str();
  // These are the dimensions of the embedded image, after any scaling; an SVG without a usable
  // size reports 0 by 0.
  info.fWidth = size.width();
  info.fHeight = size.height();
  return info;
}
