/*
 * Re-encodes the H.264 video of a file at a bitrate chosen from its size and frame rate, copies
 * its AAC audio unchanged, and reports progress through a callback. The host calls init, which
 * probes the source and fixes the target rate, and then start_compress, which runs the whole job
 * on one worker thread. There, transcode reads packets one by one: video goes through video_step
 * and encode_step, audio through audio_step, and both end in the same interleaved output. All
 * library objects live in a Work struct on the worker's stack, so the threads share little more
 * than the stop flag and the callback pair. A stop is noticed between packets and ends the job
 * without a final notification.
 */
#include "mediautil/transcoder/tiny_transcoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "mediautil/transcoder/probe.h"
#include "mediautil/transcoder/slog.h"

namespace mtx {

namespace {

slog::Logger& lg() { return slog::Logger::getInstance(); }

// Both corners are inclusive, so neighbouring bands share an edge and the order of the table
// decides: 1280x720 fits two rows and takes the earlier one, with 65536 bits per frame.
struct Band {
  int lowW, lowH, highW, highH, bitsPerFrame;
};
constexpr Band kBands[] = {
    {0, 0, 640, 360, 24576},          {640, 360, 960, 540, 49152},
    {960, 540, 1280, 720, 65536},     {1280, 720, 1920, 1080, 131072},
    {1920, 1080, 2560, 1440, 196608}, {2560, 1440, 3840, 2160, 262144},
    {3840, 2160, 7680, 4320, 524288},
};
// A whole rate in bits per second, not multiplied by the frame rate. It also serves shapes that
// fall between the bands, such as 480x480, which is too high for the first row and too narrow for
// the second.
constexpr int kOutsideBands = 20971520;

bool within(const Band& b, int w, int h) {
  return b.lowW <= w && w <= b.highW && b.lowH <= h && h <= b.highH;
}

// A worker's result that tells which code the host gets.
constexpr int kRotated = -11;

}  // namespace

// An unset and an empty variable both give the default. The name is looked up only when the job
// runs, so an unknown encoder shows up as a failed job and not as an error from init.
std::string video_encoder_name() {
  const char* name = std::getenv("MTX_TRANS_VIDEO_ENCODER");
  return name && *name ? name : "libx264";
}

// Returns bits per second, or -1 when a dimension is not positive. Each band is tried in both
// orientations, so 720x1280 gets the same rate as 1280x720: at 30 frames a second, 30 * 65536 =
// 1966080.
int guess_best_bitrate(int width, int height, int fps) {
  if (width <= 0 || height <= 0) return -1;
  for (const Band& b : kBands)
    if (within(b, width, height) || within(b, height, width)) {
      // A damaged file can claim thousands of frames a second; the rate then
      // stops at the largest one instead of wrapping.
      const int64_t rate = int64_t{fps} * b.bitsPerFrame;
      // The product is formed in 64 bits so that it can be compared before narrowing: 5000 frames
      // a second in the top band give 2621440000, which an int cannot hold.
      return rate > INT32_MAX ? INT32_MAX : static_cast<int>(rate);
    }
  return kOutsideBands;
}

// The target is in bits per second and the source in kilobits, hence the division by 1024. The
// source must reach about 1.1 times the target: 1966080 becomes 1920, then 2112, so a source of
// 2200 is accepted and one of 2000 is turned down.
bool worth_compressing(int target, int64_t sourceKbps) {
  return !(static_cast<float>(target) * 1.1f * (1.0f / 1024.0f) > static_cast<float>(sourceKbps));
}

// What the worker holds; transcode_cleanup releases what is there.
struct TinyTranscoder::Work {
  AVFormatContext* input = nullptr;
  AVFormatContext* output = nullptr;
  AVCodecContext* decoder = nullptr;
  AVCodecContext* encoder = nullptr;
  AVCodecContext* audioDecoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* converted = nullptr;
  AVPacket* packet = nullptr;
  AVPacket* encoded = nullptr;
  int videoIndex = -1, audioIndex = -1;
  // Both output streams belong to the output context and are gone once that is freed, so they are
  // not released on their own.
  AVStream* outVideo = nullptr;
  AVStream* outAudio = nullptr;
  bool fileOpened = false;  // the task opened the destination file
  // Starts well below zero because an encoder that reorders frames can give its first packets
  // negative decode times; a start at 0 would make encode_step drop them.
  int64_t lastDts = -90000;
  int64_t written = 0;
  int64_t totalFrames = 0;
  int failureCode = -6;
};

TinyTranscoder::TinyTranscoder(int id, std::string source, std::string destination)
    : source_(std::move(source)), destination_(std::move(destination)), id_(id) {}

// The worker uses this object's members throughout, so it has to be finished before they are
// destroyed.
TinyTranscoder::~TinyTranscoder() {
  stop_compress();
  // A flag set before the start leaves the worker to be waited for here.
  if (worker_.joinable()) worker_.join();
}

int TinyTranscoder::init() {
  file_meta_info info{};
  if (const int r = check_file(source_.c_str(), &info); r < 0) {
    lg().error("check_file failed, ret: {}", r);
    return r;
  }
  width_ = info.width;
  height_ = info.height;
  fps_ = info.fps;
  sourceBitrate_ = info.bitrate;
  duration_ = info.duration;
  const int target = guess_best_bitrate(width_, height_, fps_);
  // The probed size, rate and duration are already stored at this point, but the target bitrate is
  // set only for a source that is accepted.
  if (!worth_compressing(target, sourceBitrate_)) return -100;
  targetBitrate_ = target;
  return 0;
}

int TinyTranscoder::start_compress() {
  lg().info("=====>compress start, id:{}, filename:{},  src bitrate:{}kbps, target bitrate:{}kbps.",
            id_, source_, sourceBitrate_, targetBitrate_ / 1000);
  // The worker relies on the values init stored, so a successful init comes first. Assigning to a
  // thread that is still joinable terminates the program, so a second start is not allowed while
  // an earlier worker has not been joined.
  worker_ = std::thread([this] { transcode_thread_fun(); });
  return 0;
}

int TinyTranscoder::stop_compress() {
  // Only the first caller joins; later calls return at once, even if that join is still in
  // progress. The callback runs on the worker, so calling this from it would make the thread join
  // itself.
  if (stop_.exchange(true)) return 0;
  if (worker_.joinable()) worker_.join();
  return 0;
}

void TinyTranscoder::set_notify(compress_notify_func func, void* userData) {
  // The function and its user data change under one lock, so the worker never pairs a new function
  // with old data.
  std::lock_guard<std::mutex> lock(notifyMutex_);
  _compress_notify = func;
  userData_ = userData;
}

void TinyTranscoder::notify_compress_progress(int code, int progress) {
  compress_notify_func func;
  void* user;
  {
    // The pair is copied and the lock released before the call, so the callback may itself call
    // set_notify without a deadlock. A callback replaced at that moment can still be called once
    // more with its old data.
    std::lock_guard<std::mutex> lock(notifyMutex_);
    func = _compress_notify;
    user = userData_;
  }
  if (!func) {
    lg().debug("!!!===>trans_id={}, process={}, but _compress_notify is nullptr! ", id_, progress);
    return;
  }
  // This lives on the stack, so the pointer handed to the host is valid only during the call.
  compress_notify_info info{code, id_, progress, width_, height_, targetBitrate_, duration_};
  func(1, &info, user);
  lg().debug("!!!===>trans_id={}, process={}", id_, progress);
}

void TinyTranscoder::transcode_thread_fun() {
  const auto started = std::chrono::steady_clock::now();
  lg().info("======>start compress process, filename:{}", source_);
  Work w;
  const int r = transcode(w);
  if (r == 1) return;  // stopped: no word to the host
  if (r < 0) {
    // A failure is reported with progress -1 before the release, so the destination may still be
    // open while the host handles it.
    notify_compress_progress(w.failureCode, -1);
    transcode_cleanup(w);
    return;
  }
  // On success the order is reversed: the output is closed first, so the host finds a complete,
  // closed file when it is told 100.
  transcode_cleanup(w);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  lg().info("======>compress process cost {} ms, id={}.", ms, id_);
  notify_compress_progress(0, 100);
}

// 0 done (trailer written), 1 stopped (released), negative failed (the code
// in w.failureCode, not yet released).
int TinyTranscoder::transcode(Work& w) {
  // Logs the line, stores the code for the host and returns -1, so a failing step can leave in one
  // statement. Releasing is left to the caller.
  const auto fail = [&](const char* line, int code = -6) {
    lg().error("{}", line);
    w.failureCode = code;
    return -1;
  };
  if (avformat_open_input(&w.input, source_.c_str(), nullptr, nullptr) < 0)
    return fail("Could not open input file");
  // Frames then carry the stream's display matrix, which holds the rotation.
  av_format_inject_global_side_data(w.input);
  if (avformat_find_stream_info(w.input, nullptr) < 0) return fail("Could not find stream information");
  for (unsigned i = 0; i < w.input->nb_streams; ++i) {
    const AVCodecParameters* par = w.input->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Every video stream is checked, not just the one used, so an embedded cover picture in
      // another format also rejects the file. With several accepted streams the last one wins.
      if (par->codec_id != AV_CODEC_ID_H264) {
        lg().error("Unsupported video codec {}", static_cast<int>(par->codec_id));
        w.failureCode = -8;
        return -1;
      }
      w.videoIndex = static_cast<int>(i);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      if (par->codec_id != AV_CODEC_ID_AAC) {
        lg().error("Unsupported audio codec {}", static_cast<int>(par->codec_id));
        w.failureCode = -9;
        return -1;
      }
      w.audioIndex = static_cast<int>(i);
    }
  }
  if (w.videoIndex < 0) return fail("Could not find video stream");
  AVStream* inVideo = w.input->streams[w.videoIndex];

