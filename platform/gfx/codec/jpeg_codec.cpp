// JPEG through libjpeg-turbo, which also decodes directly at 1/8 to 8/8 of the full size.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

// pub must stay the first member: libjpeg knows only the address of pub, and onError casts that
// address back to reach jump.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in the
// function that called setUp.
void onError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  longjmp(err->jump, 1);
}
void onMessage(j_common_ptr, int) {}  // warnings (corrupt data recovered) stay quiet

// One decompressor over the data; its destructor releases libjpeg's state.
struct Decompressor {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Call only after setjmp(d.err.jump), since creating the decompressor can already fail. created is
// set after that step, so the destructor does not touch a struct that was never set up. cinfo
// points into d.err, so d must not be moved afterwards.
void setUp(Decompressor& d, const SkData& data) {
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = onError;
  d.err.pub.emit_message = onMessage;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, data.bytes(), (unsigned long)data.size());
}

class JpegCodec final : public SkCodec {
 public:
  JpegCodec(SkISize size, sk_sp<SkData> data) : SkCodec(size, true, SkEncodedImageFormat::kJPEG, std::move(data)) {}

 protected:
  // The scale is rounded up to whole eighths and clamped to 1..8: 0.3 of 1000x750 becomes 3/8,
  // which is 375x282.
  SkISize onGetScaledDimensions(float desiredScale) const override {
    int eighths = int(std::ceil(desiredScale * 8));
    eighths = std::min(std::max(eighths, 1), 8);
    int64_t w = dimensions().fWidth, h = dimensions().fHeight;
    // libjpeg's rounding: up.
    return {int((w * eighths + 7) / 8), int((h * eighths + 7) / 8)};
  }

  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    // d and cmyk are declared ahead of setjmp because a longjmp that skips the destructor of a C++
    // object is undefined behaviour. Keep objects with destructors out of the code after it.
    Decompressor d;
    volatile JDIMENSION rows = 0;  // read after a longjmp
    std::vector<uint8_t> cmyk;
    if (setjmp(d.err.jump)) return rows ? kIncompleteInput : kInvalidInput;
    setUp(d, *data());
    jpeg_read_header(&d.cinfo, TRUE);
    int eighths = 8;
    // Works back from the size to the scale; n / 8.f is exact, so rounding up returns n itself.
    // Small images can match several: for 1x1 every n fits and 1/8 is taken.
    for (int n = 1; n <= 8; ++n) {
      if (onGetScaledDimensions(n / 8.f) == size) {
        eighths = n;
        break;
      }
    }
    d.cinfo.scale_num = unsigned(eighths);
    d.cinfo.scale_denom = 8;
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so such files are decoded to CMYK
    // and converted row by row below.
    bool isCmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGRA;
    d.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.cinfo);
    if (int(d.cinfo.output_width) != size.fWidth || int(d.cinfo.output_height) != size.fHeight) return kInvalidScale;
    if (isCmyk) cmyk.resize(size_t(size.fWidth) * 4);
    // Adobe's CMYK JPEGs store inverted values.
    bool inverted = d.cinfo.saw_Adobe_marker;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
      uint8_t* row = bgra + size_t(d.cinfo.output_scanline) * rowBytes;
      JSAMPROW target = isCmyk ? cmyk.data() : row;
      if (jpeg_read_scanlines(&d.cinfo, &target, 1) != 1) return rows ? kIncompleteInput : kInvalidInput;
      if (isCmyk) {
        for (int x = 0; x < size.fWidth; ++x) {
          int c = cmyk[size_t(x) * 4], m = cmyk[size_t(x) * 4 + 1], y = cmyk[size_t(x) * 4 + 2], k = cmyk[size_t(x) * 4 + 3];
          // From here on 255 means no ink, so each colour is its own value scaled by k: c = 200
          // and k = 128 give red 200 * 128 / 255 = 100.
          if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
          row[x * 4 + 0] = uint8_t(y * k / 255);
          row[x * 4 + 1] = uint8_t(m * k / 255);
          row[x * 4 + 2] = uint8_t(c * k / 255);
          row[x * 4 + 3] = 255;
        }
      }
      // Counted once the row is complete, so a later error, even one in jpeg_finish_decompress,
      // returns kIncompleteInput and the finished rows are kept.
      rows = rows + 1;
    }
    jpeg_finish_decompress(&d.cinfo);
    return kSuccess;
  }
};

}  // namespace

std::unique_ptr<SkCodec> MakeJpeg(sk_sp<SkData> data, SkCodec::Result* result) {
  if (data->size() < 3 || data->bytes()[0] != 0xFF || data->bytes()[1] != 0xD8 || data->bytes()[2] != 0xFF)
    return nullptr;
  Decompressor d;
  if (setjmp(d.err.jump)) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  setUp(d, *data);
  jpeg_read_header(&d.cinfo, TRUE);
  int64_t w = d.cinfo.image_width, h = d.cinfo.image_height;
  if (!AcceptSize(w, h, "JPEG")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<JpegCodec>(SkISize{int(w), int(h)}, std::move(data));
}

}  // namespace gfx::codec
