/*
 * Turns length-prefixed H.264 units into BGRA pictures and writes such pictures as PNG files.
 * setParameterSets() must come first, as decode() puts the stored SPS and PPS in front of the
 * units it rewrites to Annex B. libavcodec then yields a planar 4:2:0 frame, which is converted
 * pixel by pixel.
 */
#include "casting/test_tools/box/box_video_decoder.h"

#include <png.h>

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace casting::box {

std::array<uint8_t, 3> BoxPicture::rgbAt(int x, int y) const {
  // Four bytes a pixel, rows without padding: in a picture 4 wide, point (1, 2) starts at byte (2
  // * 4 + 1) * 4 = 36. The point must lie inside the picture.
  const uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[2], p[1], p[0]};
}

bool BoxPicture::writePng(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in a later write call also
  // ends in this branch, which frees the structs and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The rows hold blue first, while PNG stores red first; libpng swaps them while writing.
  png_set_bgr(png);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<uint8_t*>(bgra.data() + static_cast<size_t>(y) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

struct BoxVideoDecoder::Impl {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<uint8_t> headers;  // SPS and PPS in Annex B
  ~Impl() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
};

BoxVideoDecoder::BoxVideoDecoder() : impl_(std::make_unique<Impl>()) {
  if (!impl_->codec) return;
  impl_->context = avcodec_alloc_context3(impl_->codec);
  // Freeing also nulls the context, which is how decode() knows that there is no usable decoder.
  if (impl_->context && avcodec_open2(impl_->context, impl_->codec, nullptr) < 0)
    avcodec_free_context(&impl_->context);
}

BoxVideoDecoder::~BoxVideoDecoder() = default;

void BoxVideoDecoder::setParameterSets(const AvcParameterSets& sets) {
  static const uint8_t start[4] = {0, 0, 0, 1};
  auto& h = impl_->headers;
  // assign() drops the earlier sets, so a new codec configuration replaces the old one.
  h.assign(start, start + 4);
  h.insert(h.end(), sets.sps.begin(), sets.sps.end());
  h.insert(h.end(), start, start + 4);
  h.insert(h.end(), sets.pps.begin(), sets.pps.end());
}

std::optional<BoxPicture> BoxVideoDecoder::decode(const std::vector<uint8_t>& units) {
  Impl& d = *impl_;
  if (!d.context) return std::nullopt;
  std::vector<uint8_t> annexB = d.headers;
  // Each unit has a 4-byte big-endian length: 00 00 00 05 takes the next 5 bytes and moves `at` on
  // by 9.
  for (size_t at = 0; at + 4 <= units.size();) {
    const size_t n = (static_cast<size_t>(units[at]) << 24) | (units[at + 1] << 16) |
                     (units[at + 2] << 8) | units[at + 3];
    // The loop condition keeps this subtraction from wrapping; a length beyond the data rejects
    // the whole frame.
    if (n > units.size() - at - 4) return std::nullopt;
    annexB.insert(annexB.end(), {0, 0, 0, 1});
    annexB.insert(annexB.end(), units.begin() + static_cast<long>(at + 4),
                  units.begin() + static_cast<long>(at + 4 + n));
    at += 4 + n;
  }
  // libavcodec may read past the end of its input, so zeroed padding follows the data but is left
  // out of the packet size.
  annexB.resize(annexB.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  d.packet->data = annexB.data();
  d.packet->size = static_cast<int>(annexB.size() - AV_INPUT_BUFFER_PADDING_SIZE);
  if (avcodec_send_packet(d.context, d.packet) < 0) return std::nullopt;
  // A picture that is not ready yet also ends here, as nullopt.
  if (avcodec_receive_frame(d.context, d.frame) < 0) return std::nullopt;
  const AVFrame* f = d.frame;
  if (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P) return std::nullopt;
  BoxPicture out;
  out.width = f->width;
  out.height = f->height;
  out.bgra.resize(static_cast<size_t>(f->width) * f->height * 4);
  // BT.601 limited range, as the encoder wrote it.
  for (int y = 0; y < f->height; ++y) {
    for (int x = 0; x < f->width; ++x) {
      const int Y = f->data[0][y * f->linesize[0] + x] - 16;
      // Chroma has half the resolution both ways: pixels (2, 2) to (3, 3) share sample (1, 1).
      const int U = f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128;
      const int V = f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128;
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      uint8_t* p = out.bgra.data() + (static_cast<size_t>(y) * f->width + x) * 4;
      // The factors are scaled by 256 and 128 rounds. With neutral chroma, luma 235 gives (298 *
      // 219 + 128) >> 8 = 255, and luma 16 gives 0.
      p[2] = clamp((298 * Y + 409 * V + 128) >> 8);
      p[1] = clamp((298 * Y - 100 * U - 208 * V + 128) >> 8);
      p[0] = clamp((298 * Y + 516 * U + 128) >> 8);
      p[3] = 255;
    }
  }
  return out;
}

}  // namespace casting::box