  const AVCodec* decoder = avcodec_find_decoder(inVideo->codecpar->codec_id);
  if (!decoder) return fail("Codec not found");
  if (!(w.decoder = avcodec_alloc_context3(decoder)))
    return fail("Could not allocate video codec context");
  if (avcodec_parameters_to_context(w.decoder, inVideo->codecpar) < 0)
    return fail("Failed to copy codec parameters to codec context");
  w.decoder->time_base = inVideo->time_base;
  w.decoder->pkt_timebase = inVideo->time_base;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "threads", "auto", 0);
  // The result is kept rather than tested at once because the dictionary must be freed on failure
  // too; entries the decoder did not take remain in it.
  const int opened = avcodec_open2(w.decoder, decoder, &options);
  av_dict_free(&options);
  if (opened < 0) return fail("Could not open codec");

  if (avformat_alloc_output_context2(&w.output, nullptr, nullptr, destination_.c_str()) < 0 ||
      !w.output)
    return fail("Could not create output context");
  const std::string encoderName = video_encoder_name();
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
  if (!encoder) return fail("Codec not found");
  if (!(w.outVideo = avformat_new_stream(w.output, nullptr)))
    return fail("Failed to create output stream");
  if (!(w.encoder = avcodec_alloc_context3(encoder)))
    return fail("Could not allocate video codec context");
  w.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  w.encoder->bit_rate = targetBitrate_;
  w.encoder->rc_max_rate = targetBitrate_;
  // Twice the largest rate does not fit the field; it stops at the largest.
  w.encoder->rc_buffer_size = static_cast<int>(std::min<int64_t>(2 * int64_t{targetBitrate_}, INT_MAX));
  w.encoder->width = w.decoder->width;
  w.encoder->height = w.decoder->height;
  // The encoder counts in the input stream's unit, so decoded timestamps go in unchanged.
  // encode_step converts from that same unit, and the two must stay in step.
  w.encoder->time_base = inVideo->time_base;
  w.encoder->framerate = inVideo->avg_frame_rate;
  w.encoder->gop_size = 100;
  w.encoder->max_b_frames = 4;
  // Containers with this flag keep the codec's parameter sets in the file header instead of in the
  // packets. It has to be set before the encoder opens, and the parameters are copied to the
  // stream after that, when the header data exists.
  if (w.output->oformat->flags & AVFMT_GLOBALHEADER) w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.encoder, encoder, nullptr) < 0) return fail("Could not open codec");
  if (avcodec_parameters_from_context(w.outVideo->codecpar, w.encoder) < 0)
    return fail("Failed to copy encoder parameters to output stream");

  if (w.audioIndex >= 0) {
    const AVStream* inAudio = w.input->streams[w.audioIndex];
    const AVCodec* audio = avcodec_find_decoder(inAudio->codecpar->codec_id);
    if (!audio) return fail("Codec not found");
    if (!(w.audioDecoder = avcodec_alloc_context3(audio)))
      return fail("Could not allocate audio codec context");
    if (avcodec_parameters_to_context(w.audioDecoder, inAudio->codecpar) < 0)
      return fail("Failed to copy codec parameters to codec context");
    if (avcodec_open2(w.audioDecoder, audio, nullptr) < 0) return fail("Could not open codec");
    if (!(w.outAudio = avformat_new_stream(w.output, nullptr)))
      return fail("Failed to create output audio stream");
    if (avcodec_parameters_copy(w.outAudio->codecpar, inAudio->codecpar) < 0)
      return fail("Failed to copy audio codec parameters to output stream");
    w.outAudio->codecpar->codec_tag = 0;  // the output container picks its own tag
    // Only a wish: the muxer may choose another unit when the header is written, which is why
    // audio_step rescales.
    w.outAudio->time_base = inAudio->time_base;
  }

  if (!(w.output->oformat->flags & AVFMT_NOFILE)) {
    if (avio_open(&w.output->pb, destination_.c_str(), AVIO_FLAG_WRITE) < 0)
      return fail("Could not open output file");
    // transcode_cleanup closes the file handle only when this is set.
    w.fileOpened = true;
  }
  // Both streams must exist with their parameters by now. Their final time units are settled here,
  // so packets can be rescaled only afterwards.
  if (avformat_write_header(w.output, nullptr) < 0)
    return fail("Error occurred when opening output file");

  // Frames of another layout (10-bit, 4:2:2) are converted to the encoder's.
  if (w.decoder->pix_fmt != w.encoder->pix_fmt) {
    w.scaler = sws_getContext(w.decoder->width, w.decoder->height, w.decoder->pix_fmt,
                              w.encoder->width, w.encoder->height, w.encoder->pix_fmt, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!w.scaler) lg().error("Could not create scaling context");
  }

  // Without a frame count the duration and frame rate give an estimate.
  w.totalFrames = inVideo->nb_frames > 0 ? inVideo->nb_frames
                                         : static_cast<int64_t>(duration_) * fps_;
  lg().info("total_frames = {}", w.totalFrames);
  w.lastDts = -90000;
  w.written = 0;
  if (!(w.packet = av_packet_alloc()) || !(w.encoded = av_packet_alloc()) ||
      !(w.frame = av_frame_alloc()))
    return fail("Could not allocate packet");

  while (av_read_frame(w.input, w.packet) >= 0) {
    int progress = 0;
    // Counts video packets written: 150 of 300 gives 50. The value is held at 99 even if the
    // estimated total was too low, since 100 is sent only after the trailer is written and the
    // file closed. With no total it stays 0.
    if (w.totalFrames > 0) {
      progress = static_cast<int>(static_cast<float>((w.written * 100) / w.totalFrames) + 0.5f);
      if (progress > 98) progress = 99;
    }
    notify_compress_progress(0, progress);
    // The only place where the stop flag is read. A stop that arrives during the flush below no
    // longer interrupts: the file is finished and the host gets 100.
    if (stop_) {
      av_packet_unref(w.packet);
      lg().info("transcode manual stopped.");
      // The caller returns at once on 1 without releasing anything, so it is done here. No trailer
      // is written.
      transcode_cleanup(w);
      return 1;
    }
    if (w.packet->stream_index == w.videoIndex) {
      const int r = video_step(w, w.packet);
      // The decoder does not take over the packet, so it is released here before a failure can
      // leave the loop.
      av_packet_unref(w.packet);
      if (r < 0) {
        w.failureCode = r == kRotated ? kRotated : -6;
        return -1;
      }
    } else if (w.packet->stream_index == w.audioIndex) {
      // Needs no unref: the interleaved writer takes over the packet's reference, even when it
      // fails, and leaves the packet blank for the next read.
      if (audio_step(w, w.packet) < 0) {
        w.failureCode = -6;
        return -1;
      }
    } else {
      av_packet_unref(w.packet);
    }
  }

  lg().info("======>start decode flushing...");
  // The null packet makes the decoder give up the frames it still holds, and then the encoder.
  // These must reach the file before the trailer.
  int r = video_step(w, nullptr);
  if (r < 0) lg().error("Error compress video when flush, ret = {}.", r);
  if (r == 0 && w.audioIndex >= 0) {
    r = audio_step(w, nullptr);
    if (r < 0) lg().error("Error compress audio when flush, ret = {}.", r);
  }
  if (r < 0) {
    w.failureCode = r == kRotated ? kRotated : -6;
    return -1;
  }
  if (av_write_trailer(w.output) < 0) return fail("Error occurred when closing output file");
  return 0;
}

