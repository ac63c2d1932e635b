/*
 * Decodes a whole sound file into memory as 16-bit stereo samples and plays it, looped if wanted,
 * through PulseAudio. Loading yields a player only if samples came out, so the playing thread can
 * count on a non-empty buffer. Starting playback opens the output if needed and launches the
 * thread, which writes chunks until playing_ is cleared, the loops run out or a write fails.
 */
#include "casting/mirror/audio_player.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace casting {
namespace {

// A sound file longer than this is not a loop to keep in memory.
constexpr size_t kChunkFrames = AudioPlayer::kRate / 100;

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns the FFmpeg objects of one decoding, so every early return releases them. The free functions
// accept pointers that are still null, which covers a decoding that stopped halfway.
struct Decoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Appends what the resampler gives for `frame` (null: what it still holds).
int resample(Decoding& d, const AVFrame* frame, std::vector<int16_t>& out) {
  const int in = frame ? frame->nb_samples : 0;
  // This is an upper bound in frames, so the buffer grows by it and is then cut back. With room
  // for 1200 and 1115 converted, it grows by 2400 values and keeps 2230, two per frame.
  const int room = swr_get_out_samples(d.resampler, in);
  if (room <= 0) return 0;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(room) * 2);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
  const int got =
      swr_convert(d.resampler, &dst, room,
                  frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, in);
  // A failed conversion gives a negative count, taken as zero here, so the buffer returns to its
  // old length.
  out.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
  return got;
}

// Returns the reason for a failure, or an empty text on success. After a failure the buffer may
// hold part of the sound; the caller drops it.
std::string decodeFile(const std::string& path, std::vector<int16_t>& out) {
  Decoding d;
  if (!d.packet || !d.frame) return "out of memory";
  int code = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
  if (code < 0) return path + ": " + averror(code);
  if ((code = avformat_find_stream_info(d.format, nullptr)) < 0) return averror(code);
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return path + ": no sound in the file";
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec) return "out of memory";
  avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar);
  if ((code = avcodec_open2(d.codec, decoder, nullptr)) < 0) return averror(code);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  AVChannelLayout source;
  // A source that does not name its speaker layout gets the default one for its channel count,
  // taken as at least one, since the resampler needs a definite layout.
  if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !d.codec->ch_layout.nb_channels)
    av_channel_layout_default(&source, std::max(1, d.codec->ch_layout.nb_channels));
  else
    av_channel_layout_copy(&source, &d.codec->ch_layout);
  code = swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, AudioPlayer::kRate, &source,
                             d.codec->sample_fmt, d.codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&source);
  if (code < 0 || swr_init(d.resampler) < 0) return "the sound cannot be converted";
  // Takes all frames that are ready. EAGAIN means the decoder wants more input and EOF that it is
  // flushed, so both count as a normal end. Emptying it after each packet keeps the next send from
  // being refused over waiting output.
  auto drain = [&]() -> std::string {
    while ((code = avcodec_receive_frame(d.codec, d.frame)) >= 0) {
      resample(d, d.frame, out);
      av_frame_unref(d.frame);
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? "" : averror(code);
  };
  while (av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == stream) {
      code = avcodec_send_packet(d.codec, d.packet);
      // A damaged packet loses its own sound only.
      if (code < 0 && code != AVERROR_INVALIDDATA) {
        av_packet_unref(d.packet);
        return averror(code);
      }
      if (auto failed = drain(); !failed.empty()) {
        av_packet_unref(d.packet);
        return failed;
      }
    }
    av_packet_unref(d.packet);
  }
  // The null packet makes the decoder give up the frames it holds back, and only then is the
  // resampler emptied. Without these steps the end of the sound could be lost, heard as a jump in
  // each loop.
  avcodec_send_packet(d.codec, nullptr);
  if (auto failed = drain(); !failed.empty()) return failed;
  while (resample(d, nullptr, out) > 0) {
  }
  if (out.empty()) return path + ": no sound in the file";
  return "";
}

}  // namespace

struct AudioPlayer::Output {
  pa_simple* s = nullptr;
  ~Output() {
    if (s) pa_simple_free(s);
  }
};

std::unique_ptr<AudioPlayer> AudioPlayer::initWithContentsOfFile(const std::string& path,
                                                                 std::string* error) {
  std::vector<int16_t> samples;
  const std::string failed = decodeFile(path, samples);
  if (!failed.empty()) {
    if (error) *error = failed;
    return nullptr;
  }
  return std::unique_ptr<AudioPlayer>(new AudioPlayer(std::move(samples)));
}

AudioPlayer::AudioPlayer(std::vector<int16_t> samples) : samples_(std::move(samples)) {}

AudioPlayer::~AudioPlayer() { stop(); }

// The stream stays open across stop and play, so a second call returns at once and does not look
// at its server argument.
bool AudioPlayer::prepareToPlay(const char* server, std::string* error) {
  if (output_) return true;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  // A short buffer keeps the writes at the pace of the output.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  // Five chunks of kRate / 100 frames at 4 bytes each (two 16-bit channels): 10 ms times five, so
  // about 50 ms. The fields set to -1 are left to the server.
  attr.tlength = static_cast<uint32_t>(kChunkFrames * 4 * 5);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  int code = 0;
  auto output = std::make_unique<Output>();
  output->s = pa_simple_new(server, "velacord", PA_STREAM_PLAYBACK, nullptr, "mirror keep-alive",
                            &spec, nullptr, &attr, &code);
  if (!output->s) {
    if (error) *error = pa_strerror(code);
    return false;
  }
  output_ = std::move(output);
  return true;
}

bool AudioPlayer::play() {
  if (playing_) return true;
  if (!prepareToPlay()) return false;
  // A run that ended by itself leaves a finished but still joinable thread, and assigning over
  // that would terminate the process.
  if (thread_.joinable()) thread_.join();
  played_ = 0;
  // Must be set before the thread starts, because run leaves its loop as soon as it reads false.
  playing_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The thread looks at the flag between chunks, so the join waits for at most the write in
// progress. The output stays open for the next play.
void AudioPlayer::stop() {
  playing_ = false;
  if (thread_.joinable()) thread_.join();
}

void AudioPlayer::run() {
  // Volume and loop count are read once, so a change during playback takes effect at the next
  // play.
  const float gain = std::clamp(volume, 0.0f, 1.0f);
  int32_t loopsLeft = numberOfLoops;
  size_t at = 0;
  std::vector<int16_t> chunk;
  while (playing_) {
    if (at == frameCount()) {
      // A count of 0 plays the sound once and 2 plays it three times; a negative count is never
      // lowered and repeats until stopped.
      if (loopsLeft == 0) break;
      if (loopsLeft > 0) --loopsLeft;
      at = 0;
    }
    const size_t frames = std::min(kChunkFrames, frameCount() - at);
    chunk.assign(samples_.begin() + static_cast<std::ptrdiff_t>(at * 2),
                 samples_.begin() + static_cast<std::ptrdiff_t>((at + frames) * 2));
    // The gain is at most 1, so a scaled sample still fits into 16 bits.
    for (int16_t& s : chunk) s = static_cast<int16_t>(std::lrint(s * gain));
    int code = 0;
    if (pa_simple_write(output_->s, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) break;
    at += frames;
    // Counts frames handed to the output over all loops, which runs ahead of what has been heard
    // by the buffered part.
    played_ += frames;
  }
  playing_ = false;
}

}  // namespace casting
