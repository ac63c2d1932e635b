/*
 * Reads a video through FFmpeg without compressing it, either to fill a metadata record or to make
 * a JPEG of its first picture. check_file opens the container and stops at the first video stream
 * that has a decoder. get_video_thumb_pic runs a longer chain: decode one frame, turn it by its
 * display matrix, convert it to full-range 4:2:0, encode it and write the file. That chain keeps
 * its FFmpeg objects in one ThumbResources, so an early return releases what was gained so far.
 * The I420 dump and the UTF-8 conversion stand apart from both.
 */
#include "mediautil/transcoder/probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "mediautil/transcoder/slog.h"

namespace mtx {

namespace {

slog::Logger& lg() { return slog::Logger::getInstance(); }

std::string errorText(int code) {
  char buf[64];
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Closes the input on every way out of check_file. A failed avformat_open_input leaves fmt null,
// and then there is nothing to close.
struct InputCloser {
  AVFormatContext* fmt = nullptr;
  ~InputCloser() {
    if (fmt) avformat_close_input(&fmt);
  }
};

// Seconds, rounded up; a stream without a duration takes the file's.
double roundedDuration(const AVFormatContext* fmt, const AVStream* st) {
  // Ticks times the time base give seconds: 900001 ticks of 1/90000 s are 10.00001 s and become
  // 11.
  if (st->duration != AV_NOPTS_VALUE) return std::ceil(av_q2d(st->time_base) * st->duration);
  if (fmt->duration != AV_NOPTS_VALUE) return std::ceil(fmt->duration / double(AV_TIME_BASE));
  return 0;
}

// The average rate comes first and r_frame_rate stands in when it is unset. 30000/1001 gives
// 29.97, which check_file cuts to 29; a zero denominator is never divided by and ends as 0.
double frameRate(const AVStream* st) {
  if (st->avg_frame_rate.num != 0 && st->avg_frame_rate.den != 0) return av_q2d(st->avg_frame_rate);
  return st->r_frame_rate.den != 0 ? av_q2d(st->r_frame_rate) : 0;
}

constexpr AVPixelFormat kJpegFormat = AV_PIX_FMT_YUVJ420P;

// These formats keep Y, U and V in three separate planes with chroma halved both ways, which the
// loops of rotate_frame_i420 rely on. A layout with interleaved chroma, such as NV12, would not
// fit them.
bool rotatable(int format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV420P10BE ||
         format == AV_PIX_FMT_YUV420P10LE;
}

// What the thumbnail maker holds; thumb_cleanup releases what is there.
struct ThumbResources {
  AVPacket* jpegPacket = nullptr;
  AVCodecContext* jpegContext = nullptr;
  SwsContext* scaler = nullptr;
  uint8_t* buffer = nullptr;
  AVFrame* frame = nullptr;
  AVCodecContext* decoder = nullptr;
  AVFormatContext* input = nullptr;
  AVFrame* yuv = nullptr;
  AVPacket* packet = nullptr;
  ~ThumbResources();
};

// Each pointer is null again afterwards, so a second run finds nothing to do. sws_freeContext
// takes its pointer by value, which is why scaler alone is cleared by hand.
void thumb_cleanup(ThumbResources* r) {
  if (r->jpegPacket) av_packet_free(&r->jpegPacket);
  if (r->jpegContext) avcodec_free_context(&r->jpegContext);
  if (r->scaler) sws_freeContext(r->scaler), r->scaler = nullptr;
  if (r->buffer) av_freep(&r->buffer);
  if (r->frame) av_frame_free(&r->frame);
  if (r->decoder) avcodec_free_context(&r->decoder);
  if (r->input) avformat_close_input(&r->input);
  if (r->yuv) av_frame_free(&r->yuv);
  if (r->packet) av_packet_free(&r->packet);
}

ThumbResources::~ThumbResources() { thumb_cleanup(this); }

// The first frame of the stream: packets of other streams are skipped, a
// packet the decoder refuses is passed over, and at the end of the file the
// decoder gives up what it still holds.
bool firstFrame(ThumbResources& r, int streamIndex) {
  while (av_read_frame(r.input, r.packet) >= 0) {
    if (r.packet->stream_index != streamIndex) {
      av_packet_unref(r.packet);
      continue;
    }
    const int sent = avcodec_send_packet(r.decoder, r.packet);
    // The caller still owns its packet whether the decoder took or refused it, so it is released
    // before the next read fills it again.
    av_packet_unref(r.packet);
    if (sent < 0) {
      lg().error("Error sending packet to decoder.");
      continue;
    }
    // A decoder may want several packets before its first picture, for instance when frames are
    // reordered; the loop then reads on.
    if (avcodec_receive_frame(r.decoder, r.frame) == 0) return true;
  }
  // The null packet marks the end of the stream. Without it the decoder would go on asking for
  // input, and a very short clip could yield no picture.
  avcodec_send_packet(r.decoder, nullptr);
  return avcodec_receive_frame(r.decoder, r.frame) == 0;
}

// The JPEG replaces any earlier file; one that cannot be written whole is
// reported, not taken for a thumbnail.
bool writeJpeg(const char* path, const uint8_t* data, int size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail only when they are flushed there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int check_file(const char* path, file_meta_info* info) {
  if (!info || !path || !*path) return -1;
  InputCloser in;
  int ret = avformat_open_input(&in.fmt, path, nullptr, nullptr);
  if (ret < 0) {
    lg().error("Could not open input file");
    lg().error("ffmpeg ret: {}", errorText(ret));
    return -10;
  }
  if (avformat_find_stream_info(in.fmt, nullptr) < 0) {
    lg().error("Failed to retrieve input stream information.");
    return -10;
  }
  const char* name = in.fmt->iformat->name;
  // FFmpeg has one demuxer for this whole family and reports the full list as its name, so a 3GP
  // file passes too.
  if (std::strcmp(name, "mov,mp4,m4a,3gp,3g2,mj2") != 0) {
    lg().error("Only MP4/MOV is supported,             but the current file type is {}.", name);
    return -8;
  }
  if (in.fmt->nb_streams == 0) {
    lg().error("No stream found.");
    return -10;
  }
  for (unsigned i = 0; i < in.fmt->nb_streams; ++i) {
    const AVStream* st = in.fmt->streams[i];
    if (!st) {
      lg().error("Failed to get stream.");
      continue;
    }
    const AVCodecParameters* par = st->codecpar;
    if (!par) {
      lg().error("Failed to get codecpar.");
      continue;
    }
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    // A stream that this FFmpeg build cannot decode is passed over, so a later video stream can
    // still supply the record.
    if (!avcodec_find_decoder(par->codec_id)) {
      lg().error("Failed to find codec.");
      continue;
    }
    const double duration = roundedDuration(in.fmt, st);
    const double fps = frameRate(st);
    lg().info("Video Stream {}: ", i);
    lg().info("  Duration: {} seconds", duration);
    lg().info("  Width: {}", par->width);
    lg().info("  Height: {}", par->height);
    lg().info("  Bitrate: {} kbps", in.fmt->bit_rate / 1000);
    lg().info("  Frame Rate: {:03.2f} fps", fps);
    info->width = par->width;
    info->height = par->height;
    info->bitrate = static_cast<int32_t>(par->bit_rate / 1000);
    info->fps = static_cast<int32_t>(fps);
    // Converting an out-of-range double to an integer is undefined, so a value above INT32_MAX, a
    // negative one or NaN is stored as 0. The negated comparison is what catches NaN.
    info->duration = duration > INT32_MAX || !(duration >= 0) ? 0 : static_cast<int32_t>(duration);
    return 0;
  }
  lg().error("No video stream found.");
  return -10;
}

int get_frame_angle(const AVFrame* frame) {
  if (!frame) return 0;
  for (int i = 0; i < frame->nb_side_data; ++i) {
    const AVFrameSideData* sd = frame->side_data[i];
    // A display matrix is nine 32-bit integers, so side data under 36 bytes is skipped rather than
    // read past its end.
    if (sd->type != AV_FRAME_DATA_DISPLAYMATRIX || sd->size < 9 * sizeof(int32_t)) continue;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(sd->data));
    // A degenerate matrix has no angle.
    return std::isfinite(angle) ? static_cast<int>(std::trunc(angle)) : 0;
  }
  return 0;
}

AVFrame* rotate_frame_i420(const AVFrame* src, int angle) {
  // Positive angles turn counter-clockwise, so each turn has two names: 90 is -270, 180 is -180
  // and 270 is -90.
  const bool quarter = angle == 90 || angle == -270, half = angle == 180 || angle == -180,
             threeQuarter = angle == 270 || angle == -90;
  if (!src || !(quarter || half || threeQuarter)) {
    lg().error("[rotate_frame_i420] Not support angle: {}", angle);
    return nullptr;
  }
  AVFrame* dst = av_frame_alloc();
  if (!dst) return nullptr;
  dst->format = src->format;
  // A quarter turn swaps the sides, 1920x1080 becoming 1080x1920. Format and size must be set
  // before av_frame_get_buffer, which derives the planes from them.
  dst->width = half ? src->width : src->height;
  dst->height = half ? src->height : src->width;
  if (av_frame_get_buffer(dst, 32) < 0) {
    av_frame_free(&dst);
    return nullptr;
  }
  // Bytes per sample. The two bytes of a 10-bit sample are moved together as they stand, so both
  // byte orders work alike.
  const int sample =
      src->format == AV_PIX_FMT_YUV420P10BE || src->format == AV_PIX_FMT_YUV420P10LE ? 2 : 1;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane == 0 ? src->width : src->width / 2;
    const int h = plane == 0 ? src->height : src->height / 2;
    const uint8_t* in = src->data[plane];
    uint8_t* out = dst->data[plane];
    const int inStride = src->linesize[plane], outStride = dst->linesize[plane];
    for (int i = 0; i < h; ++i) {
      for (int j = 0; j < w; ++j) {
        int row, col;
        // In a plane 4 wide and 2 high turned by 90, the top right sample (i = 0, j = 3) lands at
        // row 0, column 0, and the top left one at row 3, column 0. Turned by 270, the top left
        // sample goes to row 0, column 1.
        if (quarter) row = w - 1 - j, col = i;
        else if (half) row = h - 1 - i, col = w - 1 - j;
        else row = j, col = h - 1 - i;
        // Line sizes are in bytes and may include padding, so only the column is multiplied by
        // sample. Widening before the multiplication keeps large offsets from overflowing int.
        std::memcpy(out + static_cast<ptrdiff_t>(row) * outStride + col * sample,
                    in + static_cast<ptrdiff_t>(i) * inStride + j * sample, sample);
      }
    }
  }
  return dst;
}

int get_video_thumb_pic(const char* videoPath, const char* jpegPath) {
  ThumbResources r;
  if (avformat_open_input(&r.input, videoPath, nullptr, nullptr) < 0) {
    lg().error("Could not open input file.");
    return -6;
  }
  // Frames then carry the stream's display matrix, which holds the rotation.
  av_format_inject_global_side_data(r.input);
  if (avformat_find_stream_info(r.input, nullptr) < 0) {
    lg().error("Failed to retrieve input stream information.");
    return -6;
  }
  int index = -1;
  for (unsigned i = 0; i < r.input->nb_streams && index < 0; ++i)
    if (r.input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) index = static_cast<int>(i);
  if (index < 0) {
    lg().error("Could not find a video stream in the input file.");
    return -6;
  }
  const AVCodecParameters* par = r.input->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) {
    lg().error("Codec not found.");
    return -6;
  }
  if (!(r.decoder = avcodec_alloc_context3(codec))) {
    lg().error("Failed to allocate codec context.");
    return -6;
  }
  // The parameters carry the size and the extradata, such as the H.264 parameter sets that an MP4
  // usually stores outside its packets, so they must be in place before the decoder opens.
  if (avcodec_parameters_to_context(r.decoder, par) < 0) {
    lg().error("Failed to copy codec parameters to codec context.");
    return -6;
  }
  if (avcodec_open2(r.decoder, codec, nullptr) < 0) {
    lg().error("Failed to open codec.");
    return -6;
  }
  if (!(r.frame = av_frame_alloc()) || !(r.packet = av_packet_alloc())) {
    lg().error("Could not allocate frame.");
    return -6;
  }
  if (!firstFrame(r, index)) {
    lg().error("No frame could be decoded.");
    return -6;
  }
  const int angle = get_frame_angle(r.frame);
  if (angle != 0) {
    if (rotatable(r.frame->format)) {
      AVFrame* turned = rotate_frame_i420(r.frame, angle);
      if (!turned) return -8;
      // The decoded frame is freed only once the turned copy exists; r then owns the copy in its
      // place.
      av_frame_free(&r.frame);
      r.frame = turned;
    } else {
      lg().error("Cannot rotate frame: unsupported pixel format.");
    }
  }
  // Read after the turn, so the encoder and the scaler get the upright size.
  const int width = r.frame->width, height = r.frame->height;
  const AVCodec* jpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!jpeg) {
    lg().error("JPEG codec not found.");
    return -8;
  }
  if (!(r.jpegContext = avcodec_alloc_context3(jpeg))) {
    lg().error("Failed to allocate JPEG codec context.");
    return -6;
  }
  r.jpegContext->pix_fmt = kJpegFormat;
  r.jpegContext->width = width;
  r.jpegContext->height = height;
  // The encoder does not open without a time base. A single picture has no timing, so a plain 1/1
  // serves.
  r.jpegContext->time_base = AVRational{1, 1};
  r.jpegContext->qmin = 10;
  r.jpegContext->qmax = 20;
  r.jpegContext->color_range = AVCOL_RANGE_JPEG;
  if (avcodec_open2(r.jpegContext, jpeg, nullptr) < 0) {
    lg().error("Failed to open JPEG codec.");
    return -6;
  }
  if (!(r.jpegPacket = av_packet_alloc())) {
    lg().error("Could not allocate JPEG packet.");
    return -6;
  }
  // I420 in the full range the JPEG declares: the scaler stretches video's
  // limited range only towards the full-range name of the layout.
  r.scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(r.frame->format), width,
                            height, kJpegFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!r.scaler) {
    lg().error("Failed to create swscale context.");
    return -6;
  }
  if (!(r.yuv = av_frame_alloc())) {
    lg().error("Failed to allocate YUV frame.");
    return -6;
  }
  // Alignment 1 packs the lines without padding: 1080x1920 needs 1080 * 1920 * 3 / 2 = 3110400
  // bytes. This format and kJpegFormat share one layout and differ only in sample range.
  const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1);
  if (size <= 0 || !(r.buffer = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(size))))) {
    lg().error("Could not allocate JPEG buffer.");
    return -6;
  }
  av_image_fill_arrays(r.yuv->data, r.yuv->linesize, r.buffer, AV_PIX_FMT_YUV420P, width, height,
                       1);
  // av_image_fill_arrays sets only plane pointers and line sizes, so the frame still has to be
  // given its format and size. Its planes lie in r.buffer, which must outlive their use.
  r.yuv->format = kJpegFormat;
  r.yuv->width = width;
  r.yuv->height = height;
  r.yuv->color_range = AVCOL_RANGE_JPEG;
  sws_scale(r.scaler, r.frame->data, r.frame->linesize, 0, r.frame->height, r.yuv->data,
            r.yuv->linesize);
  if (const int err = avcodec_send_frame(r.jpegContext, r.yuv); err < 0) {
    lg().error("Failed to send frame to JPEG encoder, err={}", err);
    return -6;
  }
  // MJPEG codes each picture by itself, so the one frame yields its packet without draining the
  // encoder.
  if (avcodec_receive_packet(r.jpegContext, r.jpegPacket) < 0) {
    lg().error("Failed to receive JPEG packet from encoder.");
    return -6;
  }
  if (!writeJpeg(jpegPath, r.jpegPacket->data, r.jpegPacket->size)) {
    lg().error("Could not write the JPEG file {}.", jpegPath);
    return -6;
  }
  return 0;
}