// Feeds one packet, or null to flush, and encodes every frame that becomes available. Receiving
// until the decoder asks for more input also keeps it ready to accept the next packet. Returns 0,
// kRotated or another negative code; after a flush it must not be called again for this job.
int TinyTranscoder::video_step(Work& w, const AVPacket* packet) {
  int r = avcodec_send_packet(w.decoder, packet);
  if (r < 0) {
    lg().error("{}", packet ? "[video]Error sending packet for decoding"
                            : "[video]Error sending null frame for decoding");
    return r;
  }
  while ((r = avcodec_receive_frame(w.decoder, w.frame)) >= 0) {
    lg().debug("    ==>[video]after decode, pts:{}, pkt_dts:{}, frame type:{}", w.frame->pts,
               w.frame->pkt_dts, static_cast<int>(w.frame->pict_type));
    // Tested on each decoded frame, so a rotated source fails once its first frame is out, when
    // the output header has already been written.
    if (get_frame_angle(w.frame) != 0) {
      lg().warn("[video]Rotated video is not supported.");
      av_frame_unref(w.frame);
      return kRotated;
    }
    AVFrame* toEncode = w.frame;
    if (w.scaler) {
      // The converter follows the frame: a stream whose picture size or sample
      // layout changes midway is never read with the sizes of its first frames.
      // One that cannot be made for it leaves the frames as they are, as at the start.
      w.scaler = sws_getCachedContext(w.scaler, w.frame->width, w.frame->height,
                                      static_cast<AVPixelFormat>(w.frame->format), w.encoder->width,
                                      w.encoder->height, w.encoder->pix_fmt, SWS_BICUBIC, nullptr,
                                      nullptr, nullptr);
      if (!w.scaler) lg().error("Could not create scaling context");
    }
    if (w.scaler) {
      // Made once and reused, which works because the encoder's size and layout stay fixed for the
      // whole job.
      if (!w.converted) {
        if (!(w.converted = av_frame_alloc())) {
          lg().error("[video]Could not allocate sws_frame");
          av_frame_unref(w.frame);
          return -1;
        }
        w.converted->format = w.encoder->pix_fmt;
        w.converted->width = w.encoder->width;
        w.converted->height = w.encoder->height;
        if (av_frame_get_buffer(w.converted, 32) < 0) {
          lg().error("[video]Could not allocate buffer for sws_frame");
          av_frame_unref(w.frame);
          return -1;
        }
      }
      // The encoder may still hold a reference to the previous picture for look-ahead or
      // reordering. This gives the frame a fresh buffer in that case; without it the next
      // conversion would overwrite a picture not yet encoded.
      if (av_frame_make_writable(w.converted) < 0) {
        av_frame_unref(w.frame);
        return -1;
      }
      sws_scale(w.scaler, w.frame->data, w.frame->linesize, 0, w.frame->height, w.converted->data,
                w.converted->linesize);
      // The conversion touches pixels only, so the timestamp has to be carried over before the
      // source frame is released.
      w.converted->pts = w.frame->pts;
      av_frame_unref(w.frame);
      toEncode = w.converted;
    }
    const int e = encode_step(w, toEncode);
    // Has an effect only for frames encoded directly; after a conversion the frame is already
    // empty and this does nothing.
    av_frame_unref(w.frame);
    if (e < 0) return e;
  }
  // Needing more input and having reached the end are the normal ways out of the loop, not errors.
  r = (r == AVERROR(EAGAIN) || r == AVERROR_EOF) ? 0 : r;
  // The encoder is flushed only after the decoder has handed over its last frame, since it accepts
  // no frames after the null one.
  if (r == 0 && !packet) {
    lg().info("[video]flush encoder data...");
    return encode_step(w, nullptr);
  }
  return r;
}