void save_i420_to_file(const AVFrame* frame, const char* path) {
  if (!frame || !frame->data[0]) {
    av_log(nullptr, AV_LOG_ERROR, "Invalid AVFrame.\n");
    return;
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    av_log(nullptr, AV_LOG_ERROR, "Could not open file for writing.\n");
    return;
  }
  // Lines are written with their padding: an 8-bit frame 1900 wide with 1920-byte lines has to be
  // viewed as 1920 wide.
  std::fwrite(frame->data[0], 1, static_cast<size_t>(frame->linesize[0]) * frame->height, f);
  for (int plane = 1; plane < 3; ++plane)
    if (frame->data[plane])
      std::fwrite(frame->data[plane], 1,
                  static_cast<size_t>(frame->linesize[plane]) * (frame->height / 2), f);
  std::fclose(f);
}

std::string ConvertToUTF8(const std::wstring& text) {
  static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");
  if (text.empty()) return {};
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  // UTF-8 takes at most 4 bytes for a character, so 16 leave ample room and iconv does not stop
  // for lack of output space.
  std::vector<char> out(text.size() * 16);
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(wchar_t), outLeft = out.size();
  char* o = out.data();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv conversion failed");
  // iconv moves o past the last byte written: U+00E9 alone takes two, so its 16-byte buffer is cut
  // to 2.
  return std::string(out.data(), static_cast<size_t>(o - out.data()));
}

}  // namespace mtx