// Sends one frame, or null to drain, and writes every packet the encoder has ready. One frame may
// yield no packet or several, because the encoder delays and reorders frames.
int TinyTranscoder::encode_step(Work& w, AVFrame* frame) {
  int r = avcodec_send_frame(w.encoder, frame);
  if (r < 0) {
    lg().error("{}", frame ? "[video]Error sending frame for encoding."
                           : "[video]Error sending nullptr frame for encoding.");
    return r;
  }
  if (frame) lg().debug("  [video]frame.pts={}, frame.pkt_dts={}", frame->pts, frame->pkt_dts);
  const AVRational from = w.input->streams[w.videoIndex]->time_base, to = w.outVideo->time_base;
  while ((r = avcodec_receive_packet(w.encoder, w.encoded)) >= 0) {
    // With an input unit of 1/30 and an output unit of 1/15360, a time of 10 becomes 5120. The
    // pass flag lets the special value for a missing timestamp through unscaled.
    w.encoded->pts = av_rescale_q_rnd(w.encoded->pts, from, to,
                                      static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    w.encoded->dts = av_rescale_q_rnd(w.encoded->dts, from, to,
                                      static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Keeps decode times strictly rising in the output: after 5120, another 5120 is dropped.
    // Rounding to a coarser unit can make two times equal. Dropped packets do not count towards
    // progress.
    if (w.encoded->dts <= w.lastDts) {
      lg().warn("[video]packet.pts <= last_dts, packet.dts:{}, last_dts:{}", w.encoded->dts,
                w.lastDts);
      av_packet_unref(w.encoded);
      continue;
    }
    lg().debug("    ==> [video]packet.pts={}, packet.dts={}", w.encoded->pts, w.encoded->dts);
    w.encoded->duration = av_rescale_q(w.encoded->duration, from, to);
    w.encoded->stream_index = w.outVideo->index;
    // Noted before the write, because the writer takes over the packet and clears its fields.
    w.lastDts = w.encoded->dts;
    if ((r = av_interleaved_write_frame(w.output, w.encoded)) < 0) {
      lg().error("[video]Error writing packet to output file");
      return r;
    }
    ++w.written;
  }
  return (r == AVERROR(EAGAIN) || r == AVERROR_EOF) ? 0 : r;
}

int TinyTranscoder::audio_step(Work& w, AVPacket* packet) {
  // Audio packets are copied without being decoded, so no frames are held back and a flush has
  // nothing to do.
  if (!packet) return 0;
  lg().debug("    ==> [audio]audio packet pts:{}", packet->pts);
  // Times stay as they are; only their unit follows the output stream's.
  av_packet_rescale_ts(packet, w.input->streams[w.audioIndex]->time_base, w.outAudio->time_base);
  // Output numbering is independent of the input's: video was added first and is 0, audio is 1,
  // even if the source had them the other way round.
  packet->stream_index = w.outAudio->index;
  if (const int r = av_interleaved_write_frame(w.output, packet); r < 0) {
    lg().error("[audio]Error writing packet to output file");
    return r;
  }
  return 0;
}

// Copes with a Work filled only in part, and each pointer is null afterwards, so a second call
// does nothing.
void TinyTranscoder::transcode_cleanup(Work& w) {
  if (w.frame) av_frame_free(&w.frame);
  if (w.converted) av_frame_free(&w.converted);
  if (w.packet) av_packet_free(&w.packet);
  if (w.encoded) av_packet_free(&w.encoded);
  if (w.decoder) avcodec_free_context(&w.decoder);
  if (w.encoder) avcodec_free_context(&w.encoder);
  if (w.audioDecoder) avcodec_free_context(&w.audioDecoder);
  if (w.scaler) sws_freeContext(w.scaler), w.scaler = nullptr;
  if (w.input) avformat_close_input(&w.input);
  // The destination keeps what was written, also after a failure or a stop.
  if (w.output) {
    // Must come before the context is freed: the handle is reached through the context, and
    // freeing that does not close the file.
    if (w.fileOpened) avio_closep(&w.output->pb);
    avformat_free_context(w.output);
    w.output = nullptr;
  }
  w.fileOpened = false;
}

}  // namespace mtx
